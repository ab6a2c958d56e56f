#pragma once

#include "core/CharString.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/runtime/ObjectsFactory.h"

namespace Tovik::DataModel::Objects {

// A named-objects factory for one name: asked for that name and interface I, it creates the
// registered class it was given (by class GUID) through the class registry. Metadata sets keep one
// per file type a loader handles, so that the loader is found by the type's attribute name.
// Objects are deleted through interface D (I unless told otherwise).
//
// Holds two constant strings; any thread may use it once built. Not for the audio thread.
template <class I, class D = I>
class TRuntimeObjectFactory : public virtual Runtime::IClonableNamedObjectsFactory {
public:
    TRuntimeObjectFactory(const char* name, const char* classGUID)
        : m_name(name)
        , m_classGUID(classGUID) {}

    // Null for a null name or GUID, another interface GUID, another name (exact comparison), or a
    // class that the registry does not make as I.
    void* CreateObject(const char* name, const char* interfaceGUID) override {
        if (!name || !interfaceGUID ||
            !Core::StringUtils::AreEqual(interfaceGUID, Runtime::TInterfaceGUID<I>::Value) ||
            m_name != name)
            return nullptr;
        return Runtime::CreateObject(m_classGUID, interfaceGUID);
    }

    // Deletes the object (when there is one) for I's GUID; false for any other GUID.
    bool DestroyObject(void* object, const char* interfaceGUID) override {
        if (!Core::StringUtils::AreEqual(interfaceGUID, Runtime::TInterfaceGUID<I>::Value))
            return false;
        delete static_cast<D*>(object);
        return true;
    }

    // This factory does not list its name.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override { return nullptr; }

    Runtime::IClonableNamedObjectsFactory* Clone() const override {
        return new TRuntimeObjectFactory(m_name, m_classGUID);
    }

private:
    Core::CCharString m_name;
    Core::CCharString m_classGUID;
};

} // namespace Tovik::DataModel::Objects
