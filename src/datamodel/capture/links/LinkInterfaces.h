#pragma once

#include "core/Disconnect.h"

namespace Tovik::Core {
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::DataModel {

// The disconnect of links, connections and animations, with a pause: a paused object keeps its
// connections but does not react to them. Used on the thread that drives the object.
class IDisconnectAndPause : public virtual Core::IDisconnect {
public:
    virtual void SetPaused(bool paused) = 0;
};

// The reverse switch of parameter links and connections (the mapping runs from the top of the
// range down). The event fires after the flag changed, on the changing thread.
class IReverse {
public:
    virtual void SetReverse(bool reverse) = 0;
    virtual bool IsReversed() const = 0;
    virtual Core::IEventProvider& GetReverseChangedEvent() = 0;
    virtual ~IReverse() = default;
};

} // namespace Tovik::DataModel
