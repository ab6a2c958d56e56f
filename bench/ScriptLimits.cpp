// What the guard of a script run costs: the same script functions run in a context of the
// engine without the guard (the floor) and through the engine wrapper, guarded, side by side in
// one run. Counters: ns per call of each and their ratio (x_guarded; the goal is at most 1.5).

#include "scripting/engine/ASEngine.h"

#include <benchmark/benchmark.h>

#include <angelscript.h>

#include <chrono>
#include <memory>

namespace {

using namespace Tovik::AngelScriptEngine;
using Clock = std::chrono::steady_clock;

constexpr const char* kFunctions = R"(
int tight() {
    int x = 0;
    for (int i = 0; i < 20000; ++i)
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
    const std::string call = std::string(function) + "();";
    std::unique_ptr<IASScript> guarded(engine.CompileScript(call.c_str(), nullptr, "bench", 0));
    if (!target || !bare || !guarded) {
        state.SkipWithError("no function to run");
        if (bare)
            bare->Release();
        return;
    }
    Clock::duration bareTime{}, guardedTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        bare->Prepare(target);
        bare->Execute();
        const Clock::time_point middle = Clock::now();
        guarded->Execute(nullptr);
        guardedTime += Clock::now() - middle;
        bareTime += middle - start;
    }
    bare->Release();
    const double runs = static_cast<double>(state.iterations());
    const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count() / runs;
    const double guardedNs = std::chrono::duration<double, std::nano>(guardedTime).count() / runs;
    state.counters["ns_bare"] = bareNs;
    state.counters["ns_guarded"] = guardedNs;
    state.counters["x_guarded"] = guardedNs / bareNs;
}

void BM_TightLoop(benchmark::State& state) {
    Compare(state, "tight");
}
void BM_CallHeavyLoop(benchmark::State& state) {
    Compare(state, "calls");
}

BENCHMARK(BM_TightLoop)->Arg(0)->Arg(8)->Arg(128);
BENCHMARK(BM_CallHeavyLoop)->Arg(0)->Arg(8)->Arg(128);

} // namespace
