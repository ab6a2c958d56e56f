// Where the engine's runs happen: the scopes that give an outermost run its budget and its log,
// the contexts a run takes and gives back, a callback's run, and a fragment's. Apart from the
// wrapper so that the life of one run reads in one place.

#include "scripting/engine/ASEngine.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "scripting/engine/ASEngineParts.h"
#include "scripting/engine/RaisedReturns.h"
#include "scripting/engine/RunBudget.h"
#include "system/Clock.h"

#include <angelscript.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

thread_local constinit const void* t_crowdedEngine = nullptr;

namespace {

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

// Clock counts in which the heap could fill the bytes at the limits' fill rate.
long long TimeToFill(long long bytes, const SScriptLimits& limits, long long frequency) {
    const double rate = static_cast<double>(std::max(limits.heapFillBytesPerSecond, 1ll));
    const double counts =
        static_cast<double>(std::max(bytes, 0ll)) / rate * static_cast<double>(frequency);
    return static_cast<long long>(std::min(counts, 1e15));
}

void TakeSortException(asIScriptContext* context, void*) {
    if (context)
        TakeNestedException(*context);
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

} // namespace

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

CASEngine::CRunScope::CRunScope(CASEngine& engine, bool collectAfter)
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
            const long long perMs = std::max(System::GetSteadyClock().GetFrequency() / 1000, 1ll);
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

CASEngine::CRunScope::~CRunScope() {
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

} // namespace Tovik::AngelScriptEngine
