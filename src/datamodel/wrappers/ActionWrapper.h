#pragma once

#include "core/EventProvider.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ActionInfo.h"
#include "datamodel/wrappers/ActionEnabledState.h"
#include "datamodel/wrappers/MemberFunction.h"

#include <memory>

namespace Tovik::DataModel::Objects {

// Publishes one member function of an object (the target) as a model action: executing the
// action runs the function (its result is ignored), and the executing-changed event fires when
// the outermost execution starts and when it ends; an execution started from inside the
// function, or from a listener of that event, is part of the one in progress. Execute runs
// whatever the enabled state: the enabled state is for the controls that show the action.
//
// The enabled state can map onto the target with three optional member functions: a query, a
// setter and the getter of the target's enabled-changed event.
// - IsEnabled asks the query when there is one (and remembers the answer), else the wrapper's
//   own flag.
// - SetEnabled ignores the value the wrapper last knew; otherwise it stores it and calls the
//   setter if any. The wrapper notifies its enabled-changed event itself unless it has both the
//   setter and the target's event, which then reports the change through the wrapper's event.
//
// Ownership: owns its description and its events; the target and the target's event are
// borrowed. With an event getter the wrapper listens to the target's event from construction to
// destruction, so the target must outlive the wrapper (the skin model destroys it first).
// Threads: none of its own; one thread, the target's (the skin's). Not for the audio thread.
template <class TTarget>
class TActionWrapper : public virtual IAction {
public:
    using Method = TMemberFunction<TTarget, void>;
    using EnabledQuery = typename TActionEnabledState<TTarget>::Query;
    using EnabledEventGetter = typename TActionEnabledState<TTarget>::EventGetter;
    using EnabledSetter = TMemberFunction<TTarget, void, bool>;

    TActionWrapper(TTarget* target, Method method, EnabledQuery enabledQuery = nullptr,
                   EnabledEventGetter enabledEventGetter = nullptr,
                   EnabledSetter enabledSetter = nullptr)
        : m_target(target)
        , m_method(method)
        , m_enabled(target, enabledQuery, enabledEventGetter)
        , m_enabledSetter(enabledSetter) {}

    TActionWrapper(const TActionWrapper&) = delete;
    TActionWrapper& operator=(const TActionWrapper&) = delete;

    ~TActionWrapper() override { *m_alive = false; }

    // The function may delete the wrapper with its target (a box whose loop lets the host delete
    // the target's owner): nothing of the wrapper is touched after that.
    void Execute() override {
        const std::shared_ptr<const bool> alive = m_alive;
        const bool outermost = m_executing++ == 0 && !m_notifyingExecuting;
        try {
            if (outermost)
                NotifyExecutingChanged();
            if (m_target && m_method)
                m_method(*m_target);
        } catch (...) {
            if (*alive)
                EndExecution(outermost);
            throw;
        }
        if (*alive)
            EndExecution(outermost);
    }

    bool IsExecuting() const override { return m_executing != 0; }
    Core::IEventProvider& GetExecutingChangedEvent() const override { return m_executingChanged; }
    const IConstActionInfo& GetInfo() const override { return m_info; }

    bool IsEnabled() const override { return m_enabled.Get(); }
    Core::IEventProvider& GetEnabledChangedEvent() const override {
        return m_enabled.GetChangedEvent();
    }
    void SetEnabled(bool enabled) override {
        if (enabled == m_enabled.GetKnown())
            return;
        m_enabled.SetKnown(enabled);
        if (m_target && m_enabledSetter)
            m_enabledSetter(*m_target, enabled);
        if (!m_enabledSetter || !m_enabled.HasTargetEvent())
            m_enabled.NotifyChanged();
    }

    // The description, named by the wrapper's creator.
    CActionInfo& GetEditableInfo() { return m_info; }

private:
    void EndExecution(bool outermost) {
        if (--m_executing == 0 && outermost)
            NotifyExecutingChanged();
    }
    // Executions that its listeners start belong to the execution being announced.
    void NotifyExecutingChanged() {
        m_notifyingExecuting = true;
        try {
            m_executingChanged.Notify();
        } catch (...) {
            m_notifyingExecuting = false;
            throw;
        }
        m_notifyingExecuting = false;
    }

    CActionInfo m_info;
    TTarget* const m_target;
    const Method m_method;
    TActionEnabledState<TTarget> m_enabled;
    const EnabledSetter m_enabledSetter;
    mutable Core::CEventProvider m_executingChanged;
    bool m_notifyingExecuting = false;
    int m_executing = 0;
    const std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Tovik::DataModel::Objects
