#pragma once

#include "core/Command.h"
#include "datamodel/info/Action.h"

namespace Tovik::AppEngine {

class ICustomAction;

// The model action under which a skin publishes a custom action. It owns the custom action and
// runs it when executed; an action with a completion event keeps the wrapper executing until
// that event has settled every execution that started background work (one pending share per
// such execution, taken before the action runs, so a completion notified from inside Execute
// settles its own). A completion with no pending share is ignored.
//
// Disconnect stops listening to the completion event, gives up the pending shares and unlinks
// the action; the destructor disconnects before deleting the action, so no late completion
// reaches a freed wrapper. The model's thread only.
class CCustomActionWrapper : public DataModel::Objects::CAction {
public:
    // Takes ownership of the action (null: executions do nothing).
    explicit CCustomActionWrapper(ICustomAction* action);
    ~CCustomActionWrapper() override;

    void Disconnect() override;

    ICustomAction* GetCustomAction() const { return m_action; }

private:
    void OnExecute();
    void OnCompletion();
    void DetachCompletionListener();

    ICustomAction* m_action;
    Core::TCommand<CCustomActionWrapper> m_executeCommand;
    Core::TCommand<CCustomActionWrapper>* m_completionListener = nullptr;
    Core::IEventProvider* m_completionEvent = nullptr;
    int m_pendingShares = 0;
};

} // namespace Tovik::AppEngine
