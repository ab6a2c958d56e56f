#pragma once

#include "core/EventProvider.h"

namespace Tovik::DataModel {

// The description copy of a proxy: a description of class TInfoClass refreshed from its source
// without telling its own listeners (they are the client's and hear of the change on the client
// thread, through Announce). The copy takes everything as its own, the metadata factory included
// (a clone), so what it hands out stays valid whatever the source does with its own factory.
//
// Threads: one at a time, as every description; the proxy refreshes it on the owner thread while
// the client waits. Not for the audio thread (copying allocates).
template <class TInfoClass>
class TProxyInfoCopy : public TInfoClass {
public:
    template <class TInfo>
    void CopyQuietly(const TInfo& source) {
        // The description's event is a CEventProvider, which can drop notifications for a while.
        auto* event = dynamic_cast<Core::CEventProvider*>(&this->GetInfoChangedEvent());
        if (event)
            event->EnableNotifications(false);
        this->Set(source);
        if (event)
            event->EnableNotifications(true);
    }

    // Runs the copy's info-changed listeners.
    void Announce() { this->NotifyInfoChanged(); }
};

} // namespace Tovik::DataModel
