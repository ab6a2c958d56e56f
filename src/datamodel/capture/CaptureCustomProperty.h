#pragma once

#include "core/Command.h"
#include "core/Connect.h"
#include "datamodel/capture/CaptureObject.h"

namespace Tovik::DataModel::Objects {

// A hook that prepares every value a custom property is about to hold (the plug-in hands a
// hosted plug-in's state or the DSP state its context this way). Connect receives the property's
// description once; Execute receives each value object before the property's listeners run. The
// property keeps the value: the hook must not delete it.
class ICustomPropertyInit : public virtual Core::TIConnect<const IConstCustomPropertyInfo>,
                            public virtual Core::TIArgCommand<IDynamicPropertyValue*> {};

// Makes the hook for a property. Returns a new hook that the property owns, or null when there
// is no hook for this kind of value.
class ICustomPropertyInitFactory {
public:
    virtual ICustomPropertyInit* CreateCustomPropertyInit(const IDynamicPropertyValue& value) = 0;
    virtual ~ICustomPropertyInitFactory() = default;
};

// The single-thread custom-property capture object: a dynamic property value described by a
// CCustomPropertyInfo, starting at a copy of the description's default (the empty value).
// SetValue stores a clone of the value; the value-changed event fires when the held value's own
// IsEqual reports a difference.
//
// With an init factory the property asks it, on each SetValue until it answers, for a hook
// (ICustomPropertyInit), keeps the first one for its lifetime and lets it prepare every value
// it stores from then on.
//
// Ownership: the factory is borrowed (it outlives the property); the hook is owned.
// One thread at a time (no lock); see TCaptureObject.
class CCaptureCustomProperty
    : public virtual TCaptureObject<IConstCustomPropertyInfo, CCustomPropertyInfo> {
public:
    explicit CCaptureCustomProperty(ICustomPropertyInitFactory* initFactory = nullptr)
        : TCaptureObject(nullptr)
        , m_initFactory(initFactory) {}
    ~CCaptureCustomProperty() override;

    CCaptureCustomProperty(const CCaptureCustomProperty&) = delete;
    CCaptureCustomProperty& operator=(const CCaptureCustomProperty&) = delete;

protected:
    void StoreValue(const IDynamicPropertyValue& value) override;

private:
    ICustomPropertyInitFactory* m_initFactory;
    ICustomPropertyInit* m_init = nullptr;
};

} // namespace Tovik::DataModel::Objects
