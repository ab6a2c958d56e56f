#pragma once

#include "core/Command.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/EventProviderMTProxy.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "serialization/Serialize.h"

namespace Tovik::DataModel::Objects {

// The value-changed event of another thread's object, repeated on the client thread (see
// CEventProviderMTProxy, which it holds). Ownership, threads: as CEventProviderMTProxy.
class CValueChangedEventProviderMTProxy : public virtual Core::IValueChangedEventProvider {
public:
    CValueChangedEventProviderMTProxy(Core::IEventProvider& sourceEvent,
                                      System::IThreadInvoker* clientInvoker,
                                      System::IThreadInvoker* ownerInvoker)
        : m_event(&sourceEvent, clientInvoker, ownerInvoker) {}

    Core::IEventProvider& GetValueChangedEvent() const override { return m_event; }

private:
    mutable CEventProviderMTProxy m_event;
};

// One call of a value reader or writer (TInterface, whose Call takes a THolder&) run on the
// owner thread of its source while the caller waits. The answer is the source's own; a call that
// the owner invoker did not run answers false.
//
// Ownership: source and invoker are borrowed and outlive the proxy. Threads: one calling thread
// at a time (a call keeps its holder in the proxy while it waits). Not for the audio thread.
template <class TInterface, class THolder, bool (TInterface::*Call)(THolder&)>
class TValueIOProxy : public virtual TInterface {
public:
    TValueIOProxy(TInterface* source, System::IThreadInvoker* ownerInvoker)
        : m_source(source)
        , m_ownerInvoker(ownerInvoker) {}

    TValueIOProxy(const TValueIOProxy&) = delete;
    TValueIOProxy& operator=(const TValueIOProxy&) = delete;

protected:
    bool Invoke(THolder& holder) {
        m_argument = &holder;
        m_result = false;
        Core::TCommand<TValueIOProxy> command(this, &TValueIOProxy::RunOnOwner);
        const bool ran = m_ownerInvoker->InvokeSync(&command, false);
        m_argument = nullptr;
        return ran && m_result;
    }

private:
    void RunOnOwner() {
        if (m_argument)
            m_result = (m_source->*Call)(*m_argument);
    }

    TInterface* m_source;
    System::IThreadInvoker* m_ownerInvoker;
    THolder* m_argument = nullptr;
    bool m_result = false;
};

class CValueSerializeProxy
    : public TValueIOProxy<Serialization::IValueSerialize, Serialization::IWriteDataHolder,
                           &Serialization::IValueSerialize::SerializeValue> {
public:
    using TValueIOProxy::TValueIOProxy;
    bool SerializeValue(Serialization::IWriteDataHolder& holder) override { return Invoke(holder); }
};

class CValueDeSerializeProxy
    : public TValueIOProxy<Serialization::IValueDeSerialize, const Serialization::IReadDataHolder,
                           &Serialization::IValueDeSerialize::DeSerializeValue> {
public:
    using TValueIOProxy::TValueIOProxy;
    bool DeSerializeValue(const Serialization::IReadDataHolder& holder) override {
        return Invoke(holder);
    }
};

// Both directions of a value's persistence, each run on the owner thread.
class CValueSerializableProxy : public CValueDeSerializeProxy,
                                public CValueSerializeProxy,
                                public virtual Serialization::IValueSerializable {
public:
    CValueSerializableProxy(Serialization::IValueSerializable* source,
                            System::IThreadInvoker* ownerInvoker)
        : CValueDeSerializeProxy(source, ownerInvoker)
        , CValueSerializeProxy(source, ownerInvoker) {}
};

} // namespace Tovik::DataModel::Objects
