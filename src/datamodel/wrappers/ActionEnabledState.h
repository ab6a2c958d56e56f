#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "datamodel/wrappers/MemberFunction.h"

#include <atomic>

namespace Tovik::DataModel::Objects {

// The enabled state that the action wrappers publish for a target object: the target's own
// query when there is one (its answer is remembered), else a flag of the wrapper's; and the
// wrapper's enabled-changed event, which also passes on the target's own event when the wrapper
// has a getter of it.
//
// Ownership: owns the event; the target and the target's event are borrowed. With an event
// getter the state listens to the target's event from construction to destruction, so the target
// must outlive it. Threads: the target's; the remembered flag alone may be read from any thread.
template <class TTarget>
class TActionEnabledState {
public:
    using Query = TMemberFunction<TTarget, bool>;
    using EventGetter = TMemberFunction<TTarget, Core::IEventProvider&>;

    TActionEnabledState(TTarget* target, Query query, EventGetter eventGetter)
        : m_target(target)
        , m_query(query)
        , m_eventGetter(eventGetter) {
        if (m_target && m_eventGetter)
            m_eventGetter(*m_target).AppendListener(&m_relay);
    }
    ~TActionEnabledState() {
        if (m_target && m_eventGetter)
            m_eventGetter(*m_target).RemoveListener(&m_relay);
    }
    TActionEnabledState(const TActionEnabledState&) = delete;
    TActionEnabledState& operator=(const TActionEnabledState&) = delete;

    bool Get() const {
        if (m_target && m_query)
            m_known = m_query(*m_target);
        return m_known.load();
    }
    // The value last set or answered.
    bool GetKnown() const { return m_known.load(); }
    void SetKnown(bool enabled) { m_known = enabled; }
    // Whether the target's own event reports its changes.
    bool HasTargetEvent() const { return static_cast<bool>(m_eventGetter); }
    Core::IEventProvider& GetChangedEvent() const { return m_changed; }
    void NotifyChanged() { m_changed.Notify(); }

private:
    void OnTargetChanged() { NotifyChanged(); }

    TTarget* const m_target;
    const Query m_query;
    const EventGetter m_eventGetter;
    mutable Core::CEventProvider m_changed;
    Core::TCommand<TActionEnabledState> m_relay{this, &TActionEnabledState::OnTargetChanged};
    mutable std::atomic<bool> m_known{true};
};

} // namespace Tovik::DataModel::Objects
