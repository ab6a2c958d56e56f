/*
 * Mirrors a description across threads: methods wrapped as commands run on the owner thread, where
 * they touch the source, and one atomic flag tells the reading side that its copy is out of date.
 * A change only raises the flag; copying waits until a name or comment is read.
 */
#include "datamodel/capture/ObjectInfoProxy.h"

namespace Tovik::DataModel::Objects {

CConstObjectInfoProxy::CConstObjectInfoProxy(const IConstObjectInfo* source,
                                             System::IThreadInvoker* clientInvoker,
                                             System::IThreadInvoker* ownerInvoker)
    : m_source(source)
    , m_ownerInvoker(ownerInvoker)
    , m_clientInvoker(clientInvoker)
    , m_poster(clientInvoker) {
    RunOnOwner(&CConstObjectInfoProxy::ConnectToSource);
}

CConstObjectInfoProxy::~CConstObjectInfoProxy() {
    m_poster.Revoke();
    if (!RunOnOwner(&CConstObjectInfoProxy::DisconnectFromSource))
        DisconnectFromSource(); // the owner thread runs no more commands
}

// The command lives in this stack frame, so the call has to be synchronous; the destructor takes
// false to mean the method did not run.
bool CConstObjectInfoProxy::RunOnOwner(void (CConstObjectInfoProxy::*method)()) {
    Core::TCommand<CConstObjectInfoProxy> command(this, method);
    return m_ownerInvoker->InvokeSync(&command, false);
}

// When the owner thread does not run SyncInfo, the flag stays set and the next read tries again.
void CConstObjectInfoProxy::Refresh() const {
    if (m_stale.load())
        const_cast<CConstObjectInfoProxy*>(this)->RunOnOwner(&CConstObjectInfoProxy::SyncInfo);
}

const char* CConstObjectInfoProxy::GetName() const {
    Refresh();
    return m_info.GetName();
}

const char* CConstObjectInfoProxy::GetComment() const {
    Refresh();
    return m_info.GetComment();
}

const Runtime::IClonableNamedObjectsFactory* CConstObjectInfoProxy::GetObjectsFactory() const {
    return m_info.GetObjectsFactory();
}

void CConstObjectInfoProxy::ConnectToSource() {
    m_sourceListener = new Core::TCommand<CConstObjectInfoProxy>(
        this, &CConstObjectInfoProxy::OnSourceInfoChanged);
    m_source->GetInfoChangedEvent().AppendListener(m_sourceListener);
    SyncInfo();
}

void CConstObjectInfoProxy::DisconnectFromSource() {
    m_source->GetInfoChangedEvent().DetachListener(m_sourceListener, true);
}

void CConstObjectInfoProxy::OnSourceInfoChanged() {
    // Raised before notifying, so a listener that reads the name at once fetches the new text.
    m_stale.store(true);
    if (m_clientInvoker)
        m_poster.Post(this, &CConstObjectInfoProxy::NotifyIfStale);
    else
        m_infoChanged.Notify();
}

void CConstObjectInfoProxy::SyncInfo() {
    m_stale.store(false); // first, so that a change made meanwhile stays announced
    m_info.CopyQuietly(*m_source);
}

// With two calls queued, a listener that reads the name during the first lowers the flag, and the
// second stays silent.
void CConstObjectInfoProxy::NotifyIfStale() {
    if (m_stale.load())
        m_infoChanged.Notify();
}

} // namespace Tovik::DataModel::Objects
