#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "core/ScopedLock.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureObjectProxyInterfaces.h"
#include "datamodel/capture/ProxyInfoCopy.h"
#include "datamodel/capture/ProxyPoster.h"
#include "datamodel/capture/Value.h"

#include <atomic>
#include <utility>

namespace Tovik::DataModel {

template <class TIConstObject, class TInfoClass>
class TConstCaptureObjectMTProxy;

// The dictionary entry that holds a proxy's source, whose removal ends the source.
struct SProxySourceEntry {
    const Runtime::IConstDynamicObjectsDictionary* dictionary = nullptr;
    const Runtime::IDynamicObject* object = nullptr;
};

// A capture object of another thread (its owner) used from this thread (the client): the proxy
// is a capture object of the same kind that keeps its own copies of the value, the description
// (TInfoClass, with its own clone of the metadata factory) and the value's text. Reads answer
// from the copies and fetch a copy on the owner thread only when the owner announced a change;
// writes and gestures (TCaptureObjectMTProxy) run on the owner thread while the client waits.
//
// Two modes, fixed at construction:
// - with a client invoker (pushed), the owner thread posts its announcements to the client
//   thread, where UpdateValue delivers the value notification, then the description one, and
//   gesture changes are reconciled (only the difference between the two gesture flags when the
//   posted call runs is notified);
// - without one (polled), nothing is posted: GetValue and GetValueAsText begin with UpdateValue,
//   GetInfo fetches a stale description and IsCapturing reconciles the gesture flags.
// SetUpdateEnabled(false) freezes the value and description copies and their notifications;
// gestures and writes still travel.
//
// Ownership: both invokers are borrowed and outlive the proxy. The source is borrowed too: the
// proxy's four listeners stay on it from construction to destruction, unless the proxy was told
// the dictionary entry that holds it (a named-objects factory does): the entry's removal (a
// model unloading) then detaches them first, so that a proxy that outlives its source never
// reaches it again. Threads: construct, destroy and
// use on the client thread; the source is reached only on the owner thread (through the owner
// invoker, which runs the call at once when the client is the owner). A call posted to the client
// that is still queued when the proxy goes is dropped. When the owner thread no longer runs
// commands, reads keep the old copies, a write reports nothing and changes nothing on the client
// side, and the destructor detaches the listeners itself. Not for the audio thread.
template <class T, class TInfo, class TInfoClass>
class TConstCaptureObjectMTProxy<TIConstCaptureObject<T, TInfo>, TInfoClass>
    : public virtual TIConstCaptureObjectProxy<TIConstCaptureObject<T, TInfo>> {
public:
    using Source = TIConstCaptureObject<T, TInfo>;
    using Kind = TCaptureKind<TInfo>;

    // entry: the dictionary entry whose object the source belongs to, when the source goes with
    // it (the dictionary is changed on the owner thread).
    TConstCaptureObjectMTProxy(const Source* source, System::IThreadInvoker* clientInvoker,
                               System::IThreadInvoker* ownerInvoker, SProxySourceEntry entry = {})
        : m_clientInvoker(clientInvoker)
        , m_ownerInvoker(ownerInvoker)
        , m_source(source)
        , m_entry(entry)
        , m_poster(clientInvoker) {
        // Until the owner answers, the copy holds the description's default: never nothing.
        m_value.SetValue(m_info.GetDefault());
        RunOnOwner(&TConstCaptureObjectMTProxy::ConnectToSource);
        if (m_clientCapturing.load())
            m_beginCapture.Notify();
    }

    ~TConstCaptureObjectMTProxy() override {
        m_poster.Revoke();
        if (!RunOnOwner(&TConstCaptureObjectMTProxy::DisconnectFromSource))
            DisconnectFromSource(); // the owner thread runs no more commands
    }

    TConstCaptureObjectMTProxy(const TConstCaptureObjectMTProxy&) = delete;
    TConstCaptureObjectMTProxy& operator=(const TConstCaptureObjectMTProxy&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    // The copy (for the text and object kinds the copy's own text or clone, valid until the
    // next read that fetches).
    T GetValue() const override {
        auto& self = Self();
        if (!m_clientInvoker)
            self.UpdateValue();
        self.PullValue();
        return m_value.GetValue();
    }

    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override {
        if (!m_clientInvoker)
            Self().SyncCaptureState();
        return m_clientCapturing.load();
    }

    const TInfo& GetInfo() const override {
        if (!m_clientInvoker)
            Self().PullInfo();
        return m_info;
    }
    const TInfo& GetInfo() override { return std::as_const(*this).GetInfo(); }
    // A new[] copy of the value's text, never null.
    char* GetValueAsText() const override {
        auto& self = Self();
        if (!m_clientInvoker)
            self.UpdateValue();
        self.PullText();
        return m_text.Duplicate();
    }

    // Delivers what the owner announced: the value notification, then the description one (the
    // description is fetched first). The lock only decides what to deliver: the fetch waits for
    // the owner thread and the listeners run after it is released, so they may read the proxy,
    // switch its updates or change the skin model, whose proxy list lock a switch of the proxies
    // holds while it takes this one.
    void UpdateValue() override {
        bool value = false;
        bool info = false;
        {
            System::CScopedLock lock(m_lock);
            if (!m_updatesEnabled.load())
                return;
            value = m_valuePending.exchange(false);
            info = m_infoPending.exchange(false);
        }
        if (value)
            m_valueChanged.Notify();
        if (info) {
            PullInfo();
            if (m_infoStale.load())
                m_infoPending.store(true); // not fetched: delivered with the next update
            else
                m_info.Announce();
        }
    }
    // Waits for an update deciding what to deliver; a delivery or a fetch already decided may
    // still end after the switch.
    void SetUpdateEnabled(bool enabled) override {
        System::CScopedLock lock(m_lock);
        m_updatesEnabled.store(enabled);
    }
    // Detaches from the source on the owner thread (here when it runs no more commands); the
    // copies keep what they hold, and writes go nowhere.
    void DisconnectSource() override {
        m_poster.Revoke();
        if (!RunOnOwner(&TConstCaptureObjectMTProxy::DisconnectFromSource))
            DisconnectFromSource();
    }

protected:
    using Holder = Core::TValue<T, Core::CEventProvider, typename Kind::Equals>;

    // Runs a member on the owner thread and waits; false when it did not run.
    bool RunOnOwner(void (TConstCaptureObjectMTProxy::*method)()) {
        return RunOnOwner(this, method);
    }
    template <class C>
    bool RunOnOwner(C* target, void (C::*method)()) {
        Core::TCommand<C> command(target, method);
        return m_ownerInvoker->InvokeSync(&command, false);
    }

    // Owner thread: a fresh copy of the value.
    void SyncValue() {
        m_valueStale.store(false); // first, so that a change made meanwhile stays announced
        if (m_source)
            m_value.SetValue(m_source->GetValue());
    }
    // Owner thread: the source is still there to write to.
    bool HasSource() const { return m_source != nullptr; }

    // Client thread.
    void PullValue() { Pull(m_valueStale, &TConstCaptureObjectMTProxy::SyncValue); }

    Holder m_value;
    mutable Core::CEventProvider m_valueChanged;
    mutable Core::CEventProvider m_beginCapture;
    mutable Core::CEventProvider m_endCapture;
    // Set by the owner thread, read and cleared by the client thread.
    std::atomic<bool> m_valueStale{true};
    std::atomic<bool> m_textStale{true};
    std::atomic<bool> m_clientCapturing{false};
    // While the owner writes the client's value, the echo of the source is not posted back.
    std::atomic<bool> m_pushing{false};
    Core::CCharString m_text;

private:
    TConstCaptureObjectMTProxy& Self() const {
        return const_cast<TConstCaptureObjectMTProxy&>(*this);
    }

    // Owner thread.
    void ConnectToSource() {
        using Listener = Core::TCommand<TConstCaptureObjectMTProxy>;
        m_beginListener = new Listener(this, &TConstCaptureObjectMTProxy::OnSourceBeginCapture);
        m_endListener = new Listener(this, &TConstCaptureObjectMTProxy::OnSourceEndCapture);
        m_valueListener = new Listener(this, &TConstCaptureObjectMTProxy::OnSourceValueChanged);
        m_infoListener = new Listener(this, &TConstCaptureObjectMTProxy::OnSourceInfoChanged);
        m_source->GetBeginCaptureEvent().AppendListener(m_beginListener);
        m_source->GetEndCaptureEvent().AppendListener(m_endListener);
        m_source->GetValueChangedEvent().AppendListener(m_valueListener);
        m_source->GetInfo().GetInfoChangedEvent().AppendListener(m_infoListener);
        if (m_entry.dictionary != nullptr && m_entry.object != nullptr) {
            m_removedListener = new Core::TArgCommand<TConstCaptureObjectMTProxy, Entry&>(
                this, &TConstCaptureObjectMTProxy::OnEntryRemoved);
            RemovedEvent().AppendListener(m_removedListener);
        }
        SyncValue();
        SyncInfo();
        const bool capturing = m_source->IsCapturing();
        m_sourceCapturing.store(capturing);
        m_clientCapturing.store(capturing);
    }
    void DisconnectFromSource() {
        // Once only, and nothing when the owner thread never ran the connection.
        if (!m_source || !m_valueListener) {
            m_source = nullptr;
            return;
        }
        m_source->GetBeginCaptureEvent().DetachListener(m_beginListener, true);
        m_source->GetEndCaptureEvent().DetachListener(m_endListener, true);
        m_source->GetValueChangedEvent().DetachListener(m_valueListener, true);
        m_source->GetInfo().GetInfoChangedEvent().DetachListener(m_infoListener, true);
        m_source = nullptr;
        // The dictionary is there while the source is: the entry's removal ends both.
        if (m_removedListener)
            RemovedEvent().DetachListener(m_removedListener, true);
    }
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;
    Core::TIArgEventProvider<Entry&>& RemovedEvent() {
        return const_cast<Runtime::IConstDynamicObjectsDictionary*>(m_entry.dictionary)
            ->GetObjectRemovedEvent();
    }
    void OnEntryRemoved(Entry& entry) {
        if (entry.object == m_entry.object)
            DisconnectFromSource();
    }
    void OnSourceValueChanged() {
        m_textStale.store(true);
        m_valuePending.store(true);
        m_valueStale.store(true);
        if (!m_pushing.load())
            m_poster.Post(this, &TConstCaptureObjectMTProxy::DeliverUpdate);
    }
    void OnSourceInfoChanged() {
        m_infoStale.store(true);
        m_infoPending.store(true);
        m_poster.Post(this, &TConstCaptureObjectMTProxy::DeliverUpdate);
    }
    void OnSourceBeginCapture() {
        m_sourceCapturing.store(true);
        if (!m_clientCapturing.load())
            m_poster.Post(this, &TConstCaptureObjectMTProxy::SyncCaptureState);
    }
    void OnSourceEndCapture() {
        m_sourceCapturing.store(false);
        if (m_clientCapturing.load())
            m_poster.Post(this, &TConstCaptureObjectMTProxy::SyncCaptureState);
    }
    void SyncInfo() {
        m_infoStale.store(false);
        if (m_source)
            m_info.CopyQuietly(m_source->GetInfo());
    }
    void SyncText() {
        m_textStale.store(false);
        if (m_source)
            m_text.Attach(m_source->GetValueAsText());
    }

    // Client thread.
    void DeliverUpdate() { UpdateValue(); }
    void SyncCaptureState() {
        const bool capturing = m_sourceCapturing.load();
        if (m_clientCapturing.exchange(capturing) == capturing)
            return;
        (capturing ? m_beginCapture : m_endCapture).Notify();
    }
    void PullInfo() { Pull(m_infoStale, &TConstCaptureObjectMTProxy::SyncInfo); }
    void PullText() { Pull(m_textStale, &TConstCaptureObjectMTProxy::SyncText); }
    // Without the lock: the wait for the owner thread must not hold up a switch of the updates
    // (the thread that switches may be the owner). Only the client thread fetches, so two
    // fetches never overlap.
    void Pull(const std::atomic<bool>& stale, void (TConstCaptureObjectMTProxy::*sync)()) {
        if (stale.load() && m_updatesEnabled.load())
            RunOnOwner(sync);
    }

    System::IThreadInvoker* m_clientInvoker;
    System::IThreadInvoker* m_ownerInvoker;
    TProxyInfoCopy<TInfoClass> m_info;
    std::atomic<bool> m_infoStale{true};
    std::atomic<bool> m_valuePending{false};
    std::atomic<bool> m_infoPending{false};
    std::atomic<bool> m_sourceCapturing{false};
    const Source* m_source;
    Core::ICommand* m_valueListener = nullptr;
    Core::ICommand* m_beginListener = nullptr;
    Core::ICommand* m_endListener = nullptr;
    Core::ICommand* m_infoListener = nullptr;
    const SProxySourceEntry m_entry;
    Core::TIArgCommand<Runtime::IConstDynamicObjectsDictionary::Entry&>* m_removedListener =
        nullptr;
    std::atomic<bool> m_updatesEnabled{true};
    System::CCriticalSection m_lock;
    CProxyPoster m_poster;
};

template <class TIObject, class TIConstObject, class TInfoClass>
class TCaptureObjectMTProxy;

// The writable proxy: TConstCaptureObjectMTProxy, whose writes and gestures run on the owner
// thread while the client waits. SetValue stores the value in the copy and notifies the client's
// listeners after the owner ran it, when the copy changed (the source's own echo is not posted
// back); SetValueFromText changes the copy only when the owner announces the converted value.
// A write that the owner does not run changes no gesture and notifies nobody; the value copy is
// then fetched again at the next read.
template <class T, class TInfo, class TInfoClass>
class TCaptureObjectMTProxy<TICaptureObject<T, TInfo>, TIConstCaptureObject<T, TInfo>, TInfoClass>
    : public TConstCaptureObjectMTProxy<TIConstCaptureObject<T, TInfo>, TInfoClass>,
      public virtual TICaptureObjectProxy<TIConstCaptureObject<T, TInfo>,
                                          TICaptureObject<T, TInfo>> {
    using Base = TConstCaptureObjectMTProxy<TIConstCaptureObject<T, TInfo>, TInfoClass>;

public:
    using WritableSource = TICaptureObject<T, TInfo>;

    TCaptureObjectMTProxy(WritableSource* source, System::IThreadInvoker* clientInvoker,
                          System::IThreadInvoker* ownerInvoker, SProxySourceEntry entry = {})
        : Base(source, clientInvoker, ownerInvoker, entry)
        , m_writable(source) {}

    T GetValue() const override { return Base::GetValue(); }

    void SetValue(T value) override {
        this->PullValue();
        const bool isNew = !this->m_value.IsEqual(value);
        if (isNew)
            this->m_value.SetValue(value);
        if (!this->RunOnOwner(this, &TCaptureObjectMTProxy::PushValue)) {
            this->m_valueStale.store(true);
            return;
        }
        if (isNew)
            this->m_valueChanged.Notify();
    }
    void SetValueFromText(const char* text) override {
        this->m_text = text;
        this->RunOnOwner(this, &TCaptureObjectMTProxy::PushText);
    }

    void BeginCapture() override { Capture(true, &TCaptureObjectMTProxy::BeginOnSource); }
    void EndCapture() override { Capture(false, &TCaptureObjectMTProxy::EndOnSource); }

private:
    // The client's gesture flag changes before the owner runs the call, so the source's echo
    // posts nothing back.
    void Capture(bool capturing, void (TCaptureObjectMTProxy::*onSource)()) {
        const bool before = this->m_clientCapturing.exchange(capturing);
        if (!this->RunOnOwner(this, onSource)) {
            this->m_clientCapturing.store(before);
            return;
        }
        if (before != capturing)
            (capturing ? this->m_beginCapture : this->m_endCapture).Notify();
    }

    // Owner thread.
    void PushValue() {
        if (!this->HasSource())
            return;
        this->m_pushing.store(true);
        m_writable->SetValue(this->m_value.GetValue());
        this->m_pushing.store(false);
        this->m_valueStale.store(false);
    }
    void PushText() {
        this->m_textStale.store(true);
        if (this->HasSource())
            m_writable->SetValueFromText(this->m_text);
    }
    void BeginOnSource() {
        if (this->HasSource())
            m_writable->BeginCapture();
    }
    void EndOnSource() {
        if (this->HasSource())
            m_writable->EndCapture();
    }

    WritableSource* m_writable;
};

// The proxies of the five kinds.
using CConstCaptureParamMTProxy =
    TConstCaptureObjectMTProxy<IConstCaptureParam, Objects::CParamInfo>;
using CCaptureParamMTProxy =
    TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
using CConstCaptureStringMTProxy =
    TConstCaptureObjectMTProxy<IConstCaptureString, Objects::CStringInfo>;
using CCaptureStringMTProxy =
    TCaptureObjectMTProxy<ICaptureString, IConstCaptureString, Objects::CStringInfo>;
using CConstCaptureCurveMTProxy =
    TConstCaptureObjectMTProxy<IConstCaptureCurve, Objects::CCurveInfo>;
using CCaptureCurveMTProxy =
    TCaptureObjectMTProxy<ICaptureCurve, IConstCaptureCurve, Objects::CCurveInfo>;
using CConstCaptureSurfaceMTProxy =
    TConstCaptureObjectMTProxy<IConstCaptureSurface, Objects::CSurfaceInfo>;
using CCaptureSurfaceMTProxy =
    TCaptureObjectMTProxy<ICaptureSurface, IConstCaptureSurface, Objects::CSurfaceInfo>;
using CConstCaptureCustomPropertyMTProxy =
    TConstCaptureObjectMTProxy<IConstCaptureCustomProperty, Objects::CCustomPropertyInfo>;
using CCaptureCustomPropertyMTProxy =
    TCaptureObjectMTProxy<ICaptureCustomProperty, IConstCaptureCustomProperty,
                          Objects::CCustomPropertyInfo>;

// Compiled once, in CaptureObjectMTProxy.cpp.
extern template class TConstCaptureObjectMTProxy<IConstCaptureParam, Objects::CParamInfo>;
extern template class TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
extern template class TConstCaptureObjectMTProxy<IConstCaptureString, Objects::CStringInfo>;
extern template class TCaptureObjectMTProxy<ICaptureString, IConstCaptureString,
                                            Objects::CStringInfo>;
extern template class TConstCaptureObjectMTProxy<IConstCaptureCurve, Objects::CCurveInfo>;
extern template class TCaptureObjectMTProxy<ICaptureCurve, IConstCaptureCurve, Objects::CCurveInfo>;
extern template class TConstCaptureObjectMTProxy<IConstCaptureSurface, Objects::CSurfaceInfo>;
extern template class TCaptureObjectMTProxy<ICaptureSurface, IConstCaptureSurface,
                                            Objects::CSurfaceInfo>;
extern template class TConstCaptureObjectMTProxy<IConstCaptureCustomProperty,
                                                 Objects::CCustomPropertyInfo>;
extern template class TCaptureObjectMTProxy<ICaptureCustomProperty, IConstCaptureCustomProperty,
                                            Objects::CCustomPropertyInfo>;

} // namespace Tovik::DataModel
