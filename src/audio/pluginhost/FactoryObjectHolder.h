#pragma once

#include "core/runtime/NamedObjectsFactory.h"
#include "core/runtime/TypeInfo.h"

namespace Tovik::Audio::PluginHost {

// Holds an object that a named-objects factory (a property's metadata) made, and gives it back to
// that factory when it goes. The factory outlives the holder. The policy of a reference-counted
// item over the object.
template <class T>
class TFactoryObjectHolder {
public:
    TFactoryObjectHolder(Runtime::INamedObjectsFactory& factory, T* object)
        : m_factory(factory)
        , m_object(object) {}
    ~TFactoryObjectHolder() {
        m_factory.DestroyObject(m_object, Runtime::TTypeInfoTraits<T>::GUID);
    }
    TFactoryObjectHolder(const TFactoryObjectHolder&) = delete;
    TFactoryObjectHolder& operator=(const TFactoryObjectHolder&) = delete;

    operator T*() const { return m_object; }

private:
    Runtime::INamedObjectsFactory& m_factory;
    T* m_object;
};

} // namespace Tovik::Audio::PluginHost
