#pragma once

#include "core/Disconnect.h"
#include "core/RunScope.h"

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

// How every link kind listens to the objects it follows (TCommand: a command type of core/Command.h
// with a plain Execute). What a link writes may reach a listener that tears down what owns the
// link (a host closing its editor as a parameter moves, outside any window's message), and links
// go on using themselves after their writes (the values they remember, the next target): each
// call runs inside a run scope, so that such a teardown cuts the link's connections at once and
// keeps the link and what it reaches until the outermost run has returned (Core::CRunScope).
template <class TCommand>
class TLinkListener final : public TCommand {
public:
    using TCommand::TCommand;
    void Execute() override {
        const Core::CRunScope scope;
        TCommand::Execute();
    }
};

} // namespace Tovik::DataModel
