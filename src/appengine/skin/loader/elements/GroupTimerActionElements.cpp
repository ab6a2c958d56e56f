// The elements that create model objects which are not plain values: GROUP (objects gathered by
// id or by wildcard pattern), TIMER (a periodic ".elapsed" event) and FUNCTION_INVOKE_ACTION (an
// action that runs a built-in function; "OpenUrl" is the only one).

#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/loader/IdList.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/AppEngineTimer.h"
#include "appengine/skin/model/EventConnectors.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/info/Action.h"

#include <cstring>
#include <memory>
#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// Puts the object of one id into a group at link time, under the alias when the entry has one.
// A missing id is reported by the lookup and fails the command, and so does a group that holds
// this one (the two groups would announce each other's changes without end). A group that would
// nest deeper than a stored state keeps is left out, reported once per skin, and the rest of the
// skin loads. The dictionary, the group and the nesting belong to the model and outlive the
// command. When the object leaves the dictionary, the watcher takes it out of the group (unless
// the group holds another object under that name by then).
class CGroupEntryCommand : public Core::TIReturnCommand<bool> {
public:
    CGroupEntryCommand(const IConstAppObjectsDictionary& objects, DataModel::IObjectsGroup* group,
                       const char* groupName, const char* identifier, const char* alias,
                       Runtime::CTargetWatcher* watcher, CGroupNesting* nesting)
        : m_objects(objects)
        , m_group(group)
        , m_groupName(groupName)
        , m_identifier(identifier)
        , m_alias(alias)
        , m_watcher(watcher)
        , m_nesting(nesting) {}

    bool Execute() override {
        Runtime::IDynamicObject* object =
            m_objects.GetTypedObject<Runtime::IDynamicObject>(m_identifier.Get(), true);
        if (!object)
            return false;
        auto* member = Runtime::QueryInterface<DataModel::IConstObjectsGroup>(*object);
        const CGroupNesting::EJoin join =
            member ? m_nesting->Check(*m_group, *member) : CGroupNesting::EJoin::kJoins;
        Core::IMessageLog* log = m_objects.GetMessageLog();
        if (join == CGroupNesting::EJoin::kHoldsHolder) {
            if (log) {
                const std::string message = std::string("Cannot add group '") + m_identifier.Get() +
                                            "' to group '" + m_groupName.Get() +
                                            "' that it contains.";
                log->LogMessage(0, message.c_str(), 0);
            }
            return false;
        }
        if (join == CGroupNesting::EJoin::kTooDeep) {
            if (log && m_nesting->FirstTooDeep())
                log->LogMessage(
                    1, CGroupNesting::TooDeepMessage(m_groupName.Get(), m_identifier.Get()).c_str(),
                    0);
            return true;
        }
        const char* name = m_alias.Get() ? m_alias.Get() : m_identifier.Get();
        if (!m_group->AddObject(name, object))
            return true;
        if (member)
            m_nesting->Joined(*m_group, *member);
        if (!m_watcher)
            return true;
        m_watcher->Watch(m_identifier.Get(), [group = m_group, name = std::string(name), object,
                                              member, nesting = m_nesting] {
            if (group->GetObjects().GetObject(name.c_str()) != object)
                return;
            if (member)
                nesting->Left(*group, *member);
            group->RemoveObject(name.c_str());
        });
        return true;
    }

private:
    const IConstAppObjectsDictionary& m_objects;
    DataModel::IObjectsGroup* m_group;
    CCommandText m_groupName;
    CCommandText m_identifier;
    CCommandText m_alias;
    Runtime::CTargetWatcher* m_watcher;
    CGroupNesting* m_nesting;
};

} // namespace

bool CSkinModelFactory::StartGroup(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "group", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* group = new DataModel::CObjectsGroup();
    bool result = ReadObjectInfo(group->GetInfo(), attributes, nullptr);
    // Published before its members are queued: a group the model refuses (its id is taken)
    // stays the model's but gets no members, as nothing disconnects it before the objects go.
    m_targetModel->AddGroup(id, group, m_requiredObjects, true);
    Runtime::IDynamicObject* published = m_targetModel->GetObjects().GetObject(id);
    if (!published || Runtime::QueryInterface<DataModel::IObjectsGroup>(*published) != group)
        return false;

    const std::vector<std::string> ids = SplitIdList(attributes.GetAttribute("object_ids"));
    // An empty alias list is no list: the entries keep their ids.
    const char* aliasList = attributes.GetAttribute("object_aliases");
    const std::vector<std::string> aliases =
        aliasList && *aliasList ? SplitIdList(aliasList) : std::vector<std::string>();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const char* alias = nullptr;
        if (i < aliases.size()) {
            if (aliases[i].empty()) {
                Log(0, "Cannot create group with empty alias.");
                result = false;
            } else {
                alias = aliases[i].c_str();
            }
        }
        const std::string& entry = ids[i];
        if (entry.find('*') != std::string::npos) {
            // The listener never mirrors the group's own name, so "*" leaves the group out.
            auto* listener = new CGroupModelListener(m_objects, group, entry.c_str(), alias, id,
                                                     m_log, &GetGroupNesting());
            m_targetModel->AddDisconnectableObject(listener, true);
            AddLinkCommand(new Core::TReturnCommand<CGroupModelListener, bool>(
                listener, &CGroupModelListener::Connect));
        } else if (entry == id) {
            // A group inside itself would announce its own changes to itself without end.
            Log(0, ("Cannot add group '" + entry + "' to itself.").c_str());
            result = false;
        } else {
            AddLinkCommand(new CGroupEntryCommand(*m_objects, group, id, entry.c_str(), alias,
                                                  GetTargetWatcher(), &GetGroupNesting()));
        }
    }
    ApplyPersistenceAttributes(id, attributes);
    return result;
}

bool CSkinModelFactory::StartTimer(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "timer", id))
        return false;
    // Every TIMER is created, required or not. The model receives it first, so that it outlives
    // the parameters published over it (the model deletes newest first).
    auto* timer = new CAppEngineTimer(m_targetModel->GetTimerProvider());
    AddOwnedObject(*m_targetModel, timer);
    // The timer starts disabled with period 0, which registers nothing: enabling it first and
    // then giving the period registers it once, with the period.
    ExposeEnabled(*timer, attributes, nullptr);
    ExposeRefreshTime(*timer, attributes, nullptr);
    m_targetModel->AddEvent((std::string(id) + ".elapsed").c_str(), &timer->GetTickEvent(),
                            m_requiredObjects, false);
    return true;
}

bool CSkinModelFactory::StartFunctionInvokeAction(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "action", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    const char* function = attributes.GetAttribute("function");
    if (!function || !*function) {
        Log(0, "Cannot create action, 'function' field is empty.");
        return false;
    }
    if (std::strcmp(function, "OpenUrl") != 0) {
        Log(0, (std::string(function) + ": unkown function").c_str());
        return false;
    }
    const char* url = attributes.GetAttribute("arg_url");
    if (!url) {
        Log(0, "Cannot create action, 'arg_url' field is empty.");
        return false;
    }
    auto* command = new COpenUrlFunctionWrapperCommand();
    m_targetModel->AddDisconnectableObject(command, false);
    if (IsQuotedLiteral(url)) {
        const std::string literal(url + 1, std::strlen(url) - 2);
        auto* text = new DataModel::Objects::CCaptureString(literal.c_str());
        AddOwnedObject(*m_targetModel, text);
        command->Connect(text);
    } else {
        AddLinkCommand(
            new TConnectCommand<COpenUrlFunctionWrapperCommand, DataModel::IConstCaptureString>(
                *m_objects, command, &COpenUrlFunctionWrapperCommand::Connect, url, true,
                GetTargetWatcher()));
    }
    m_targetModel->AddAction(id, new DataModel::Objects::CAction(command, true), m_requiredObjects,
                             true);
    return true;
}

} // namespace Tovik::AppEngine
