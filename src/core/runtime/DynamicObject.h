#pragma once

#include "core/runtime/TypeInfo.h"

#include <memory>

namespace Tovik::Core {
class IVoid;
} // namespace Tovik::Core

namespace Tovik::Runtime {

// An object that hands out any of its interfaces when asked with the interface's GUID string.
// Model objects, widgets, events and actions reach skins, scripts and loaders this way. The
// returned pointer is the interface's own pointer, ready to be cast to the interface that the
// GUID names; null when the object does not have it.
class IDynamicObject {
public:
    virtual const void* GetConstInterface(const char* interfaceGUID) const = 0;
    virtual void* GetInterface(const char* interfaceGUID) = 0;
    virtual ~IDynamicObject() = default;
};

// The object's interface I, asked by I's GUID (I has a TTypeInfoTraits); null when it lacks it.
template <class I>
I* QueryInterface(IDynamicObject& object) {
    return static_cast<I*>(object.GetInterface(TTypeInfoTraits<I>::GUID));
}
template <class I>
const I* QueryConstInterface(const IDynamicObject& object) {
    return static_cast<const I*>(object.GetConstInterface(TTypeInfoTraits<I>::GUID));
}

template <>
struct TTypeInfoTraits<IDynamicObject> {
    static constexpr const char* Name = "Runtime::IDynamicObject";
    static constexpr const char* GUID = "{D8677D56-C42F-4831-BB39-F0F1036244A9}";
};

// The general-purpose dynamic object: a table of interface holders keyed by interface GUID
// (compared byte for byte). The object owns the holders; a holder deletes its interface object
// when it owns it. The first interface added under a GUID stays.
//
// No lock: one thread at a time (the owner's). Not for the audio thread (adding allocates).
class CDynamicObject : public virtual IDynamicObject {
public:
    CDynamicObject();
    // Makes room for the given number of interfaces.
    explicit CDynamicObject(int interfacesCount);
    ~CDynamicObject() override;

    CDynamicObject(const CDynamicObject&) = delete;
    CDynamicObject& operator=(const CDynamicObject&) = delete;

    // Takes the holder over. Refuses a null holder, a null or empty GUID and a GUID already
    // present: the holder is then deleted at once (with its object, when it owns it) and the
    // result is false.
    bool AddInterface(Core::IVoid* holder, const char* interfaceGUID);

    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;

private:
    struct CMap;
    std::unique_ptr<CMap> m_interfaces;
};

} // namespace Tovik::Runtime
