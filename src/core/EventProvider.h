#pragma once

#include "core/Command.h"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace Tovik::Core {

// The subscription side of an event. Listeners are commands that the event refers to but never
// owns; whoever adds a listener removes it again before the command or its target goes away.
class IEventProvider {
public:
    virtual void AddListener(ICommand* listener) = 0;
    virtual void AppendListener(ICommand* listener) = 0;
    virtual void RemoveListener(ICommand* listener) = 0;
    // Removes the listener and, with deleteListener, deletes it and nulls the caller's pointer.
    virtual void DetachListener(ICommand*& listener, bool deleteListener) = 0;
    virtual ~IEventProvider() = default;
};

// The firing side of an event.
class INotify {
public:
    virtual void Notify() = 0;
    virtual ~INotify() = default;
};

// IEventProvider for events that pass an argument to their listeners.
template <class A>
class TIArgEventProvider {
public:
    virtual void AddListener(TIArgCommand<A>* listener) = 0;
    virtual void AppendListener(TIArgCommand<A>* listener) = 0;
    virtual void RemoveListener(TIArgCommand<A>* listener) = 0;
    virtual void DetachListener(TIArgCommand<A>*& listener, bool deleteListener) = 0;
    virtual ~TIArgEventProvider() = default;
};

template <class A>
class TIArgNotify {
public:
    virtual void Notify(A argument) = 0;
    virtual ~TIArgNotify() = default;
};

// The listener list behind the event providers: entries {listener, running} in insertion order,
// safe against listeners that add, remove or delete listeners (themselves included), notify the
// same event again, or destroy the event while it notifies them.
//
// An entry whose listener is running is never freed under the notification that runs it: a
// removal only marks it, no walk executes or matches a marked entry again, and the walk that runs
// it frees it once the listener has returned. Every other removal unlinks at once. A walk that
// finds its list destroyed returns without touching it. Listeners are type-erased here; the
// providers below restore their type.
//
// A removal finds its entry at once however long the list: past a few entries the list keeps an
// index of its entries by listener, so that a skin that unloads thousands of listeners of one
// event takes linear time.
//
// One thread at a time (CMTEventProvider adds the lock); never allocates while notifying.
class CListenerList {
public:
    using Runner = void (*)(void* listener, void* context);

    CListenerList();
    ~CListenerList();

    CListenerList(const CListenerList&) = delete;
    CListenerList& operator=(const CListenerList&) = delete;

    void Append(void* listener);
    bool RemoveFirst(const void* listener); // true when an entry held the listener
    bool RemoveAll(const void* listener);

    // One cursor shared by every running notification: a nested walk starts again from the first
    // entry and, when it ends, leaves nothing for the walks further up the stack.
    void NotifyShared(Runner run, void* context);
    // Each walk keeps its own position and takes an entry's successor only after the entry's
    // listener has returned.
    void NotifyOwn(Runner run, void* context);

private:
    struct Entry;
    struct Walk;
    struct WalkStack;
    struct Index;

    // The first entry of the listener, removed or not; null when none.
    Entry* FindFirst(const void* listener) const;
    void AddToIndex(Entry* entry);
    void RemoveFromIndex(Entry* entry);
    void Remove(Entry* entry);
    void Unlink(Entry* entry);
    void Finish(Entry* entry);

    Entry* m_first = nullptr;
    Entry* m_last = nullptr;
    Entry* m_cursor = nullptr;      // next entry of the shared walk; null at the end
    WalkStack* m_walkStack;         // the running notifications
    std::size_t m_count = 0;        // the linked entries
    std::unique_ptr<Index> m_index; // built once the list passes kIndexFrom entries
};

// An event without argument. Listeners run on the thread that calls Notify, in insertion order,
// each at most once per notification; an entry whose listener is running is skipped, so a
// listener is never re-entered. While notifications are disabled, Notify drops them.
//
// What listeners may do from inside Execute, and what then happens:
// - remove themselves (and delete themselves through DetachListener): the notification goes on
//   with the entries after them and never touches the removed entry again;
// - remove another listener: one not yet notified does not run in this notification; one already
//   notified is simply gone for the next ones;
// - add a listener: it runs in this notification unless the listener that added it is the last
//   of the list at that moment (the notification had then already reached the end);
// - notify again: the nested notification runs every listener that is not running, from the
//   first, and the outer notification ends when the listener that caused it returns. With A, B
//   and C where B notifies: A, B, A, C. Every listener has then seen the newest state once.
// - destroy the provider: the running notifications stop without touching it again.
//
// Not thread-safe: one thread at a time (see Tovik::System::CMTEventProvider). Notify does not
// allocate; AddListener does.
class CEventProvider : public virtual IEventProvider, public virtual INotify {
public:
    CEventProvider() = default;
    ~CEventProvider() override = default; // frees the entries, never the listeners

    CEventProvider(const CEventProvider&) = delete;
    CEventProvider& operator=(const CEventProvider&) = delete;

    // Appends an entry (a null listener is ignored). A command added twice runs twice.
    void AddListener(ICommand* listener) override;
    void AppendListener(ICommand* listener) override;
    // Removes the first entry that holds the listener, if any.
    void RemoveListener(ICommand* listener) override;
    // Null does nothing. Removes the first entry holding the listener; with deleteListener it
    // removes every entry holding it (none may outlive the command), deletes the command, even
    // when it was not listed, and nulls the caller's pointer.
    void DetachListener(ICommand*& listener, bool deleteListener) override;

    void Notify() override;

    // Notifications that arrive while disabled are dropped, not deferred.
    void EnableNotifications(bool enabled) { m_enabled = enabled; }

private:
    CListenerList m_listeners;
    bool m_enabled = true;
};

// An event whose listeners receive an argument. Rules as for CEventProvider, except that each
// notification walks the list on its own and takes an entry's successor only after that entry's
// listener returned: a listener appended during a notification always runs in it, and after a
// nested notification the outer one goes on with its remaining entries (A, B, C where B
// notifies again: A, B, A, C, C). RemoveListener removes every entry that holds the listener.
// There is no enabled flag.
//
// One thread at a time; Notify does not allocate.
template <class A>
class TArgEventProvider : public virtual TIArgEventProvider<A>, public virtual TIArgNotify<A> {
public:
    using Listener = TIArgCommand<A>;

    TArgEventProvider() = default;
    ~TArgEventProvider() override = default;

    TArgEventProvider(const TArgEventProvider&) = delete;
    TArgEventProvider& operator=(const TArgEventProvider&) = delete;

    void AddListener(Listener* listener) override { AppendListener(listener); }
    void AppendListener(Listener* listener) override {
        if (listener)
            m_listeners.Append(listener);
    }
    void RemoveListener(Listener* listener) override { m_listeners.RemoveAll(listener); }
    void DetachListener(Listener*& listener, bool deleteListener) override {
        if (!listener)
            return;
        RemoveListener(listener);
        if (deleteListener) {
            delete listener;
            listener = nullptr;
        }
    }

    void Notify(A argument) override {
        m_listeners.NotifyOwn(
            &Run, const_cast<void*>(static_cast<const void*>(std::addressof(argument))));
    }

private:
    static void Run(void* listener, void* argument) {
        auto* value = static_cast<std::remove_reference_t<A>*>(argument);
        static_cast<Listener*>(listener)->Execute(static_cast<A>(*value));
    }

    CListenerList m_listeners;
};

// A CEventProvider that passes on the notifications of another event, its source, which can be
// changed while the wrapper's own listeners stay attached. The wrapper is one listener of its
// source (through a forwarding command that it owns) while a source is set.
//
// Threads: like CEventProvider; SetSource takes no lock, so it runs on the thread that uses the
// source. The source must outlive the wrapper or be replaced before it goes.
class CEventProviderWrapper : public CEventProvider {
public:
    CEventProviderWrapper();
    ~CEventProviderWrapper() override;

    // Moves the forwarding command from the current source (if any) to the new one (if not
    // null). Setting the same source again moves the command to the end of its list.
    void SetSource(IEventProvider* source);

private:
    IEventProvider* m_source = nullptr;
    TCommand<CEventProviderWrapper> m_forward;
};

} // namespace Tovik::Core
