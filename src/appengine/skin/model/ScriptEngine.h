#pragma once

#include "appengine/skin/model/SharedScriptBudget.h"
#include "core/Disconnect.h"

#include <memory>
#include <string>

namespace Tovik::Core {
class ICommand;
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Runtime {
class IConstDynamicObjectsDictionary;
} // namespace Tovik::Runtime

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::AppEngine {

class CGroupHolders;

// What a skin asks of its script engine: two bytes, JIT first, then automatic garbage
// collection; both on by default. A null options pointer counts as both on.
struct ScriptEngineOptions {
    bool jitEnabled = true;
    bool gcEnabled = true;
};
static_assert(sizeof(ScriptEngineOptions) == 2);

// Script files and texts of a skin, the script commands of its actions and triggers, and their
// compilation. Implemented by the script engine; used on the thread that loads and runs the skin.
class IScriptLoader {
public:
    // Adds the file as a section of the module being built; false on failure (messages go to the
    // log).
    virtual bool AddScriptFile(const char* path, Core::IMessageLog* log) = 0;
    // Adds the code as a named section whose line numbers start after lineOffset.
    virtual bool AddScriptCode(const char* sectionName, const char* code, Core::IMessageLog* log,
                               int lineOffset) = 0;
    // Makes an API group ("Tv::GUI", "Tv::Graphics", ...) available to the skin's scripts.
    virtual bool RegisterAPI(const char* apiName) = 0;
    // A new command (the caller owns it) that runs the code once compiled, with "this" standing
    // for the object thisId; sectionName and line locate compile errors. Null on failure.
    virtual Core::ICommand* CreateScriptCommand(const char* code, const char* thisId,
                                                const char* sectionName, int line) = 0;
    // Builds the module the first time, then compiles the commands created since the last call.
    virtual bool CompileScripts(Core::IMessageLog* log) = 0;
    virtual ~IScriptLoader() = default;
};

// The script engine of a skin model: the loader interface plus the script view of the model's
// objects. Disconnect cuts the script objects from the model (scripts holding them find dead
// objects). Owned and deleted by the skin model that created it.
class IAppScriptEngine : public virtual Core::IDisconnect, public virtual IScriptLoader {
public:
    // Scripts see the object as an instance of the class; false when the object has a class
    // already (the first stays).
    virtual bool DeclareObjectClass(const char* objectPath, const char* className) = 0;
    // Declares the script types of the dictionary's objects before the scripts are compiled.
    virtual bool PrepareObjectTypes(const Runtime::IConstDynamicObjectsDictionary& objects,
                                    Core::IMessageLog* log) = 0;
    // Builds the script objects of the dictionary's objects; the engine keeps the dictionary
    // until Disconnect.
    virtual bool BuildObjects(const Runtime::IConstDynamicObjectsDictionary& objects,
                              Core::IMessageLog* log) = 0;
    // The log of what the skin's scripts report while they run, where the caller of a run gives
    // none (a run stopped by its limits, a script exception, print): the skin model's. Null drops
    // them. Not owned: the model sets null before the log may go.
    virtual void SetMessageLog(Core::IMessageLog* log) = 0;
    // The invoker of the thread that loads and runs the skin: what the skin's script threads
    // report reaches the log through it soon after, between the skin's runs. Null before the
    // invoker may go. Not owned.
    virtual void SetThreadInvoker(System::IThreadInvoker* invoker) = 0;
    // Makes the engine's scripts count against the skin's one heap budget and thread count: the
    // first engine of the skin puts its own in the slot, the others take what it holds. Given
    // once, before the engine's scripts run. An engine without such bounds ignores it.
    virtual void ShareScriptBudget(const SharedScriptBudgetSlot& slot) { static_cast<void>(slot); }
    // The skin's group holders, which the groups that scripts fill count against (the nesting
    // bound holds for them as for the skin's own). Given once, before the engine's scripts run.
    virtual void ShareGroupHolders(const std::shared_ptr<CGroupHolders>& holders) {
        static_cast<void>(holders);
    }
};

// Creates script engines for skin models. Null when the engine cannot be initialised.
class IAppScriptEngineFactory {
public:
    virtual IAppScriptEngine* CreateEngine(const ScriptEngineOptions* options) = 0;
    virtual ~IAppScriptEngineFactory() = default;
};

} // namespace Tovik::AppEngine

namespace Tovik::AppEngine {

// The process-wide engine factory that every skin model loaded without an outer model receives.
// The script engine registers it when its library loads; null until then (models then have no
// script engine unless their creator gives them one). Not owned; set before any skin loads.
IAppScriptEngineFactory* GetDefaultAppScriptEngineFactory();
void SetDefaultAppScriptEngineFactory(IAppScriptEngineFactory* factory);

// Where the innermost script that runs on the calling thread stands, named as the engine's own
// messages name a place (" in <section>(<line>:<column>)"), for what native code that a script
// called reports; empty when no script runs there. The script engine registers its locator when
// its library loads (empty until then).
using RunningScriptLocator = std::string (*)();
std::string LocateRunningScript();
void SetRunningScriptLocator(RunningScriptLocator locator);

// The milliseconds that the innermost script run with a deadline on the calling thread has left
// (0 once it is over), for native code that a script called and that waits (a request made within
// the call): -1 when no such run is under way. The script engine registers its answer when its
// library loads (-1 until then); the one it replaces is returned.
using RunningScriptTimeLeft = long long (*)();
long long GetRunningScriptTimeLeftMs();
RunningScriptTimeLeft SetRunningScriptTimeLeft(RunningScriptTimeLeft timeLeft);

// One skin load under way (its pre-parse included), for as long as the object lives: the script
// engine keeps what serves the load's scripts (the program that checks their texts) until the
// last scope of the process ends. Scopes nest and may live on any thread.
class CScriptLoadScope {
public:
    CScriptLoadScope() noexcept;
    ~CScriptLoadScope();
    CScriptLoadScope(const CScriptLoadScope&) = delete;
    CScriptLoadScope& operator=(const CScriptLoadScope&) = delete;

private:
    void (*m_end)() = nullptr;
};

// What the script engine does as a scope begins and ends: it registers them when its library
// loads, before any skin loads; nothing until then. A scope ends with the hook its beginning
// found.
using ScriptLoadHook = void (*)();
void SetScriptLoadHooks(ScriptLoadHook begin, ScriptLoadHook end);

} // namespace Tovik::AppEngine

namespace Tovik::AppEngine {

// One script run under way on the calling thread, for as long as the object lives: the script
// engine makes one for every run it starts, nested runs included. While any runs, a skin destroys
// nothing a script may return into (its model with the engine, its actions, its widgets).
class CScriptRunCount {
public:
    CScriptRunCount() noexcept;
    // The last run of the thread to end posts the commands RunWhenNoScriptRuns kept.
    ~CScriptRunCount();
    CScriptRunCount(const CScriptRunCount&) = delete;
    CScriptRunCount& operator=(const CScriptRunCount&) = delete;

    // The script runs under way on the calling thread.
    static int OnThisThread() noexcept;
};

// Runs the command at once when no script runs on the calling thread; else keeps it and posts it
// through the invoker once the thread's last run has ended (a refused post deletes it unrun). The
// invoker must outlive what it is kept for, or be forgotten first.
void RunWhenNoScriptRuns(std::unique_ptr<Core::ICommand> command, System::IThreadInvoker& invoker);
// Deletes unrun the commands kept on the calling thread for the invoker: its owner goes while a
// script still runs.
void ForgetScriptRunCommands(System::IThreadInvoker& invoker);

} // namespace Tovik::AppEngine
