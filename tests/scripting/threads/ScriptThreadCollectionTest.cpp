#include "../ScriptTestSupport.h"
#include "core/Command.h"
#include "core/threads/ThreadInvoker.h"
#include "scripting/api/ScriptThread.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace as = Tovik::AngelScriptEngine;
using Clock = std::chrono::steady_clock;

// The engine's thread as a GUI's: what other threads post waits until the test runs it.
class CPostedCommands final : public Tovik::System::IThreadInvoker {
public:
    bool InvokeSync(Tovik::Core::ICommand*, bool) override { return false; }
    bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) override {
        const std::lock_guard lock(m_mutex);
        m_posted.push_back({command, deleteAfter});
        return true;
    }
    bool IsInvokerThread() const override { return true; }
    // Runs what was posted so far; how many.
    std::size_t RunPosted() {
        std::vector<SPosted> posted;
        {
            const std::lock_guard lock(m_mutex);
            posted.swap(m_posted);
        }
        for (const SPosted& each : posted) {
            each.command->Execute();
            if (each.deleteAfter)
                delete each.command;
        }
        return posted.size();
    }
    ~CPostedCommands() override { RunPosted(); }

private:
    struct SPosted {
        Tovik::Core::ICommand* command;
        bool deleteAfter;
    };
    std::mutex m_mutex;
    std::vector<SPosted> m_posted;
};

bool NoStops(const as::Testing::CRecordingLog& log) {
    for (const auto& line : log.lines)
        if (line.text.find("script stopped") != std::string::npos ||
            line.text.find("Out of memory") != std::string::npos) {
            ADD_FAILURE() << line.text;
            return false;
        }
    return true;
}

// Hands what the threads logged over to the engine's thread, expects no stop in it, and ends the
// engine.
void EndWithoutStops(as::CASEngine& engine, const as::Testing::CRecordingLog& log) {
    engine.SetThreadMessageInvoker(nullptr);
    engine.FlushThreadMessages();
    EXPECT_TRUE(NoStops(log));
    engine.StopThreads();
    engine.Shutdown();
}

constexpr const char* kCollectionScript = R"(
class Item { Item@ self; array<int> data; }
Thread@ g_worker;
int g_waited = -2;
// Garbage that only the collector ends: each item holds itself.
void Drop(int n, int size) { for (int i = 0; i < n; ++i) { Item it; @it.self = it; it.data.resize(size); } }
void Sleeper() { Thread::Send(any(1)); system("sleep 20"); }
void Dropper() { Drop(6000, 1024); }
void Quick() {}
void Stopped() { for (;;) { any@ m = Thread::Receive(); int v = 0; if (m !is null && m.retrieve(v) && v < 0) return; } }
class Worker {
    Thread@ t; Worker@ self;
    Worker() { @t = Thread::CreateThread(Stopped); t.run(); @self = this; }
    ~Worker() { t.send(any(-1)); g_waited = t.wait(20000); }
}
)";

AngelScript::asUINT CollectorHolds(as::CASEngine& engine) {
    AngelScript::asUINT size = 0;
    engine.GetScriptEngine()->GetGCStatistics(&size);
    return size;
}

// A worker inside a long native call (a command it waits for) keeps no collection of the engine
// out: what the engine's thread dropped beside it is ended by the next collection.
TEST(ScriptThreadCollection, AWorkerWaitingForACommandKeepsNoCollectionOut) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "command", kCollectionScript));
    ASSERT_EQ(as::Testing::Evaluate(engine, "@g_worker = Thread::CreateThread(Sleeper);"
                                            " g_worker.run(); return g_worker.receive(30000) is"
                                            " null ? \"none\" : \"\";"),
              "");
    // Inside the command by now, or about to be: either way it lets the gate go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(as::Testing::Evaluate(engine, "Drop(2000, 0); return \"\";"), "");
    engine.CollectGarbage();
    EXPECT_LT(CollectorHolds(engine), 1000u);
    EXPECT_EQ(as::Testing::Evaluate(engine, "return g_worker.isRunning() ? \"in\" : \"out\";"),
              "in");
    const Clock::time_point stop = Clock::now();
    engine.StopThreads();
    EXPECT_LT(Clock::now() - stop, std::chrono::seconds(10));
    engine.Shutdown();
}

// A worker whose GUI runs no script is collected for: past the skin's heap budget with what it
// dropped, it has the engine's thread collect (through the thread's invoker) and runs on.
TEST(ScriptThreadCollection, AnIdleEnginesWorkerIsCollectedForAndRunsOn) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "idle", kCollectionScript));
    CPostedCommands gui;
    engine.SetThreadMessageInvoker(&gui);
    as::SScriptLimits limits = engine.GetScriptLimits();
    // The worker drops some 24 MiB in all.
    limits.engineHeapBudgetBytes = 6ll << 20;
    engine.SetScriptLimits(limits);
    ASSERT_EQ(
        as::Testing::Evaluate(
            engine, "@g_worker = Thread::CreateThread(Dropper); g_worker.run(); return \"\";"),
        "");
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    std::size_t collections = 0;
    while (as::ScriptThreadsRun(engine.GetScriptEngine()) && Clock::now() < giveUp) {
        collections += gui.RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(as::ScriptThreadsRun(engine.GetScriptEngine()));
    EXPECT_GT(collections, 0u);
    EndWithoutStops(engine, log);
}

// A run that waits for its worker makes the collections that the worker waits for: the worker
// past the skin's heap budget with what it dropped runs on to its end.
TEST(ScriptThreadCollection, ARunWaitingForItsWorkerCollectsForIt) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "waiting", kCollectionScript));
    // Posted collections are never run: the engine's thread waits in its run.
    CPostedCommands gui;
    engine.SetThreadMessageInvoker(&gui);
    as::SScriptLimits limits = engine.GetScriptLimits();
    limits.engineHeapBudgetBytes = 6ll << 20;
    engine.SetScriptLimits(limits);
    EXPECT_EQ(as::Testing::Evaluate(engine,
                                    "@g_worker = Thread::CreateThread(Dropper);"
                                    " g_worker.run(); return \"\" + g_worker.wait(120000);"),
              "1");
    EndWithoutStops(engine, log);
}

// A destructor that the collection runs may stop the worker it wraps: the worker woken for its
// last message goes on while the destructor waits for it, and the collection ends at once.
TEST(ScriptThreadCollection, ADestructorThatACollectionRunsStopsItsWorker) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "worker", kCollectionScript));
    ASSERT_EQ(as::Testing::Evaluate(engine, "Worker(); return \"\";"), "");
    const Clock::time_point start = Clock::now();
    engine.CollectGarbage();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(as::Testing::Evaluate(engine, "return \"\" + g_waited;"), "1");
    EXPECT_FALSE(as::ScriptThreadsRun(engine.GetScriptEngine()));
    engine.StopThreads();
    engine.Shutdown();
    EXPECT_TRUE(NoStops(log));
}

// Once every script thread of the engine ended, the library collects again as it goes, as for an
// engine that never started one; a thread started after turns it off again.
TEST(ScriptThreadCollection, AutomaticCollectionComesBackOnceThreadsEnded) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "ended", kCollectionScript));
    AngelScript::asIScriptEngine& library = *engine.GetScriptEngine();
    ASSERT_EQ(library.GetEngineProperty(AngelScript::asEP_AUTO_GARBAGE_COLLECT), 1u);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(as::Testing::Evaluate(engine, "@g_worker = Thread::CreateThread(Stopped);"
                                                " g_worker.run(); return \"\";"),
                  "");
        EXPECT_EQ(library.GetEngineProperty(AngelScript::asEP_AUTO_GARBAGE_COLLECT), 0u) << round;
        ASSERT_EQ(as::Testing::Evaluate(engine, "g_worker.send(any(-1));"
                                                " return \"\" + g_worker.wait(30000);"),
                  "1");
        while (as::ScriptThreadsRun(&library))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(as::Testing::Evaluate(engine, "return \"\";"), "");
        EXPECT_EQ(library.GetEngineProperty(AngelScript::asEP_AUTO_GARBAGE_COLLECT), 1u) << round;
    }
    engine.StopThreads();
    engine.Shutdown();
}

// What the collector keeps for its next collections (its lists of objects, its map of the objects
// it looked at and the nodes it keeps for reuse, some 100 bytes an object at the peak) is not what
// the scripts hold: once a large structure was dropped and collected, the skin's heap counts what
// it did before, with the product's collection (the library's automatic collection inside runs, and
// the engine's after each run) and with the engine's alone.
TEST(ScriptThreadCollection, TheCollectorsBookkeepingIsNotCountedToTheSkin) {
    for (const bool automatic : {true, false}) {
        as::Testing::CRecordingLog log;
        as::CASEngine engine;
        engine.SetCollectAfterRuns(true);
        ASSERT_TRUE(engine.Init(&log, automatic, false));
        ASSERT_TRUE(engine.AddScriptCode("bookkeeping", kCollectionScript, nullptr, 0) &&
                    engine.Build(nullptr));
        ASSERT_EQ(as::Testing::Evaluate(engine, "return \"\";"), "");
        const long long before = engine.GetEngineHeap()->Held();
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(as::Testing::Evaluate(engine, "Drop(100000, 0); return \"\";"), "");
            engine.CollectGarbage();
            EXPECT_LT(CollectorHolds(engine), 100u) << automatic;
            EXPECT_LT(engine.GetEngineHeap()->Held() - before, 256ll << 10) << automatic;
        }
        engine.Shutdown();
    }
}

} // namespace

namespace {

// While a worker runs, what the engine's thread drops is ended by slices of the collector's steps
// alone, however long the detection of cycles holds it (every object that the detection looks at
// is held by it until it has passed over them all): no slice turns into a full collection, which
// would hold the engine's thread longer than the one measured here over a quarter of the objects.
TEST(ScriptThreadCollection, WhatTheEngineDropsBesideAWorkerEndsInSlicesAlone) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "slices", R"(
Thread@ g_worker;
array<XmlNode@> g_trees;
void Stopped() { for (;;) { any@ m = Thread::Receive(); int v = 0; if (m !is null && m.retrieve(v) && v < 0) return; } }
XmlNode@ Tree() { string d = "<r>"; for (int i = 0; i < 16384; ++i) d += "<e a='1'/>"; d += "</r>"; return XmlParse(d); }
)"));
    CPostedCommands gui;
    engine.SetThreadMessageInvoker(&gui);
    ASSERT_EQ(as::Testing::Evaluate(engine, "@g_worker = Thread::CreateThread(Stopped);"
                                            " g_worker.run(); return \"\";"),
              "");
    // The slices start as the trees are made, and go on over them alive; then they are dropped.
    ASSERT_EQ(as::Testing::Evaluate(engine,
                                    "for (int i = 0; i < 4; ++i) g_trees.insertLast(Tree());"
                                    " return \"\";"),
              "");
    const AngelScript::asUINT made = CollectorHolds(engine);
    ASSERT_GT(made, 100000u);
    for (int slice = 0; slice < 8; ++slice)
        gui.RunPosted();
    ASSERT_EQ(as::Testing::Evaluate(engine, "g_trees.resize(0); return \"\";"), "");
    std::chrono::nanoseconds longest{};
    // The next slice of a series is posted once the pause after the last one is over.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    for (int posted = 0;
         posted < 100000 && CollectorHolds(engine) > made / 16 && Clock::now() < giveUp;) {
        const std::chrono::nanoseconds before = Tovik::Testing::ThreadTime();
        if (gui.RunPosted() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++posted;
        longest = std::max(longest, Tovik::Testing::ThreadTime() - before);
    }
    EXPECT_LT(CollectorHolds(engine), made / 16);
    // A full collection of one tree, for the measure.
    ASSERT_EQ(as::Testing::Evaluate(engine, "g_trees.insertLast(Tree()); return \"\";"), "");
    const std::chrono::nanoseconds beforeFull = Tovik::Testing::ThreadTime();
    engine.CollectGarbage();
    const std::chrono::nanoseconds full = Tovik::Testing::ThreadTime() - beforeFull;
    EXPECT_LT(longest, full) << "a full collection of one tree took " << full.count() << " ns";
    EXPECT_EQ(as::Testing::Evaluate(engine, "g_worker.send(any(-1));"
                                            " return \"\" + g_worker.wait(30000);"),
              "1");
    EndWithoutStops(engine, log);
}

// Soaks, run by hand (--gtest_also_run_disabled_tests; TOVIK_SOAK_SECONDS, 60 unless set): a
// worker beside a 20 ms timer that makes 100 cyclic objects a tick, with the product's defaults.
// Each reports its ticks (what the engine's thread ran between two timer ticks, the collections
// posted to it included) and fails on a stop, "Out of memory" or a tick over 0.5 s.
constexpr const char* kSoakScript = R"(
class Item { Item@ self; }
string g_doc;
Thread@ g_worker;
void Tick() { for (int i = 0; i < 100; ++i) { Item it; @it.self = it; } }
void Reparse() { for (;;) { XmlNode@ n = XmlParse(g_doc); } }
void Command() { system("sleep 600"); }
)";

void Soak(const char* worker) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    engine.SetCollectAfterRuns(true);
    ASSERT_TRUE(engine.Init(&log, true, false));
    engine.SetMessageLog(&log);
    ASSERT_TRUE(engine.AddScriptCode("soak", kSoakScript, nullptr, 0) && engine.Build(nullptr));
    CPostedCommands gui;
    engine.SetThreadMessageInvoker(&gui);
    const std::string made = as::Testing::Evaluate(
        engine, "g_doc = \"<r>\"; for (int i = 0; i < 65536; ++i) g_doc += \"<e a='1'/>\";"
                " g_doc += \"</r>\"; return \"\" + g_doc.length();");
    ASSERT_EQ(made, "655367");
    const long long before = engine.GetEngineHeap()->Held();
    ASSERT_EQ(as::Testing::Evaluate(engine, (std::string("@g_worker = Thread::CreateThread(") +
                                             worker + "); g_worker.run(); return \"\";")
                                                .c_str()),
              "");
    const char* seconds = std::getenv("TOVIK_SOAK_SECONDS");
    const auto length = std::chrono::seconds(seconds ? std::atoi(seconds) : 60);
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    std::size_t ticks = 0;
    std::size_t slow = 0;
    Clock::duration worst{};
    long long heapPeak = 0;
    while (Clock::now() - start < length) {
        const Clock::time_point tick = Clock::now();
        gui.RunPosted();
        ASSERT_EQ(as::Testing::Evaluate(engine, "Tick(); return \"\";"), "") << ticks;
        const Clock::duration took = Clock::now() - tick;
        ++ticks;
        worst = std::max(worst, took);
        if (took > std::chrono::milliseconds(500))
            ++slow;
        heapPeak = std::max(heapPeak, engine.GetEngineHeap()->Held());
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(std::max(next, Clock::now()));
    }
    engine.StopThreads();
    gui.RunPosted();
    engine.CollectGarbage();
    engine.SetThreadMessageInvoker(nullptr);
    engine.FlushThreadMessages();
    const long long after = engine.GetEngineHeap()->Held();
    std::printf("soak %s: %zu ticks, %zu over 0.5 s, worst %lld ms; heap peak %lld MiB, %lld KiB"
                " more at the end than before the worker\n",
                worker, ticks, slow,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(worst).count()),
                heapPeak >> 20, (after - before) >> 10);
    EXPECT_EQ(slow, 0u);
    EXPECT_TRUE(NoStops(log));
    EXPECT_LT(after - before, 1ll << 20);
    engine.Shutdown();
}

TEST(ScriptThreadSoak, DISABLED_AWorkerReparsingBesideATimer) {
    Soak("Reparse");
}

TEST(ScriptThreadSoak, DISABLED_AWorkerInALongCommandBesideATimer) {
    Soak("Command");
}

} // namespace
