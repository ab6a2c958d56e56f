#pragma once

#include "core/runtime/NamedObjectsFactory.h"

namespace Tovik::Runtime {
class IConstDynamicObjectsDictionary;
} // namespace Tovik::Runtime

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::DataModel::Objects {

// A named-objects factory in front of a dictionary of model objects that belong to another
// thread (the owner): asked for an object by name and interface GUID, it returns a new proxy of
// that object for the interface, through which the caller's thread (the client) uses it. The
// interfaces answered (GUIDs compared as exact text) are the writable and read-only capture
// objects of the five kinds and their proxy interfaces (IProxyValueUpdate included), actions,
// descriptions, value-changed events and the value readers and writers; the proxy of each is
// chosen from one process-wide table, built on first use.
//
// Ownership: the dictionary and both invokers are borrowed; each proxy is the caller's, given
// back with DestroyObject under the GUID it was made for, and may outlive the factory.
// Threads: CreateObject looks the dictionary up on the calling thread (the dictionary must allow
// that), then each proxy connects on the owner thread through the owner invoker. Proxies post
// to the client invoker given here (null: proxies that are polled). Not for the audio thread.
class CNamedObjectsMTProxyFactory : public virtual Runtime::INamedObjectsFactory {
public:
    CNamedObjectsMTProxyFactory(const Runtime::IConstDynamicObjectsDictionary* dictionary,
                                System::IThreadInvoker* ownerInvoker,
                                System::IThreadInvoker* clientInvoker = nullptr);
    ~CNamedObjectsMTProxyFactory() override = default;

    CNamedObjectsMTProxyFactory(const CNamedObjectsMTProxyFactory&) = delete;
    CNamedObjectsMTProxyFactory& operator=(const CNamedObjectsMTProxyFactory&) = delete;

    // Null for an unknown name, a null or unknown GUID, an object without the interface the
    // proxy needs, or a failed allocation.
    void* CreateObject(const char* name, const char* interfaceGUID) override;
    // Deletes a proxy made for the GUID (null is accepted and deletes nothing); false, deleting
    // nothing, for a null or unknown GUID.
    bool DestroyObject(void* object, const char* interfaceGUID) override;
    // Every name of the dictionary, whatever its object answers.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override;

private:
    const Runtime::IConstDynamicObjectsDictionary* m_dictionary;
    System::IThreadInvoker* m_ownerInvoker;
    System::IThreadInvoker* m_clientInvoker;
};

} // namespace Tovik::DataModel::Objects
