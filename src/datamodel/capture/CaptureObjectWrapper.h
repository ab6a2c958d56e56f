#pragma once

#include "core/Disconnect.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

namespace Tovik::DataModel {

// A read-only capture object computed from other model objects (a curve's value at a parameter,
// a parameter's history): Disconnect cuts it from them, after which it shows its defaults and no
// longer touches them. Which thread may call depends on the implementation.
template <class T, class TInfo>
class TIConstCaptureObjectWrapper : public virtual Core::IDisconnect,
                                    public virtual TIConstCaptureObject<T, TInfo> {};

// The writable counterpart: a capture object that stands in front of another one (a parameter
// animator in front of its target).
template <class T, class TInfo>
class TICaptureObjectWrapper : public virtual TIConstCaptureObjectWrapper<T, TInfo>,
                               public virtual TICaptureObject<T, TInfo> {};

} // namespace Tovik::DataModel
