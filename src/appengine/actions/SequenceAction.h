#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"

#include <vector>

namespace Tovik::DataModel::Objects {
class IConstAction;
} // namespace Tovik::DataModel::Objects

namespace Tovik::AppEngine::ModelActions {

// Runs other actions of the model one after the other, in the order the skin lists them in
// "action_ids" (";"-separated; an empty field is an identifier too, which is not found). Link
// looks every identifier up as an action and keeps a null entry for each one it cannot find, so
// the others still run; Execute neither waits for actions working in the background nor stops
// at one that fails. A sequence that reaches itself again while running (listed in its own list,
// or through another sequence) skips that nested start instead of recursing without end.
//
// The actions are borrowed from the model; Unlink forgets them. The model's thread only.
class CSequenceAction : public CBaseCustomAction {
public:
    // ownId: the identifier the skin gives this sequence ("" when unknown), to warn at Link
    // when the list names the sequence itself.
    CSequenceAction(const char* actionIds, const char* ownId);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

private:
    Core::CCharString m_actionIds;
    Core::CCharString m_ownId;
    std::vector<DataModel::Objects::IConstAction*> m_actions;
    bool m_running = false;
};

// Makes sequences from "action_ids" (registered under "Sequence"). An absent or empty list makes
// no action and is reported: "cannot create action: action_ids attribute should be a valid list
// of actions identifiers". The loading thread only.
class CSequenceActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CSequenceActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::ModelActions
