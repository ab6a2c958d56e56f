#pragma once

#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/reader/BuildTimeScriptEngine.h"
#include "core/Command.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tovik::Testing {

// The script engine of the tests: it records every call as "Name(arguments)" and answers as the
// test scripted it. A script command runs the callback registered for its code once
// CompileScripts has compiled it; code listed as failing does not compile (CompileScripts
// answers false and the command stays inert); EvaluateToString answers the scripted result of
// its code. Operations named in failingOperations answer false; a second DeclareObjectClass for
// one object answers false as well. Disconnect and destruction
// leave every command inert, as a real engine does.
//
// Serves both the skin's engine (IAppScriptEngine) and the reader's build-time engine. Tests
// inject it explicitly: through CFakeScriptEngineFactory for a skin model, through
// CreateBuildTimeEngine (reading the thread's CFakeScriptEngine::Script) for a reader. The
// test's thread only.
class CFakeScriptEngine : public virtual AppEngine::IAppScriptEngine,
                          public virtual AppEngine::IBuildTimeScriptEngine {
public:
    // What a test scripts; shared by the engines a factory makes.
    struct Script {
        std::map<std::string, std::function<void()>> commands;
        std::set<std::string> failingCode;
        std::map<std::string, std::string> evaluations;
        std::set<std::string> failingOperations;
        // Every call of every engine made with this script, in order.
        std::vector<std::string> calls;
    };

    explicit CFakeScriptEngine(std::shared_ptr<Script> script);
    ~CFakeScriptEngine() override;

    CFakeScriptEngine(const CFakeScriptEngine&) = delete;
    CFakeScriptEngine& operator=(const CFakeScriptEngine&) = delete;

    // IDisconnect
    void Disconnect() override;
    // IScriptLoader
    bool AddScriptFile(const char* path, Core::IMessageLog* log) override;
    bool AddScriptCode(const char* sectionName, const char* code, Core::IMessageLog* log,
                       int lineOffset) override;
    bool RegisterAPI(const char* apiName) override;
    Core::ICommand* CreateScriptCommand(const char* code, const char* thisId,
                                        const char* sectionName, int line) override;
    bool CompileScripts(Core::IMessageLog* log) override;
    // IAppScriptEngine
    bool DeclareObjectClass(const char* objectPath, const char* className) override;
    bool PrepareObjectTypes(const Runtime::IConstDynamicObjectsDictionary& objects,
                            Core::IMessageLog* log) override;
    bool BuildObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                      Core::IMessageLog* log) override;
    void SetMessageLog(Core::IMessageLog*) override {}
    void SetThreadInvoker(System::IThreadInvoker*) override {}
    // IBuildTimeScriptEngine
    bool Init(Core::IMessageLog* log, bool option, bool useJit) override;
    bool BuildModule(Core::IMessageLog* log) override;
    bool EvaluateToString(const char* code, char*& out, Core::IMessageLog* log) override;
    void Shutdown() override;

    // The reader's factory: a new engine over the thread's current build-time script.
    static AppEngine::IBuildTimeScriptEngine* CreateBuildTimeEngine();
    // The script that CreateBuildTimeEngine uses on this thread (null: a fresh one each time).
    static void SetBuildTimeScript(std::shared_ptr<Script> script);

private:
    class CCommand;

    bool Answer(const std::string& operation, const std::string& arguments);

    std::shared_ptr<Script> m_script;
    // The commands this engine made, told when the engine goes; shared with them.
    std::shared_ptr<std::set<CCommand*>> m_commands;
    std::vector<CCommand*> m_pending;
    bool m_moduleBuilt = false;
    // The class declared for each object path.
    std::map<std::string, std::string> m_classes;
};

// Makes fake engines over one script, records each creation with its options as
// "CreateEngine(jit,gc)" in the script's calls, and answers null while failCreation is set.
class CFakeScriptEngineFactory : public AppEngine::IAppScriptEngineFactory {
public:
    explicit CFakeScriptEngineFactory(std::shared_ptr<CFakeScriptEngine::Script> script =
                                          std::make_shared<CFakeScriptEngine::Script>())
        : script(std::move(script)) {}

    AppEngine::IAppScriptEngine*
    CreateEngine(const AppEngine::ScriptEngineOptions* options) override;

    std::shared_ptr<CFakeScriptEngine::Script> script;
    bool failCreation = false;
    int created = 0;
};

} // namespace Tovik::Testing
