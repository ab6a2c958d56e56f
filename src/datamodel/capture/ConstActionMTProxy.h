#pragma once

#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "datamodel/capture/ProxyPoster.h"
#include "datamodel/capture/ProxyValueUpdate.h"
#include "datamodel/info/Action.h"

#include <atomic>

namespace Tovik::DataModel::Objects {

// A read-only action on the client thread that can be refreshed.
class IConstActionProxy : public virtual IConstAction, public virtual IProxyValueUpdate {};

// A read-only view, on a client thread, of an action that lives on its owner thread: it mirrors
// the action's enabled state, executing state and description (name, comment and a clone of the
// objects factory; never the icon), and executing it executes the action on the owner thread.
//
// With a client invoker the owner side's changes reach the client thread by themselves: executing
// changes are posted to it, and an enabled or description change posts an UpdateValue there.
// Nothing on the owner thread waits for the client thread, so the two threads can never wait for
// each other. Without a client invoker the copies change only when someone calls UpdateValue.
//
// Ownership: source and invokers are borrowed and outlive the proxy. Threads: construct, destroy,
// execute, update and read on the client thread; the source is reached only on the owner thread.
// Listeners of the proxy's events run on the client thread. When the owner thread no longer runs
// commands, the destructor detaches the listeners itself. Not for the audio thread.
class CConstActionMTProxy : public virtual IConstActionProxy {
public:
    // Connects on the owner thread, reading the action's description, enabled and executing
    // states; when the action is already running, the executing-changed event fires once here.
    CConstActionMTProxy(const IConstAction* source, System::IThreadInvoker* clientInvoker,
                        System::IThreadInvoker* ownerInvoker);
    ~CConstActionMTProxy() override;

    CConstActionMTProxy(const CConstActionMTProxy&) = delete;
    CConstActionMTProxy& operator=(const CConstActionMTProxy&) = delete;

    bool IsEnabled() const override { return m_enabled.load(); }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    // Does nothing while the copy reads disabled; otherwise runs the action on the owner thread
    // and returns after it ran, with the executing state true meanwhile.
    void Execute() override;
    bool IsExecuting() const override { return m_executing.load() != 0; }
    Core::IEventProvider& GetExecutingChangedEvent() const override { return m_executingChanged; }
    const IConstActionInfo& GetInfo() const override { return m_info; }

    // Delivers a pending enabled change (notified only when the copy changed), then a pending
    // description change (the description's info-changed event fires once).
    void UpdateValue() override;
    // Waits for an update deciding what to deliver; a delivery or a fetch already decided may
    // still end after the switch.
    void SetUpdateEnabled(bool enabled) override;
    // Detaches from the action on the owner thread (here when it runs no more commands); the
    // copies keep what they hold, and Execute runs nothing.
    void DisconnectSource() override;

private:
    // The description copy, refreshed without notifying (its listeners are the client's: they
    // hear of it from UpdateValue on the client thread).
    class CInfoCopy : public CActionInfo {
    public:
        void CopyFrom(const IConstObjectInfo& source) { CopyObjectInfo(source); }
        void Announce() { NotifyInfoChanged(); }
    };

    // False when the owner thread did not run it.
    bool RunOnOwner(void (CConstActionMTProxy::*method)());
    // Owner thread.
    void ConnectToSource();
    void DisconnectFromSource();
    void OnSourceExecutingChanged();
    void OnSourceEnabledChanged();
    void OnSourceInfoChanged();
    void SyncEnabled();
    void SyncInfo();
    void ExecuteSource();
    // Client thread.
    void BeginExecutingOnClient();
    void EndExecutingOnClient();
    // False when the pending description was not fetched.
    bool PullInfo();

    CInfoCopy m_info;
    Core::ICommand* m_executingListener = nullptr;
    Core::ICommand* m_enabledListener = nullptr;
    Core::ICommand* m_infoListener = nullptr;
    System::IThreadInvoker* m_clientInvoker;
    System::IThreadInvoker* m_ownerInvoker;
    const IConstAction* m_source;
    mutable Core::CEventProvider m_enabledChanged;
    mutable Core::CEventProvider m_executingChanged;
    // Written on one thread while the other reads: every one is atomic.
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_executing{0};
    std::atomic<bool> m_executingFromProxy{false};
    std::atomic<bool> m_updatesEnabled{true};
    std::atomic<bool> m_infoPending{false};
    std::atomic<bool> m_enabledPending{false};
    System::CCriticalSection m_lock;
    CProxyPoster m_poster;
};

} // namespace Tovik::DataModel::Objects
