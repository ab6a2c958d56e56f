#pragma once

#include "core/Command.h"
#include "core/MTEventProvider.h"
#include "datamodel/capture/ProxyPoster.h"

namespace Tovik::DataModel {

// An event on the client side that repeats, on the client thread, every notification of an event
// provider that lives on the owner thread. Clients add and remove their listeners here.
//
// The proxy is one listener of its source from construction to destruction (added and removed on
// the owner thread through the owner invoker). Each source notification yields one proxy
// notification, none merged: at once on the owner thread when there is no client invoker or the
// source notifies on the client thread, otherwise posted to the client invoker.
//
// Ownership: source and invokers are borrowed and outlive the proxy. Threads: construct and
// destroy on the client thread; listeners may be changed from any thread (CMTEventProvider).
// A notification still queued when the proxy is destroyed is dropped. When the owner thread no
// longer runs commands, the destructor removes the listener itself. Not for the audio thread.
class CEventProviderMTProxy : public System::CMTEventProvider {
public:
    CEventProviderMTProxy(Core::IEventProvider* source, System::IThreadInvoker* clientInvoker,
                          System::IThreadInvoker* ownerInvoker);
    ~CEventProviderMTProxy() override;

    CEventProviderMTProxy(const CEventProviderMTProxy&) = delete;
    CEventProviderMTProxy& operator=(const CEventProviderMTProxy&) = delete;

private:
    void ConnectToSource();
    void DisconnectFromSource();
    void RelayNotification();
    // False when the owner thread did not run it.
    bool RunOnOwner(void (CEventProviderMTProxy::*method)());

    System::IThreadInvoker* m_ownerInvoker;
    System::IThreadInvoker* m_clientInvoker;
    Core::IEventProvider* m_source;
    Core::TCommand<CEventProviderMTProxy> m_relay;
    CProxyPoster m_poster;
};

} // namespace Tovik::DataModel
