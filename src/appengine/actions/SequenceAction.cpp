/*
 * Resolves a list of action identifiers once, at Link, and then runs the resolved actions
 * synchronously on each Execute. The factory passes on the raw text, so an unknown identifier
 * shows up only when Link looks it up. Execute before Link or after Unlink finds an empty vector
 * and does nothing.
 */
#include "appengine/actions/SequenceAction.h"

#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringTokenizer.h"
#include "datamodel/info/Action.h"

namespace Tovik::AppEngine::ModelActions {

CSequenceAction::CSequenceAction(const char* actionIds, const char* ownId)
    : m_actionIds(actionIds)
    , m_ownId(ownId) {}

bool CSequenceAction::Link(IAppModelConnect& model) {
    // Without this a second Link would append to the first one's entries and run each action
    // twice.
    m_actions.clear();
    bool all = true;
    Core::CStringTokenizer ids(m_actionIds, ';');
    for (ids.First(); !ids.IsEnd(); ids.Next()) {
        const Core::CCharString& id = ids.GetToken();
        // Only a warning: the identifier is still looked up and stored, and the m_running test in
        // Execute is what skips the nested start.
        if (!m_ownId.IsEmpty() && id == m_ownId && GetMessageLog()) {
            Core::CCharString warning;
            warning.Format("%s: a sequence cannot run itself (the nested start is skipped).",
                           static_cast<const char*>(id));
            GetMessageLog()->LogMessage(1, warning, 0);
        }
        auto* action =
            model.GetTypedObject<DataModel::Objects::IConstAction>(id, GetMessageLog(), "action");
        all = all && action;
        // With "a;x;b" and x not found this gives {a, null, b}, and Link returns false.
        m_actions.push_back(action);
    }
    m_actions.shrink_to_fit();
    return all;
}

void CSequenceAction::Unlink() {
    m_actions.clear();
}

void CSequenceAction::Execute() {
    if (m_running)
        return;
    m_running = true;
    // Cleared by a destructor so that an exception from an action cannot leave the flag set, which
    // would turn every later Execute into a no-op.
    struct SRunning {
        bool& flag;
        ~SRunning() { flag = false; }
    } running{m_running};
    // By index: an action of the list may unlink this sequence while it runs.
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        if (DataModel::Objects::IConstAction* action = m_actions[i])
            action->Execute();
    }
}

ICustomAction*
CSequenceActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    const char* ids = attributes.GetAttribute("action_ids");
    if (!ids || !*ids) {
        if (GetMessageLog())
            GetMessageLog()->LogMessage(
                0,
                "cannot create action: action_ids attribute should be a valid list of actions "
                "identifiers",
                0);
        return nullptr;
    }
    const char* id = attributes.GetAttribute("id");
    return new CSequenceAction(ids, id ? id : "");
}

} // namespace Tovik::AppEngine::ModelActions
