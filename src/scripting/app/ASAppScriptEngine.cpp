#include "scripting/app/ASAppScriptEngine.h"

#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "scripting/app/ASCommand.h"
#include "scripting/app/ASObjectNode.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/model/ASModelProxies.h"
#include "scripting/model/ASModelTypes.h"
#include "scripting/model/ASObjectsHolder.h"

#include <angelscript.h>
#include <angelscript/scripthandle.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace Tovik::AppEngineAngelScript {

using namespace AngelScript;

namespace {

// Whether the character may stand in an identifier, for the "this" replacement.
bool IsThisNeighbourCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

std::string CASAppScriptEngine::ReplaceThis(const std::string& code, const std::string& id) {
    if (id.empty())
        return code;
    static constexpr std::string_view kThis = "this";
    std::string out;
    out.reserve(code.size());
    std::size_t from = 0;
    for (std::size_t at = code.find(kThis); at != std::string::npos; at = code.find(kThis, from)) {
        out.append(code, from, at - from);
        const std::size_t end = at + kThis.size();
        const bool alone = (at == 0 || !IsThisNeighbourCharacter(code[at - 1])) &&
                           (end == code.size() || !IsThisNeighbourCharacter(code[end]));
        out += alone ? std::string_view(id) : kThis;
        from = end;
    }
    out.append(code, from, std::string::npos);
    return out;
}

// One command waiting for CompileScripts: the code (with "this" already replaced), where it was
// written, and a watch on the command, which its caller owns and may delete before it compiles.
struct CASAppScriptEngine::SPendingCommand {
    std::string thisId;
    std::string code;
    std::string sectionName;
    int line = 0;
    std::weak_ptr<AngelScriptEngine::CASCommand*> command;
};

CASAppScriptEngine::CASAppScriptEngine(Core::IMessageLog* log)
    : m_groupNesting(std::make_unique<AppEngine::CGroupNesting>())
    , m_missedNotifications(std::make_shared<SASMissedNotifications>()) {
    SetMessageLog(log);
}

void CASAppScriptEngine::SetMessageLog(Core::IMessageLog* log) {
    m_wrapper.SetMessageLog(log);
    m_missedNotifications->log = log;
}

CASAppScriptEngine::~CASAppScriptEngine() {
    // The scripts' threads reach the model through the holders' objects: they stop first.
    m_wrapper.StopThreads();
    Disconnect();
    ReleaseHolders();
    m_wrapper.Shutdown();
}

void CASAppScriptEngine::ReleaseHolders() {
    // The holders may hold the last handles of script objects, whose destructors run now.
    const AngelScriptEngine::CASEngine::CLibraryWork work(m_wrapper);
    if (m_rootHolder) {
        m_rootHolder->Release();
        m_rootHolder = nullptr;
    }
    for (CASObjectsHolder* holder : m_retiredHolders)
        holder->Release();
    m_retiredHolders.clear();
}

void CASAppScriptEngine::ShareScriptBudget(const AppEngine::SharedScriptBudgetSlot& slot) {
    if (!slot)
        return;
    if (auto shared = std::dynamic_pointer_cast<AngelScriptEngine::CEngineHeap>(*slot))
        m_wrapper.ShareEngineHeap(std::move(shared));
    else if (m_wrapper.GetEngineHeap())
        *slot = m_wrapper.GetEngineHeap();
}

void CASAppScriptEngine::ShareGroupHolders(
    const std::shared_ptr<AppEngine::CGroupHolders>& holders) {
    if (!holders)
        return;
    ForgetScriptJoins();
    m_groupNesting = std::make_unique<AppEngine::CGroupNesting>(holders);
}

namespace {

// The first identifier under which the dictionary holds the object ("" when none).
std::string FindIdentifier(const Runtime::IConstDynamicObjectsDictionary& objects,
                           const Runtime::IDynamicObject& object) {
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        objects.CreateNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next())
        if (const char* name = names->GetValue(); name && objects.GetObject(name) == &object)
            return name;
    return {};
}

} // namespace

bool CASAppScriptEngine::AddGroupMember(Runtime::IDynamicObject& groupObject, const std::string& id,
                                        const std::string& name) {
    using AppEngine::CGroupNesting;
    auto* group = Runtime::QueryInterface<DataModel::IObjectsGroup>(groupObject);
    if (!group || id.empty() || !m_objects)
        return false;
    Runtime::IDynamicObject* member = m_objects->GetObject(id.c_str());
    if (!member)
        return false;
    const auto* memberGroup = Runtime::QueryInterface<DataModel::IConstObjectsGroup>(*member);
    const CGroupNesting::EJoin join =
        memberGroup ? m_groupNesting->Check(*group, *memberGroup) : CGroupNesting::EJoin::kJoins;
    Core::IMessageLog* log = m_wrapper.GetMessageLog();
    if (join == CGroupNesting::EJoin::kHoldsHolder) {
        if (log) {
            const std::string message = "Cannot add group '" + id + "' to group '" +
                                        FindIdentifier(*m_objects, groupObject) +
                                        "' that it contains" + AppEngine::LocateRunningScript();
            log->LogMessage(0, message.c_str(), 0);
        }
        return false;
    }
    if (join == CGroupNesting::EJoin::kTooDeep) {
        if (log && m_groupNesting->FirstTooDeep())
            log->LogMessage(1,
                            (CGroupNesting::TooDeepMessage(
                                 FindIdentifier(*m_objects, groupObject).c_str(), id.c_str()) +
                             AppEngine::LocateRunningScript())
                                .c_str(),
                            0);
        return false;
    }
    const std::string entry = name.empty() ? id : name;
    // A name already taken keeps its member.
    if (!group->AddObject(entry.c_str(), member))
        return true;
    if (memberGroup)
        m_groupNesting->Joined(*group, *memberGroup);
    if (!m_groupWatcher)
        m_groupWatcher = std::make_unique<Runtime::CTargetWatcher>(
            const_cast<Runtime::IConstDynamicObjectsDictionary&>(*m_objects));
    // The member leaves the group when it leaves the model; when the group leaves first, its
    // member is left alone (the group lets go of its members as it goes).
    const ScriptJoinKey key(group, entry);
    // A note left from a member that left the group by other means goes first.
    ForgetScriptJoin(key, EWatchGone::kNone);
    SScriptJoin noted{member, memberGroup, {}, {}};
    noted.memberWatch = m_groupWatcher->WatchObject(*member, [this, key, group, member] {
        if (ForgetScriptJoin(key, EWatchGone::kMember) &&
            group->GetObjects().GetObject(key.second.c_str()) == member)
            group->RemoveObject(key.second.c_str());
    });
    noted.groupWatch = m_groupWatcher->WatchObject(
        groupObject, [this, key] { ForgetScriptJoin(key, EWatchGone::kGroup); });
    m_scriptJoins.insert_or_assign(key, noted);
    return true;
}

void CASAppScriptEngine::RemoveGroupMember(Runtime::IDynamicObject& groupObject,
                                           const std::string& name) {
    auto* group = Runtime::QueryInterface<DataModel::IObjectsGroup>(groupObject);
    if (!group || name.empty() || !group->GetObjects().GetObject(name.c_str()))
        return;
    ForgetScriptJoin(ScriptJoinKey(group, name), EWatchGone::kNone);
    group->RemoveObject(name.c_str());
}

bool CASAppScriptEngine::ForgetScriptJoin(const ScriptJoinKey& key, EWatchGone gone) {
    const auto found = m_scriptJoins.find(key);
    if (found == m_scriptJoins.end())
        return false;
    const SScriptJoin join = found->second;
    m_scriptJoins.erase(found);
    if (gone != EWatchGone::kMember)
        m_groupWatcher->Unwatch(join.memberWatch);
    if (gone != EWatchGone::kGroup)
        m_groupWatcher->Unwatch(join.groupWatch);
    if (join.memberGroup)
        m_groupNesting->Left(*key.first, *join.memberGroup);
    return true;
}

void CASAppScriptEngine::ForgetScriptJoins() {
    m_scriptJoins.clear();
    m_groupWatcher.reset();
}

bool CASAppScriptEngine::Init(const AppEngine::ScriptEngineOptions* options) {
    m_wrapper.StopThreads();
    Disconnect();
    ReleaseHolders();
    m_wrapper.Shutdown();
    const AppEngine::ScriptEngineOptions chosen =
        options ? *options : AppEngine::ScriptEngineOptions{};
    // The library's automatic collection only keeps up with objects that die without cycles (a
    // parsed document's nodes hold their parents): the runs' ends collect whatever the option.
    m_wrapper.SetCollectAfterRuns(true);
    if (!m_wrapper.Init(nullptr, chosen.gcEnabled, chosen.jitEnabled))
        return false;
    asIScriptEngine* engine = m_wrapper.GetScriptEngine();
    if (!engine)
        return false;
    using FRegister = bool (*)(asIScriptEngine*, const char*, const char*, const char*);
    static constexpr FRegister kBaseTypes[] = {
        RegisterASObjectType,       RegisterASEventType,      RegisterASConstParamType,
        RegisterASParamType,        RegisterASConstCurveType, RegisterASCurveType,
        RegisterASConstSurfaceType, RegisterASSurfaceType,    RegisterASConstPropertyType,
        RegisterASPropertyType,     RegisterASConstGroupType, RegisterASGroupType,
        RegisterASConstStringType,  RegisterASStringType,     RegisterASActionType,
    };
    bool registered = true;
    for (const FRegister registration : kBaseTypes)
        registered = registration(engine, nullptr, "Tv", nullptr) && registered;
    engine->RegisterGlobalFunction("ref@ getObjectById(const string &in)",
                                   asFUNCTION(GenericGetObjectById), asCALL_GENERIC, this);
    return registered;
}

void CASAppScriptEngine::Disconnect() {
    m_moduleBuilt = false;
    m_pendingChanges = 0;
    for (SPendingCommand& pending : m_pendingCommands)
        if (const auto command = pending.command.lock())
            (*command)->Set(nullptr, false);
    m_pendingCommands.clear();
    if (m_rootHolder)
        m_rootHolder->InvalidateAll();
    // What scripts added to groups stays there, no longer followed: the model that goes takes
    // its groups with it.
    ForgetScriptJoins();
    m_groupNesting->Disconnect();
    if (m_objects) {
        m_objectCount = 0;
        m_objects = nullptr;
    }
    ClearClassMaps();
    m_globalDeclarations.clear();
    m_elementCounts.clear();
    // The cycles the skin's scripts made go now, unless a script still runs (a collection under a
    // run could end what it stands on; the next outermost run's step and the engine's end take
    // them). The scripts' threads, which reach the model that goes, end first.
    if (AppEngine::CScriptRunCount::OnThisThread() == 0) {
        m_wrapper.StopThreads();
        m_wrapper.CollectGarbage();
    }
}

void CASAppScriptEngine::ClearClassMaps() {
    m_classRequests.clear();
    m_generatedClasses.clear();
    m_namedClasses.clear();
}

bool CASAppScriptEngine::AddScriptFile(const char* path, Core::IMessageLog* log) {
    return m_wrapper.AddScriptFile(path, log);
}

bool CASAppScriptEngine::AddScriptCode(const char* sectionName, const char* code,
                                       Core::IMessageLog* log, int lineOffset) {
    return m_wrapper.AddScriptCode(sectionName, code, log, lineOffset);
}

bool CASAppScriptEngine::RegisterAPI(const char* apiName) {
    return m_wrapper.RegisterAPI(apiName);
}

Core::ICommand* CASAppScriptEngine::CreateScriptCommand(const char* code, const char* thisId,
                                                        const char* sectionName, int line) {
    auto command = std::make_unique<AngelScriptEngine::CASCommand>();
    SPendingCommand pending{thisId ? thisId : "", code ? code : "", sectionName ? sectionName : "",
                            line, command->Watch()};
    pending.code = ReplaceThis(pending.code, pending.thisId);
    m_pendingCommands.push_back(std::move(pending));
    return command.release();
}

bool CASAppScriptEngine::CompileScripts(Core::IMessageLog* log) {
    m_missedNotifications->Report();
    // The module and every command go to the script check program in one run.
    std::vector<AngelScriptEngine::CASEngine::SFragmentText> texts;
    for (const SPendingCommand& pending : m_pendingCommands) {
        const auto command = pending.command.lock();
        if (command && !(*command)->GetScript())
            texts.push_back({pending.code, pending.sectionName, pending.line});
    }
    m_wrapper.PrecheckScripts(texts);
    if (!m_moduleBuilt) {
        m_moduleBuilt = true;
        if (!m_wrapper.Build(log))
            return false;
    }
    bool compiled = true;
    for (SPendingCommand& pending : m_pendingCommands) {
        const auto command = pending.command.lock();
        if (!command || (*command)->GetScript())
            continue;
        AngelScriptEngine::IASScript* script = m_wrapper.CompileScript(
            pending.code.c_str(), log, pending.sectionName.c_str(), pending.line);
        (*command)->Set(script, true);
        pending.thisId.clear();
        pending.code.clear();
        compiled = compiled && script;
    }
    m_pendingCommands.clear();
    return compiled;
}

bool CASAppScriptEngine::DeclareObjectClass(const char* objectPath, const char* className) {
    if (!objectPath || !className)
        return false;
    return m_classRequests.emplace(objectPath, className).second;
}

std::unique_ptr<CASObjectNode>
CASAppScriptEngine::BuildTree(const Runtime::IConstDynamicObjectsDictionary& objects,
                              Core::IMessageLog* log) {
    auto root = std::make_unique<CASObjectNode>();
    root->root = true;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        objects.CreateNamesIterator());
    if (!names)
        return root;
    for (names->First(); !names->IsEnd(); names->Next())
        if (const char* name = names->GetValue())
            AddObjectPath(*root, name, objects.GetObject(name), log);
    return root;
}

bool CASAppScriptEngine::PrepareObjectTypes(const Runtime::IConstDynamicObjectsDictionary& objects,
                                            Core::IMessageLog* log) {
    const std::unique_ptr<CASObjectNode> root = BuildTree(objects, log);
    std::string typeName;
    m_objectCount = DeclareNodeType(*root, typeName, log);
    return true;
}

bool CASAppScriptEngine::BuildObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                                      Core::IMessageLog* log) {
    if (m_objects != &objects)
        ForgetScriptJoins();
    m_objects = &objects;
    // The identifiers left out were reported when the types were prepared.
    const std::unique_ptr<CASObjectNode> root = BuildTree(objects, nullptr);
    // The global variables of an earlier build stay registered at its objects until the engine
    // goes: its objects stay too, dead.
    const std::int64_t reservation = std::min<std::int64_t>(m_objectCount, 1 << 20);
    auto* built = new CASObjectsHolder(static_cast<int>(std::max<std::int64_t>(reservation, 0)));
    if (m_rootHolder) {
        // The model values that scripts wrote keep what they hold: their counts go on, once.
        built->ShareValueCounts(*m_rootHolder);
        m_rootHolder->InvalidateAll();
        m_retiredHolders.push_back(m_rootHolder);
    }
    m_rootHolder = built;
    m_rootHolder->SetInitialized();
    m_rootHolder->SetRoot(CreateScriptObjects(*root, m_rootHolder, log));
    m_globalDeclarations.clear();
    ClearClassMaps();
    return true;
}

void CASAppScriptEngine::OnCollectionChangeBegin() {
    ++m_pendingChanges;
}

void CASAppScriptEngine::OnCollectionChangeEnd() {
    if (m_pendingChanges > 0)
        --m_pendingChanges;
    m_missedNotifications->Report();
    if (m_pendingChanges > 0 || !m_objects || !m_rootHolder)
        return;
    const std::unique_ptr<CASObjectNode> root = BuildTree(*m_objects, nullptr);
    UpdateScriptObjects(*root, m_rootHolder, m_rootHolder->GetRoot(), m_wrapper.GetMessageLog());
}

CScriptHandle CASAppScriptEngine::GetObjectById(const std::string& id) {
    asIScriptEngine* engine = m_wrapper.GetScriptEngine();
    if (!engine || !m_wrapper.HasModule())
        return {};
    // The segments as the object tree splits them: names, and keys that match no property.
    const std::vector<SObjectTreeStep> segments = SplitObjectIdentifier(id);
    const int index = engine->GetGlobalPropertyIndexByName(segments.front().name.c_str());
    if (index < 0)
        return {};
    int typeId = 0;
    void* address = nullptr;
    if (engine->GetGlobalPropertyByIndex(static_cast<asUINT>(index), nullptr, nullptr, &typeId,
                                         nullptr, nullptr, &address) < 0)
        return {};
    // A global handle holds the object's address; a global object is at its own.
    void* current =
        (typeId & asTYPEID_OBJHANDLE) && address ? *static_cast<void**>(address) : address;
    for (std::size_t s = 1; s < segments.size(); ++s) {
        asITypeInfo* type = engine->GetTypeInfoById(typeId);
        if (!type || !current)
            return {};
        const asUINT count = type->GetPropertyCount();
        bool found = false;
        for (asUINT p = 0; p < count && !found; ++p) {
            const char* name = nullptr;
            int propertyTypeId = 0;
            int offset = 0;
            if (type->GetProperty(p, &name, &propertyTypeId, nullptr, nullptr, &offset) < 0 ||
                !name || segments[s].name != name)
                continue;
            found = true;
            // Only a member that holds a handle leads on: a value held in place is no address.
            asITypeInfo* propertyType = engine->GetTypeInfoById(propertyTypeId);
            const bool scriptObject = (type->GetFlags() & asOBJ_SCRIPT_OBJECT) != 0;
            const bool byHandle =
                (propertyTypeId & asTYPEID_OBJHANDLE) ||
                (scriptObject && propertyType && (propertyType->GetFlags() & asOBJ_REF));
            if (!byHandle)
                return {};
            void* slot = scriptObject
                             ? static_cast<asIScriptObject*>(current)->GetAddressOfProperty(p)
                             : static_cast<char*>(current) + offset;
            current = slot ? *static_cast<void**>(slot) : nullptr;
            typeId = propertyTypeId;
        }
        if (!found || !current)
            return {};
    }
    if (!current || !(typeId & asTYPEID_MASK_OBJECT))
        return {};
    return CScriptHandle(current, engine->GetTypeInfoById(typeId));
}

CScriptHandle CASAppScriptEngine::GetObjectForModelObject(Runtime::IDynamicObject* object) {
    std::string id;
    if (m_objects && object) {
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            m_objects->CreateNamesIterator());
        if (!names)
            return {};
        for (names->First(); !names->IsEnd() && id.empty(); names->Next()) {
            const char* name = names->GetValue();
            if (name && m_objects->GetObject(name) == object)
                id = name;
        }
    }
    if (id.empty())
        return {};
    return GetObjectById(id);
}

void GenericGetObjectById(asIScriptGeneric* generic) {
    void* location = generic->GetAddressOfReturnLocation();
    if (!location)
        return;
    auto* engine = static_cast<CASAppScriptEngine*>(generic->GetAuxiliary());
    const auto* id = static_cast<const std::string*>(generic->GetArgAddress(0));
    // The return location holds a handle in every case, a null one when the lookup failed.
    CScriptHandle found = AngelScriptEngine::Contained("getObjectById", CScriptHandle(), [&] {
        return engine && id ? engine->GetObjectById(*id) : CScriptHandle();
    });
    new (location) CScriptHandle(found);
}

namespace {
constinit CASAppScriptEngineFactory g_appScriptEngineFactory;

// Skin models loaded after the library has loaded get their script engines here, and what
// native code reports for a script finds the script's place here.
struct SAppScriptEngineFactoryRegistration {
    SAppScriptEngineFactoryRegistration() {
        AppEngine::SetDefaultAppScriptEngineFactory(&g_appScriptEngineFactory);
        AppEngine::SetRunningScriptLocator(&AngelScriptEngine::CASEngine::LocateActiveScript);
        // A request made within a script's call ends with the script's run.
        AppEngine::SetRunningScriptTimeLeft(&AngelScriptEngine::CASEngine::ActiveRunTimeLeftMs);
        // A skin load keeps one check program for the texts of its scripts.
        AppEngine::SetScriptLoadHooks(&AngelScriptEngine::BeginScriptCheckSession,
                                      &AngelScriptEngine::EndScriptCheckSession);
    }
};
const SAppScriptEngineFactoryRegistration g_appScriptEngineFactoryRegistration;
} // namespace

CASAppScriptEngineFactory& CASAppScriptEngineFactory::GetInstance() {
    return g_appScriptEngineFactory;
}

AppEngine::IAppScriptEngine*
CASAppScriptEngineFactory::CreateEngine(const AppEngine::ScriptEngineOptions* options) {
    auto engine = std::make_unique<CASAppScriptEngine>(nullptr);
    if (!engine->Init(options))
        return nullptr;
    engine->RegisterAPI("Tv::GUI");
    return engine.release();
}

} // namespace Tovik::AppEngineAngelScript
