// The heap bound of a skin's scripts counts what they hold, not what the process holds: another
// thread's memory, the host's or another skin's, never stops a skin's run, and what native code
// makes for a script (a bitmap's pixels) is weighed before it is made and counted while it lives.

#include "ScriptTestSupport.h"

#include "appengine/skin/model/ScriptEngine.h"

#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;
using AngelScript::asCALL_CDECL;
using AngelScript::asFunctionPtr;

class RunBudget : public TKeptChecksSuite<> {};
std::string AllLines(const CRecordingLog& log) {
    std::string all;
    for (const SLogLine& line : log.lines)
        all += line.text + "\n";
    return all;
}

// The engines' scripts meet here: each waits, holding what it took, until all hold (a hang guard
// bounds the wait, so that a run that never came cannot hold the others).
struct SMeeting {
    std::mutex mutex;
    std::condition_variable arrived;
    int holding = 0;
    int expected = 0;
};
SMeeting g_meeting;

void HoldTogether() {
    std::unique_lock lock(g_meeting.mutex);
    ++g_meeting.holding;
    g_meeting.arrived.notify_all();
    g_meeting.arrived.wait_for(lock, std::chrono::seconds(5),
                               [] { return g_meeting.holding >= g_meeting.expected; });
}

CASEngine* g_innerEngine = nullptr;
AngelScript::asIScriptFunction* g_innerFunction = nullptr;
int g_innerResult = 0;
long long g_timeLeftSeen = -2;

void RunInnerEngine() {
    g_timeLeftSeen = Tovik::AppEngine::GetRunningScriptTimeLeftMs();
    g_innerResult = g_innerEngine->RunCallback(*g_innerFunction);
}

// Two engines under unhurried limits; the outer one's scripts call runInner(), which runs
// g_innerFunction of g_innerEngine as a callback.
void StartNestedEngines(CASEngine& outer, CRecordingLog& outerLog, CASEngine& inner,
                        CRecordingLog& innerLog) {
    ASSERT_TRUE(outer.Init(&outerLog, true, false));
    ASSERT_TRUE(inner.Init(&innerLog, true, false));
    SScriptLimits limits;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    outer.SetScriptLimits(limits);
    inner.SetScriptLimits(limits);
    ASSERT_GE(outer.GetScriptEngine()->RegisterGlobalFunction(
                  "void runInner()", asFunctionPtr(RunInnerEngine), asCALL_CDECL),
              0);
}

// A run of another engine nested in a run (a sub-skin's trigger in its skin's action) ends with
// the run it is nested in, whatever its own engine's deadline: a chain of engines never adds up
// their budgets. Native code that waits within the run is told the time it has left.
TEST_F(RunBudget, ARunNestedInAnotherEnginesEndsWithIt) {
    CRecordingLog outerLog;
    CRecordingLog innerLog;
    CASEngine outer;
    CASEngine inner;
    ASSERT_NO_FATAL_FAILURE(StartNestedEngines(outer, outerLog, inner, innerLog));
    inner.SetMessageLog(&innerLog);
    SScriptLimits limits;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    ASSERT_TRUE(outer.AddScriptCode("outer", "void go() { runInner(); }", nullptr, 0));
    ASSERT_TRUE(outer.Build(nullptr));
    ASSERT_TRUE(inner.AddScriptCode("inner", "void spin() { while (true) {} }", nullptr, 0));
    ASSERT_TRUE(inner.Build(nullptr));
    AngelScript::asIScriptFunction* go =
        outer.GetScriptEngine()->GetModuleByIndex(0)->GetFunctionByName("go");
    g_innerFunction = inner.GetScriptEngine()->GetModuleByIndex(0)->GetFunctionByName("spin");
    ASSERT_NE(go, nullptr);
    ASSERT_NE(g_innerFunction, nullptr);
    g_innerEngine = &inner;
    limits.timeBudgetMs = 200;
    outer.SetScriptLimits(limits);
    EXPECT_EQ(Tovik::AppEngine::GetRunningScriptTimeLeftMs(), -1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(outer.RunCallback(*go), AngelScript::asEXECUTION_FINISHED);
    EXPECT_EQ(g_innerResult, AngelScript::asEXECUTION_ABORTED);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
    EXPECT_GE(g_timeLeftSeen, 0);
    EXPECT_LE(g_timeLeftSeen, 200);
    g_innerEngine = nullptr;
    // The stop names the time the inner run had, and how long it took on the clock.
    ASSERT_FALSE(innerLog.lines.empty());
    const std::string& line = innerLog.lines[0].text;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(
        line, found, std::regex(R"(it ran longer than (\d+) ms.*, stopped after (\d+) ms$)")))
        << line;
    EXPECT_LE(std::stoll(found[1]), 200);
    EXPECT_GE(std::stoll(found[2]) + 1, std::stoll(found[1]));
}

// Engine A's run calls into engine B, whose run calls back into A (a skin's trigger in a
// sub-skin's callback): the callback runs while A's own context is still under way beneath B's.
CASEngine* g_backEngine = nullptr;
AngelScript::asIScriptFunction* g_backFunction = nullptr;
int g_backResult = -100;

void CallBack() {
    g_backResult = g_backEngine->RunCallback(*g_backFunction);
}

// A callback runs in the engine's own context when no run holds it, and in one of its own when a
// run of the engine is under way beneath another engine's: both ends finish, and the run beneath
// goes on with its state whole.
TEST_F(RunBudget, ACallbackRunsBesideARunOfItsEngineBeneathAnothers) {
    CRecordingLog log;
    CASEngine outer;
    CASEngine inner;
    ASSERT_NO_FATAL_FAILURE(StartNestedEngines(outer, log, inner, log));
    ASSERT_GE(inner.GetScriptEngine()->RegisterGlobalFunction(
                  "void callBack()", asFunctionPtr(CallBack), asCALL_CDECL),
              0);
    ASSERT_TRUE(
        outer.AddScriptCode("outer",
                            "int g_calls = 0;\n"
                            "void back() { ++g_calls; }\n"
                            "int go() { int before = 41; runInner(); return before + g_calls; }",
                            nullptr, 0));
    ASSERT_TRUE(outer.Build(nullptr));
    ASSERT_TRUE(inner.AddScriptCode("inner", "void call() { callBack(); }", nullptr, 0));
    ASSERT_TRUE(inner.Build(nullptr));
    AngelScript::asIScriptModule* outerModule = outer.GetScriptEngine()->GetModuleByIndex(0);
    g_backFunction = outerModule->GetFunctionByName("back");
    g_innerFunction = inner.GetScriptEngine()->GetModuleByIndex(0)->GetFunctionByName("call");
    ASSERT_NE(g_backFunction, nullptr);
    ASSERT_NE(g_innerFunction, nullptr);
    g_innerEngine = &inner;
    g_backEngine = &outer;
    EXPECT_EQ(Evaluate(outer, "return \"\" + go();"), "42");
    EXPECT_EQ(g_innerResult, AngelScript::asEXECUTION_FINISHED);
    EXPECT_EQ(g_backResult, AngelScript::asEXECUTION_FINISHED);
    // Outside any run, the callback again; then a run in the engine's context.
    EXPECT_EQ(outer.RunCallback(*g_backFunction), AngelScript::asEXECUTION_FINISHED);
    EXPECT_EQ(Evaluate(outer, "return \"\" + g_calls;"), "2");
    g_innerEngine = nullptr;
    g_backEngine = nullptr;
    EXPECT_EQ(AllLines(log), "");
}

// A compile is weighed by the entries of its lists as well as its bytes: a dense table, which
// the compiler holds at over 500 bytes a text byte, is refused before the compiler takes
// anything, while a table of a thousand entries is compiled and run.
TEST_F(RunBudget, ACompileIsWeighedByTheEntriesOfItsLists) {
    CRecordingLog log;
    CASEngine engine;
    ASSERT_TRUE(engine.Init(&log, true, false));
    SScriptLimits limits;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    limits.heapBudgetBytes = 64ll << 20;
    limits.engineHeapBudgetBytes = 64ll << 20;
    engine.SetScriptLimits(limits);
    engine.SetMessageLog(&log);
    ASSERT_TRUE(
        engine.AddScriptCode("table",
                             "string Table(int n) { string t = \"array<int> a = {\";"
                             " for (int i = 0; i < n; ++i) t += \"1,\"; return t + \"1};\"; }",
                             nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    EXPECT_EQ(Evaluate(engine, "return \"\" + exec(Table(1000)) + \",\" + exec(Table(131072));"),
              "true,false");
    const std::string all = AllLines(log);
    EXPECT_NE(all.find("compiling 257 KiB of script text needs more memory than the skin's "
                       "scripts have left: not compiled"),
              std::string::npos)
        << all;
}

// Eight skins' engines on eight threads, each holding 100 MB at once within its 256 MiB: what
// the others hold is not any one's, so every run ends as it should.
TEST_F(RunBudget, EnginesOnThreadsAreEachBoundedByWhatTheyHold) {
    constexpr int kEngines = 8;
    g_meeting.holding = 0;
    g_meeting.expected = kEngines;
    std::mutex reportsMutex;
    std::string reports;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kEngines; ++i) {
        threads.emplace_back([&] {
            CASEngine engine;
            CRecordingLog log;
            if (!engine.Init(&log, true, false))
                return;
            SScriptLimits limits;
            // Only the heap may stop these runs, however busy the machine.
            limits.timeBudgetMs = 60000;
            engine.SetScriptLimits(limits);
            engine.SetMessageLog(&log);
            engine.GetScriptEngine()->RegisterGlobalFunction(
                "void HoldTogether()", AngelScript::asFunctionPtr(HoldTogether),
                AngelScript::asCALL_CDECL);
            if (engine.Exec("array<int8> a(100000000); HoldTogether();"
                            " for (int i = 0; i < 1000; ++i) a[i * 4096] = 1;")) {
                ++succeeded;
                return;
            }
            const std::lock_guard lock(reportsMutex);
            reports += AllLines(log);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), kEngines) << reports;
}

// The host takes 300 MB while the skin's script thread waits, and frees it once the thread has
// ended: none of it was the skin's, so its later runs hold their own again.
TEST_F(RunBudget, WhatTheHostTakesAndFreesIsNeverTheSkins) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(&log, true, false));
    SScriptLimits limits;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    engine.SetScriptLimits(limits);
    engine.SetMessageLog(&log);
    ASSERT_TRUE(engine.AddScriptCode("held",
                                     "Thread@ g_thread;\n"
                                     "void Wait() { Thread::Receive(); }\n"
                                     "void Fill() { array<int8> a(100000000);"
                                     " for (int i = 0; i < 1000; ++i) a[i * 4096] = 1; }",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    ASSERT_TRUE(engine.Exec("@g_thread = Thread::CreateThread(Wait); g_thread.run();"));
    {
        std::vector<char> host(300u << 20, 1);
        ASSERT_TRUE(engine.Exec("g_thread.send(any(1)); g_thread.wait();"));
    }
    for (int run = 0; run < 3; ++run)
        EXPECT_TRUE(engine.Exec("Fill();")) << AllLines(log);
    EXPECT_TRUE(log.lines.empty()) << AllLines(log);
    // Whatever the scripts made went back as it was freed: an engine that goes leaves nothing.
    const std::shared_ptr<CEngineHeap> heap = engine.GetEngineHeap();
    EXPECT_GT(heap->Held(), 0);
    engine.Shutdown();
    EXPECT_EQ(heap->Held(), 0);
}

// A dictionary's entries go back as they are deleted, cleared or replaced, or as the collector
// lets their dictionary go: runs that each fill dictionaries with about half the budget go on for
// ever, and the engine leaves nothing counted once it goes.
TEST_F(RunBudget, DictionaryEntriesGoBackAsTheyGo) {
    const char* const bodies[] = {
        "for (int i = 0; i < 20000; ++i) g_d.set(formatInt(i), i); g_d.deleteAll();",
        "for (int i = 0; i < 20000; ++i) g_d[formatInt(i)] = i;"
        " for (int i = 0; i < 20000; ++i) g_d.delete(formatInt(i));",
        "for (int i = 0; i < 20000; ++i) g_e.set(formatInt(i), 1.5); g_d = g_e;"
        " g_e.deleteAll(); g_d = dictionary();",
        "dictionary d; for (int i = 0; i < 20000; ++i) d.set(formatInt(i), i);",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(&log, true, false));
        SScriptLimits limits;
        limits.timeBudgetMs = 60000;
        limits.heapBudgetBytes = 8ll << 20;
        limits.engineHeapBudgetBytes = 8ll << 20;
        engine.SetScriptLimits(limits);
        engine.SetMessageLog(&log);
        ASSERT_TRUE(engine.AddScriptCode("kept", "dictionary g_d; dictionary g_e;", nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        for (int run = 0; run < 8; ++run) {
            EXPECT_TRUE(engine.Exec(body)) << AllLines(log);
            engine.CollectGarbage();
        }
        const std::shared_ptr<CEngineHeap> heap = engine.GetEngineHeap();
        engine.Shutdown();
        EXPECT_EQ(heap->Held(), 0);
    }
}

// Bitmaps are weighed before their pixels exist, count while a script holds them and are given
// back as they go. Each case fails with one message that names its line, within twice the budget.
TEST_F(RunBudget, BitmapsAreWeighedBeforeTheyAreMadeAndCountWhileHeld) {
    const struct {
        const char* name;
        const char* body;
        const char* message; // empty: the run succeeds
    } cases[] = {
        {"four huge bitmaps in a straight line",
         "@g_bitmaps[0] = Tv::Graphics::CreateBitmap(16384, 16384);\n"
         "@g_bitmaps[1] = Tv::Graphics::CreateBitmap(16384, 16384);\n"
         "@g_bitmaps[2] = Tv::Graphics::CreateBitmap(16384, 16384);\n"
         "@g_bitmaps[3] = Tv::Graphics::CreateBitmap(16384, 16384);",
         "Exception: Out of memory"},
        {"bitmaps kept until the budget is spent",
         "@g_bitmaps[0] = Tv::Graphics::CreateBitmap(600, 600);\n"
         "@g_bitmaps[1] = Tv::Graphics::CreateBitmap(600, 600);\n"
         "@g_bitmaps[2] = Tv::Graphics::CreateBitmap(600, 600);\n"
         "@g_bitmaps[3] = Tv::Graphics::CreateBitmap(600, 600);",
         "Exception: Out of memory in _LocalScript_(3:"},
        {"bitmaps made and let go",
         "for (int i = 0; i < 20; ++i) { Tv::Graphics::Bitmap@ b ="
         " Tv::Graphics::CreateBitmap(800, 800); }",
         ""},
    };
    const std::regex located(R"(.* in [^ ]+\(\d+:\d+\)(, stopped after \d+ ms)?$)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(&log, true, false));
        ASSERT_TRUE(engine.RegisterAPI("Tv::Graphics"));
        SScriptLimits limits;
        limits.heapBudgetBytes = 4ll << 20;
        limits.engineHeapBudgetBytes = 4ll << 20;
        engine.SetScriptLimits(limits);
        engine.SetMessageLog(&log);
        ASSERT_TRUE(
            engine.AddScriptCode("kept", "array<Tv::Graphics::Bitmap@> g_bitmaps(4);", nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        CHeapHighWater heap;
        const bool succeeded = engine.Exec(c.body);
        EXPECT_LE(heap.Growth(), 2 * limits.heapBudgetBytes);
        EXPECT_EQ(succeeded, !*c.message) << AllLines(log);
        if (!*c.message) {
            EXPECT_TRUE(log.lines.empty()) << AllLines(log);
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u) << AllLines(log);
        EXPECT_EQ(log.lines[0].text.rfind(c.message, 0), 0u) << log.lines[0].text;
        EXPECT_TRUE(std::regex_match(log.lines[0].text, located)) << log.lines[0].text;
        // What the stopped run left goes with the script's globals: the next run starts clean.
        log.lines.clear();
        EXPECT_TRUE(engine.Exec("for (uint i = 0; i < g_bitmaps.length(); ++i)"
                                " @g_bitmaps[i] = null; Tv::Graphics::CreateBitmap(600, 600);"))
            << AllLines(log);
    }
}

} // namespace
