#pragma once

#include "datamodel/capture/Capture.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/ValueInterfaces.h"

namespace Tovik::DataModel {

// A readable value with a readable gesture state.
template <class T>
class TIConstCaptureValue : public virtual Core::TIConstValue<T>,
                            public virtual Core::IConstCapture {};

// A writable value whose gesture can be driven.
template <class T>
class TICaptureValue : public virtual Core::TIValue<T>,
                       public virtual TIConstCaptureValue<T>,
                       public virtual Core::ICapture {};

// A live model value with its description (TInfo: one of the IConst...Info interfaces of the
// object information model). This is how plug-in parameters, skin widgets, scripts, links,
// proxies and serializers see every capture object; which threads may call depends on the
// implementation (see TCaptureObject).
template <class T, class TInfo>
class TIConstCaptureObject : public virtual TIConstCaptureValue<T> {
public:
    virtual const TInfo& GetInfo() const = 0;
    virtual const TInfo& GetInfo() = 0;
    // The value as text for display (its form depends on the value kind), allocated with array
    // new; the caller frees it with array delete. May be null for a null string value.
    virtual char* GetValueAsText() const = 0;
};

template <class T, class TInfo>
class TICaptureObject : public virtual TIConstCaptureObject<T, TInfo>,
                        public virtual TICaptureValue<T> {
public:
    // Sets the value from user text; what a text means (and whether it means anything) depends
    // on the value kind.
    virtual void SetValueFromText(const char* text) = 0;
};

} // namespace Tovik::DataModel
