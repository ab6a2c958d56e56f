#pragma once

#include "appengine/skin/model/GroupNesting.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/Command.h"
#include "core/runtime/TargetWatcher.h"
#include "scripting/engine/ASEngine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace AngelScript {
class CScriptHandle;
}

namespace Tovik::Runtime {
class IDynamicObject;
}

namespace Tovik::AngelScriptEngine {
class CASCommand;
}

namespace Tovik::AppEngineAngelScript {

struct CASCollectionProxy;
class CASObjectsHolder;
struct CASObjectNode;
struct SASMissedNotifications;

// The script engine of a loaded skin model: one engine wrapper with the script view of the
// model's objects. Every object of the model's dictionary becomes a script object under its dotted
// identifier: the first part a global variable, the next parts member handles of generated (or
// requested) classes, so that scripts write dsp.in1 = 0.5. The skin model loader feeds it script
// files, texts, commands and class requests while the skin is read, then prepares the types,
// builds the objects and compiles the scripts; Disconnect leaves scripts only dead objects.
//
// One thread (the one that loads and runs the model) uses an engine; it has no lock. Whether the
// library's automatic garbage collection is on or off, the engine collects after each outermost
// run it starts (CASEngine::SetCollectAfterRuns) and a full cycle when it disconnects, so that a
// skin's cycles cannot pile up.
class CASAppScriptEngine final : public virtual AppEngine::IAppScriptEngine {
public:
    // The log becomes the wrapper's standing log (null: none).
    explicit CASAppScriptEngine(Core::IMessageLog* log = nullptr);
    ~CASAppScriptEngine() override;
    CASAppScriptEngine(const CASAppScriptEngine&) = delete;
    CASAppScriptEngine& operator=(const CASAppScriptEngine&) = delete;

    // Starts a fresh engine with the options (null: JIT and automatic collection on), the base
    // types of namespace Tv and getObjectById. False when the wrapper or a base type fails.
    bool Init(const AppEngine::ScriptEngineOptions* options);

    void Disconnect() override;

    bool AddScriptFile(const char* path, Core::IMessageLog* log) override;
    bool AddScriptCode(const char* sectionName, const char* code, Core::IMessageLog* log,
                       int lineOffset) override;
    bool RegisterAPI(const char* apiName) override;
    // A CASCommand without script, compiled by the next CompileScripts. Every "this" that stands
    // alone (no identifier character on either side) becomes thisId; an empty id replaces none.
    Core::ICommand* CreateScriptCommand(const char* code, const char* thisId,
                                        const char* sectionName, int line) override;
    // Builds the module once (a failed build is not tried again), then compiles the commands
    // created since; false when the build or any command failed.
    bool CompileScripts(Core::IMessageLog* log) override;

    bool DeclareObjectClass(const char* objectPath, const char* className) override;
    bool PrepareObjectTypes(const Runtime::IConstDynamicObjectsDictionary& objects,
                            Core::IMessageLog* log) override;
    bool BuildObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                      Core::IMessageLog* log) override;
    // The wrapper's standing log, which also reports the notifications missed on other threads.
    void SetMessageLog(Core::IMessageLog* log) override;
    void SetThreadInvoker(System::IThreadInvoker* invoker) override {
        m_wrapper.SetThreadMessageInvoker(invoker);
    }
    void ShareScriptBudget(const AppEngine::SharedScriptBudgetSlot& slot) override;
    void ShareGroupHolders(const std::shared_ptr<AppEngine::CGroupHolders>& holders) override;

    // A script's Group.add: the object of the id joins the group (a model object) under the
    // name, held to the skin's group nesting as the skin's own members are (a group that holds
    // the group, or one that would nest too deep, is refused, and said in the engine's log), and
    // leaves the group when it leaves the model, as linked members do. False when refused, when
    // there is no such group or object, or before the objects are built; true also when the
    // group kept another member under the name.
    bool AddGroupMember(Runtime::IDynamicObject& groupObject, const std::string& id,
                        const std::string& name);
    // A script's Group.remove: the member of that name leaves the group, and what the engine
    // noted when a script put it there (its place in the skin's group nesting, the watches that
    // let it go with the model) goes with it. Nothing when the group has no such member.
    void RemoveGroupMember(Runtime::IDynamicObject& groupObject, const std::string& name);
    // What the engine keeps for each member a script put in a group, for the scripts' budget.
    static constexpr long long kScriptJoinBytes = 512;

    // The script object that scripts reach under the identifier (element keys match nothing);
    // a null ref when there is none, or before any module exists.
    AngelScript::CScriptHandle GetObjectById(const std::string& id);
    // The script object of the first dictionary entry holding the object; null ref when none or
    // disconnected.
    AngelScript::CScriptHandle GetObjectForModelObject(Runtime::IDynamicObject* object);

    // The code with every "this" that stands alone replaced by the id: neither neighbour is an
    // identifier character (letters, digits, '_'). Purely textual, so strings and comments too;
    // an empty id replaces nothing.
    static std::string ReplaceThis(const std::string& code, const std::string& id);

    // The dictionary the objects were built from; null before and after disconnection.
    const Runtime::IConstDynamicObjectsDictionary* GetObjects() const { return m_objects; }
    AngelScriptEngine::CASEngine& GetWrapper() { return m_wrapper; }

    // ---- the object tree and its classes (used by the operations above)

    // One entry's identifier into the tree; a malformed or too deeply nested one is left out
    // (the latter with a warning when a log is given).
    void AddObjectPath(CASObjectNode& root, const char* identifier, Runtime::IDynamicObject* object,
                       Core::IMessageLog* log);
    CASObjectNode* AddChildNode(CASObjectNode& node, const char* name,
                                Runtime::IDynamicObject* object, const char* path,
                                const char* requestedClass);
    // Declares the node's script type (typeName receives it); answers its object count.
    std::int64_t DeclareNodeType(CASObjectNode& node, std::string& typeName,
                                 Core::IMessageLog* log);
    // A member kept for a class: its object count, type name and member name.
    struct SClassMember {
        std::int64_t count = 0;
        std::string typeName;
        std::string name;
    };
    static std::string BuildClassSignature(const char* kindTypeName,
                                           const std::vector<SClassMember>& members,
                                           const SClassMember* element);
    std::int64_t DeclareScriptClass(AngelScript::asIScriptEngine& engine, int kind,
                                    const char* className, const char* nameSpace,
                                    const std::vector<SClassMember>& members,
                                    const SClassMember* element);
    void* CreateScriptObjects(CASObjectNode& node, CASObjectsHolder* holder,
                              Core::IMessageLog* log);
    // Brings the existing script objects in line with a fresh tree: collections get their new
    // elements' objects (the elements they kept keep theirs). Members pair with those the objects
    // were built with by name: one added since gets no object until the next build.
    void UpdateScriptObjects(CASObjectNode& node, CASObjectsHolder* holder, void* existing,
                             Core::IMessageLog* log);
    std::int64_t GetElementObjectCount(const char* collectionPath) const;

    // The collections' updates: nested ones end in one rebuild, at the outermost end.
    void OnCollectionChangeBegin();
    void OnCollectionChangeEnd();
    // The notifications that event and collection proxies received on other threads, reported on
    // this one.
    SASMissedNotifications& GetMissedNotifications() { return *m_missedNotifications; }

    // The counter behind the generated class names (never reset).
    int GetClassCounter() const { return m_classCounter; }

private:
    struct SPendingCommand;

    void ConstructProxy(void* block, int kind, CASObjectsHolder* holder, CASObjectNode& node,
                        Core::IMessageLog* log);
    // The element number of the key, after growing the collection to hold it; -1 for a key that
    // names no element the collection may have.
    int PrepareElement(CASCollectionProxy& collection, const std::string& key,
                       Core::IMessageLog* log);
    void AttachElement(CASCollectionProxy& collection, int index, CASObjectNode& element,
                       Core::IMessageLog* log);
    std::unique_ptr<CASObjectNode> BuildTree(const Runtime::IConstDynamicObjectsDictionary& objects,
                                             Core::IMessageLog* log);
    void ClearClassMaps();
    void ReleaseHolders();

    int m_classCounter = 0;
    std::unordered_map<std::string, std::string> m_globalDeclarations;
    std::unordered_map<std::string, std::int64_t> m_elementCounts;
    std::unordered_map<std::string, std::string> m_classRequests;
    std::unordered_map<std::string, std::string> m_generatedClasses;
    std::unordered_map<std::string, std::string> m_namedClasses;
    AngelScriptEngine::CASEngine m_wrapper;
    CASObjectsHolder* m_rootHolder = nullptr;
    // The holders of earlier builds, whose objects the engine's global variables still locate.
    std::vector<CASObjectsHolder*> m_retiredHolders;
    std::int64_t m_objectCount = 0;
    const Runtime::IConstDynamicObjectsDictionary* m_objects = nullptr;
    // A member that a script put in a group: what was noted for it, taken back as it leaves
    // (removed by a script, or either of the two leaving the model).
    struct SScriptJoin {
        Runtime::IDynamicObject* member;
        const DataModel::IConstObjectsGroup* memberGroup; // null: the member is no group
        Runtime::CTargetWatcher::WatchEntry memberWatch;
        Runtime::CTargetWatcher::WatchEntry groupWatch;
    };
    using ScriptJoinKey = std::pair<const DataModel::IObjectsGroup*, std::string>; // group, name
    // Takes back what was noted for the join; true when there was a note. The watch whose
    // callback runs is gone already (gone, or none).
    enum class EWatchGone { kNone, kMember, kGroup };
    bool ForgetScriptJoin(const ScriptJoinKey& key, EWatchGone gone);
    void ForgetScriptJoins();

    // The joins that scripts made, and what lets their members go with the model's objects.
    std::unique_ptr<AppEngine::CGroupNesting> m_groupNesting;
    std::unique_ptr<Runtime::CTargetWatcher> m_groupWatcher;
    std::map<ScriptJoinKey, SScriptJoin> m_scriptJoins;
    std::vector<SPendingCommand> m_pendingCommands;
    Core::TCommand<CASAppScriptEngine> m_beginUpdateCommand{
        this, &CASAppScriptEngine::OnCollectionChangeBegin};
    Core::TCommand<CASAppScriptEngine> m_endUpdateCommand{
        this, &CASAppScriptEngine::OnCollectionChangeEnd};
    int m_pendingChanges = 0;
    std::shared_ptr<SASMissedNotifications> m_missedNotifications;
    bool m_moduleBuilt = false;
};

// The process-wide factory of application script engines, registered as the default one when the
// library loads: each engine starts with the options and the "Tv::GUI" group. Stateless.
class CASAppScriptEngineFactory final : public AppEngine::IAppScriptEngineFactory {
public:
    constexpr CASAppScriptEngineFactory() = default;
    AppEngine::IAppScriptEngine*
    CreateEngine(const AppEngine::ScriptEngineOptions* options) override;

    // The single instance (never deleted).
    static CASAppScriptEngineFactory& GetInstance();
};

// The generic form of "ref@ getObjectById(const string &in)": the engine is the auxiliary object.
void GenericGetObjectById(AngelScript::asIScriptGeneric* generic);

} // namespace Tovik::AppEngineAngelScript
