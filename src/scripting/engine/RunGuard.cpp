// The guard that every context of the engine carries: at the library's suspension points it judges
// a run against its time, heap and count bounds and stops it there. Apart from the wrapper because
// it runs at every line of every script and is read as one piece.

#include "scripting/engine/ASEngine.h"

#include "core/log/MessageLog.h"
#include "scripting/engine/ASEngineParts.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/QuietRuns.h"
#include "scripting/engine/ReferenceBounds.h"
#include "scripting/engine/RunBudget.h"
#include "system/Clock.h"

#include <angelscript.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// Writes ", stopped after <milliseconds on the clock since the run began> ms" without
// allocating; answers as snprintf.
int WriteRanFor(char* text, std::size_t size, const SRunBudget& budget, long long now) {
    const long long perMs = std::max(System::GetSteadyClock().GetFrequency() / 1000, 1ll);
    return std::snprintf(text, size, ", stopped after %lld ms",
                         std::max(now - budget.started, 0ll) / perMs);
}

} // namespace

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

} // namespace Tovik::AngelScriptEngine
