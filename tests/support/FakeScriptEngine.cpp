/*
 * Plays a script engine without running any script: calls are logged in a Script and answered from
 * the tables the test put there. Answer is the common gate, which logs the call and tells whether
 * the operation is set to fail. A command goes from CreateScriptCommand through the pending list
 * to CompileScripts, which hands it its callback. Engine and commands share a registry of live
 * commands, so either side may be destroyed first.
 */
#include "support/FakeScriptEngine.h"

#include <cstring>

namespace Tovik::Testing {

namespace {

// Keeps a null pointer out of std::string's constructor and tells it apart from an empty string in
// the log.
std::string Text(const char* text) {
    return text ? text : "(null)";
}

// Stays set until replaced or the thread ends, so a test that sets it should also clear it.
thread_local std::shared_ptr<CFakeScriptEngine::Script> t_buildTimeScript;

} // namespace

// A script command: inert until its engine compiles it, inert again after the engine went.
class CFakeScriptEngine::CCommand : public Core::ICommand {
public:
    CCommand(std::shared_ptr<std::set<CCommand*>> registry, std::string code)
        : m_registry(std::move(registry))
        , m_code(std::move(code)) {
        m_registry->insert(this);
    }
    ~CCommand() override { m_registry->erase(this); }

    void Execute() override {
        // Calling an empty std::function would throw std::bad_function_call, so an inert command
        // does nothing.
        if (m_run)
            m_run();
    }
    const std::string& GetCode() const { return m_code; }
    void SetRun(std::function<void()> run) { m_run = std::move(run); }

private:
    // Shared, so that a command destroyed after its engine can still erase itself.
    std::shared_ptr<std::set<CCommand*>> m_registry;
    std::string m_code;
    std::function<void()> m_run;
};

CFakeScriptEngine::CFakeScriptEngine(std::shared_ptr<Script> script)
    : m_script(script ? std::move(script) : std::make_shared<Script>())
    , m_commands(std::make_shared<std::set<CCommand*>>()) {}

CFakeScriptEngine::~CFakeScriptEngine() {
    m_script->calls.push_back("~Engine()");
    for (CCommand* command : *m_commands)
        command->SetRun(nullptr);
}

bool CFakeScriptEngine::Answer(const std::string& operation, const std::string& arguments) {
    // Logged before the check, so failing calls appear too. failingOperations holds bare names:
    // "Init", not "Init(1,0)".
    m_script->calls.push_back(operation + "(" + arguments + ")");
    return !m_script->failingOperations.count(operation);
}

void CFakeScriptEngine::Disconnect() {
    Answer("Disconnect", "");
    m_pending.clear();
    m_moduleBuilt = false;
    for (CCommand* command : *m_commands)
        command->SetRun(nullptr);
}

bool CFakeScriptEngine::AddScriptFile(const char* path, Core::IMessageLog*) {
    return Answer("AddScriptFile", Text(path));
}

bool CFakeScriptEngine::AddScriptCode(const char* sectionName, const char* code, Core::IMessageLog*,
                                      int lineOffset) {
    return Answer("AddScriptCode",
                  Text(sectionName) + "," + Text(code) + "," + std::to_string(lineOffset));
}

bool CFakeScriptEngine::RegisterAPI(const char* apiName) {
    return Answer("RegisterAPI", Text(apiName));
}

Core::ICommand* CFakeScriptEngine::CreateScriptCommand(const char* code, const char* thisId,
                                                       const char* sectionName, int line) {
    if (!Answer("CreateScriptCommand", Text(code) + "," + Text(thisId) + "," + Text(sectionName) +
                                           "," + std::to_string(line)))
        return nullptr;
    auto* command = new CCommand(m_commands, Text(code));
    m_pending.push_back(command);
    return command;
}

bool CFakeScriptEngine::CompileScripts(Core::IMessageLog*) {
    bool compiled = Answer("CompileScripts", "");
    // Only the first call after construction or Disconnect can stop here. With "CompileScripts"
    // set to fail, that call leaves the pending commands waiting; the next one binds them but
    // still answers false.
    if (!m_moduleBuilt) {
        m_moduleBuilt = true;
        if (!compiled)
            return false;
    }
    for (CCommand* command : m_pending) {
        // Looks the pointer up by address only and never dereferences a deleted command.
        if (!m_commands->count(command))
            continue; // deleted by its owner before compilation
        if (m_script->failingCode.count(command->GetCode())) {
            compiled = false;
            continue;
        }
        auto found = m_script->commands.find(command->GetCode());
        if (found != m_script->commands.end())
            command->SetRun(found->second);
    }
    // Failed code is dropped as well, so it is not tried again: a second call with nothing new
    // pending can answer true.
    m_pending.clear();
    return compiled;
}

bool CFakeScriptEngine::DeclareObjectClass(const char* objectPath, const char* className) {
    // As a real engine: one class per object, the first stays.
    const bool answer = Answer("DeclareObjectClass", Text(objectPath) + "," + Text(className));
    // If the operation is set to fail, nothing is stored, and a later declaration can still
    // succeed.
    return answer && m_classes.emplace(Text(objectPath), Text(className)).second;
}

bool CFakeScriptEngine::PrepareObjectTypes(const Runtime::IConstDynamicObjectsDictionary&,
                                           Core::IMessageLog*) {
    return Answer("PrepareObjectTypes", "");
}

bool CFakeScriptEngine::BuildObjects(const Runtime::IConstDynamicObjectsDictionary&,
                                     Core::IMessageLog*) {
    return Answer("BuildObjects", "");
}

bool CFakeScriptEngine::Init(Core::IMessageLog*, bool option, bool useJit) {
    return Answer("Init", std::to_string(option) + "," + std::to_string(useJit));
}

bool CFakeScriptEngine::BuildModule(Core::IMessageLog*) {
    return Answer("BuildModule", "");
}

bool CFakeScriptEngine::EvaluateToString(const char* code, char*& out, Core::IMessageLog*) {
    // Cleared first, so every failure leaves the caller with null.
    out = nullptr;
    if (!Answer("EvaluateToString", Text(code)))
        return false;
    auto found = m_script->evaluations.find(Text(code));
    if (found == m_script->evaluations.end())
        return false;
    // An array from new[], with room for the terminator, that the caller must release.
    out = new char[found->second.size() + 1];
    std::memcpy(out, found->second.c_str(), found->second.size() + 1);
    return true;
}

void CFakeScriptEngine::Shutdown() {
    Answer("Shutdown", "");
}

AppEngine::IBuildTimeScriptEngine* CFakeScriptEngine::CreateBuildTimeEngine() {
    return new CFakeScriptEngine(t_buildTimeScript);
}

void CFakeScriptEngine::SetBuildTimeScript(std::shared_ptr<Script> script) {
    t_buildTimeScript = std::move(script);
}

AppEngine::IAppScriptEngine*
CFakeScriptEngineFactory::CreateEngine(const AppEngine::ScriptEngineOptions* options) {
    const AppEngine::ScriptEngineOptions used =
        options ? *options : AppEngine::ScriptEngineOptions{};
    script->calls.push_back("CreateEngine(" + std::to_string(used.jitEnabled) + "," +
                            std::to_string(used.gcEnabled) + ")");
    // A refused creation is already logged but does not raise created.
    if (failCreation)
        return nullptr;
    ++created;
    return new CFakeScriptEngine(script);
}

} // namespace Tovik::Testing
