/*
 * Repeats a source's notifications to listeners on the client side. Attaching and detaching run
 * synchronously on the owner thread, while each notification is passed on directly or posted to
 * the client.
 */
#include "datamodel/capture/EventProviderMTProxy.h"

namespace Tovik::DataModel {

CEventProviderMTProxy::CEventProviderMTProxy(Core::IEventProvider* source,
                                             System::IThreadInvoker* clientInvoker,
                                             System::IThreadInvoker* ownerInvoker)
    : m_ownerInvoker(ownerInvoker)
    , m_clientInvoker(clientInvoker)
    , m_source(source)
    , m_relay(this, &CEventProviderMTProxy::RelayNotification)
    , m_poster(clientInvoker) {
    RunOnOwner(&CEventProviderMTProxy::ConnectToSource);
}

CEventProviderMTProxy::~CEventProviderMTProxy() {
    // An owner thread that no longer runs commands cannot race the source: detach here, or the
    // source would later notify a freed relay.
    if (!RunOnOwner(&CEventProviderMTProxy::DisconnectFromSource))
        DisconnectFromSource();
    // Comes after detaching, so the source can no longer trigger a post once pending ones are
    // revoked.
    m_poster.Revoke();
}

bool CEventProviderMTProxy::RunOnOwner(void (CEventProviderMTProxy::*method)()) {
    // The command lives on this stack frame, so it must be run synchronously; a queued call would
    // outlive it.
    Core::TCommand<CEventProviderMTProxy> command(this, method);
    return m_ownerInvoker->InvokeSync(&command, false);
}

void CEventProviderMTProxy::ConnectToSource() {
    if (m_source)
        m_source->AddListener(&m_relay);
}

void CEventProviderMTProxy::DisconnectFromSource() {
    if (m_source)
        m_source->RemoveListener(&m_relay);
}

void CEventProviderMTProxy::RelayNotification() {
    if (!m_clientInvoker || m_clientInvoker->IsInvokerThread())
        Notify();
    else
        m_poster.Post<CMTEventProvider>(this, &CMTEventProvider::Notify);
}

} // namespace Tovik::DataModel
