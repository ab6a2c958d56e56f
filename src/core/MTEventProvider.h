#pragma once

#include "core/CriticalSection.h"
#include "core/EventProvider.h"

namespace Tovik::System {

// A Tovik::Core::CEventProvider whose every operation (adding, appending, removing and detaching
// listeners, notifying, enabling) runs under its own critical section, so that listeners can be
// added and notifications sent from several threads.
//
// Listeners run on the notifying thread while the lock is held: notifications of one provider
// never overlap, and a listener may use the same provider again (the lock is re-entrant; the
// re-entrancy rules of CEventProvider apply). A listener must not wait for another thread that
// uses this provider: that thread waits for the lock. Not for the audio thread (it blocks).
// The destructor frees the list without deleting the listeners; no thread may be using the
// provider then.
class CMTEventProvider : public virtual Tovik::Core::IEventProvider,
                         public virtual Tovik::Core::INotify {
public:
    CMTEventProvider() = default;
    ~CMTEventProvider() override = default;

    CMTEventProvider(const CMTEventProvider&) = delete;
    CMTEventProvider& operator=(const CMTEventProvider&) = delete;

    void AddListener(Tovik::Core::ICommand* listener) override;
    void AppendListener(Tovik::Core::ICommand* listener) override;
    void RemoveListener(Tovik::Core::ICommand* listener) override;
    void DetachListener(Tovik::Core::ICommand*& listener, bool deleteListener) override;

    void Notify() override;

    void EnableNotifications(bool enabled);

private:
    CCriticalSection m_lock;
    Tovik::Core::CEventProvider m_provider;
};

} // namespace Tovik::System
