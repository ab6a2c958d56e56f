#pragma once

#include "core/Command.h"
#include "core/Enable.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/links/LinkInterfaces.h"

namespace Tovik::DataModel {

// The machinery of every one-to-one link: a target (TTarget, a TICaptureObject) follows a source
// (TSource, a TIConstCaptureObject). The link listens to the source's value-changed,
// begin-capture and end-capture events; while it is enabled and not paused it pushes the
// source's state into the target (Update, in the derived link) and forwards the source's edit
// gestures, so that a host or an undo system sees the target edited while the source is.
//
// A link is created disabled and unconnected. Its creator sets the two settings below, connects
// source and target (in either order), then enables it. With the trigger always, enabling,
// resuming, re-connecting and changing a setting synchronise the target; with the trigger on
// modification only, the target changes only when the source's value does.
//
// Gestures: a link ends only the gestures it began. It begins one on its target only when the
// target is not already capturing (a user's drag or another link's gesture), remembers that it
// did, and ends exactly that gesture when the source's gesture ends, when the link is disabled
// or re-connected, when the target is replaced and when the link is destroyed.
//
// Ownership: the link owns its listener commands and its event; it never owns source or target.
// Its owner disconnects or destroys it before destroying either of them.
// Threads: no lock; the link, its source and its target are used on one thread (the one that
// changes the source). Not for the audio thread.
template <class TSource, class TTarget>
class TBaseCaptureObjectLink : public virtual Core::IEnable, public virtual IDisconnectAndPause {
public:
    // Either may be null. Nothing is written: the link starts disabled.
    explicit TBaseCaptureObjectLink(TSource* source = nullptr, TTarget* target = nullptr) {
        SetSource(source);
        ChangeTarget(target);
    }
    // Ends the link's gesture on the target and leaves the source's events, without notifying.
    ~TBaseCaptureObjectLink() override {
        EndTargetCapture();
        m_target = nullptr;
        DetachSourceCommands();
        m_source = nullptr;
        m_enabled = false;
    }

    TBaseCaptureObjectLink(const TBaseCaptureObjectLink&) = delete;
    TBaseCaptureObjectLink& operator=(const TBaseCaptureObjectLink&) = delete;

    // Re-connecting an enabled link disables it and enables it again with the new source (the
    // enabled-changed event fires twice). Setting the current source again re-attaches it.
    virtual void SetSource(TSource* source) {
        const bool wasEnabled = m_enabled;
        SetEnabled(false);
        DetachSourceCommands();
        OnSourceDetaching();
        m_source = source;
        if (m_source) {
            m_source->GetValueChangedEvent().AppendListener(&m_valueChangedCommand);
            m_source->GetBeginCaptureEvent().AppendListener(&m_beginCaptureCommand);
            m_source->GetEndCaptureEvent().AppendListener(&m_endCaptureCommand);
        }
        OnSourceAttached();
        SetEnabled(wasEnabled);
    }

    // The link's gesture on the previous target ends; a source gesture in progress is forwarded
    // to the new one, and with the trigger always an active link writes it at once.
    virtual void SetTarget(TTarget* target) {
        ChangeTarget(target);
        if (!m_target)
            return;
        if (m_source && m_source->IsCapturing())
            OnBeginCapture();
        if (!m_triggerOnModificationOnly)
            OnValueChanged();
    }

    void SetEnabled(bool enabled) override {
        if (enabled == m_enabled)
            return;
        RunEnableSteps(enabled);
        m_enabledChangedEvent.Notify();
    }
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }

    // While paused the source's events are ignored; a forwarded gesture stays open. Resuming an
    // enabled link ends and re-opens a forwarded gesture and, with the trigger always, brings the
    // target up to date, without notifying the enabled-changed event.
    void SetPaused(bool paused) override {
        if (paused == m_paused)
            return;
        m_paused = paused;
        if (m_paused || !m_enabled)
            return;
        RunEnableSteps(false);
        RunEnableSteps(true);
    }

    // Leaves target and source; the enabled flag stays, so connecting again resumes the link.
    void Disconnect() override {
        SetTarget(nullptr);
        SetSource(nullptr);
    }

    // Settings, read at the next event; changing them notifies nothing.
    // Write the target only when the source's value changes.
    bool m_triggerOnModificationOnly = false;
    // Forward the source's gestures to the target.
    bool m_forwardCapture = true;

protected:
    // Pushes the source's current state into the target.
    virtual void Update() = 0;
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnSourceDetaching() {}
    virtual void OnSourceAttached() {}
    virtual void OnTargetDetaching() {}
    virtual void OnTargetAttached() {}

    virtual void OnBeginCapture() {
        if (!IsActive() || !m_target)
            return;
        m_captureBegun = true;
        if (m_forwardCapture)
            BeginTargetCapture();
    }
    virtual void OnValueChanged() {
        if (IsActive())
            Update();
    }
    virtual void OnEndCapture() {
        if (!IsActive() || !m_target)
            return;
        m_captureBegun = false;
        EndTargetCapture();
    }

    bool IsActive() const { return m_enabled && !m_paused; }

    // Opens a gesture on the target unless it is already capturing; only a gesture opened here
    // is ended by EndTargetCapture.
    void BeginTargetCapture() {
        if (m_targetCaptureBegun || !m_target || m_target->IsCapturing())
            return;
        m_targetCaptureBegun = true;
        m_target->BeginCapture();
    }
    void EndTargetCapture() {
        if (!m_targetCaptureBegun)
            return;
        m_targetCaptureBegun = false;
        if (m_target)
            m_target->EndCapture();
    }

    TSource* m_source = nullptr;
    TTarget* m_target = nullptr;
    // Set while the link follows a gesture of the source.
    bool m_captureBegun = false;
    bool m_enabled = false;
    bool m_paused = false;

private:
    void RunEnableSteps(bool enabled) {
        if (!enabled) {
            m_enabled = false;
            m_captureBegun = false;
            EndTargetCapture();
            if (m_source)
                OnDisabled();
            return;
        }
        m_enabled = true;
        if (!m_source)
            return;
        if (m_source->IsCapturing())
            OnBeginCapture();
        OnEnabled();
        if (!m_triggerOnModificationOnly)
            OnValueChanged();
    }

    void ChangeTarget(TTarget* target) {
        EndTargetCapture();
        OnTargetDetaching();
        m_target = target;
        OnTargetAttached();
    }

    void DetachSourceCommands() {
        if (!m_source)
            return;
        m_source->GetValueChangedEvent().RemoveListener(&m_valueChangedCommand);
        m_source->GetBeginCaptureEvent().RemoveListener(&m_beginCaptureCommand);
        m_source->GetEndCaptureEvent().RemoveListener(&m_endCaptureCommand);
    }

    bool m_targetCaptureBegun = false;
    using CListener = TLinkListener<Core::TCommand<TBaseCaptureObjectLink>>;
    CListener m_valueChangedCommand{this, &TBaseCaptureObjectLink::OnValueChanged};
    CListener m_beginCaptureCommand{this, &TBaseCaptureObjectLink::OnBeginCapture};
    CListener m_endCaptureCommand{this, &TBaseCaptureObjectLink::OnEndCapture};
    mutable Core::CEventProvider m_enabledChangedEvent;
};

// The plain link: the target takes the source's value as it is (the target copies or clones
// it, so no ownership passes). Contract as TBaseCaptureObjectLink.
template <class TSource, class TTarget>
class TCaptureObjectLink : public TBaseCaptureObjectLink<TSource, TTarget> {
public:
    using TBaseCaptureObjectLink<TSource, TTarget>::TBaseCaptureObjectLink;

protected:
    void Update() override {
        if (this->m_source && this->m_target)
            this->m_target->SetValue(this->m_source->GetValue());
    }
};

extern template class TBaseCaptureObjectLink<IConstCaptureParam, ICaptureParam>;
extern template class TBaseCaptureObjectLink<IConstCaptureString, ICaptureString>;
extern template class TBaseCaptureObjectLink<IConstCaptureCurve, ICaptureCurve>;
extern template class TBaseCaptureObjectLink<IConstCaptureSurface, ICaptureSurface>;
extern template class TBaseCaptureObjectLink<IConstCaptureCustomProperty, ICaptureCustomProperty>;
extern template class TCaptureObjectLink<IConstCaptureParam, ICaptureParam>;
extern template class TCaptureObjectLink<IConstCaptureString, ICaptureString>;
extern template class TCaptureObjectLink<IConstCaptureCurve, ICaptureCurve>;
extern template class TCaptureObjectLink<IConstCaptureSurface, ICaptureSurface>;
extern template class TCaptureObjectLink<IConstCaptureCustomProperty, ICaptureCustomProperty>;

} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {

// The plain links of the four object kinds (skin elements "CURVE_LINK", "SURFACE_LINK",
// "STRING_LINK" and "PROPERTY_LINK").
class CCaptureCurveLink : public TCaptureObjectLink<IConstCaptureCurve, ICaptureCurve> {
public:
    using TCaptureObjectLink::TCaptureObjectLink;
};

class CCaptureSurfaceLink : public TCaptureObjectLink<IConstCaptureSurface, ICaptureSurface> {
public:
    using TCaptureObjectLink::TCaptureObjectLink;
};

class CCaptureStringLink : public TCaptureObjectLink<IConstCaptureString, ICaptureString> {
public:
    using TCaptureObjectLink::TCaptureObjectLink;
};

class CCaptureCustomPropertyLink
    : public TCaptureObjectLink<IConstCaptureCustomProperty, ICaptureCustomProperty> {
public:
    using TCaptureObjectLink::TCaptureObjectLink;
};

} // namespace Tovik::DataModel::Objects
