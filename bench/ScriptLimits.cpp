// What the guard of a script run costs: the same script functions run in a context of the
// engine without the guard (the floor) and through the engine wrapper, guarded, side by side in
// one run. Counters: ns per call of each and their ratio (x_guarded; the goal is at most 1.5),
// and the ratio of a context whose line callback does nothing (x_callback: what the library
// itself spends on calling a callback at each suspension point, which a guard whose callback
// stayed on for the whole run could not go below).
// Times are the thread's time on the processor, so that what other programs take of a busy
// machine counts to neither side.

#include "scripting/engine/ASEngine.h"

#include <benchmark/benchmark.h>

#include <angelscript.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

using namespace Tovik::AngelScriptEngine;

// Nanoseconds the calling thread has run on a processor.
long long ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000000000ll + now.tv_nsec;
}

void NoGuard(AngelScript::asIScriptContext*, void*) {}

constexpr const char* kFunctions = R"(
int tight() {
    int x = 0;
    for (int i = 0; i < 20000; ++i)
        x += i * 3 ^ (x >> 2);
    return x;
}
int longLoop() {
    int x = 0;
    for (int i = 0; i < 4000000; ++i)
        x += i * 3 ^ (x >> 2);
    return x;
}
int add(int a, int b) { return a + b; }
int calls() {
    int x = 0;
    for (int i = 0; i < 5000; ++i)
        x = add(x, i);
    return x;
}
)";

void Compare(benchmark::State& state, const char* function) {
    CASEngine engine;
    if (!engine.Init(nullptr, true, false) ||
        !engine.AddScriptCode("bench", kFunctions, nullptr, 0) || !engine.Build(nullptr)) {
        state.SkipWithError("the script did not build");
        return;
    }
    // The argument, when given, is the most stops between two looks at the clock (0: the
    // default).
    if (state.range(0) > 0) {
        SScriptLimits limits;
        limits.maxStopsBetweenChecks = static_cast<unsigned>(state.range(0));
        engine.SetScriptLimits(limits);
    }
    AngelScript::asIScriptEngine& scriptEngine = *engine.GetScriptEngine();
    AngelScript::asIScriptFunction* target =
        scriptEngine.GetModuleByIndex(0)->GetFunctionByName(function);
    AngelScript::asIScriptContext* bare = scriptEngine.CreateContext();
    AngelScript::asIScriptContext* called = scriptEngine.CreateContext();
    const std::string call = std::string(function) + "();";
    std::unique_ptr<IASScript> guarded(engine.CompileScript(call.c_str(), nullptr, "bench", 0));
    const auto release = [&] {
        for (AngelScript::asIScriptContext* context : {bare, called})
            if (context)
                context->Release();
    };
    if (!target || !bare || !called || !guarded) {
        state.SkipWithError("no function to run");
        release();
        return;
    }
    called->SetLineCallback(asFUNCTION(NoGuard), nullptr, AngelScript::asCALL_CDECL);
    long long bareTime = 0, calledTime = 0, guardedTime = 0;
    for (auto _ : state) {
        const long long start = ThreadNanoseconds();
        bare->Prepare(target);
        bare->Execute();
        const long long second = ThreadNanoseconds();
        called->Prepare(target);
        called->Execute();
        const long long third = ThreadNanoseconds();
        guarded->Execute(nullptr);
        guardedTime += ThreadNanoseconds() - third;
        calledTime += third - second;
        bareTime += second - start;
    }
    release();
    const double runs = static_cast<double>(state.iterations());
    const double bareNs = static_cast<double>(bareTime) / runs;
    const double guardedNs = static_cast<double>(guardedTime) / runs;
    state.counters["ns_bare"] = bareNs;
    state.counters["ns_guarded"] = guardedNs;
    state.counters["x_guarded"] = guardedNs / bareNs;
    state.counters["x_callback"] = static_cast<double>(calledTime) / runs / bareNs;
}

void BM_TightLoop(benchmark::State& state) {
    Compare(state, "tight");
}
void BM_CallHeavyLoop(benchmark::State& state) {
    Compare(state, "calls");
}
// A loop that runs long enough (tens of milliseconds) for its guard to look many times.
void BM_LongLoop(benchmark::State& state) {
    Compare(state, "longLoop");
}

BENCHMARK(BM_TightLoop)->Arg(0)->Arg(8)->Arg(64)->Arg(128)->Arg(1024);
BENCHMARK(BM_CallHeavyLoop)->Arg(0)->Arg(8)->Arg(64)->Arg(128)->Arg(1024);
BENCHMARK(BM_LongLoop)->Arg(0);

} // namespace
