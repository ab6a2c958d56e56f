#pragma once

#include "core/Command.h"
#include "core/Disconnect.h"
#include "core/Enable.h"
#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "datamodel/info/ActionInfo.h"

namespace Tovik::DataModel::Objects {

// An executable model object ("Next Preset", "Undo", a skin's script action): it can be enabled
// and disabled and tells whether it is running. What executing a disabled action does is the
// implementation's: CAction does nothing, a published member function still runs (its enabled
// state is for the controls that offer it).
class IConstAction : public virtual Core::IConstEnable, public virtual Core::ICommand {
public:
    virtual bool IsExecuting() const = 0;
    // Notified when the action starts executing and when it has finished (nested executions
    // count once).
    virtual Core::IEventProvider& GetExecutingChangedEvent() const = 0;
    virtual const IConstActionInfo& GetInfo() const = 0;
};

class IAction : public virtual IConstAction, public virtual Core::IEnable {};

// An action that forwards to a target it can let go of.
class IConstActionWrapper : public virtual IAction, public virtual Core::IDisconnect {};

// The action over a target command.
//
// Ownership: the target is owned or borrowed as the constructor or SetTarget says; listener
// commands belong to whoever added them. Threads: not synchronised; Execute runs the target on
// the calling thread (the multi-thread action proxy carries calls from other threads). Not for
// the audio thread.
//
// Re-entrancy: a target may execute the same action again; the executing-changed event fires
// only when the outermost execution starts and ends. An exception of the target passes to the
// caller, and the action is idle again (with its end notified) when it does. A target may
// delete the action while it runs: the execution then returns without touching it.
class CAction : public virtual IConstActionWrapper {
public:
    // Enabled and idle, with an unnamed description. A null target makes Execute do nothing.
    explicit CAction(Core::ICommand* target = nullptr, bool owned = true);
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;
    ~CAction() override;

    void Execute() override;

    bool IsExecuting() const override { return m_executing > 0; }
    Core::IEventProvider& GetExecutingChangedEvent() const override { return m_executingChanged; }
    const IConstActionInfo& GetInfo() const override { return m_info; }
    // The description, through which the action's owner names it.
    CActionInfo& GetActionInfo() { return m_info; }

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    void SetEnabled(bool enabled) override;

    // Deletes an owned target and forgets it; later executions do nothing.
    void Disconnect() override;

    // Installs a target built after the action (a derived action may target itself, not owned).
    void SetTarget(Core::ICommand* target, bool owned);
    // The command that Execute runs (null once disconnected).
    Core::ICommand* GetTarget() const { return m_target.Get(); }

protected:
    // Keeps the action executing past the end of Execute, for work a target left running in the
    // background (no notification: only an Execute in progress may take a hold). Each hold is
    // given back by one ReleaseExecution, which notifies the end when the action becomes idle.
    // The caller counts its holds; the counter never goes below 0.
    void HoldExecution();
    void ReleaseExecution();

private:
    void EndExecution();

    CActionInfo m_info;
    int m_executing = 0;
    mutable Core::CEventProvider m_executingChanged;
    Core::TOwnership<Core::ICommand> m_target;
    // Set by the destructor: the flag of the innermost execution in progress, if any.
    bool* m_deleted = nullptr;
    mutable Core::CEventProvider m_enabledChanged;
    bool m_enabled = true;
};

} // namespace Tovik::DataModel::Objects
