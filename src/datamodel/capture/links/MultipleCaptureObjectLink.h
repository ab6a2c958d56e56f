#pragma once

#include "core/Command.h"
#include "core/Enable.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/links/LinkInterfaces.h"

#include <list>

namespace Tovik::DataModel {

// The machinery of the many-to-many links: whenever one of the sources changes, the derived
// link combines all sources into one value and writes it into every target (Update). Sources and
// targets may overlap (groups of mutually exclusive switches): while an update runs, the
// notifications of the targets it writes are ignored, so the link never loops on itself.
//
// Created disabled and empty; sources and targets are added one at a time, or all removed.
// Enabled, paused, the trigger condition and the gesture forwarding behave as in
// TBaseCaptureObjectLink; in particular the link ends only the gestures it began, remembering
// per target whether it began the target's current gesture.
//
// Ownership: the link owns one entry with three listener commands per source; it owns neither
// sources nor targets, and its owner disconnects or destroys it before them.
// Threads: no lock; one thread, with its sources and targets. Not for the audio thread.
template <class TSource, class TTarget>
class TMultipleCaptureObjectLink : public virtual Core::IEnable,
                                   public virtual IDisconnectAndPause {
public:
    // A source with the three listeners the link attaches to it.
    class CItem {
    public:
        using CCommand = TLinkListener<
            Core::TArgCommandWrapper<Core::TArgCommand<TMultipleCaptureObjectLink, TSource*>>>;

        CItem(TMultipleCaptureObjectLink* link, TSource* source)
            : m_source(source)
            , m_beginCaptureCommand(link, &TMultipleCaptureObjectLink::ForwardBeginCapture, source)
            , m_endCaptureCommand(link, &TMultipleCaptureObjectLink::ForwardEndCapture, source)
            , m_valueChangedCommand(link, &TMultipleCaptureObjectLink::OnSourceValueChanged,
                                    source) {}

        TSource* m_source;
        CCommand m_beginCaptureCommand;
        CCommand m_endCaptureCommand;
        CCommand m_valueChangedCommand;
    };

    TMultipleCaptureObjectLink() = default;
    // Ends the link's gestures and leaves the sources, without notifying.
    ~TMultipleCaptureObjectLink() override {
        m_enabled = false;
        EndTargetCaptures();
        RemoveAllSources();
    }

    TMultipleCaptureObjectLink(const TMultipleCaptureObjectLink&) = delete;
    TMultipleCaptureObjectLink& operator=(const TMultipleCaptureObjectLink&) = delete;

    // Null is ignored. An active link with the trigger always updates at once.
    void AddSource(TSource* source) {
        if (!source)
            return;
        CItem& item = m_sources.emplace_back(this, source);
        source->GetBeginCaptureEvent().AppendListener(&item.m_beginCaptureCommand);
        source->GetEndCaptureEvent().AppendListener(&item.m_endCaptureCommand);
        source->GetValueChangedEvent().AppendListener(&item.m_valueChangedCommand);
        OnSourceAdded(item);
        if (m_enabled && !m_triggerOnModificationOnly && !m_paused && !m_updating)
            RunUpdate(source);
    }
    void AddTarget(TTarget* target) {
        if (!target)
            return;
        m_targets.push_back({target, false});
        if (m_enabled && !m_triggerOnModificationOnly && !m_paused && !m_updating)
            RunUpdate(nullptr);
    }
    // Lets go of a source or a target that is going away (still alive), every entry of it: a
    // gesture forwarded from the source ends on the targets, the one the link began on the
    // target ends on it. The other ends are not re-synchronised.
    void RemoveSource(TSource* source) {
        for (auto item = m_sources.begin(); item != m_sources.end();) {
            if (item->m_source != source) {
                ++item;
                continue;
            }
            if (source->IsCapturing())
                ForwardEndCapture(source);
            source->GetBeginCaptureEvent().RemoveListener(&item->m_beginCaptureCommand);
            source->GetEndCaptureEvent().RemoveListener(&item->m_endCaptureCommand);
            source->GetValueChangedEvent().RemoveListener(&item->m_valueChangedCommand);
            item = m_sources.erase(item);
        }
    }
    void RemoveTarget(TTarget* target) {
        for (auto entry = m_targets.begin(); entry != m_targets.end();) {
            if (entry->m_target != target) {
                ++entry;
                continue;
            }
            if (entry->m_captureBegun)
                target->EndCapture();
            entry = m_targets.erase(entry);
            ++m_targetsCut;
        }
    }
    void RemoveAllSources() {
        for (CItem& item : m_sources) {
            item.m_source->GetBeginCaptureEvent().RemoveListener(&item.m_beginCaptureCommand);
            item.m_source->GetEndCaptureEvent().RemoveListener(&item.m_endCaptureCommand);
            item.m_source->GetValueChangedEvent().RemoveListener(&item.m_valueChangedCommand);
        }
        m_sources.clear();
        OnSourcesRemoved();
    }

    // Ends the link's gestures, forgets the targets and removes the sources; the enabled flag
    // stays, so the objects connected next are followed at once.
    void Disconnect() override {
        EndTargetCaptures();
        m_targets.clear();
        ++m_targetsCut;
        RemoveAllSources();
    }

    void SetEnabled(bool enabled) override {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        if (!enabled) {
            EndTargetCaptures();
        } else {
            for (const CItem& item : m_sources)
                if (item.m_source->IsCapturing()) {
                    ForwardBeginCapture(nullptr);
                    break;
                }
            if (!m_triggerOnModificationOnly && !m_paused && !m_updating)
                RunUpdate(nullptr);
        }
        m_enabledChangedEvent.Notify();
    }
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }

    // Resuming an enabled link disables and enables it again (two notifications), which
    // re-synchronises the targets and re-forwards the gestures in progress.
    void SetPaused(bool paused) override {
        if (paused == m_paused)
            return;
        m_paused = paused;
        if (m_paused || !m_enabled)
            return;
        SetEnabled(false);
        SetEnabled(true);
    }

    // Settings, read at the next event; changing them notifies nothing.
    bool m_triggerOnModificationOnly = false;
    bool m_forwardCapture = true;

protected:
    struct CTarget {
        TTarget* m_target;
        // The link began the target's current gesture.
        bool m_captureBegun;
    };

    // Combines the sources into the targets; changed is the source whose value changed, or null
    // for a full update.
    virtual void Update(TSource* changed) = 0;
    virtual void OnSourceAdded(CItem&) {}
    virtual void OnSourcesRemoved() {}

    // Update inside the updating flag, which makes the link deaf to its own writes.
    void RunUpdate(TSource* changed) {
        const bool wasUpdating = m_updating;
        m_updating = true;
        Update(changed);
        m_updating = wasUpdating;
    }

    // Calls visit(entry) for each target in turn. A call may cut targets away (a write whose
    // listeners tear down the link's owner disconnects the link): the walk ends there, as the
    // list it walked is gone.
    template <class FVisit>
    void ForEachTarget(FVisit visit) {
        const unsigned cut = m_targetsCut;
        for (auto entry = m_targets.begin(); entry != m_targets.end();) {
            CTarget& current = *entry++;
            visit(current);
            if (cut != m_targetsCut)
                return;
        }
    }

    static bool IsSameObject(const TTarget* target, const TSource* source) {
        return static_cast<const TSource*>(target) == source;
    }

    std::list<CItem> m_sources;
    std::list<CTarget> m_targets;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_updating = false;

private:
    // Counts the removals of targets, for ForEachTarget.
    unsigned m_targetsCut = 0;

    void OnSourceValueChanged(TSource* source) {
        if (m_paused || !m_enabled || m_updating)
            return;
        RunUpdate(source);
    }

    // Begins a gesture on every other target that is not capturing yet.
    void ForwardBeginCapture(TSource* source) {
        if (m_paused || !m_enabled)
            return;
        if (!m_forwardCapture || m_forwardingInProgress)
            return;
        m_forwardingInProgress = true;
        ForEachTarget([source](CTarget& target) {
            if (IsSameObject(target.m_target, source) || target.m_captureBegun ||
                target.m_target->IsCapturing())
                return;
            target.m_captureBegun = true;
            target.m_target->BeginCapture();
        });
        m_forwardingInProgress = false;
    }
    // Ends the gestures the link began on every other target.
    void ForwardEndCapture(TSource* source) {
        // Ends what the link began even when forwarding was switched off meanwhile.
        if (m_paused || !m_enabled || m_forwardingInProgress)
            return;
        m_forwardingInProgress = true;
        ForEachTarget([source](CTarget& target) {
            if (IsSameObject(target.m_target, source) || !target.m_captureBegun)
                return;
            target.m_captureBegun = false;
            target.m_target->EndCapture();
        });
        m_forwardingInProgress = false;
    }
    void EndTargetCaptures() {
        ForEachTarget([](CTarget& target) {
            if (!target.m_captureBegun)
                return;
            target.m_captureBegun = false;
            target.m_target->EndCapture();
        });
    }

    mutable Core::CEventProvider m_enabledChangedEvent;
    bool m_forwardingInProgress = false;
};

} // namespace Tovik::DataModel
