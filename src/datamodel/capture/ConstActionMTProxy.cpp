#include "datamodel/capture/ConstActionMTProxy.h"

#include "core/ScopedLock.h"

namespace Tovik::DataModel::Objects {

CConstActionMTProxy::CConstActionMTProxy(const IConstAction* source,
                                         System::IThreadInvoker* clientInvoker,
                                         System::IThreadInvoker* ownerInvoker)
    : m_clientInvoker(clientInvoker)
    , m_ownerInvoker(ownerInvoker)
    , m_source(source)
    , m_poster(clientInvoker) {
    RunOnOwner(&CConstActionMTProxy::ConnectToSource);
    if (m_executing.load() != 0)
        m_executingChanged.Notify();
}

CConstActionMTProxy::~CConstActionMTProxy() {
    // An owner thread that no longer runs commands cannot race the source: detach here, or the
    // source would later notify freed listeners.
    if (!RunOnOwner(&CConstActionMTProxy::DisconnectFromSource))
        DisconnectFromSource();
    m_poster.Revoke();
}

bool CConstActionMTProxy::RunOnOwner(void (CConstActionMTProxy::*method)()) {
    Core::TCommand<CConstActionMTProxy> command(this, method);
    return m_ownerInvoker->InvokeSync(&command, false);
}

void CConstActionMTProxy::ConnectToSource() {
    if (!m_source)
        return;
    using Listener = Core::TCommand<CConstActionMTProxy>;
    m_executingListener = new Listener(this, &CConstActionMTProxy::OnSourceExecutingChanged);
    m_enabledListener = new Listener(this, &CConstActionMTProxy::OnSourceEnabledChanged);
    m_infoListener = new Listener(this, &CConstActionMTProxy::OnSourceInfoChanged);
    m_source->GetExecutingChangedEvent().AppendListener(m_executingListener);
    m_source->GetEnabledChangedEvent().AppendListener(m_enabledListener);
    m_source->GetInfo().GetInfoChangedEvent().AppendListener(m_infoListener);
    SyncInfo();
    // A proxy of a disabled action starts disabled rather than waiting for its next change.
    SyncEnabled();
    if (m_source->IsExecuting())
        m_executing.fetch_add(1);
}

void CConstActionMTProxy::DisconnectFromSource() {
    // Nothing was attached when the owner thread never ran the connection.
    if (!m_source || !m_executingListener) {
        m_source = nullptr;
        return;
    }
    m_source->GetExecutingChangedEvent().DetachListener(m_executingListener, true);
    m_source->GetEnabledChangedEvent().DetachListener(m_enabledListener, true);
    m_source->GetInfo().GetInfoChangedEvent().DetachListener(m_infoListener, true);
    m_executingListener = m_enabledListener = m_infoListener = nullptr;
    m_source = nullptr;
}

void CConstActionMTProxy::DisconnectSource() {
    m_poster.Revoke();
    if (!RunOnOwner(&CConstActionMTProxy::DisconnectFromSource))
        DisconnectFromSource();
}

void CConstActionMTProxy::OnSourceExecutingChanged() {
    if (!m_clientInvoker || m_executingFromProxy.load())
        return;
    if (m_source->IsExecuting())
        m_poster.Post(this, &CConstActionMTProxy::BeginExecutingOnClient);
    else
        m_poster.Post(this, &CConstActionMTProxy::EndExecutingOnClient);
}

// Enabled and description changes are posted: the owner thread never waits for the client
// thread, which itself waits for the owner thread while it updates.
void CConstActionMTProxy::OnSourceEnabledChanged() {
    m_enabledPending.store(true);
    m_poster.Post(this, &CConstActionMTProxy::UpdateValue);
}

void CConstActionMTProxy::OnSourceInfoChanged() {
    m_infoPending.store(true);
    m_poster.Post(this, &CConstActionMTProxy::UpdateValue);
}

void CConstActionMTProxy::SyncEnabled() {
    m_enabledPending.store(false);
    if (m_source)
        m_enabled.store(m_source->IsEnabled());
}

void CConstActionMTProxy::SyncInfo() {
    if (m_source)
        m_info.CopyFrom(m_source->GetInfo());
    m_infoPending.store(false);
}

void CConstActionMTProxy::ExecuteSource() {
    // The flag keeps the action's own executing notifications of this call from being echoed;
    // it is cleared even when the action's target throws.
    struct CFlag {
        std::atomic<bool>& flag;
        explicit CFlag(std::atomic<bool>& flag)
            : flag(flag) {
            flag.store(true);
        }
        ~CFlag() { flag.store(false); }
    } executing(m_executingFromProxy);
    if (m_source)
        const_cast<IConstAction*>(m_source)->Execute();
}

void CConstActionMTProxy::BeginExecutingOnClient() {
    if (m_executing.fetch_add(1) == 0)
        m_executingChanged.Notify();
}

void CConstActionMTProxy::EndExecutingOnClient() {
    if (m_executing.fetch_sub(1) == 1)
        m_executingChanged.Notify();
}

void CConstActionMTProxy::Execute() {
    if (!m_enabled.load() || !m_source)
        return;
    BeginExecutingOnClient();
    struct CEnd {
        CConstActionMTProxy& proxy;
        ~CEnd() { proxy.EndExecutingOnClient(); }
    } end{*this};
    RunOnOwner(&CConstActionMTProxy::ExecuteSource);
}

// Without the lock: the wait for the owner thread must not hold up a switch of the updates (the
// thread that switches may be the owner). Only the client thread fetches.
bool CConstActionMTProxy::PullInfo() {
    if (!m_infoPending.load())
        return true;
    return m_updatesEnabled.load() && RunOnOwner(&CConstActionMTProxy::SyncInfo);
}

// The lock only decides what to deliver: the fetches wait for the owner thread and the listeners
// run after it is released, so they may change the skin model, whose proxy list lock a switch of
// the proxies holds while it takes this one.
void CConstActionMTProxy::UpdateValue() {
    bool enabled = false;
    bool info = false;
    {
        System::CScopedLock lock(m_lock);
        if (!m_updatesEnabled.load() || !m_source)
            return;
        enabled = m_enabledPending.load();
        info = m_infoPending.load();
    }
    if (enabled && m_updatesEnabled.load()) {
        const bool before = m_enabled.load();
        RunOnOwner(&CConstActionMTProxy::SyncEnabled);
        if (m_enabled.load() != before)
            m_enabledChanged.Notify();
    }
    // Not fetched (switched off meanwhile): announced with the next update.
    if (info && PullInfo())
        m_info.Announce();
}

void CConstActionMTProxy::SetUpdateEnabled(bool enabled) {
    System::CScopedLock lock(m_lock);
    m_updatesEnabled.store(enabled);
}

} // namespace Tovik::DataModel::Objects
