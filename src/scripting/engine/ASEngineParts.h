#pragma once

// The nested types of CASEngine that its sources share, with the keys and the functions that
// pass between them: the wrapper (ASEngine.cpp), the guard (RunGuard.cpp), the run scopes
// (RunScopes.cpp), the module build (ModuleBuild.cpp) and the built-in functions (BuiltIns.cpp).
// Private to those sources: it names the script library's types in full, which ASEngine.h keeps
// out of its includers.

#include "appengine/skin/model/ScriptEngine.h"
#include "core/Command.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/QuietRuns.h"
#include "scripting/engine/RunBudget.h"

#include <angelscript.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

// A call of the wrapper on its own thread that a script thread posted through the thread
// invoker (the messages it wrote, the collection it asked for); nothing once the wrapper is gone.
template <void (CASEngine::*Call)()>
class CPostedToEngine final : public Core::ICommand {
public:
    explicit CPostedToEngine(std::weak_ptr<CASEngine*> engine)
        : m_engine(std::move(engine)) {}
    void Execute() override {
        if (const std::shared_ptr<CASEngine*> engine = m_engine.lock())
            ((*engine)->*Call)();
    }

private:
    std::weak_ptr<CASEngine*> m_engine;
};

// The key of a context's guard among the context's user data.
constexpr AngelScript::asPWORD kContextGuardData = 0x54765347;
// The key of the wrapper among its engine's user data.
constexpr AngelScript::asPWORD kEngineWrapperData = 0x54765357;

// The engine whose run on this thread was last stopped for the instances of one class.
extern thread_local constinit const void* t_crowdedEngine;

// Runs the function in the context; a run nested in a script that runs in the same context
// saves the context's state first and restores it after. The answer is the result of Prepare
// when it failed, else of Execute (asEXECUTION_FINISHED = 0 when the code ran to its end), or -1
// when the state could not be saved or the value not copied. A result location and a type id
// other than 0 ask for the returned value.
int RunInContext(AngelScript::asIScriptEngine& engine, AngelScript::asIScriptContext& context,
                 AngelScript::asIScriptFunction& function, void* result, int typeId);

// Compiles the code as LocalScriptText (ModuleBuild.cpp) makes it: the body of a function
// returning the type, checked first, in the module given (else in a module of its own).
AngelScript::asIScriptFunction* CompileLocalScript(CASEngine& wrapper,
                                                   AngelScript::asIScriptEngine& engine,
                                                   const char* code, int returnTypeId,
                                                   AngelScript::asIScriptModule* module,
                                                   const char* sectionName, int line);

// Fills a budget that starts now with the engine's limits; a script thread's has no deadline.
void StartRunBudget(SRunBudget& budget, const CASEngine& engine, bool scriptThread);

// The guard's state in one context (the parameter of its line callback): the stops left until
// the guard looks at the run's budget. Most stops end at the countdown, so that a tight loop pays
// little for its guard.
struct CASEngine::SContextGuard {
    const CASEngine* engine;
    unsigned countdown = 1;
    // The budget of script code that the library runs in this context on the engine's thread
    // outside any run (started at its first look).
    SRunBudget outside;
    // Whether the exception being raised was logged: the add-ons raise theirs again for every
    // request that fails within one native call (each element of a nested array).
    bool exceptionLogged = false;
    // Whether the last exception raised was logged as it was raised (not one that the library
    // expected a try block to catch): a run that ends in it logs it otherwise.
    bool lastRaiseLogged = false;
    // The stops and looks since the guard last looked at the counts, and at what members and the
    // modules hold: those looks come after so many stops or so many looks, whichever is first.
    unsigned stopsSinceCounts = 0;
    unsigned stopsSinceDeepCounts = 0;
    unsigned looksSinceCounts = 0;
    unsigned countLooksSinceDeep = 0;
    // The stops the countdown that ends at the next look started from.
    unsigned stopsOfLook = 1;
    // Whether the callback is off while the run loops fast (CQuietRuns).
    CQuietRuns::SState quiet{};
};

// ---------------------------------------------------------------------------------------------
// Compiled fragments

struct CASEngine::SFragments {
    std::mutex mutex;
    std::vector<CASScript*> live;
    // Compiled functions let go of (their fragment ended, their run is over), released under the
    // compile lock once no context holds them any more (LetGoOfCompiled).
    std::vector<AngelScript::asIScriptFunction*> letGo;
};

// The module as the check program must rebuild it: the sections added since the last build, those
// of the last build, and the configuration text of the engine's interface.
struct CASEngine::SCheckRecord {
    SScriptCheckRequest pending;
    SScriptCheckRequest built;
    std::uint64_t builtHash = 0;
    bool hasBuilt = false;
    std::string config;
    std::uint64_t configHash = 0;
    // What the engine had registered when the configuration was written: the registrations only
    // grow, so other counts mean another interface.
    std::vector<AngelScript::asUINT> configCounts;
    // The files of the module being made, by their real paths, and what its sections hold.
    std::set<std::string> moduleFiles;
    std::size_t moduleBytes = 0;
    long long moduleCompileBytes = 0;
    unsigned moduleIncludes = 0;

    void StartModule() {
        moduleFiles.clear();
        moduleBytes = 0;
        moduleCompileBytes = 0;
        moduleIncludes = 0;
    }
};

class CASEngine::CASScript final : public virtual IASScript {
public:
    CASScript(CASEngine& owner, AngelScript::asIScriptFunction& function)
        : m_owner(&owner)
        , m_function(&function)
        , m_fragments(owner.m_fragments) {
        const std::lock_guard lock(m_fragments->mutex);
        m_fragments->live.push_back(this);
    }

    ~CASScript() override {
        AngelScript::asIScriptFunction* function = nullptr;
        {
            const std::lock_guard lock(m_fragments->mutex);
            std::swap(function, m_function);
            if (function)
                std::erase(m_fragments->live, this);
        }
        // A dead fragment's function went with its engine; a live one's engine is there.
        if (function) {
            const std::lock_guard lock(m_fragments->mutex);
            m_fragments->letGo.push_back(function);
        }
    }

    bool Execute(Core::IMessageLog* log) override { return Run(log, nullptr, 0, false); }

    bool Evaluate(void* result, int typeId, Core::IMessageLog* log) override {
        return Run(log, result, typeId, true);
    }

    // Called by the owner, under the fragments' lock, before its engine goes: the function is
    // handed back to the caller to release.
    AngelScript::asIScriptFunction* Die() {
        AngelScript::asIScriptFunction* function = m_function;
        m_function = nullptr;
        m_owner = nullptr;
        return function;
    }

private:
    bool Run(Core::IMessageLog* log, void* result, int typeId, bool evaluate);

    CASEngine* m_owner;
    AngelScript::asIScriptFunction* m_function;
    std::shared_ptr<SFragments> m_fragments;
};

class CASEngine::CLogScope {
public:
    // On a script thread the log stays: only the engine's own thread writes it.
    CLogScope(CASEngine& engine, Core::IMessageLog* log)
        : m_engine(engine)
        , m_active(engine.OnOwnerThread()) {
        if (!m_active)
            return;
        m_previous = engine.m_messageLog;
        if (log)
            engine.m_messageLog = log;
        engine.FlushThreadMessages();
    }
    ~CLogScope() {
        if (m_active)
            m_engine.m_messageLog = m_previous;
    }
    CLogScope(const CLogScope&) = delete;
    CLogScope& operator=(const CLogScope&) = delete;

private:
    CASEngine& m_engine;
    Core::IMessageLog* m_previous = nullptr;
    bool m_active;
};

// Starts the budget of an outermost run of the engine on this thread; a nested run shares it.
// Every run counts as one under way on the thread, for the skin that must not destroy what the
// script stands on. A run on a script thread has the budget of its thread (CThreadRunBudget).
// The collection that ends an outermost run runs under its budget.
class CASEngine::CRunScope {
public:
    explicit CRunScope(CASEngine& engine, bool collectAfter = true);
    ~CRunScope();
    CRunScope(const CRunScope&) = delete;
    CRunScope& operator=(const CRunScope&) = delete;

private:
    CASEngine& m_engine;
    AppEngine::CScriptRunCount m_running;
    SRunBudget m_budget;
    std::shared_ptr<CEngineHeap> m_heap;
    bool m_collectAfter;
    bool m_outermost = false;
};

} // namespace Tovik::AngelScriptEngine
