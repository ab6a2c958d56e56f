// ACTION and ACTION_TRIGGER: script actions compiled by the model's script engine, actions of
// the registered action types, and the triggers that run an action (or a script of their own)
// when model events fire.
#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/loader/IdList.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ActionTrigger.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/reader/SkinParser.h"
#include "datamodel/info/Action.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"

#include <cstring>
#include <memory>
#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

constexpr const char* kNoScriptEngineForActions =
    "no script engine available, cannot use script actions.";

// Treats a missing attribute (null) and an attribute present but empty alike.
bool IsEmpty(const char* text) {
    return !text || !*text;
}

} // namespace

const CCustomActionFactoriesMap::CFactoryEntry*
CSkinModelFactory::FindActionType(const char* type) const {
    // The factory's own custom actions are searched first, so a custom type hides a model type
    // registered under the same name.
    const CCustomActionFactoriesMap::CFactoryEntry* entry = m_customActions.Find(type);
    return entry ? entry : m_modelActions.Find(type);
}

bool CSkinModelFactory::PreParseAction(const IConstNamedAttributes& attributes) {
    const char* type = attributes.GetAttribute("type");
    bool result = true;
    // Script is tested before the registered types, so a type registered under that name is not
    // reached from here or from StartAction.
    if (type && std::strcmp(type, "Script") == 0) {
        RequireAndExpose(attributes.GetAttribute("requires"));
    } else if (const auto* entry = FindActionType(type)) {
        result = entry->PreProcessAction(attributes);
    } else {
        Log(0, (std::string(type ? type : "") + ": unkown action type").c_str());
        result = false;
    }
    // Runs for an unknown type too: the failure is carried in the result instead of returning
    // early, so the attributes common to elements are still handled.
    PreParseCommon(attributes);
    return result;
}

bool CSkinModelFactory::PreParseActionTrigger(const IConstNamedAttributes& attributes) {
    RequireAttributeObject(attributes, "action_id");
    // Names from both event attributes are required here, although the build pass reads event_id
    // only when event_ids is empty.
    AddRequiredObjects(attributes.GetAttribute("event_id"));
    AddRequiredObjects(attributes.GetAttribute("event_ids"));
    bool result = true;
    if (const char* condition = attributes.GetAttribute("condition_formula")) {
        // This formula exists only to be checked and is freed at the end of the block; the build
        // pass makes the condition it uses through AddTriggerCondition.
        std::unique_ptr<Math::TIParametrizedFunction<Math::IConstant>> formula(
            Math::CreateParametrizedConstantFromFormula(condition, nullptr));
        result = CheckFormulaObject<Math::IConstant>("ACTION_TRIGGER", formula.get());
    }
    RequireAndExpose(attributes.GetAttribute("requires"));
    return result;
}

// Builds a script action here, or leaves the work to the factory entry of a registered type. For
// scripts the engine and a non-empty id are preconditions, and both are checked before anything is
// created.
bool CSkinModelFactory::StartAction(const IConstNamedAttributes& attributes) {
    const char* type = attributes.GetAttribute("type");
    const char* id = attributes.GetAttribute("id");
    if (type && std::strcmp(type, "Script") == 0) {
        IAppScriptEngine* engine = GetScriptEngine();
        if (!engine) {
            Log(0, kNoScriptEngineForActions);
            return false;
        }
        if (IsEmpty(id)) {
            Log(0, "cannot create script action, id field is empty");
            return false;
        }
        // When no pre-parse pass has collected the names in "requires", they are added now, ahead
        // of the exposure test and the compilation of the script.
        if (!m_preParsed && m_exposedObjects)
            AddRequiredObjects(attributes.GetAttribute("requires"), m_exposedObjects);
        // An action that nothing requires is skipped, not failed: the result is true, and its
        // script is never compiled.
        if (!m_requiredObjects->IsExposed(id))
            return true;
        // In pre-compile-only mode the command stays null, but the action is still created and
        // added, so its id exists in the model.
        Core::ICommand* command = nullptr;
        if (!m_preCompileOnly) {
            const char* script = attributes.GetAttribute("script");
            // A missing script compiles as an empty one. The position passed is one less than the
            // reader's line: 11 when the reader stands at 12.
            command =
                engine->CreateScriptCommand(script ? script : "", id, m_reader->GetCurrentFile(),
                                            m_reader->GetCurrentLine() - 1);
        }
        auto* action = new DataModel::Objects::CAction(command, true);
        ExposeEnabled(*action, attributes, nullptr);
        ReadObjectInfo(action->GetActionInfo(), attributes, nullptr);
        m_targetModel->AddDisconnectableAction(id, action, m_requiredObjects, true);
        ApplyPersistenceAttributes(id, attributes);
        return true;
    }
    const auto* entry = FindActionType(type);
    // The entry is tested first, so an unknown type gives false without a call through null. The
    // steps below still run, and the result is returned after them.
    const bool result = entry && entry->AddAction(attributes);
    if (!IsEmpty(id))
        ApplyPersistenceAttributes(id, attributes);
    if (!entry)
        Log(0, (std::string(type ? type : "") + ": unkown action type").c_str());
    return result;
}

// Makes one trigger for each event id. All triggers of the element share the same condition and,
// when a script is given, the same script action, so two ids give two triggers but one compiled
// script.
bool CSkinModelFactory::StartActionTrigger(const IConstNamedAttributes& attributes) {
    const char* actionId = attributes.GetAttribute("action_id");
    const char* script = attributes.GetAttribute("script");
    const char* eventId = attributes.GetAttribute("event_id");
    const char* eventIds = attributes.GetAttribute("event_ids");
    // Either attribute is enough. When both are given and the script action can be made, the
    // script wins and action_id is not linked.
    if (IsEmpty(actionId) && IsEmpty(script)) {
        Log(0, "Cannot create action trigger: empty 'action_id' and 'script' attributes.");
        return false;
    }
    if (IsEmpty(eventId) && IsEmpty(eventIds)) {
        Log(0, "Cannot create action trigger: 'event_id' field is empty.");
        return false;
    }
    bool result = true;
    DataModel::Objects::CAction* scriptAction = nullptr;
    if (!IsEmpty(script)) {
        if (IAppScriptEngine* engine = GetScriptEngine()) {
            if (!m_preParsed && m_exposedObjects)
                AddRequiredObjects(attributes.GetAttribute("requires"), m_exposedObjects);
            Core::ICommand* command = nullptr;
            // The script gets a null id, since this action is not published under a name. In
            // pre-compile-only mode nothing is compiled and the action holds a null command.
            if (!m_preCompileOnly)
                command = engine->CreateScriptCommand(script, nullptr, m_reader->GetCurrentFile(),
                                                      m_reader->GetCurrentLine() - 1);
            scriptAction = new DataModel::Objects::CAction(command, true);
            // Added once, before the loop, because several triggers may point to this one action.
            m_targetModel->AddDisconnectableObject(scriptAction, true);
        } else {
            Log(0, kNoScriptEngineForActions);
        }
    }
    // Stays null when the element has no condition_formula, which leaves the result true.
    const Core::TIConstValue<double>* condition = nullptr;
    if (const char* formula = attributes.GetAttribute("condition_formula")) {
        condition = AddTriggerCondition(formula);
        result = condition != nullptr;
    }
    const bool asynchronous = attributes.IsAttributeTrue("async");
    // An empty name between two separators still makes a trigger: its event link fails, reported,
    // at the link step and the trigger never listens to anything.
    for (const std::string& event : SplitIdList(IsEmpty(eventIds) ? eventId : eventIds)) {
        auto* trigger = new CActionTrigger(m_targetModel->GetThreadInvoker(), m_uiHost);
        // The model receives the trigger before the link commands that refer to it are queued.
        m_targetModel->AddPausableObject(trigger, true);
        trigger->SetAsynchronous(asynchronous);
        trigger->SetCondition(condition);
        if (scriptAction) {
            // The script action already exists, so it is set directly and needs no lookup by name.
            trigger->SetAction(scriptAction);
        } else {
            // A named action may be declared later in the model, so the lookup waits for the link
            // step.
            AddLinkCommand(new TConnectCommand<CActionTrigger, DataModel::Objects::IConstAction,
                                               decltype(&CActionTrigger::SetAction)>(
                *m_objects, trigger, &CActionTrigger::SetAction, actionId ? actionId : "", true,
                GetTargetWatcher()));
        }
        // The event is also found by name at the link step. With two event ids and a named action,
        // four link commands are queued: an action and an event for each trigger.
        AddLinkCommand(new TConnectCommand<CActionTrigger, Core::IEventProvider,
                                           decltype(&CActionTrigger::SetEvent)>(
            *m_objects, trigger, &CActionTrigger::SetEvent, event.c_str(), true,
            GetTargetWatcher()));
    }
    // Reflects only whether the condition could be made; links are resolved after this method has
    // returned.
    return result;
}

} // namespace Tovik::AppEngine
