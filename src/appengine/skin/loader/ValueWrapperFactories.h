#pragma once

#include "datamodel/capture/Forward.h"

namespace Tovik::Core {
class IConstCapture;
class IEnable;
class IEventProvider;
class IRefreshTime;
} // namespace Tovik::Core

namespace Tovik::Containers {
class IConstCount;
class ICount;
} // namespace Tovik::Containers

namespace Tovik::DataModel {
class IReverse;
} // namespace Tovik::DataModel

// The property wrappers that the model loader publishes as sub-objects, each made with a copy of
// the description the element's attributes gave (its name, range and default). The caller owns
// the new wrapper; the wrapped object is borrowed and must outlive it (hand both to the model).

namespace Tovik::AppEngine {

using DataModel::Objects::IConstParamInfo;

// A switch ("enabled", "alive"), following the object's own enabled-changed event.
DataModel::ICaptureParam* CreateEnabledParam(Core::IEnable& object, const IConstParamInfo& info);
// A link's reverse switch, following its reverse-changed event.
DataModel::ICaptureParam* CreateReverseParam(DataModel::IReverse& object,
                                             const IConstParamInfo& info);
// A refresh period in milliseconds (no event: changes made by other means are not announced).
DataModel::ICaptureParam* CreateRefreshTimeParam(Core::IRefreshTime& object,
                                                 const IConstParamInfo& info);
// A collection's count (read only); changed is the event that announces a new count.
DataModel::IConstCaptureParam* CreateCountParam(Containers::IConstCount& object,
                                                Core::IEventProvider* changed,
                                                const IConstParamInfo& info);
// A collection's count that a write sets (truncated toward zero); changed announces a new count.
DataModel::ICaptureParam* CreateCountParam(Containers::ICount& object,
                                           Core::IEventProvider* changed,
                                           const IConstParamInfo& info);
// Whether a gesture is in progress (read only); changed fires at both ends of a gesture.
DataModel::IConstCaptureParam* CreateCapturingParam(Core::IConstCapture& object,
                                                    Core::IEventProvider* changed,
                                                    const IConstParamInfo& info);

} // namespace Tovik::AppEngine
