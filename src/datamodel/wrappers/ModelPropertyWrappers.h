#pragma once

#include "core/ContainerInterfaces.h"
#include "core/Enable.h"
#include "core/RefreshTime.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/links/CaptureParamConnection.h"
#include "datamodel/capture/links/CaptureParamLink.h"
#include "datamodel/capture/links/LinkInterfaces.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/wrappers/ActionWrapper.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"

// The property wrappers over the framework's own model objects, through which a skin model
// publishes a switch, a period, a count, a gesture state, a value format or a link setting as a
// model value, and a gesture as a pair of actions. Compiled once here; every user shares them.

namespace Tovik::DataModel {

// An enabled state ("enabled", a model's "alive"); the creator passes the object's own
// enabled-changed event.
using CEnabledPropertyWrapper = TParamValueWrapper<Core::IEnable, bool>;
// A refresh period in milliseconds ("refresh_time_ms").
using CRefreshTimePropertyWrapper = TParamValueWrapper<Core::IRefreshTime, int>;
// The count of a collection ("count"), writable or read-only; the creator passes the collection's
// changed event.
using CCountPropertyWrapper = TParamValueWrapper<Containers::ICount, int>;
using CConstCountPropertyWrapper = TConstParamValueWrapper<Containers::IConstCount, int>;
// Whether a gesture is in progress ("capturing"); the creator passes an event that fires at both
// ends of a gesture.
using CCapturingPropertyWrapper = TConstParamValueWrapper<Core::IConstCapture, bool>;
// The value format of a value-to-text converter ("value_format").
using CValueFormatPropertyWrapper = TStringValueWrapper<Objects::CParamValueToText>;
// The reverse switch of a link or connection ("reverse"); the creator passes its
// reverse-changed event.
using CReversePropertyWrapper = TParamValueWrapper<IReverse, bool>;
// The difference mode of a parameter link or connection ("mode").
using CParamLinkModePropertyWrapper = TParamValueWrapper<Objects::CCaptureParamLink, bool>;
using CParamConnectionModePropertyWrapper =
    TParamValueWrapper<Objects::CCaptureParamConnection, bool>;

extern template class TCaptureValueWrapper<Core::IEnable, Objects::IConstParamInfo,
                                           Objects::CParamInfo, bool>;
extern template class TCaptureValueWrapper<Core::IRefreshTime, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TCaptureValueWrapper<Containers::ICount, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TConstCaptureValueWrapper<Containers::IConstCount, Objects::IConstParamInfo,
                                                Objects::CParamInfo, int>;
extern template class TConstCaptureValueWrapper<Core::IConstCapture, Objects::IConstParamInfo,
                                                Objects::CParamInfo, bool>;
extern template class TCaptureValueWrapper<Objects::CParamValueToText, Objects::IConstStringInfo,
                                           Objects::CStringInfo, const char*>;
extern template class TCaptureValueWrapper<IReverse, Objects::IConstParamInfo, Objects::CParamInfo,
                                           bool>;
extern template class TCaptureValueWrapper<Objects::CCaptureParamLink, Objects::IConstParamInfo,
                                           Objects::CParamInfo, bool>;
extern template class TCaptureValueWrapper<Objects::CCaptureParamConnection,
                                           Objects::IConstParamInfo, Objects::CParamInfo, bool>;

} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {

// A gesture begun or ended as an action (a skin's "BeginCapture" and "EndCapture").
using CCaptureActionWrapper = TActionWrapper<Core::ICapture>;

extern template class TActionWrapper<Core::ICapture>;

} // namespace Tovik::DataModel::Objects
