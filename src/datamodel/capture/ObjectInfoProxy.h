#pragma once

#include "core/MTEventProvider.h"
#include "datamodel/capture/ProxyInfoCopy.h"
#include "datamodel/capture/ProxyPoster.h"
#include "datamodel/info/ObjectInfo.h"

#include <atomic>

namespace Tovik::DataModel::Objects {

// A description of another thread's object (its owner) read on this thread (the client): a copy
// of the source's name, comment and metadata factory (a clone the copy owns, so a factory handed
// out stays valid whatever the source does with its own). A change of the source marks the copy
// stale and notifies the proxy's info-changed event: on the client thread when there is a client
// invoker (and only when the copy is still stale then), otherwise at once on the owner thread.
// The next read of the name or the comment fetches the copy on the owner thread;
// GetObjectsFactory answers from the copy as it is.
//
// Ownership: source and invokers are borrowed and outlive the proxy. Threads: construct, destroy
// and read on the client thread; listeners of the info-changed event may be added on any thread.
// A notification still queued when the proxy goes is dropped; when the owner thread no longer
// runs commands, reads keep the old copy and the destructor detaches its listener itself.
// Not for the audio thread.
class CConstObjectInfoProxy : public virtual IConstObjectInfo {
public:
    CConstObjectInfoProxy(const IConstObjectInfo* source, System::IThreadInvoker* clientInvoker,
                          System::IThreadInvoker* ownerInvoker);
    ~CConstObjectInfoProxy() override;

    CConstObjectInfoProxy(const CConstObjectInfoProxy&) = delete;
    CConstObjectInfoProxy& operator=(const CConstObjectInfoProxy&) = delete;

    // Valid until the next read that fetches a new copy.
    const char* GetName() const override;
    const char* GetComment() const override;
    const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override;
    Core::IEventProvider& GetInfoChangedEvent() const override { return m_infoChanged; }

private:
    bool RunOnOwner(void (CConstObjectInfoProxy::*method)());
    void Refresh() const;
    // Owner thread.
    void ConnectToSource();
    void DisconnectFromSource();
    void OnSourceInfoChanged();
    void SyncInfo();
    // Client thread.
    void NotifyIfStale();

    const IConstObjectInfo* m_source;
    System::IThreadInvoker* m_ownerInvoker;
    TProxyInfoCopy<CObjectInfo> m_info;
    System::IThreadInvoker* m_clientInvoker;
    mutable System::CMTEventProvider m_infoChanged;
    Core::ICommand* m_sourceListener = nullptr;
    std::atomic<bool> m_stale{true};
    CProxyPoster m_poster;
};

} // namespace Tovik::DataModel::Objects
