// What checking script texts in the check program costs: a 200-line module and 20 fragments
// compiled through the engine wrapper with the check, cold (nothing kept: the module's build and
// each fragment start the program) and warm (every answer kept), against the same texts compiled
// by the script library directly in one engine (no check), side by side in one run.
// Counters: ms of each, the ratios x_cold and x_warm, ms_per_check (the cold run's time above the
// floor per program run) and start_ms (the program run with an empty request: its start alone).

#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/ASEngine.h"
#include "system/Process.h"

#include <benchmark/benchmark.h>

#include <angelscript.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Tovik::AngelScriptEngine;
using Clock = std::chrono::steady_clock;

constexpr int kCheckBenchFragments = 20;

// 200 lines: classes, functions and globals a skin's script might hold.
std::string CheckBenchModule() {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        text += "class Item" + n + " {\n";
        text += "    int value = " + n + ";\n";
        text += "    string name = \"item" + n + "\";\n";
        text += "    int twice() const { return value * 2; }\n";
        text += "}\n";
        text += "int sum" + n + "(int count) {\n";
        text += "    int total = 0;\n";
        text += "    for (int k = 0; k < count; ++k) total += k * " + n + ";\n";
        text += "    return total;\n";
        text += "}\n";
    }
    return text;
}

std::string CheckBenchFragment(int i) {
    const std::string n = std::to_string(i % 20);
    return "Item" + n + " item; int x = item.twice() + sum" + n + "(" + std::to_string(i) +
           "); string s = item.name + x;";
}

double CheckBenchMs(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The module built and the fragments compiled through the wrapper; false on any failure.
bool CompileChecked(const std::string& module) {
    CASEngine engine;
    if (!engine.Init(nullptr, true, false) ||
        !engine.AddScriptCode("bench", module.c_str(), nullptr, 0) || !engine.Build(nullptr))
        return false;
    for (int i = 0; i < kCheckBenchFragments; ++i) {
        std::unique_ptr<IASScript> fragment(
            engine.CompileScript(CheckBenchFragment(i).c_str(), nullptr, "fragment", 0));
        if (!fragment)
            return false;
    }
    return true;
}

// The same texts compiled by the library alone, in an engine of the wrapper's making.
bool CompileBare(const std::string& module) {
    CASEngine engine;
    if (!engine.Init(nullptr, true, false))
        return false;
    AngelScript::asIScriptEngine& scriptEngine = *engine.GetScriptEngine();
    AngelScript::asIScriptModule* bare =
        scriptEngine.GetModule("bare", AngelScript::asGM_ALWAYS_CREATE);
    if (!bare || bare->AddScriptSection("bench", module.c_str()) < 0 || bare->Build() < 0)
        return false;
    for (int i = 0; i < kCheckBenchFragments; ++i) {
        const std::string text = "void _LocalScript_() {\n" + CheckBenchFragment(i) + "\n;}";
        AngelScript::asIScriptFunction* function = nullptr;
        if (bare->CompileFunction("fragment", text.c_str(), -1, 0, &function) < 0)
            return false;
        function->Release();
    }
    return true;
}

void BM_ScriptCheck(benchmark::State& state) {
    const std::string module = CheckBenchModule();
    double bare = 0.0, cold = 0.0, warm = 0.0, start = 0.0;
    unsigned long long coldRuns = 0;
    // An empty request: the program starts, reads it and ends.
    char requestPath[] = "/tmp/tovik-bench-check-XXXXXX";
    const int fd = mkstemp(requestPath);
    if (fd < 0) {
        state.SkipWithError("no request file");
        return;
    }
    close(fd);
    {
        std::ofstream request(requestPath, std::ios::binary);
        WriteScriptCheckRequest(SScriptCheckRequest{}, request);
    }
    bool failed = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        failed = !CompileBare(module) || failed;
        const auto t1 = Clock::now();
        ClearScriptCheckCache();
        const unsigned long long runs = GetScriptCheckRunCount();
        failed = !CompileChecked(module) || failed;
        const auto t2 = Clock::now();
        coldRuns += GetScriptCheckRunCount() - runs;
        failed = !CompileChecked(module) || failed;
        const auto t3 = Clock::now();
        const auto empty = Tovik::Platform::RunProgram({GetScriptCheckProgram(), requestPath},
                                                       kScriptCheckOutputLimit, 5000);
        const auto t4 = Clock::now();
        failed = failed || empty.end != Tovik::Platform::EProgramEnd::Exited || empty.code != 0;
        bare += CheckBenchMs(t0, t1);
        cold += CheckBenchMs(t1, t2);
        warm += CheckBenchMs(t2, t3);
        start += CheckBenchMs(t3, t4);
    }
    unlink(requestPath);
    if (failed) {
        state.SkipWithError("a text did not compile, or the program did not run");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare / n;
    state.counters["cold_ms"] = cold / n;
    state.counters["warm_ms"] = warm / n;
    state.counters["x_cold"] = cold / bare;
    state.counters["x_warm"] = warm / bare;
    state.counters["runs"] = static_cast<double>(coldRuns) / n;
    state.counters["ms_per_check"] = coldRuns ? (cold - bare) / static_cast<double>(coldRuns) : 0.0;
    state.counters["start_ms"] = start / n;
}

BENCHMARK(BM_ScriptCheck)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
