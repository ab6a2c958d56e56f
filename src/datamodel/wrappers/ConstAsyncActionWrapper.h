#pragma once

#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "core/ScopedLock.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ActionInfo.h"
#include "datamodel/wrappers/ActionEnabledState.h"
#include "datamodel/wrappers/MemberFunction.h"

#include <atomic>
#include <memory>
#include <utility>

namespace Tovik::DataModel::Objects {

// Publishes one member function of a target as a read-only model action that runs on the thread
// of an invoker (a window's): Execute, from any thread, posts the run and returns at once. The
// action reports itself executing from the first Execute until the last pending run has finished
// (one executing-changed notification at each end), whatever the enabled state.
//
// A gesture in progress on the given capture (the skin's user interface) when Execute is called
// on the invoker's thread stays open until that execution's run has finished: the execution takes
// one more capture level and its run gives it back, so the end of the gesture, and what listens
// to it, comes after the work. A gesture can only be in progress on that thread, so an execution
// from another thread takes no level, and its start is announced by a notification posted to the
// invoker's thread, where the listeners live.
//
// A post the invoker refuses (its window is gone) gives back at once what its execution took:
// the action becomes idle again (notified) and the gesture may end. A post the invoker drops
// unrun does the same when the invoker deletes it. Every post shares a link with the wrapper that
// the destructor cuts, so a run still queued when the wrapper goes runs nothing; the capture
// levels of such runs are given back by the destructor.
//
// The enabled state comes from the target's query and event when given, else from a flag that
// only the owner sets (SetEnabledValue); there is no IEnable.
//
// Ownership: owns its description, its events and what it posts; the target, the invoker and the
// capture are borrowed and outlive the wrapper. Threads: Execute, IsExecuting and IsEnabled (over
// the flag) from any thread; everything else, the runs and the destructor on the invoker's thread.
// A run holds the link's lock, so the destructor called from another thread waits for a run in
// progress. Execute allocates: not for the audio thread.
template <class TTarget>
class TConstAsyncActionWrapper : public virtual IConstAction {
public:
    using Method = TMemberFunction<TTarget, void>;
    using EnabledQuery = typename TActionEnabledState<TTarget>::Query;
    using EnabledEventGetter = typename TActionEnabledState<TTarget>::EventGetter;

    TConstAsyncActionWrapper(System::IThreadInvoker* invoker, TTarget* target, Method method,
                             EnabledQuery enabledQuery = nullptr,
                             EnabledEventGetter enabledEventGetter = nullptr,
                             Core::ICapture* capture = nullptr)
        : m_invoker(invoker)
        , m_target(target)
        , m_method(method)
        , m_enabled(target, enabledQuery, enabledEventGetter)
        , m_capture(capture)
        , m_link(std::make_shared<SLink>(this)) {}

    ~TConstAsyncActionWrapper() override {
        System::CScopedLock lock(m_link->lock);
        m_link->wrapper = nullptr;
        // The gestures that pending runs kept open end now.
        for (int levels = m_captureLevels.exchange(0); levels > 0; --levels)
            m_capture->EndCapture();
    }

    TConstAsyncActionWrapper(const TConstAsyncActionWrapper&) = delete;
    TConstAsyncActionWrapper& operator=(const TConstAsyncActionWrapper&) = delete;

    void Execute() override {
        if (!m_invoker)
            return;
        const bool onInvokerThread = m_invoker->IsInvokerThread();
        if (m_executing.fetch_add(1) == 0)
            AnnounceExecuting(onInvokerThread);
        bool captured = false;
        if (onInvokerThread && m_capture && m_capture->IsCapturing()) {
            ++m_captureLevels;
            m_capture->BeginCapture();
            captured = true;
        }
        auto* run = new CPostedCall(m_link, captured ? EPost::CapturedRun : EPost::Run);
        if (m_invoker->InvokeAsync(run, true))
            return;
        run->Disarm();
        delete run;
        Settle(captured, onInvokerThread);
    }

    bool IsExecuting() const override { return m_executing.load() != 0; }
    Core::IEventProvider& GetExecutingChangedEvent() const override { return m_executingChanged; }
    const IConstActionInfo& GetInfo() const override { return m_info; }
    bool IsEnabled() const override { return m_enabled.Get(); }
    Core::IEventProvider& GetEnabledChangedEvent() const override {
        return m_enabled.GetChangedEvent();
    }

    // The description, named by the wrapper's owner.
    CActionInfo& GetEditableInfo() { return m_info; }
    // The owner's own setting of the enabled flag (for an action without a query): the
    // enabled-changed event fires when the value changed and notify is true.
    void SetEnabledValue(bool enabled, bool notify) {
        if (enabled == m_enabled.GetKnown())
            return;
        m_enabled.SetKnown(enabled);
        if (notify)
            m_enabled.NotifyChanged();
    }

private:
    enum class EPost { Run, CapturedRun, Announce };

    // What the wrapper and its posts share: the posts reach the wrapper only through it, under
    // its lock, and the destructor clears it.
    struct SLink {
        explicit SLink(TConstAsyncActionWrapper* owner)
            : wrapper(owner) {}
        System::CCriticalSection lock;
        TConstAsyncActionWrapper* wrapper;
    };

    // One post, handed over to the invoker. Deleted unrun (the invoker dropped it), a run gives
    // back what its execution took, on the thread that drops it.
    class CPostedCall : public Core::ICommand {
    public:
        CPostedCall(std::shared_ptr<SLink> link, EPost post)
            : m_link(std::move(link))
            , m_post(post) {}
        ~CPostedCall() override {
            if (m_pending && m_post != EPost::Announce) {
                System::CScopedLock lock(m_link->lock);
                if (TConstAsyncActionWrapper* wrapper = m_link->wrapper)
                    wrapper->Settle(m_post == EPost::CapturedRun,
                                    wrapper->m_invoker->IsInvokerThread());
            }
        }
        CPostedCall(const CPostedCall&) = delete;
        CPostedCall& operator=(const CPostedCall&) = delete;

        void Execute() override {
            // The link (and its lock) stays alive while this post does, even when the run
            // deletes the wrapper.
            System::CScopedLock lock(m_link->lock);
            if (!std::exchange(m_pending, false) || !m_link->wrapper)
                return;
            if (m_post == EPost::Announce)
                m_link->wrapper->m_executingChanged.Notify();
            else
                m_link->wrapper->Run(*m_link, m_post == EPost::CapturedRun);
        }
        // A refused post: its execution is settled by Execute.
        void Disarm() { m_pending = false; }

    private:
        const std::shared_ptr<SLink> m_link;
        const EPost m_post;
        bool m_pending = true;
    };

    // Executions from another thread are announced on the invoker's thread, where the skin's
    // listeners live; an announcement the invoker refuses is not needed (nor is the run's end).
    void AnnounceExecuting(bool onInvokerThread) {
        if (onInvokerThread) {
            m_executingChanged.Notify();
            return;
        }
        auto* announce = new CPostedCall(m_link, EPost::Announce);
        if (!m_invoker->InvokeAsync(announce, true))
            delete announce;
    }

    // The invoker's thread, under the link's lock.
    void Run(SLink& link, bool captured) {
        if (m_target && m_method)
            m_method(*m_target);
        // The target may have deleted this wrapper, whose destructor gave the level back.
        if (link.wrapper)
            Settle(captured, true);
    }

    // Ends one execution: the action is idle after the last, and a level it took is given back
    // after the listeners heard of it. Off the invoker's thread the level stays for the
    // destructor: the capture belongs to that thread.
    void Settle(bool captured, bool onInvokerThread) {
        const std::shared_ptr<SLink> link = m_link;
        if (m_executing.fetch_sub(1) == 1)
            AnnounceExecuting(onInvokerThread);
        // A listener may have deleted the wrapper, whose destructor gave the level back.
        if (captured && onInvokerThread && link->wrapper) {
            --m_captureLevels;
            m_capture->EndCapture();
        }
    }

    CActionInfo m_info;
    System::IThreadInvoker* const m_invoker;
    TTarget* const m_target;
    const Method m_method;
    TActionEnabledState<TTarget> m_enabled;
    mutable Core::CEventProvider m_executingChanged;
    Core::ICapture* const m_capture;
    std::atomic<int> m_executing{0};
    // Levels taken by executions whose runs are still pending.
    std::atomic<int> m_captureLevels{0};
    const std::shared_ptr<SLink> m_link;
};

} // namespace Tovik::DataModel::Objects
