#pragma once

#include "core/CriticalSection.h"
#include "core/EventProvider.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace Tovik::System {

// An event without argument whose listeners can be added and removed on any thread while others
// notify. The listener list is copied on write: a notification walks the list as it was when the
// notification started and never waits for a thread that changes the listeners, so an audio
// thread that notifies (a parameter it owns) does not wait for an editor that subscribes.
//
// Rules:
// - Listeners run on the notifying thread, in insertion order, at most once per notification;
//   notifications of one provider never overlap (they take a critical section of their own, which
//   only notifications take), and a listener that is running is never re-entered.
// - A thread inside a CNeverWaitScope (the audio thread) never waits for that section: when
//   another thread is notifying the same provider, Notify returns at once and that thread walks
//   the listeners once more for it when its own walk is done (several such notifications may
//   share that walk).
// - A listener added while a notification runs (on any thread) is called from the next one on.
// - RemoveListener and DetachListener: after they return, the listener is not running on another
//   thread and is never called again; from another thread they wait for the notification that is
//   running. From inside a listener (on the notifying thread) a listener not yet called in this
//   notification is skipped, and a listener may remove and delete itself.
// - A listener that notifies again starts a nested notification from the first listener; the
//   outer notification ends when the listener that caused it returns (A, B, A, C when B notifies).
// - While notifications are disabled, Notify drops them.
//
// Changing the list allocates; Notify neither allocates nor frees. The destructor frees the list
// without deleting the listeners; no thread may be using the provider then.
class CMTEventProvider : public virtual Tovik::Core::IEventProvider,
                         public virtual Tovik::Core::INotify {
public:
    CMTEventProvider();
    ~CMTEventProvider() override;

    CMTEventProvider(const CMTEventProvider&) = delete;
    CMTEventProvider& operator=(const CMTEventProvider&) = delete;

    void AddListener(Tovik::Core::ICommand* listener) override;
    void AppendListener(Tovik::Core::ICommand* listener) override;
    void RemoveListener(Tovik::Core::ICommand* listener) override;
    void DetachListener(Tovik::Core::ICommand*& listener, bool deleteListener) override;

    void Notify() override;

    void EnableNotifications(bool enabled);

    // Marks the current thread, while alive, as one that must never wait (scopes nest).
    class CNeverWaitScope {
    public:
        CNeverWaitScope();
        ~CNeverWaitScope();
        CNeverWaitScope(const CNeverWaitScope&) = delete;
        CNeverWaitScope& operator=(const CNeverWaitScope&) = delete;

        // Whether the calling thread is inside a scope: code that may run on such a thread and
        // would otherwise lock or allocate leaves its work for another thread instead.
        static bool IsActive() noexcept;

    private:
        bool m_previous;
    };

private:
    struct CEntry;
    struct CSnapshot;
    struct CRetired;
    class CWalk;

    // Publishes a new list built from the current one (under the change lock) and retires the
    // old one; returns the ticket after which no notification can still be walking it.
    std::uint64_t Publish(CSnapshot* next);
    // Waits until no notification started at or before the ticket is still running, unless the
    // caller is that notification's thread.
    void WaitForWalks(std::uint64_t ticket) const;
    bool HasWalksUpTo(std::uint64_t ticket) const;
    void Reclaim();
    void Walk(); // under the notify lock
    static void Release(CSnapshot* snapshot);

    // The members are grouped by the thread that writes them, each group on a cache line of its
    // own: a thread that changes the listeners over and over would otherwise take the lines
    // that every notification writes away from the notifying thread on each change.
    static constexpr std::size_t kCacheLine = 64;

    // Written by notifications only.
    alignas(kCacheLine) CCriticalSection m_notifyLock;
    int m_depth = 0;                // nested notifications; under the notify lock
    std::uint64_t m_walkSerial = 0; // under the notify lock
    std::uint64_t m_lastTicket = 0; // under the notify lock
    CWalk* m_innermost = nullptr;   // the innermost running notification; under the notify lock

    // Written by each notification, read by the threads that retire lists.
    alignas(kCacheLine) std::atomic<std::uint64_t> m_outerWalk{0}; // running ticket; 0: none
    std::atomic<std::thread::id> m_notifier{};
    std::atomic<bool> m_pending{false}; // a never-waiting notification left to the lock holder

    // Written by each change of the list, read by every notification.
    alignas(kCacheLine) std::atomic<CSnapshot*> m_current;
    std::atomic<bool> m_enabled{true};

    // Written by changes of the list only.
    alignas(kCacheLine) CCriticalSection m_changeLock;
    std::vector<CRetired> m_retired; // under the change lock
};

} // namespace Tovik::System
