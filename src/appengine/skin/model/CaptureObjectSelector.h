#pragma once

#include "appengine/skin/model/ObjectGraph.h"
#include "core/Command.h"
#include "core/Disconnect.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Tovik::DataModel {

// A model object that stands for one of several objects of its kind (parameters, strings or
// custom properties), chosen by an index. Readers see the selected target's value, gesture state
// and events as the selector's own, and a description kept equal to the target's; when the
// selection moves, the selector's listeners hear a value change (framed by a gesture begin or end
// when the gesture state changes with it). With no valid selection (an index outside the targets
// or a null target) every read is neutral: the description's default, a null text, no gesture.
//
// TIInfo is the description interface of the kind (IConstParamInfo, IConstStringInfo,
// IConstCustomPropertyInfo), TInfo its class; TTarget the stored target interface, read-only or
// writable (the writable selector reaches its targets through the writable one).
//
// Ownership: targets are borrowed; they stay alive while the selector may reach them, that is
// until Disconnect (the skin model disconnects its selectors before it destroys its objects).
// The selector owns its description and its forwarding events. Threads: none of its own; the
// thread that owns the skin model, like its targets. Not for the audio thread.
template <class TIInfo, class TInfo,
          class TTarget = TIConstCaptureObject<typename TCaptureKind<TIInfo>::Value, TIInfo>>
class TConstCaptureObjectSelector
    : public virtual TIConstCaptureObject<typename TCaptureKind<TIInfo>::Value, TIInfo>,
      public virtual Core::IDisconnect {
public:
    using V = typename TCaptureKind<TIInfo>::Value;
    using Target = TTarget;

    // No targets, nothing selected (index -1), a default description.
    TConstCaptureObjectSelector()
        : m_infoListener(this, &TConstCaptureObjectSelector::UpdateInfo) {}
    // Deselects (notifying as SetSelectedIndex(-1) does when a target was selected).
    ~TConstCaptureObjectSelector() override { SetSelectedIndex(-1); }

    TConstCaptureObjectSelector(const TConstCaptureObjectSelector&) = delete;
    TConstCaptureObjectSelector& operator=(const TConstCaptureObjectSelector&) = delete;

    // Appends a candidate (null allowed: it can never be selected). The selection is not
    // re-evaluated.
    virtual void AddTarget(TTarget* target) { m_targets.push_back(target); }

    // Stores the index clamped to -1 ... the number of targets (that last one selecting nothing)
    // and, when the stored index changes, follows the new target: the events are moved to it and
    // the description copied from it, then the listeners hear a gesture begin (when the selector
    // was not capturing and now is), a value change, and a gesture end (when it was capturing and
    // no longer is). The same index again notifies nothing.
    virtual void SetSelectedIndex(int index) {
        const auto count = static_cast<std::int64_t>(m_targets.size());
        const int clamped = static_cast<int>(std::clamp<std::int64_t>(index, -1, count));
        if (clamped == m_selectedIndex)
            return;
        TTarget* previous = GetSelectedTarget();
        const bool wasCapturing = IsCapturing();
        m_selectedIndex = clamped;
        FollowSelection(previous, wasCapturing);
    }

    // A target that is going away (still alive) counts as a null target from now on, wherever it
    // stands among the candidates. The index stays; when it selected that target, the selector
    // leaves it and notifies as for a change of selection to nothing.
    virtual void DropTarget(TTarget* target) {
        if (!target)
            return;
        TTarget* selected = GetSelectedTarget();
        const bool wasCapturing = IsCapturing();
        std::replace(m_targets.begin(), m_targets.end(), target, static_cast<TTarget*>(nullptr));
        if (selected == target)
            FollowSelection(selected, wasCapturing);
    }
    // Whether target is this selector or selects it, directly or through other selectors of
    // this kind: a selector among its own candidates would read and forward itself without end.
    bool IsSelectedBackBy(const TTarget* target) const {
        return AppEngine::Reaches(AsSelector(target), this,
                                  [](const TConstCaptureObjectSelector& node, auto add) {
                                      for (const TTarget* candidate : node.m_targets)
                                          add(AsSelector(candidate));
                                  });
    }
    virtual int GetSelectedIndex() const { return m_selectedIndex; }
    virtual bool IsTargetValid() const { return GetSelectedTarget() != nullptr; }

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    V GetValue() const override {
        const TTarget* target = GetSelectedTarget();
        return target ? target->GetValue() : m_info.GetDefault();
    }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override {
        const TTarget* target = GetSelectedTarget();
        return target && target->IsCapturing();
    }
    const TIInfo& GetInfo() const override { return m_info; }
    const TIInfo& GetInfo() override { return m_info; }
    char* GetValueAsText() const override {
        const TTarget* target = GetSelectedTarget();
        return target ? target->GetValueAsText() : nullptr;
    }

    // Leaves every target without notifying anybody: no targets, index -1. The description
    // keeps describing the last selected target, with its own copy of what it shared with it.
    void Disconnect() override {
        if (TTarget* target = GetSelectedTarget())
            target->GetInfo().GetInfoChangedEvent().RemoveListener(&m_infoListener);
        m_beginCapture.SetSource(nullptr);
        m_endCapture.SetSource(nullptr);
        m_valueChanged.SetSource(nullptr);
        m_targets.clear();
        m_selectedIndex = -1;
        m_info.OwnObjectsFactory();
    }

protected:
    // The selected target, or null when the index is not valid.
    TTarget* GetSelectedTarget() const {
        if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_targets.size()))
            return nullptr;
        return m_targets[m_selectedIndex];
    }

private:
    static const TConstCaptureObjectSelector* AsSelector(const TTarget* target) {
        return target ? dynamic_cast<const TConstCaptureObjectSelector*>(target) : nullptr;
    }
    // Moves the events and the description from the previously followed target to the selected
    // one and tells the listeners, as SetSelectedIndex describes.
    void FollowSelection(TTarget* previous, bool wasCapturing) {
        if (previous)
            previous->GetInfo().GetInfoChangedEvent().RemoveListener(&m_infoListener);
        TTarget* target = GetSelectedTarget();
        m_beginCapture.SetSource(target ? &target->GetBeginCaptureEvent() : nullptr);
        m_endCapture.SetSource(target ? &target->GetEndCaptureEvent() : nullptr);
        m_valueChanged.SetSource(target ? &target->GetValueChangedEvent() : nullptr);
        if (target)
            target->GetInfo().GetInfoChangedEvent().AddListener(&m_infoListener);
        UpdateInfo();
        if (!wasCapturing && IsCapturing())
            m_beginCapture.Notify();
        m_valueChanged.Notify();
        if (wasCapturing && !IsCapturing())
            m_endCapture.Notify();
    }

    // The description of the kind, which can stop borrowing its objects factory silently.
    class CInfo : public TInfo {
    public:
        void OwnObjectsFactory() { this->CopyObjectsFactory(this->GetObjectsFactory()); }
    };

    // The selected target's description (sharing its objects factory), else a default one.
    // Runs again whenever the target's description changes.
    void UpdateInfo() {
        if (const TTarget* target = GetSelectedTarget()) {
            const TIInfo& info = target->GetInfo();
            m_info.Set(info);
            if (info.GetObjectsFactory())
                m_info.AttachObjectsFactory(info.GetObjectsFactory(), false);
        } else {
            const TInfo defaults;
            m_info.Set(static_cast<const TIInfo&>(defaults));
        }
    }

    mutable Core::CEventProviderWrapper m_valueChanged;
    mutable Core::CEventProviderWrapper m_beginCapture;
    mutable Core::CEventProviderWrapper m_endCapture;
    CInfo m_info;
    Core::TCommand<TConstCaptureObjectSelector> m_infoListener;
    std::vector<TTarget*> m_targets;
    int m_selectedIndex = -1;
};

// The writable selector: writes, text input and gestures go to the selected target (and are
// ignored without one); the selector itself notifies nothing, the target's events reach its
// listeners through the forwarding.
//
// A gesture ends where it began: when the selection moves while a gesture begun through the
// selector is open, EndCapture ends it on the target that began it, and the newly selected target
// gets no end without a begin. A new BeginCapture on another target first ends the gesture left
// open on the previous one. EndCapture without a gesture begun here goes to the selected target.
//
// Ownership and threads as the read-only selector; the targets are writable objects.
template <class TIInfo, class TInfo>
class TCaptureObjectSelector
    : public TConstCaptureObjectSelector<
          TIInfo, TInfo, TICaptureObject<typename TCaptureKind<TIInfo>::Value, TIInfo>>,
      public virtual TICaptureObject<typename TCaptureKind<TIInfo>::Value, TIInfo> {
    using Base =
        TConstCaptureObjectSelector<TIInfo, TInfo,
                                    TICaptureObject<typename TCaptureKind<TIInfo>::Value, TIInfo>>;

public:
    using V = typename Base::V;
    using Target = typename Base::Target;

    TCaptureObjectSelector() = default;
    // Deselects while the whole object is alive, so that listeners may still call it.
    ~TCaptureObjectSelector() override { this->SetSelectedIndex(-1); }

    void SetValue(V value) override {
        if (Target* target = this->GetSelectedTarget())
            target->SetValue(value);
    }
    void SetValueFromText(const char* text) override {
        if (Target* target = this->GetSelectedTarget())
            target->SetValueFromText(text);
    }
    void BeginCapture() override {
        if (m_gestureTarget && m_gestureTarget != this->GetSelectedTarget()) {
            Target* previous = m_gestureTarget;
            m_gestureTarget = nullptr;
            previous->EndCapture();
        }
        if (Target* target = this->GetSelectedTarget()) {
            m_gestureTarget = target;
            target->BeginCapture();
        }
    }
    void EndCapture() override {
        Target* target = m_gestureTarget ? m_gestureTarget : this->GetSelectedTarget();
        m_gestureTarget = nullptr;
        if (target)
            target->EndCapture();
    }

    // A gesture open on the dropped target is forgotten with it.
    void DropTarget(Target* target) override {
        if (target && m_gestureTarget == target)
            m_gestureTarget = nullptr;
        Base::DropTarget(target);
    }

    // Also forgets a gesture left open on a target, which may go from now on.
    void Disconnect() override {
        m_gestureTarget = nullptr;
        Base::Disconnect();
    }

private:
    // The target that the open gesture began on; null when no gesture is open through here.
    Target* m_gestureTarget = nullptr;
};

} // namespace Tovik::DataModel
