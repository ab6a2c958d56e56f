#include "scripting/engine/ASEngine.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/Command.h"
#include "core/files/Shell.h"
#include "core/log/MessageLog.h"
#include "core/threads/ThreadInvoker.h"
#include "scripting/api/ScriptFiles.h"
#include "scripting/api/ScriptGraphics.h"
#include "scripting/api/ScriptKeyboardMouse.h"
#include "scripting/api/ScriptOpenGL.h"
#include "scripting/api/ScriptStopWatch.h"
#include "scripting/api/ScriptThread.h"
#include "scripting/api/ScriptUtf8.h"
#include "scripting/api/ScriptXml.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/BoundedStdString.h"
#include "scripting/engine/CollectionPolicy.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/CountedDictionary.h"
#include "scripting/engine/GarbageChains.h"
#include "scripting/engine/QuietRuns.h"
#include "scripting/engine/RaisedReturns.h"
#include "scripting/engine/ReferenceBounds.h"
#include "scripting/engine/ReplacingRegistrar.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"
#include "scriptjit/ScriptJit.h"
#include "system/Clock.h"

#include <angelscript.h>
#include <angelscript/datetime.h>
#include <angelscript/scriptany.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scripthandle.h>
#include <angelscript/scripthelper.h>
#include <angelscript/scriptmath.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

constexpr const char* kLocalScriptName = "_LocalScript_";

// One module's sections together: compiling them is native work as one text's is, so they may
// hold what one skin file may. The include directives are bounded too, as the builder follows
// them recursively and each costs a look at the disk.
constexpr std::size_t kMaxModuleTextBytes = AppEngine::CSkinModelFactory::kMaxFileTextBytes;
constexpr unsigned kMaxModuleIncludes = 256;

// " in <section>(<line>:<column>)" for the place given, or else for the innermost frame of the
// context that names a section: code the compiler made (a constructor's member initialisation)
// and a native call under way (an add-on's failed allocation) have none, the script frames below
// them name where the script was. Empty when no frame names one.
std::string DescribePlace(asIScriptContext& context, const char* section = nullptr, int line = 0,
                          int column = 0) {
    const asUINT frames = context.GetCallstackSize();
    for (asUINT frame = 0; frame < frames && !(section && *section); ++frame)
        line = context.GetLineNumber(frame, &column, &section);
    if (!section || !*section)
        return {};
    return std::string(" in ") + section + "(" + std::to_string(line) + ":" +
           std::to_string(column) + ")";
}

// The script library is prepared for several threads once per process, before the first engine.
// Its counterpart runs when this library is unloaded (or the process ends) and no engine is left:
// an exit handler of its own could run while an engine still lives, or after the library that
// registered it is gone.
std::once_flag g_scriptThreadsOnce;
std::atomic<bool> g_scriptThreadsPrepared{false};
std::atomic<int> g_liveScriptEngines{0};

struct SScriptThreadsRelease {
    SScriptThreadsRelease() = default;
    SScriptThreadsRelease(const SScriptThreadsRelease&) = delete;
    SScriptThreadsRelease& operator=(const SScriptThreadsRelease&) = delete;
    ~SScriptThreadsRelease() {
        if (g_scriptThreadsPrepared.load() && g_liveScriptEngines.load() == 0)
            asUnprepareMultithread();
    }
};
SScriptThreadsRelease g_scriptThreadsRelease;

void PrepareScriptThreads() {
    std::call_once(g_scriptThreadsOnce, [] {
        InstallBoundedScriptMemory();
        asPrepareMultithread(nullptr);
        g_scriptThreadsPrepared.store(true);
    });
}

// Compiling is native work that no guard interrupts: a script could stall its thread by having
// megabytes compiled that it built. A text longer than a skin file may be is refused, reported
// as an error of its section.
bool RefusesLongText(asIScriptEngine& engine, const char* section, const char* code) {
    if (!code || std::strlen(code) <= AppEngine::CSkinModelFactory::kMaxFileTextBytes)
        return false;
    const std::string text = "script text longer than " +
                             std::to_string(AppEngine::CSkinModelFactory::kMaxFileTextBytes >> 20) +
                             " MiB: not compiled";
    engine.WriteMessage(section, 0, 0, asMSGTYPE_ERROR, text.c_str());
    return true;
}

// A compile of this much text that the budgets of the runs under way on this thread cannot hold is
// refused before the library's compiler starts, reported as an error of its section.
bool RefusesCompileOfText(asIScriptEngine& engine, const char* section, std::size_t textBytes,
                          long long compileBytes) {
    if (!RefusesScriptRequest(static_cast<std::size_t>(compileBytes)))
        return false;
    const std::string text = "compiling " + std::to_string((textBytes + 1023) >> 10) +
                             " KiB of script text needs more memory than the skin's scripts have "
                             "left: not compiled";
    engine.WriteMessage(section, 0, 0, asMSGTYPE_ERROR, text.c_str());
    return true;
}

// A compile that took the runs under way on this thread past their budget is undone by the
// caller: nothing it made stays held.
bool CompileWentPastTheBudget(asIScriptEngine& engine, const char* section) {
    if (!RunsPastTheirBudget())
        return false;
    engine.WriteMessage(section, 0, 0, asMSGTYPE_ERROR,
                        "compiling this script took the skin's scripts past their memory budget: "
                        "not compiled");
    return true;
}

// The code as the body of a parameterless function _LocalScript_ returning the type (void for
// 0): the code stands on lines of its own, so its first line is the text's second.
std::string LocalScriptText(asIScriptEngine& engine, const char* code, int returnTypeId) {
    std::string text = returnTypeId ? engine.GetTypeDeclaration(returnTypeId, true) : "void";
    text += " _LocalScript_() {\n";
    text += code ? code : "";
    text += "\n;}";
    return text;
}

// Compiles the code as LocalScriptText makes it.
asIScriptFunction* CompileLocalScript(CASEngine& wrapper, asIScriptEngine& engine, const char* code,
                                      int returnTypeId, asIScriptModule* module,
                                      const char* sectionName, int line) {
    const char* section = sectionName && *sectionName ? sectionName : kLocalScriptName;
    if (RefusesLongText(engine, section, code))
        return nullptr;
    const std::string text = LocalScriptText(engine, code, returnTypeId);
    // Making a module may discard the one that held the type: hold it until the module is there.
    asITypeInfo* heldType = nullptr;
    if (returnTypeId & asTYPEID_MASK_OBJECT) {
        heldType = engine.GetTypeInfoById(returnTypeId);
        if (heldType)
            heldType->AddRef();
    }
    if (!module)
        module = engine.GetModule(kLocalScriptName, asGM_ALWAYS_CREATE);
    if (heldType)
        heldType->Release();
    if (!module)
        return nullptr;
    if (!wrapper.MayCompileFragment(section, text, line - 1))
        return nullptr;
    if (RefusesCompileOfText(engine, section, text.size(), CompileBytesForText(text)))
        return nullptr;
    asIScriptFunction* function = nullptr;
    int compiled = 0;
    {
        const std::unique_lock lock = wrapper.LockCompile(section);
        if (!lock.owns_lock())
            return nullptr;
        const CCountedCompile compile;
        compiled = module->CompileFunction(section, text.c_str(), line - 1, 0, &function);
    }
    if (compiled < 0 || !function)
        return nullptr;
    if (CompileWentPastTheBudget(engine, section)) {
        wrapper.LetGoOfCompiled(*function);
        return nullptr;
    }
    return function;
}

// Copies the value that the finished run in the context returned into *result: a handle gains a
// reference, another object is assigned, a primitive is copied by its size.
bool CopyReturnValue(asIScriptEngine& engine, asIScriptContext& context, void* result, int typeId) {
    if (typeId & asTYPEID_OBJHANDLE) {
        void* object = context.GetReturnObject();
        *static_cast<void**>(result) = object;
        engine.AddRefScriptObject(object, engine.GetTypeInfoById(typeId));
        return true;
    }
    if (typeId & asTYPEID_MASK_OBJECT) {
        void* object = context.GetReturnObject();
        asITypeInfo* type = engine.GetTypeInfoById(typeId);
        if (!object || engine.AssignScriptObject(result, object, type) < 0)
            return false;
        // The caller's string is the caller's to destroy, never counted to the skin (a run nested
        // in another has the other's context active as it is copied).
        if (type && std::strcmp(type->GetName(), "string") == 0 && !*type->GetNamespace())
            ForgetScriptString(*static_cast<std::string*>(result));
        return true;
    }
    const void* value = context.GetAddressOfReturnValue();
    if (!value)
        return false;
    std::memcpy(result, value, static_cast<std::size_t>(engine.GetSizeOfPrimitiveType(typeId)));
    return true;
}

// The engine whose run on this thread was last stopped for the instances of one class.
thread_local const void* t_crowdedEngine = nullptr;

// Runs the function in the context; a run nested in a script that runs in the same context
// saves the context's state first and restores it after. The answer is the result of Prepare
// when it failed, else of Execute (asEXECUTION_FINISHED = 0 when the code ran to its end), or -1
// when the state could not be saved or the value not copied. A result location and a type id
// other than 0 ask for the returned value.
int RunInContext(asIScriptEngine& engine, asIScriptContext& context, asIScriptFunction& function,
                 void* result, int typeId) {
    const bool nested = asGetActiveContext() == &context;
    if (nested && context.PushState() < 0)
        return -1;
    // The state comes back also when copying the value throws.
    struct SPop {
        asIScriptContext* context;
        ~SPop() {
            if (context)
                context->PopState();
        }
    } pop{nested ? &context : nullptr};
    int answer = context.Prepare(&function);
    if (answer >= 0) {
        CASEngine::ForgetLoggedException(context);
        answer = context.Execute();
        CASEngine* wrapper = CASEngine::FromScriptEngine(&engine);
        const SRunBudget* budget = FindRunBudget(wrapper);
        // A run whose last native call took it past its deadline, or its heap budget, found no
        // suspension point left to stop it: it still ran too long or took too much.
        if (answer == asEXECUTION_FINISHED && wrapper && budget && !budget->stopped &&
            (budget->Held() > budget->heapBudgetBytes ||
             (budget->engineHeap && budget->engineHeap->Exceeds(0)) ||
             RunTimeLeft(*budget, System::GetSteadyClock().GetCounter()) == 0))
            wrapper->StopOverdueRun(context);
        // A stop made in the run's last native call, or in a run nested in it, finds no
        // suspension point left before the end: the run still failed.
        if (answer == asEXECUTION_FINISHED && budget && budget->stopped)
            answer = asEXECUTION_ABORTED;
        if (answer == asEXECUTION_EXCEPTION && wrapper)
            CASEngine::LogUncaughtException(context, *wrapper);
        // The instances that the stopped run let go go with its variables, at once.
        if (!nested && wrapper && t_crowdedEngine == wrapper) {
            t_crowdedEngine = nullptr;
            CASEngine::EndQuiet(context);
            context.Unprepare();
            wrapper->EndCrowdedGarbage();
            return answer;
        }
        if (answer == asEXECUTION_FINISHED && result && typeId &&
            !CopyReturnValue(engine, context, result, typeId))
            answer = -1;
    }
    // What the run leaves on the context's stack (the locals of a stopped or failed run, the
    // value it returned) goes now, under the run's budget: never inside the next run, which
    // would pay for it and fail with this run's stop. A nested run's state goes as it pops.
    if (!nested) {
        CASEngine::EndQuiet(context);
        context.Unprepare();
    }
    return answer;
}

// The fragment as a bytecode item, or null; the fragment goes also when the item cannot be made.
IBytecode* MakeBytecode(IASScript* fragment) {
    std::unique_ptr<IASScript> owned(fragment);
    if (!owned)
        return nullptr;
    IBytecode* item = new CBytecodeItem(owned.get());
    owned.release();
    return item;
}

// Compiles the code as a local script of the return type and runs it in the given context (a
// new one when none is given).
int ExecuteLocalScript(CASEngine& wrapper, asIScriptEngine& engine, const char* code, void* result,
                       int typeId, asIScriptModule* module, asIScriptContext* context) {
    const auto release = [](auto* object) {
        object->Release();
    };
    const auto letGo = [&wrapper](asIScriptFunction* function) {
        wrapper.LetGoOfCompiled(*function);
    };
    const std::unique_ptr<asIScriptFunction, decltype(letGo)> function(
        CompileLocalScript(wrapper, engine, code, typeId, module, nullptr, 0), letGo);
    if (!function)
        return -1;
    std::unique_ptr<asIScriptContext, decltype(release)> made(nullptr, release);
    if (!context) {
        made.reset(engine.CreateContext());
        context = made.get();
    }
    if (!context)
        return -1;
    return RunInContext(engine, *context, *function, result, typeId);
}

// The text as an expression whose value is returned in an any: "x*2;" gives "return any(x*2);".
// A text that says "return" anywhere (even inside a longer name) returns its own any handle.
std::string WrapExpression(const std::string& code) {
    if (code.find("return") != std::string::npos)
        return code;
    std::string text = "return any(";
    text.append(code, 0, !code.empty() && code.back() == ';' ? code.size() - 1 : code.size());
    text += ");";
    return text;
}

// Clock counts in which the heap could fill the bytes at the limits' fill rate.
long long TimeToFill(long long bytes, const SScriptLimits& limits, long long frequency) {
    const double rate = static_cast<double>(std::max(limits.heapFillBytesPerSecond, 1ll));
    const double counts =
        static_cast<double>(std::max(bytes, 0ll)) / rate * static_cast<double>(frequency);
    return static_cast<long long>(std::min(counts, 1e15));
}

// Hands the messages of the engine's script threads to its log, on the engine's thread, posted
// there by the thread that queued one; nothing once the wrapper is gone.
class CThreadMessagesHandOver final : public Core::ICommand {
public:
    explicit CThreadMessagesHandOver(std::weak_ptr<CASEngine*> engine)
        : m_engine(std::move(engine)) {}
    void Execute() override {
        if (const std::shared_ptr<CASEngine*> engine = m_engine.lock())
            (*engine)->FlushThreadMessages();
    }

private:
    std::weak_ptr<CASEngine*> m_engine;
};

void TakeSortException(asIScriptContext* context, void*) {
    if (context)
        TakeNestedException(*context);
}

// The key of a context's guard among the context's user data.
constexpr asPWORD kContextGuardData = 0x54765347;
// The key of the wrapper among its engine's user data.
constexpr asPWORD kEngineWrapperData = 0x54765357;

} // namespace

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

void CASEngine::ForgetLoggedException(asIScriptContext& context) {
    if (auto* guard = static_cast<SContextGuard*>(context.GetUserData(kContextGuardData))) {
        guard->exceptionLogged = false;
        guard->lastRaiseLogged = false;
    }
}

void CASEngine::DeleteContextGuard(asIScriptContext* context) {
    auto* guard = static_cast<SContextGuard*>(context->GetUserData(kContextGuardData));
    if (guard)
        CQuietRuns::Forget(guard->quiet);
    delete guard;
}

void CASEngine::EndQuiet(asIScriptContext& context) {
    if (auto* guard = static_cast<SContextGuard*>(context.GetUserData(kContextGuardData)))
        CQuietRuns::Wake(context, guard->quiet);
}

namespace {} // namespace

bool UsesGenericCalls(const char* libraryOptions) {
    return libraryOptions && std::strstr(libraryOptions, "AS_MAX_PORTABILITY");
}

// ---------------------------------------------------------------------------------------------
// Compiled fragments

struct CASEngine::SFragments {
    std::mutex mutex;
    std::vector<CASScript*> live;
    // Compiled functions let go of (their fragment ended, their run is over), released under the
    // compile lock once no context holds them any more (LetGoOfCompiled).
    std::vector<asIScriptFunction*> letGo;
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
    std::vector<asUINT> configCounts;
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
    CASScript(CASEngine& owner, asIScriptFunction& function)
        : m_owner(&owner)
        , m_function(&function)
        , m_fragments(owner.m_fragments) {
        const std::lock_guard lock(m_fragments->mutex);
        m_fragments->live.push_back(this);
    }

    ~CASScript() override {
        asIScriptFunction* function = nullptr;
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
    asIScriptFunction* Die() {
        asIScriptFunction* function = m_function;
        m_function = nullptr;
        m_owner = nullptr;
        return function;
    }

private:
    bool Run(Core::IMessageLog* log, void* result, int typeId, bool evaluate);

    CASEngine* m_owner;
    asIScriptFunction* m_function;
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

namespace {

// Writes ", stopped after <milliseconds on the clock since the run began> ms" without
// allocating; answers as snprintf.
int WriteRanFor(char* text, std::size_t size, const SRunBudget& budget, long long now) {
    const long long perMs = std::max(System::GetSteadyClock().GetFrequency() / 1000, 1ll);
    return std::snprintf(text, size, ", stopped after %lld ms",
                         std::max(now - budget.started, 0ll) / perMs);
}

// The calling thread's time in the run queue as last read, and when (on the steady clock).
thread_local long long t_queuedRead = -1;
thread_local long long t_queuedReadAt = 0;
thread_local bool t_queuedReadOnce = false;

// The thread's time in the run queue as a run that starts now takes it: read again only when the
// last read is older than `within`. Reading it costs the system calls of a file, more than a short
// run takes; a run that starts soon after another takes the other's, and so may be credited with
// what the thread waited in between, which is less than `within`.
long long QueuedAtStart(long long now, long long within) {
    if (!t_queuedReadOnce || now - t_queuedReadAt > within || now < t_queuedReadAt) {
        t_queuedRead = System::GetThreadQueuedNanoseconds();
        t_queuedReadAt = now;
        t_queuedReadOnce = true;
    }
    return t_queuedRead;
}

// Fills a budget that starts now with the engine's limits; a script thread's has no deadline.
void StartRunBudget(SRunBudget& budget, const CASEngine& engine, bool scriptThread) {
    const System::IClock& clock = System::GetSteadyClock();
    const long long frequency = clock.GetFrequency();
    const long long now = clock.GetCounter();
    const SScriptLimits& limits = engine.GetScriptLimits();
    const long long fill = TimeToFill(limits.heapBudgetBytes, limits, frequency);
    const long long time = limits.timeBudgetMs * (frequency / 1000);
    budget.owner = &engine;
    budget.scriptThread = scriptThread;
    budget.started = now;
    budget.allowedMs = limits.timeBudgetMs;
    budget.deadline = scriptThread ? SRunBudget::kNoDeadline : now + time;
    budget.backstop = scriptThread || time > (SRunBudget::kNoDeadline - now) / kRunBackstopFactor
                          ? budget.deadline
                          : now + time * kRunBackstopFactor;
    budget.queuedSeen = scriptThread ? -1 : QueuedAtStart(now, time / 64);
    budget.heapBudgetBytes = limits.heapBudgetBytes;
    budget.SetEngineHeap(engine.GetEngineHeap().get());
    // Looks far apart let a run pass its deadline, or the heap its budget, by much.
    budget.quickLook = scriptThread ? fill / 4 : std::min(time / 64, fill / 4);
    budget.lastLook = now;
}

} // namespace

// Starts the budget of an outermost run of the engine on this thread; a nested run shares it.
// Every run counts as one under way on the thread, for the skin that must not destroy what the
// script stands on. A run on a script thread has the budget of its thread (CThreadRunBudget).
// The collection that ends an outermost run runs under its budget.
class CASEngine::CRunScope {
public:
    explicit CRunScope(CASEngine& engine, bool collectAfter = true)
        : m_engine(engine)
        , m_collectAfter(collectAfter) {
        if (!engine.OnOwnerThread() || FindRunBudget(&engine))
            return;
        StartRunBudget(m_budget, engine, false);
        m_heap = engine.m_engineHeap;
        m_budget.previous = CurrentRunBudget();
        // A run of another engine nested in this thread's run (a sub-skin's trigger) ends with
        // the run it is nested in: a chain of engines never adds their budgets up.
        if (const SRunBudget* outer = m_budget.previous; outer && !outer->scriptThread) {
            const long long now = System::GetSteadyClock().GetCounter();
            if (const long long left = RunTimeLeft(*outer, now);
                left != SRunBudget::kNoDeadline && now + left < m_budget.deadline) {
                m_budget.deadline = now + left;
                m_budget.backstop = std::min(m_budget.backstop, outer->backstop);
                const long long perMs =
                    std::max(System::GetSteadyClock().GetFrequency() / 1000, 1ll);
                m_budget.allowedMs = (left + perMs - 1) / perMs;
            }
        }
        SetCurrentRunBudget(&m_budget);
        m_outermost = true;
        engine.CollectAsSingleThreaded();
        // The engine's own context looks at the new budget at its first stop.
        if (engine.m_contextGuard) {
            EndQuiet(*engine.m_context);
            engine.m_contextGuard->countdown = 1;
        }
    }
    ~CRunScope() {
        if (!m_outermost)
            return;
        if (m_collectAfter && (m_engine.m_collectAfterRuns || m_engine.m_collectForThreads.load() ||
                               m_engine.m_collectionWanted.load()))
            m_engine.CollectAfterRun();
        // What a run stopped for its instances let go keeps the class past its bound until the
        // collector ends it, which it would do one link of a chain at a time.
        if (t_crowdedEngine == &m_engine) {
            t_crowdedEngine = nullptr;
            m_engine.EndCrowdedGarbage();
        }
        SetCurrentRunBudget(m_budget.previous);
    }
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

CASEngine::CLibraryWork::CLibraryWork(CASEngine& engine)
    : m_scope(std::make_unique<CRunScope>(engine, false)) {}

CASEngine::CLibraryWork::~CLibraryWork() = default;

CASEngine::CNotificationRun::CNotificationRun(CASEngine& engine)
    : m_scope(std::make_unique<CRunScope>(engine)) {}

CASEngine::CNotificationRun::~CNotificationRun() = default;

CASEngine::CThreadRunBudget::CThreadRunBudget(const CASEngine* engine) {
    if (!engine)
        return;
    m_budget = std::make_unique<SRunBudget>();
    StartRunBudget(*m_budget, *engine, true);
    m_heap = engine->m_engineHeap;
    m_budget->previous = CurrentRunBudget();
    SetCurrentRunBudget(m_budget.get());
}

CASEngine::CThreadRunBudget::~CThreadRunBudget() {
    if (!m_budget)
        return;
    SetCurrentRunBudget(m_budget->previous);
}

void CASEngine::OnScriptStop(asIScriptContext* context, void* guard) {
    auto& state = *static_cast<SContextGuard*>(guard);
    state.exceptionLogged = false;
    if (--state.countdown == 0 && context) {
        CCollectorGate::PauseHere();
        state.engine->LookAtBudget(*context, state);
    }
}

void CASEngine::LookAtBudget(asIScriptContext& context, SContextGuard& guard) const {
    const SScriptLimits& limits = m_limits;
    const unsigned mostStops = std::max(limits.maxStopsBetweenChecks, 1u);
    SRunBudget* budget = FindRunBudget(this);
    // The counts are looked at every so many stops or looks, what members and the modules hold
    // at every many more, and both at the first look after the callback was off: a tight loop
    // pays for them little, a slow one looks at them often, and either copies far fewer handles
    // between two such looks than the margin below the library's limit (ReferenceBounds.h).
    constexpr unsigned kStopsPerCountLook = 128;
    constexpr unsigned kLooksPerCountLook = 4;
    constexpr unsigned kStopsPerDeepLook = 2048;
    constexpr unsigned kCountLooksPerDeepLook = 16;
    guard.quiet.looks.store(guard.quiet.looks.load(std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);
    guard.stopsSinceCounts += guard.stopsOfLook;
    guard.stopsSinceDeepCounts += guard.stopsOfLook;
    ++guard.looksSinceCounts;
    const bool scriptThread = budget && budget->scriptThread;
    if (scriptThread)
        const_cast<CASEngine*>(this)->AskForCollectionIfGrown();
    const auto findPast = [&context, scriptThread](bool deep) {
        SPastItsBound past = FindPastItsBound(context, deep, scriptThread);
        // What a collection or a stopped run lets go is ending the counts, not growing them.
        return past && RunsDestructor(context) ? SPastItsBound{} : past;
    };
    SPastItsBound past;
    if (guard.stopsSinceCounts >= kStopsPerCountLook ||
        guard.looksSinceCounts >= kLooksPerCountLook) {
        const bool deep = guard.stopsSinceDeepCounts >= kStopsPerDeepLook ||
                          ++guard.countLooksSinceDeep >= kCountLooksPerDeepLook;
        guard.stopsSinceCounts = 0;
        guard.looksSinceCounts = 0;
        if (deep) {
            guard.stopsSinceDeepCounts = 0;
            guard.countLooksSinceDeep = 0;
        }
        past = findPast(deep);
    }
    // Script code that the library runs on the engine's thread outside every run and every
    // library work (a last handle that native code let go) has its context's budget.
    if (!budget && OnOwnerThread()) {
        if (!guard.outside.owner)
            StartRunBudget(guard.outside, *this, false);
        budget = &guard.outside;
    }
    // A script thread's run ends at the engine's stop.
    if ((!budget || budget->scriptThread) && m_stoppingThreads.load()) {
        guard.countdown = guard.stopsOfLook = 1;
        context.Abort();
        return;
    }
    if (!budget && !past) {
        guard.countdown = guard.stopsOfLook = mostStops;
        return;
    }
    // A stopped run stays stopped: the runs it was nested in end at their next stop.
    if (budget && budget->stopped) {
        guard.countdown = guard.stopsOfLook = 1;
        context.Abort();
        return;
    }
    long long now = 0;
    bool quick = false;
    if (budget) {
        now = System::GetSteadyClock().GetCounter();
        quick = now - budget->lastLook < budget->quickLook;
        budget->stopsBetweenLooks = quick ? std::min(budget->stopsBetweenLooks * 2, mostStops) : 1;
        budget->lastLook = now;
        guard.countdown = guard.stopsOfLook = budget->stopsBetweenLooks;
    }

    // The stop is made without allocating: the heap may be what ran out.
    enum class EReason { None, Counts, Heap, EngineHeap, Time };
    const auto judge = [&] {
        // What the collector keeps for the objects it holds is weighed with the skin's heap:
        // however the objects spread over classes, their bookkeeping stays within the budget.
        WeighBookkeeping();
        // Growing the heap takes time too: when both are past, the heap is the telling reason.
        if (past)
            return EReason::Counts;
        if (budget->Held() > budget->heapBudgetBytes)
            return EReason::Heap;
        if (budget->engineHeap && budget->engineHeap->Exceeds(0))
            return EReason::EngineHeap;
        if (RunTimeLeft(*budget, now) == 0)
            return EReason::Time;
        return EReason::None;
    };
    EReason reason = judge();
    // The counts and the heap hold the run's garbage too until the collector ends it: they stop
    // the run only for what it still holds after a collection that ran. One put off (a script
    // thread kept the gate) leaves the judgement to the next look.
    if (reason != EReason::None && reason != EReason::Time) {
        const ECollection collected =
            const_cast<CASEngine*>(this)->CollectBeforeJudging(&context, true);
        now = System::GetSteadyClock().GetCounter();
        if (collected == ECollection::PutOff && RunTimeLeft(*budget, now) > 0) {
            guard.countdown = guard.stopsOfLook = 1;
            return;
        }
        if (collected == ECollection::PutOff) {
            // Put off until the run's time was spent: the run stops for its time.
            past = {};
            reason = EReason::Time;
        } else if (collected == ECollection::Ran) {
            if (past)
                past = findPast(true);
            now = System::GetSteadyClock().GetCounter();
            budget->lastLook = now;
            reason = judge();
        }
    }
    if (reason == EReason::None) {
        // A run that only loops, its looks as far apart as they go and still quick, runs on
        // without its callback until its next look is due, where it can grow no count.
        if (quick && budget->stopsBetweenLooks >= mostStops && CQuietRuns::MayRunQuietly(context)) {
            const long long left = RunTimeLeft(*budget, now);
            const long long wait = std::min(budget->quickLook, std::max(left, 0ll));
            const long long frequency = std::max(System::GetSteadyClock().GetFrequency(), 1ll);
            const long long waitNs = static_cast<long long>(static_cast<double>(wait) * 1e9 /
                                                            static_cast<double>(frequency));
            guard.countdown = guard.stopsOfLook = 1;
            guard.stopsSinceCounts = kStopsPerCountLook;
            guard.stopsSinceDeepCounts = kStopsPerDeepLook;
            CQuietRuns::Quiet(context, guard.quiet, RestoreGuard, &guard, waitNs);
        }
        return;
    }
    if (past.kind == SPastItsBound::EKind::Instances)
        t_crowdedEngine = this;
    if (budget)
        budget->stopped = true;
    guard.countdown = guard.stopsOfLook = 1;
    context.Abort();
    // A script thread hands its line to the engine's thread; only that thread reads the log.
    const bool anyThread = !budget || budget->scriptThread;
    if (!anyThread && !m_messageLog)
        return;
    char text[4608] = "Error: script stopped: ";
    std::size_t length = std::strlen(text);
    int written = 0;
    if (past.kind == SPastItsBound::EKind::Instances)
        written = std::snprintf(text + length, sizeof text - length,
                                "it holds more than %lld objects of class %s", kMaxScriptReferences,
                                past.type->GetName());
    else if (past.kind == SPastItsBound::EKind::ObjectHandles)
        written = std::snprintf(text + length, sizeof text - length,
                                "it holds more than %lld handles to one object of class %s",
                                kMaxScriptReferences, past.type->GetName());
    else if (past.kind == SPastItsBound::EKind::FunctionHandles)
        written = std::snprintf(text + length, sizeof text - length,
                                "it holds more than %lld handles to function %s",
                                kMaxScriptReferences, past.function->GetName());
    else if (reason == EReason::Heap)
        written = std::snprintf(text + length, sizeof text - length,
                                "the heap grew by more than %lld MiB while it ran",
                                budget->heapBudgetBytes >> 20);
    else if (reason == EReason::EngineHeap)
        written = std::snprintf(text + length, sizeof text - length,
                                "the skin's scripts together hold more than %lld MiB",
                                budget->engineHeap->GetBudget() >> 20);
    else
        written = std::snprintf(text + length, sizeof text - length, "it ran longer than %lld ms",
                                budget->allowedMs);
    length += static_cast<std::size_t>(std::max(written, 0));
    // A stop in code the compiler made (a constructor's member initialisation) has no section:
    // the script frame below it names where the script was.
    const char* section = nullptr;
    int column = 0;
    int row = 0;
    const asUINT frames = context.GetCallstackSize();
    // A class's stop names where the instance was made, not its constructor or factory.
    const asITypeInfo* crowded = past.kind == SPastItsBound::EKind::Instances ? past.type : nullptr;
    for (asUINT frame = 0; frame < frames && !(section && *section); ++frame) {
        const asIScriptFunction* function = crowded ? context.GetFunction(frame) : nullptr;
        if (function && std::strcmp(function->GetName(), crowded->GetName()) == 0)
            continue;
        row = context.GetLineNumber(frame, &column, &section);
    }
    if (section && *section && length < sizeof text) {
        written = std::snprintf(text + length, sizeof text - length, " in %s(%d:%d)", section, row,
                                column);
        length = std::min(sizeof text, length + static_cast<std::size_t>(std::max(written, 0)));
    }
    // A loaded machine lets a run go on past its deadline by the time it kept the run waiting:
    // the stop says how long the run took on the clock.
    if (reason == EReason::Time && length < sizeof text)
        WriteRanFor(text + length, sizeof text - length, *budget, now);
    try {
        if (anyThread)
            const_cast<CASEngine*>(this)->LogFromAnyThread(0, text, false);
        else
            m_messageLog->LogMessage(0, text, 0);
    } catch (...) {
        // A log that cannot take the line drops it: the stop stands.
    }
}

void CASEngine::GuardContext(asIScriptContext& context) const {
    auto* guard = new SContextGuard{this, 1, {}};
    auto* previous = static_cast<SContextGuard*>(context.SetUserData(guard, kContextGuardData));
    if (previous)
        CQuietRuns::Forget(previous->quiet);
    delete previous;
    RestoreGuard(context, guard);
}

void CASEngine::RestoreGuard(asIScriptContext& context, void* guard) {
    context.SetLineCallback(asFUNCTION(OnScriptStop), guard, asCALL_CDECL);
}

asIScriptContext* CASEngine::RequestContext(asIScriptEngine* engine, void* wrapper) {
    auto& owner = *static_cast<CASEngine*>(wrapper);
    // The library asks for a context per destructor it runs outside a run, and a context
    // reserves its whole call stack at once: the engine's thread keeps one for the next.
    asIScriptContext* context = owner.OnOwnerThread() && owner.m_spareContext
                                    ? std::exchange(owner.m_spareContext, nullptr)
                                    : (engine ? engine->CreateContext() : nullptr);
    if (context) {
        // A fresh guard, as for a new context: nothing of the last library run carries over.
        owner.GuardContext(*context);
        // The library reports what its own runs raise; a sort's comparison it would drop.
        context->SetExceptionCallback(asFUNCTION(TakeSortException), nullptr, asCALL_CDECL);
    }
    return context;
}

void CASEngine::ReturnContext(asIScriptEngine*, asIScriptContext* context, void* wrapper) {
    if (!context)
        return;
    EndQuiet(*context);
    // A script destructor that the library ran in a context of its own (the collector's, a last
    // handle let go outside any run) raised what nothing else reports: it is told as a run's.
    if (context->GetState() == asEXECUTION_EXCEPTION && wrapper)
        if (const asIScriptFunction* function = context->GetFunction(0);
            function && function->GetObjectType() && function->GetName()[0] == '~')
            LogUncaughtException(*context, *static_cast<CASEngine*>(wrapper));
    auto* owner = static_cast<CASEngine*>(wrapper);
    if (owner && owner->m_keepSpareContext && owner->OnOwnerThread() && !owner->m_spareContext &&
        context->Unprepare() >= 0) {
        owner->m_spareContext = context;
        return;
    }
    context->Release();
}

int CASEngine::RunCallback(asIScriptFunction& function) {
    if (!m_engine || function.GetEngine() != m_engine)
        return -1;
    // A run stopped stays stopped: a callback after it would only be stopped at its first look.
    if (const SRunBudget* budget = FindRunBudget(this); budget && budget->stopped)
        return asEXECUTION_ABORTED;
    asIScriptContext* active = asGetActiveContext();
    if (active && active->GetEngine() == m_engine)
        return RunInContext(*m_engine, *active, function, nullptr, 0);
    // Without a run of its own, the fresh context's guard would find no budget on this thread and
    // let an endless callback hold it for good.
    const CRunScope run(*this);
    // A context reserves its whole call stack when it is made: a timer's or an event's callback
    // runs in the engine's own context when no run holds it, which every run leaves unprepared
    // once its caller has read what it returned or threw, and whose guard the run's scope has
    // just reset.
    if (OnOwnerThread() && m_context && m_context->GetState() == asEXECUTION_UNINITIALIZED)
        return RunInContext(*m_engine, *m_context, function, nullptr, 0);
    asIScriptContext* context = m_engine->RequestContext();
    if (!context)
        return -1;
    context->SetExceptionCallback(asFUNCTION(OnScriptException), this, asCALL_CDECL);
    const int answer = RunInContext(*m_engine, *context, function, nullptr, 0);
    m_engine->ReturnContext(context);
    return answer;
}

asIScriptContext* CASEngine::ContextForRun(asIScriptContext** made) const {
    *made = nullptr;
    if (OnOwnerThread())
        return m_context;
    asIScriptContext* active = asGetActiveContext();
    if (active && active->GetEngine() == m_engine)
        return active;
    *made = m_engine ? RequestContext(m_engine, const_cast<CASEngine*>(this)) : nullptr;
    return *made;
}

CASEngine* CASEngine::FromScriptEngine(asIScriptEngine* engine) {
    return engine ? static_cast<CASEngine*>(engine->GetUserData(kEngineWrapperData)) : nullptr;
}

long long CASEngine::GetRunTimeLeftMs(bool weighing) const {
    const SRunBudget* budget = FindRunBudget(this);
    if (!budget || budget->scriptThread)
        return -1;
    const System::IClock& clock = System::GetSteadyClock();
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    const long long left = RunTimeLeft(*budget, clock.GetCounter(), weighing);
    return left <= 0 ? 0 : (left + perMs - 1) / perMs;
}

void CASEngine::StopOverdueRun(asIScriptContext& context) {
    // The caller waited, or worked, on the clock up to the run's deadline: what its thread waited
    // for a processor since then (waking up on a loaded machine) gives the run no more time.
    if (SRunBudget* budget = FindRunBudget(this);
        budget && !budget->scriptThread &&
        System::GetSteadyClock().GetCounter() >= budget->deadline)
        budget->backstop = budget->deadline;
    auto* guard = static_cast<SContextGuard*>(context.GetUserData(kContextGuardData));
    if (guard && guard->engine == this)
        LookAtBudget(context, *guard);
}

void CASEngine::LogFromAnyThread(int type, const std::string& text, bool printed) {
    if (OnOwnerThread()) {
        FlushThreadMessages();
        if (m_messageLog)
            m_messageLog->LogMessage(type, text.c_str(), 0);
        else if (printed && !text.empty())
            std::printf("%s", text.c_str());
        return;
    }
    {
        const std::lock_guard lock(m_threadMessagesMutex);
        if (m_threadMessages.size() >= kMaxThreadMessages) {
            ++m_droppedThreadMessages;
            return;
        }
        m_threadMessages.push_back({type, text, printed});
    }
    System::IThreadInvoker* invoker = m_threadMessageInvoker.load();
    if (!invoker || m_handOverPosted.exchange(true))
        return;
    auto handOver = std::make_unique<CThreadMessagesHandOver>(m_handOverTarget);
    if (invoker->InvokeAsync(handOver.get(), true))
        handOver.release();
    else
        m_handOverPosted.store(false);
}

void CASEngine::FlushThreadMessages() {
    if (!OnOwnerThread())
        return;
    m_handOverPosted.store(false);
    std::deque<SThreadMessage> messages;
    std::size_t dropped = 0;
    {
        const std::lock_guard lock(m_threadMessagesMutex);
        if (m_threadMessages.empty() && !m_droppedThreadMessages)
            return;
        messages.swap(m_threadMessages);
        std::swap(dropped, m_droppedThreadMessages);
    }
    for (const SThreadMessage& message : messages) {
        if (m_messageLog)
            m_messageLog->LogMessage(message.type, message.text.c_str(), 0);
        else if (message.printed && !message.text.empty())
            std::printf("%s", message.text.c_str());
    }
    if (dropped && m_messageLog) {
        const std::string text =
            "Warning: " + std::to_string(dropped) + " message(s) of script threads dropped";
        m_messageLog->LogMessage(1, text.c_str(), 0);
    }
}

void CASEngine::ShareEngineHeap(std::shared_ptr<CEngineHeap> heap) {
    if (!heap)
        return;
    if (m_engineHeap)
        m_engineHeap->AddBookkeeping(-m_bookkeepingWeighed.exchange(0));
    m_engineHeap = std::move(heap);
    // The budget of script code run outside every run points at the heap it started with.
    if (m_contextGuard && m_contextGuard->outside.owner)
        m_contextGuard->outside.SetEngineHeap(m_engineHeap.get());
}

void CASEngine::SetScriptLimits(const SScriptLimits& limits) {
    m_limits = limits;
    if (m_engineHeap)
        m_engineHeap->SetBudget(m_limits.engineHeapBudgetBytes);
    ApplyStackLimits();
}

void CASEngine::ApplyStackLimits() {
    if (!m_engine)
        return;
    m_engine->SetEngineProperty(asEP_MAX_STACK_SIZE, m_limits.maxStackBytes);
    m_engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, m_limits.maxCallFrames);
    // The library grows a context's frames a few at a time, copying all of them each time: an
    // endless recursion on a fresh context would take seconds to reach the frame limit, racing
    // the time budget. Reserved at once, it ends with "Stack overflow" in milliseconds.
    m_engine->SetEngineProperty(asEP_INIT_CALL_STACK_SIZE, m_limits.maxCallFrames);
}

bool CASEngine::CASScript::Run(Core::IMessageLog* log, void* result, int typeId, bool evaluate) {
    if (!m_owner || !m_function)
        return false;
    CASEngine& owner = *m_owner;
    const CLogScope scope(owner, log);
    if (!owner.m_context || !owner.m_engine)
        return false;
    asIScriptContext* made = nullptr;
    asIScriptContext* context = owner.ContextForRun(&made);
    if (!context)
        return false;
    // The value is copied only into a location of the type the fragment returns.
    const bool typeMatches = !evaluate || m_function->GetReturnTypeId() == typeId;
    const bool copy = evaluate && typeMatches;
    int answer = -1;
    {
        const CRunScope run(owner);
        answer = RunInContext(*owner.m_engine, *context, *m_function, copy ? result : nullptr,
                              copy ? typeId : 0);
    }
    if (made)
        made->Release();
    return answer == asEXECUTION_FINISHED && typeMatches;
}

// ---------------------------------------------------------------------------------------------
// The wrapper

CASEngine::CASEngine()
    : m_chains(std::make_unique<CGarbageChains>())
    , m_collectorGate(std::make_unique<CCollectorGate>())
    , m_fragments(std::make_shared<SFragments>())
    , m_check(std::make_unique<SCheckRecord>())
    , m_handOverTarget(std::make_shared<CASEngine*>(this))
    , m_policy(std::make_unique<CCollectionPolicy>([this] {
        if (System::IThreadInvoker* invoker = m_threadMessageInvoker.load();
            invoker && !m_stoppingThreads.load())
            PostCollection(*invoker, false);
    })) {}

CASEngine::~CASEngine() {
    m_policy->Cancel();
    Shutdown();
    // A hand-over still posted finds nothing.
    m_handOverTarget.reset();
    // The pacing's thread posts nothing more, and ends before what it reaches goes.
    m_policy.reset();
}

bool CASEngine::Init(Core::IMessageLog* log, bool gcEnabled, bool jitEnabled) {
    return InitForLibrary(log, gcEnabled, jitEnabled, asGetLibraryOptions());
}

bool CASEngine::InitForLibrary(Core::IMessageLog* log, bool gcEnabled, bool jitEnabled,
                               const char* libraryOptions) {
    Shutdown();
    m_ownerThread = std::this_thread::get_id();
    if (!m_engineHeap)
        m_engineHeap = CEngineHeap::Make();
    m_engineHeap->SetBudget(m_limits.engineHeapBudgetBytes);
    const CLogScope scope(*this, log);
    PrepareScriptThreads();
    m_engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!m_engine)
        return false;
    g_liveScriptEngines.fetch_add(1);
    m_engine->SetUserData(this, kEngineWrapperData);
    if (m_engine->SetMessageCallback(asFUNCTION(OnScriptMessage), this, asCALL_CDECL) < 0)
        return false;
    m_engine->SetContextUserDataCleanupCallback(DeleteContextGuard, kContextGuardData);

    m_engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, gcEnabled ? 1 : 0);
    m_engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
    m_engine->SetEngineProperty(asEP_BUILD_WITHOUT_LINE_CUES, 1);
    m_engine->SetEngineProperty(asEP_OPTIMIZE_BYTECODE, 1);
    m_engine->SetEngineProperty(asEP_USE_CHARACTER_LITERALS, 1);
    const int accessorMode = m_engine->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 2);
    ApplyStackLimits();
    if (jitEnabled) {
        // This library version has no JIT interface version to set: it knows only one.
        m_engine->SetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS, 1);
        m_jitCompiler = Platform::CreateScriptJitCompiler(1);
        m_engine->SetJITCompiler(m_jitCompiler);
    }
    if (accessorMode < 0)
        return false;

    // A string operation of a run takes no more than its budget in one native call, as arrays.
    if (!RegisterBoundedStdString(*m_engine))
        return false;
    // Every other registration goes through a registrar too, so that what returns a handle
    // releases it once it raised.
    CReplacingRegistrar registrar(*m_engine);
    RegisterScriptMath(&registrar);
    RegisterScriptDateTime(&registrar);
    // The file functions that read or copy take no device and no more than the budget.
    if (!RegisterBoundedScriptFiles(*m_engine))
        return false;
    RegisterScriptHandle(&registrar);
    RegisterScriptAny(&registrar);
    // A dictionary's entries count to the skin as its other script data does (its registrar
    // puts the guarded forms in place as this one does).
    if (!RegisterCountedDictionary(*m_engine))
        return false;
    RegisterExceptionRoutines(&registrar);
    RegisterScriptXml(&registrar, libraryOptions);
    RegisterScriptUtf8(&registrar, libraryOptions);
    RegisterScriptStopWatch(&registrar, libraryOptions);
    RegisterScriptThread(&registrar);
    // The groups that scripts request later register in the same form.
    m_libraryOptions = libraryOptions ? libraryOptions : "";

    m_anyHandleTypeId = m_engine->GetTypeIdByDecl("any@");
    m_stringTypeId = m_engine->GetTypeIdByDecl("string");

    if (!RegisterBuiltIns(registrar, UsesGenericCalls(libraryOptions)))
        return false;
    if (!m_chains->Attach(*m_engine))
        return false;
    m_context = m_engine->CreateContext();
    if (!m_context)
        return false;
    m_context->SetExceptionCallback(asFUNCTION(OnScriptException), this, asCALL_CDECL);
    GuardContext(*m_context);
    m_contextGuard = static_cast<SContextGuard*>(m_context->GetUserData(kContextGuardData));
    // The contexts the library makes itself (global initialisers) carry the guard too.
    m_engine->SetContextCallbacks(RequestContext, ReturnContext, this);
    m_builder = new CScriptBuilder;
    m_builder->SetIncludeCallback(IncludeFile, this);
    return true;
}

bool CASEngine::RegisterBuiltIns(asIScriptEngine& engine, bool generic) {
    // Only the last registration decides the answer: the others report through the messages.
    int result = 0;
    if (generic) {
        const auto global = [&](const char* declaration, asGENFUNC_t function) {
            result = engine.RegisterGlobalFunction(declaration, asFUNCTION(function),
                                                   asCALL_GENERIC, this);
        };
        global("void print(const string &in)", GenericPrint);
        global("double rand(double min=0,double max=1)", GenericRand);
        global("int system(const string &in)", GenericSystem);
        global("int system(const string &in,string& out)", GenericSystemWithOutput);
        engine.RegisterObjectType("bytecode", 0, asOBJ_REF);
        engine.RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()",
                                       asFUNCTION(GenericCallFirstOperation), asCALL_GENERIC);
        engine.RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()",
                                       asFUNCTION(GenericReleaseBytecode), asCALL_GENERIC);
        global("bool exec(const string &in)", GenericExec);
        global("bool exec(const bytecode &in)", GenericExecBytecode);
        global("bytecode@ compile(const string &in)", GenericCompile);
        global("any@ eval(const string &in)", GenericEval);
        global("any@ eval(const bytecode &in)", GenericEvalBytecode);
        global("bytecode@ compileEval(const string &in)", GenericCompileEval);
        return result >= 0;
    }
    const auto global = [&](const char* declaration, const asSFuncPtr& method) {
        result = engine.RegisterGlobalFunction(declaration, method, asCALL_THISCALL_ASGLOBAL, this);
    };
    global("void print(const string &in)", asMETHOD(CASEngine, Print));
    global("double rand(double min=0,double max=1)", asMETHOD(CASEngine, Rand));
    global("int system(const string &in)", asMETHOD(CASEngine, System));
    global("int system(const string &in,string& out)", asMETHOD(CASEngine, SystemWithOutput));
    engine.RegisterObjectType("bytecode", 0, asOBJ_REF);
    engine.RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()",
                                   asMETHOD(IBytecode, AddRef), asCALL_THISCALL);
    engine.RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()",
                                   asMETHOD(IBytecode, Release), asCALL_THISCALL);
    global("bool exec(const string &in)", asMETHOD(CASEngine, Exec));
    global("bool exec(const bytecode &in)", asMETHOD(CASEngine, ExecBytecode));
    global("bytecode@ compile(const string &in)", asMETHOD(CASEngine, Compile));
    global("any@ eval(const string &in)", asMETHOD(CASEngine, Eval));
    global("any@ eval(const bytecode &in)", asMETHOD(CASEngine, EvalBytecode));
    global("bytecode@ compileEval(const string &in)", asMETHOD(CASEngine, CompileEval));
    return result >= 0;
}

void CASEngine::StopThreads() {
    if (!m_engine)
        return;
    m_policy->Cancel();
    m_stoppingThreads.store(true);
    CQuietRuns::HurryAll();
    // A thread that waits for a collection learns of the stop at once.
    { const std::lock_guard lock(m_collectionsMutex); }
    m_collectionsChanged.notify_all();
    StopScriptThreads(m_engine);
    // A series that the stopped threads waited for has nothing more to wait for it.
    m_seriesAgain = false;
    if (m_fullSeries)
        EndFullSeries(m_collectedSize.load());
    m_stoppingThreads.store(false);
    m_policy->Resume();
    FlushThreadMessages();
}

void CASEngine::SetThreadMessageInvoker(System::IThreadInvoker* invoker) {
    // No slice is posted to an invoker that goes.
    m_policy->Cancel();
    m_threadMessageInvoker.store(invoker);
    if (invoker)
        m_policy->Resume();
}

void CASEngine::Shutdown() {
    // Every run of the engine's script threads ends before anything they use goes.
    StopThreads();
    {
        // The destructors of the scripts' objects run as the engine goes, under one budget: one
        // that never ends is stopped, and those after it end at their first suspension point.
        const CLibraryWork work(*this);
        ReleaseFragments();
        if (m_context) {
            m_context->Release();
            m_context = nullptr;
            m_contextGuard = nullptr;
        }
        // No context of the engine is left: what was let go of ends now.
        ReleaseLetGo(true);
        if (m_engine) {
            // The library lets go of the context callbacks, and so of the guard, as it is
            // released: the modules' globals and the garbage go first, here.
            // With automatic collection on, the library runs a full cycle as each module is
            // discarded, quadratic in a chain that the module's globals held: the bounded
            // collection below takes the garbage instead.
            m_engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, 0);
            std::vector<asIScriptModule*> modules;
            for (asUINT i = 0; i < m_engine->GetModuleCount(); ++i)
                modules.push_back(m_engine->GetModuleByIndex(i));
            for (asIScriptModule* module : modules)
                module->Discard();
            m_mainModule = nullptr;
            CollectAtEnd();
            m_chains->Detach();
            m_engine->Release();
            m_engine = nullptr;
            // The collector's bookkeeping went with it.
            WeighBookkeeping();
            g_liveScriptEngines.fetch_sub(1);
        }
    }
    delete m_builder;
    m_builder = nullptr;
    delete m_jitCompiler;
    m_jitCompiler = nullptr;
    m_mainModule = nullptr;
    {
        const std::lock_guard lock(m_checkMutex);
        *m_check = {};
    }
    m_openGLRegistered = m_graphicsRegistered = m_guiRegistered = false;
    m_collectedSize.store(0);
    m_fullSeries = m_seriesAgain = false;
    m_collectionWanted.store(false);
    m_stepsWanted.store(false);
    m_threadsStarted.store(false);
    m_collectForThreads.store(false);
    if (g_scriptThreadsPrepared.load())
        asThreadCleanup();
}

void CASEngine::ReleaseFragments() {
    // Fragments that outlive their module must never reach it: their functions go first, and the
    // fragments are dead from now on.
    std::vector<asIScriptFunction*> functions;
    {
        const std::lock_guard lock(m_fragments->mutex);
        for (CASScript* fragment : m_fragments->live)
            functions.push_back(fragment->Die());
        m_fragments->live.clear();
    }
    for (asIScriptFunction* function : functions)
        LetGoOfCompiled(*function);
    // A sweep that cannot wait for a compile on a script thread leaves them to the next.
    if (const std::unique_lock lock = LockCompile(nullptr); lock.owns_lock())
        ReleaseLetGo(false);
}

void CASEngine::LetGoOfCompiled(asIScriptFunction& function) {
    const std::lock_guard lock(m_fragments->mutex);
    m_fragments->letGo.push_back(&function);
}

void CASEngine::ReleaseLetGo(bool all) {
    std::vector<asIScriptFunction*> functions;
    {
        const std::lock_guard lock(m_fragments->mutex);
        functions.swap(m_fragments->letGo);
    }
    // Released outside the fragments' lock: a release may end script objects that end other
    // fragments.
    std::vector<asIScriptFunction*> held;
    for (asIScriptFunction* function : functions) {
        // The library tells a function's references only as it counts one more.
        const bool ours = function->AddRef() == 2;
        function->Release();
        if (all || ours)
            function->Release();
        else
            held.push_back(function);
    }
    const std::lock_guard lock(m_fragments->mutex);
    m_fragments->letGo.insert(m_fragments->letGo.end(), held.begin(), held.end());
}

bool CASEngine::RegisterAPI(const char* apiName) {
    if (!apiName || !m_engine)
        return false;
    // The flag goes up before the group registers, so that a group registers once per engine;
    // the groups' own registration results are not part of the answer.
    bool* flag = nullptr;
    if (std::strcmp(apiName, "OpenGL") == 0)
        flag = &m_openGLRegistered;
    else if (std::strcmp(apiName, "Tv::Graphics") == 0)
        flag = &m_graphicsRegistered;
    else if (std::strcmp(apiName, "Tv::GUI") == 0)
        flag = &m_guiRegistered;
    if (!flag)
        return false;
    if (*flag)
        return true;
    *flag = true;
    const char* options = m_libraryOptions.c_str();
    CReplacingRegistrar registrar(*m_engine);
    if (flag == &m_openGLRegistered)
        RegisterOpenGLScriptAPI(&registrar, options);
    else if (flag == &m_graphicsRegistered)
        RegisterScriptGraphics(&registrar, options);
    else if (flag == &m_guiRegistered)
        RegisterScriptKeyboardMouse(&registrar, options);
    return true;
}

bool CASEngine::PrepareModule() {
    // Only the engine's own thread makes the module.
    if (m_mainModule || !OnOwnerThread())
        return m_mainModule != nullptr;
    if (!m_engine || !m_builder || m_builder->StartNewModule(m_engine, nullptr) < 0)
        return false;
    {
        const std::lock_guard lock(m_checkMutex);
        m_check->StartModule();
    }
    m_mainModule = m_builder->GetModule();
    return m_mainModule != nullptr;
}

int CASEngine::AddFileSection(const std::string& path, std::string* sectionName) {
    // Named by the absolute path, as the builder names the files it reads.
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(path, error).lexically_normal();
    if (error)
        return -1;
    // Every file comes once however it is reached: links to a folder would otherwise let a few
    // files include each other along ever longer paths.
    const std::filesystem::path real = std::filesystem::canonical(absolute, error);
    const std::string key = error ? absolute.string() : real.string();
    {
        const std::lock_guard lock(m_checkMutex);
        if (m_check->moduleFiles.count(key))
            return 0;
    }
    // Only regular files of a bounded size: a FIFO or a device named by a script must neither
    // block nor exhaust the thread.
    std::unique_ptr<char[]> text;
    if (!AppEngine::CSkinModelFactory::ReadFileText(absolute.c_str(), text, m_messageLog))
        return -1;
    const char* code = text ? text.get() : "";
    if (!MayAddModuleText(absolute.c_str(), code))
        return -1;
    // The check program compiles the bytes read here, never the file again. A file that could
    // not be read is tried again where another directive names it, and fails there too.
    {
        const std::lock_guard lock(m_checkMutex);
        m_check->moduleFiles.insert(key);
        m_check->pending.files[absolute.string()] = code;
    }
    if (sectionName)
        *sectionName = absolute.string();
    return m_builder->AddSectionFromMemory(absolute.c_str(), code, 0, 0);
}

bool CASEngine::MayAddModuleText(const char* section, const char* code) {
    const std::size_t bytes = std::strlen(code);
    {
        const std::lock_guard lock(m_checkMutex);
        if (m_check->moduleBytes + bytes <= kMaxModuleTextBytes) {
            m_check->moduleBytes += bytes;
            m_check->moduleCompileBytes += CompileBytesForText(std::string_view(code, bytes));
            return true;
        }
    }
    const std::string text = "script sections of one module longer than " +
                             std::to_string(kMaxModuleTextBytes >> 20) + " MiB: not compiled";
    m_engine->WriteMessage(section, 0, 0, asMSGTYPE_ERROR, text.c_str());
    return false;
}

int CASEngine::IncludeFile(const char* include, const char* from, CScriptBuilder*, void* wrapper) {
    if (!include || !wrapper)
        return -1;
    std::filesystem::path path(include);
    if (path.is_relative() && from)
        path = std::filesystem::path(from).parent_path() / path;
    auto& engine = *static_cast<CASEngine*>(wrapper);
    bool tooMany = false;
    {
        const std::lock_guard lock(engine.m_checkMutex);
        tooMany = ++engine.m_check->moduleIncludes > kMaxModuleIncludes;
    }
    if (tooMany) {
        const std::string text = "more than " + std::to_string(kMaxModuleIncludes) +
                                 " includes in one module: '" + include + "' not read";
        engine.m_engine->WriteMessage(from ? from : "", 0, 0, asMSGTYPE_ERROR, text.c_str());
        return -1;
    }
    std::string section;
    const int added = engine.AddFileSection(path.string(), &section);
    // Where the directive led; nowhere for a file the module already had.
    if (added >= 0) {
        const std::lock_guard lock(engine.m_checkMutex);
        engine.m_check->pending.includes[{from ? from : "", include}] = added > 0 ? section : "";
    }
    return added;
}

bool CASEngine::AddScriptFile(const char* path, Core::IMessageLog* log) {
    const CLogScope scope(*this, log);
    if (!PrepareModule() || !path || !*path)
        return false;
    std::string section;
    const int added = AddFileSection(path, &section);
    if (added > 0) {
        const std::lock_guard lock(m_checkMutex);
        m_check->pending.sections.push_back({true, section, "", 0});
    }
    return added >= 0;
}

bool CASEngine::AddScriptCode(const char* sectionName, const char* code, Core::IMessageLog* log,
                              int lineOffset) {
    const CLogScope scope(*this, log);
    if (!PrepareModule() || !code ||
        RefusesLongText(*m_engine, sectionName ? sectionName : "", code) ||
        !MayAddModuleText(sectionName ? sectionName : "", code))
        return false;
    const int added =
        m_builder->AddSectionFromMemory(sectionName ? sectionName : "", code, 0, lineOffset);
    if (added > 0) {
        const std::lock_guard lock(m_checkMutex);
        m_check->pending.sections.push_back(
            {false, sectionName ? sectionName : "", code, lineOffset});
    }
    return added >= 0;
}

bool CASEngine::Build(Core::IMessageLog* log) {
    const CLogScope scope(*this, log);
    if (!PrepareModule())
        return false;
    // The sections are compiled in the check program first; a build that stopped it leaves the
    // module as it was.
    const Platform::SProgramTimeLimits limits = GetCheckTimeLimits();
    std::unique_lock lock = LockCheckWithin(limits.waitMs);
    if (!lock.owns_lock())
        return RefuseUnchecked("", TimedOutScriptCheck(limits.waitMs));
    SCheckRecord& record = *m_check;
    const std::string& config = GetCheckConfig();
    const std::uint64_t sectionsHash = HashScriptCheckSections(record.pending);
    const std::string section =
        record.pending.sections.empty() ? std::string() : record.pending.sections.front().name;
    const SScriptCheckOutcome outcome =
        CheckScriptUnits(config, record.configHash, record.pending, sectionsHash,
                         {{true, section, "", 0}}, limits)
            .front();
    if (!outcome.MayCompile()) {
        lock.unlock();
        return RefuseUnchecked(section.c_str(), outcome);
    }
    // A module built again discards the globals of the last build, which the library requires no
    // fragment to hold any more (it stops the process otherwise): the fragments die first, and
    // the context lets go of the last function it ran (a run that ended in an exception keeps it
    // prepared).
    if (record.hasBuilt) {
        ReleaseFragments();
        if (m_context && m_context->GetState() != asEXECUTION_ACTIVE)
            m_context->Unprepare();
    }
    record.built = std::move(record.pending);
    record.pending = {};
    const std::size_t moduleBytes = record.moduleBytes;
    const long long moduleCompileBytes = record.moduleCompileBytes;
    // The build compiles the sections added since the last: the next build's are counted anew.
    record.moduleBytes = 0;
    record.moduleCompileBytes = 0;
    record.moduleIncludes = 0;
    record.builtHash = sectionsHash;
    record.hasBuilt = true;
    // The build's global initialisers may compile texts of their own.
    lock.unlock();
    const CRunScope run(*this);
    if (RefusesCompileOfText(*m_engine, section.c_str(), moduleBytes, moduleCompileBytes)) {
        DiscardMainModule();
        return false;
    }
    bool built = false;
    {
        const std::unique_lock compileLock = LockCompile(section.c_str());
        if (!compileLock.owns_lock()) {
            DiscardMainModule();
            return false;
        }
        const CCountedCompile compile;
        built = m_builder->BuildModule() >= 0;
    }
    // Whatever the compiler, or the initialisers it ran, took past the budget goes with the
    // module, so that the skin's other scripts (a parent skin's) still have theirs.
    const SRunBudget* budget = FindRunBudget(this);
    if (!(budget && budget->stopped) && CompileWentPastTheBudget(*m_engine, section.c_str())) {
        DiscardMainModule();
        return false;
    }
    return !RunWentPastItsBudget() && built;
}

void CASEngine::DiscardMainModule() {
    ReleaseFragments();
    if (m_context && m_context->GetState() != asEXECUTION_ACTIVE)
        m_context->Unprepare();
    if (m_mainModule) {
        const std::unique_lock lock = LockCompile(nullptr);
        m_mainModule->Discard();
    }
    // The next text added starts a module anew.
    m_mainModule = nullptr;
}

bool CASEngine::RunWentPastItsBudget() {
    SRunBudget* budget = FindRunBudget(this);
    if (!budget || budget->stopped)
        return budget != nullptr;
    if (RunTimeLeft(*budget, System::GetSteadyClock().GetCounter()) > 0)
        return false;
    // Past its deadline in a last native call, with no suspension point left to stop it.
    budget->stopped = true;
    if (m_messageLog) {
        char ranFor[64];
        WriteRanFor(ranFor, sizeof ranFor, *budget, System::GetSteadyClock().GetCounter());
        const std::string text = "Error: script stopped: it ran longer than " +
                                 std::to_string(budget->allowedMs) + " ms" + ranFor;
        m_messageLog->LogMessage(0, text.c_str(), 0);
    }
    return true;
}

void CASEngine::PrecheckScripts(const std::vector<SFragmentText>& fragments) {
    if (!m_engine || !PrepareModule())
        return;
    // Only answers kept for later: a check that cannot wait leaves them to the compiles.
    const Platform::SProgramTimeLimits limits = GetCheckTimeLimits();
    const std::unique_lock lock = LockCheckWithin(limits.waitMs);
    if (!lock.owns_lock())
        return;
    SCheckRecord& record = *m_check;
    const std::string& config = GetCheckConfig();
    // The module as the next compile will see it: the sections waiting for their build, else the
    // last build's. The units are those that Build and MayCompileFragment ask for, so that their
    // answers are found kept.
    const bool toBuild = !record.pending.sections.empty() || !record.hasBuilt;
    const SScriptCheckRequest& module = toBuild ? record.pending : record.built;
    const std::uint64_t sectionsHash =
        toBuild ? HashScriptCheckSections(record.pending) : record.builtHash;
    std::vector<SScriptCheckUnit> units;
    units.push_back(
        {true, module.sections.empty() ? std::string() : module.sections.front().name, "", 0});
    for (const SFragmentText& fragment : fragments) {
        if (std::strlen(fragment.code.c_str()) > AppEngine::CSkinModelFactory::kMaxFileTextBytes)
            continue;
        units.push_back({false,
                         fragment.sectionName.empty() ? kLocalScriptName : fragment.sectionName,
                         LocalScriptText(*m_engine, fragment.code.c_str(), 0), fragment.line - 1});
    }
    CheckScriptUnits(config, record.configHash, module, sectionsHash, units, limits);
}

bool CASEngine::MayCompileFragment(const char* section, const std::string& functionText,
                                   int lineOffset) {
    if (!m_engine)
        return false;
    const Platform::SProgramTimeLimits limits = GetCheckTimeLimits();
    std::unique_lock lock = LockCheckWithin(limits.waitMs);
    if (!lock.owns_lock())
        return RefuseUnchecked(section, TimedOutScriptCheck(limits.waitMs));
    SCheckRecord& record = *m_check;
    const std::string& config = GetCheckConfig();
    std::vector<SScriptCheckUnit> units;
    if (record.hasBuilt)
        units.push_back(
            {true,
             record.built.sections.empty() ? std::string() : record.built.sections.front().name, "",
             0});
    units.push_back({false, section ? section : "", functionText, lineOffset});
    const SScriptCheckOutcome outcome =
        CheckScriptUnits(config, record.configHash, record.built, record.builtHash, units, limits)
            .back();
    lock.unlock();
    return outcome.MayCompile() || RefuseUnchecked(section, outcome);
}

bool CASEngine::MayRunLocalScript(const char* code, int returnTypeId) {
    // A text too long to compile is refused by the compile itself.
    if (code && std::strlen(code) > AppEngine::CSkinModelFactory::kMaxFileTextBytes)
        return true;
    return MayCompileFragment(kLocalScriptName, LocalScriptText(*m_engine, code, returnTypeId), -1);
}

const std::string& CASEngine::GetCheckConfig() {
    SCheckRecord& record = *m_check;
    const std::vector<asUINT> counts = {
        m_engine->GetObjectTypeCount(),     m_engine->GetGlobalFunctionCount(),
        m_engine->GetGlobalPropertyCount(), m_engine->GetEnumCount(),
        m_engine->GetFuncdefCount(),        m_engine->GetTypedefCount()};
    if (counts == record.configCounts && !record.config.empty())
        return record.config;
    std::ostringstream stream;
    WriteConfigToStream(m_engine, stream);
    record.config = stream.str();
    record.configHash = HashScriptCheckConfig(record.config);
    record.configCounts = counts;
    return record.config;
}

Platform::SProgramTimeLimits CASEngine::GetCheckTimeLimits() const {
    Platform::SProgramTimeLimits limits;
    limits.workMs = kScriptCheckTimeLimitMs;
    limits.waitMs = kScriptCheckWaitLimitMs;
    if (!HasTimedRunBudget())
        return limits;
    // The wait blocks every run under way on the thread, those of other engines that this one's
    // run is nested in too.
    const System::IClock& clock = System::GetSteadyClock();
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    const long long now = clock.GetCounter();
    for (const SRunBudget* budget = CurrentRunBudget(); budget; budget = budget->previous) {
        if (budget->scriptThread)
            continue;
        const long long leftMs = std::max(RunTimeLeft(*budget, now) / perMs, 1ll);
        limits.workMs = std::min(limits.workMs, leftMs);
        limits.waitMs = std::min(limits.waitMs, leftMs);
    }
    // The check waits no longer than the run may (a wait on the clock takes the run's time
    // whatever the machine's load), and within that as long as outside a run: a loaded machine
    // keeps a sound text's check, or the one ahead of it, waiting several times its work.
    return limits;
}

namespace {

// Takes a lock that a script thread may hold for long: within a run only until its deadline.
template <typename Mutex>
std::unique_lock<Mutex> LockWithinRun(Mutex& mutex, long long timeLimitMs) {
    std::unique_lock lock(mutex, std::defer_lock);
    if (!HasTimedRunBudget()) {
        lock.lock();
        return lock;
    }
    // Timed against the system clock: the C library's monotonic timed lock is one that
    // ThreadSanitizer does not see, and a clock step only moves a wait this short a little.
    lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(timeLimitMs));
    return lock;
}

} // namespace

std::unique_lock<std::timed_mutex> CASEngine::LockCheckWithin(long long timeLimitMs) {
    return LockWithinRun(m_checkMutex, timeLimitMs);
}

std::unique_lock<std::recursive_timed_mutex> CASEngine::LockCompile(const char* section) {
    std::unique_lock lock(m_compileMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        const long long waitMs = GetCheckTimeLimits().waitMs;
        {
            // The compile under way may run script code (a build's initialisers) whose
            // collections wait for this thread's share.
            const CCollectorGate::CStepOut waiting;
            lock = LockWithinRun(m_compileMutex, waitMs);
        }
        if (!lock.owns_lock()) {
            if (section)
                RefuseUnchecked(section, TimedOutScriptCheck(waitMs));
            return lock;
        }
    }
    // The functions let go of since the last compile end here, between two compiles.
    ReleaseLetGo(false);
    return lock;
}

bool CASEngine::RefuseUnchecked(const char* section, const SScriptCheckOutcome& outcome) const {
    if (!m_engine)
        return false;
    std::string text = outcome.kind == SScriptCheckOutcome::EKind::Stopped
                           ? "the script compiler stopped on this text: " + outcome.detail
                           : outcome.detail;
    m_engine->WriteMessage(section ? section : "", 0, 0, asMSGTYPE_ERROR, text.c_str());
    return false;
}

IASScript* CASEngine::MakeFragment(const char* code, int returnTypeId, const char* sectionName,
                                   int line) {
    if (!PrepareModule() || !m_engine || !m_context)
        return nullptr;
    asIScriptFunction* function =
        CompileLocalScript(*this, *m_engine, code, returnTypeId, m_mainModule, sectionName, line);
    return function ? new CASScript(*this, *function) : nullptr;
}

IASScript* CASEngine::CompileScript(const char* code, Core::IMessageLog* log,
                                    const char* sectionName, int line) {
    const CLogScope scope(*this, log);
    return MakeFragment(code, 0, sectionName, line);
}

IASScript* CASEngine::CompileExpression(const char* code, int returnTypeId,
                                        Core::IMessageLog* log) {
    const CLogScope scope(*this, log);
    return MakeFragment(code, returnTypeId, nullptr, 0);
}

bool CASEngine::EvaluateString(const char* code, char** result, Core::IMessageLog* log) {
    if (!result)
        return false;
    *result = nullptr;
    const CLogScope scope(*this, log);
    if (!PrepareModule() || !m_engine || !m_context)
        return false;
    std::string value;
    if (!MayRunLocalScript(code, m_stringTypeId))
        return false;
    if (RunLocalScript(code, &value, m_stringTypeId) != asEXECUTION_FINISHED)
        return false;
    *result = new char[value.size() + 1];
    std::memcpy(*result, value.c_str(), value.size() + 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The built-in script functions

void CASEngine::Print(const std::string& text) {
    Contained("print", 0, [&] {
        LogFromAnyThread(2, text, true);
        return 0;
    });
}

double CASEngine::Rand(double min, double max) {
    // Draws from several threads take turns, so that none sees the generator half advanced.
    const std::lock_guard lock(m_randomMutex);
    return m_random.NextDouble(min, max);
}

namespace {

// The nearest deadline of the runs under way on the calling thread (kNoDeadline for none).
long long NearestRunDeadline() {
    long long deadline = SRunBudget::kNoDeadline;
    const long long now = System::GetSteadyClock().GetCounter();
    for (const SRunBudget* budget = CurrentRunBudget(); budget; budget = budget->previous) {
        const long long left = RunTimeLeft(*budget, now);
        if (left != SRunBudget::kNoDeadline)
            deadline = std::min(deadline, now + left);
    }
    return deadline;
}

} // namespace

long long CASEngine::ActiveRunTimeLeftMs() {
    const long long deadline = NearestRunDeadline();
    if (deadline == SRunBudget::kNoDeadline)
        return -1;
    const System::IClock& clock = System::GetSteadyClock();
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    const long long left = deadline - clock.GetCounter();
    return left <= 0 ? 0 : (left + perMs - 1) / perMs;
}

std::function<bool()> CASEngine::CommandMayGoOn() const {
    return [this, deadline = NearestRunDeadline()] {
        return !m_stoppingThreads.load() && System::GetSteadyClock().GetCounter() < deadline;
    };
}

void CASEngine::StopAfterCommand() {
    // The command ended because the run may not go on: the run stops here, naming the call's row,
    // rather than at a later suspension point (a global initialiser has none after it).
    if (asIScriptContext* context = asGetActiveContext();
        context && context->GetEngine() == m_engine)
        StopOverdueRun(*context);
}

int CASEngine::System(const std::string& command) {
    return Contained("system", -1, [&] {
        const std::function<bool()> mayGoOn = CommandMayGoOn();
        int result = -1;
        {
            // The wait touches no script object: the engine's collections go on meanwhile.
            const CCollectorGate::CStepOut waiting;
            result = static_cast<int>(Tovik::System::ExecuteCommand(
                command.empty() ? nullptr : command.c_str(), nullptr, {}, mayGoOn));
        }
        if (!mayGoOn())
            StopAfterCommand();
        return result;
    });
}

int CASEngine::SystemWithOutput(const std::string& command, std::string& output) {
    return Contained("system", -1, [&] {
        // Filled here and handed over at the end: the script's string may sit where only the script
        // library's own alignment holds.
        // The command is ended once its output would take the heap past the run's budget.
        std::string captured;
        bool cut = false;
        const std::function<bool()> mayGoOn = CommandMayGoOn();
        unsigned result = 0;
        {
            // The output goes to a string of its own until the command ends.
            const CCollectorGate::CStepOut waiting;
            result = Tovik::System::ExecuteCommand(
                command.empty() ? nullptr : command.c_str(), &captured,
                [&cut](std::size_t bytes) {
                    // The library copies the output into the script's string once more.
                    cut = RefusesBoundedScriptRequest(2 * bytes);
                    return !cut;
                },
                mayGoOn);
        }
        output = std::move(captured);
        if (cut)
            RaiseScriptOutOfMemory();
        else if (!mayGoOn())
            StopAfterCommand();
        return static_cast<int>(result);
    });
}

// A run of a local script in the context that the calling thread uses (ContextForRun).
int CASEngine::RunLocalScript(const char* code, void* result, int typeId) {
    asIScriptContext* made = nullptr;
    asIScriptContext* context = ContextForRun(&made);
    if (!context)
        return -1;
    int answer = -1;
    {
        const CRunScope run(*this);
        answer = ExecuteLocalScript(*this, *m_engine, code, result, typeId, m_mainModule, context);
    }
    if (made)
        made->Release();
    return answer;
}

bool CASEngine::Exec(const std::string& code) {
    return Contained("exec", false, [&] {
        if (!PrepareModule() || !m_engine || !m_context || !MayRunLocalScript(code.c_str(), 0))
            return false;
        return RunLocalScript(code.c_str(), nullptr, 0) == asEXECUTION_FINISHED;
    });
}

bool CASEngine::ExecBytecode(IBytecode& bytecode) {
    return Contained("exec", false, [&] { return bytecode.Get().Execute(nullptr); });
}

IBytecode* CASEngine::Compile(const std::string& code) {
    return Contained("compile", static_cast<IBytecode*>(nullptr), [&] {
        IASScript* fragment = CompileScript(code.c_str(), nullptr, nullptr, 0);
        return MakeBytecode(fragment);
    });
}

CScriptAny* CASEngine::Eval(const std::string& code) {
    return Contained("eval", static_cast<CScriptAny*>(nullptr), [&]() -> CScriptAny* {
        if (!PrepareModule() || !m_engine || !m_context)
            return nullptr;
        CScriptAny* any = nullptr;
        const std::string expression = WrapExpression(code);
        if (!MayRunLocalScript(expression.c_str(), m_anyHandleTypeId))
            return nullptr;
        if (RunLocalScript(expression.c_str(), &any, m_anyHandleTypeId) != asEXECUTION_FINISHED)
            return nullptr;
        return any;
    });
}

CScriptAny* CASEngine::EvalBytecode(IBytecode& bytecode) {
    return Contained("eval", static_cast<CScriptAny*>(nullptr), [&] {
        CScriptAny* any = nullptr;
        return bytecode.Get().Evaluate(&any, m_anyHandleTypeId, nullptr) ? any : nullptr;
    });
}

IBytecode* CASEngine::CompileEval(const std::string& code) {
    return Contained("compileEval", static_cast<IBytecode*>(nullptr), [&] {
        IASScript* fragment =
            CompileExpression(WrapExpression(code).c_str(), m_anyHandleTypeId, nullptr);
        return MakeBytecode(fragment);
    });
}

// ---------------------------------------------------------------------------------------------
// Messages

void CASEngine::OnScriptMessage(const asSMessageInfo* message, void* wrapper) {
    // Nothing may leave a callback into the library: a line that cannot be made is dropped.
    try {
        if (!wrapper)
            return;
        auto& engine = *static_cast<CASEngine*>(wrapper);
        // On the engine's thread without a log the line is dropped unmade; a script thread queues
        // it for the log that is current when it is handed over.
        if (engine.OnOwnerThread() && !engine.m_messageLog)
            return;
        if (!message) {
            engine.LogFromAnyThread(2, "Unknown Error", false);
            return;
        }
        std::string text;
        int type = 2;
        if (message->type == asMSGTYPE_WARNING) {
            text = "Warning: ";
            type = 1;
        } else if (message->type == asMSGTYPE_ERROR) {
            text = "Error: ";
            type = 0;
        }
        text += message->message ? message->message : "";
        if (message->section && *message->section) {
            text += " in ";
            text += message->section;
            text += "(" + std::to_string(message->row) + ":" + std::to_string(message->col) + ")";
        }
        engine.LogFromAnyThread(type, text, false);
    } catch (...) {
    }
}

std::string CASEngine::LocateActiveScript() {
    asIScriptContext* context = asGetActiveContext();
    return context ? DescribePlace(*context) : std::string();
}

void CASEngine::OnScriptException(asIScriptContext* context, void* wrapper) {
    if (!wrapper || !context)
        return;
    auto* guard = static_cast<SContextGuard*>(context->GetUserData(kContextGuardData));
    // A sort's comparison raises its exception as the sort's own once the sort ends.
    if (TakeNestedException(*context))
        return;
    // An exception that a try block of the script catches is the script's own answer (a refusal
    // it handles), not an error: a run that ends in it anyway (the try block was outside a
    // nested run) logs it as it ends.
    const bool caught = context->WillExceptionBeCaught();
    if (guard)
        guard->lastRaiseLogged = !caught;
    if (!caught)
        LogException(*context, *static_cast<CASEngine*>(wrapper), false);
}

void CASEngine::LogUncaughtException(asIScriptContext& context, CASEngine& engine) {
    auto* guard = static_cast<SContextGuard*>(context.GetUserData(kContextGuardData));
    if (guard && guard->lastRaiseLogged)
        return;
    if (guard)
        guard->lastRaiseLogged = true;
    LogException(context, engine, true);
}

void CASEngine::LogException(asIScriptContext& exceptionContext, CASEngine& engine, bool again) {
    asIScriptContext* context = &exceptionContext;
    // Nothing may leave a callback into the library: a line that cannot be made is dropped.
    try {
        if (engine.OnOwnerThread() && !engine.m_messageLog)
            return;
        auto* guard = static_cast<SContextGuard*>(context->GetUserData(kContextGuardData));
        if (guard) {
            if (guard->exceptionLogged && !again)
                return;
            guard->exceptionLogged = true;
            // The guard's next stop lets the next exception be logged: a run that loops without
            // the callback would make none.
            CQuietRuns::Wake(*context, guard->quiet);
        }
        std::string text = "Exception: ";
        const char* exception = context->GetExceptionString();
        text += exception ? exception : "";
        int column = 0;
        const char* section = nullptr;
        const int line = context->GetExceptionLineNumber(&column, &section);
        text += DescribePlace(*context, section, line, column);
        engine.LogFromAnyThread(0, text, false);
    } catch (...) {
    }
}

} // namespace Tovik::AngelScriptEngine
