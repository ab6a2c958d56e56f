#include "../ScriptTestSupport.h"
#include "core/log/MessageLog.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/QuietRuns.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace as = Tovik::AngelScriptEngine;

// A log that notes on which thread each line came: an IMessageLog is written by one thread.
class CThreadNotingLog : public Tovik::Core::IMessageLog {
public:
    void LogMessage(int type, const char* text, unsigned) override {
        const std::lock_guard lock(mutex);
        lines.push_back(std::to_string(type) + " " + (text ? text : ""));
        threads.push_back(std::this_thread::get_id());
    }
    bool Has(const std::string& part) {
        const std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != line.npos; });
    }
    bool AllOn(std::thread::id owner) {
        const std::lock_guard lock(mutex);
        return std::all_of(threads.begin(), threads.end(),
                           [&](std::thread::id id) { return id == owner; });
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::thread::id> threads;
};

// The thread bodies of the tests.
constexpr const char* kThreadBodies = R"(
void Quick() {}
void Spin() { while (true) {} }
void Throws() { throw("thread failed"); }
void Gate() { Thread::Receive(); }
void BlockForever() { Thread::ReceiveForever(); }
// Answers each number times ten until a negative one.
void Echo() {
    for (;;) {
        any@ m = Thread::Receive();
        int v = 0;
        m.retrieve(v);
        if (v < 0) return;
        Thread::Send(any(v * 10));
    }
}
// Polls its inbox and hands every message straight back until a negative one.
void Bounce() {
    for (;;) {
        any@ m = Thread::Receive(0);
        if (m is null) continue;
        int v = 0;
        m.retrieve(v);
        Thread::Send(m);
        if (v < 0) return;
    }
}
void SendThree() { Thread::Send(any(1)); Thread::Send(any(2)); Thread::Send(any(3)); }
Thread@ g_other;
void WaitOther() { g_other.wait(); }
void Printer() { print("from a thread"); }
void Draws() {
    int outside = 0;
    for (int i = 0; i < 2000; ++i) { double r = rand(2, 3); if (r < 2 || r > 3) ++outside; }
    Thread::Send(any(outside));
}
void ExecInThread() {
    bool ran = exec("Thread::Send(any(6 * 7));");
    any@ value = eval("6 * 7");
    int v = 0;
    value.retrieve(v);
    Thread::Send(any(ran && v == 42 ? 1 : 0));
}
// Compiles one text again and again until told to stop, then sends how many compiles failed.
void Compiles() {
    int failed = 0;
    while (Thread::Receive(0) is null) { if (compile("int x = 1;") is null) ++failed; }
    Thread::Send(any(failed));
}
Thread@ g_compiler;
// Runs the bytecode it gets, then hands it and an XML tree back.
void Travel() {
    any@ m = Thread::Receive();
    bytecode@ code;
    m.retrieve(@code);
    exec(code);
    @m = Thread::Receive();
    XmlNode@ tree;
    m.retrieve(@tree);
    tree.name = "changed";
    Thread::Send(any(@code));
    Thread::Send(any(@tree));
}
void HugeArray() { array<int8> a(1500000000); }
void NestedArrays() { array<array<int8>> x(100, array<int8>(100000000)); }
void Doubling() { string s = "x"; while (true) s += s; }
void Grows() { array<string> a; string s; s.resize(1000); while (true) a.insertLast(s); }
string Text(any@ m) {
    if (m is null) return "null";
    int v = 0;
    m.retrieve(v);
    return "" + v;
}
)";

// The process's threads but the one the library starts for itself at its first quiet run.
int ProcessThreadCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (name != as::CQuietRuns::kWatchThreadName)
            ++count;
    }
    return count;
}

// Contexts that the engine hands out only once a stop of the engine has begun, so that a run is
// starting when the stop comes.
struct SLateContexts {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false;
    bool stopBegun = false;

    static AngelScript::asIScriptContext* Request(AngelScript::asIScriptEngine* engine,
                                                  void* param) {
        auto& late = *static_cast<SLateContexts*>(param);
        {
            std::unique_lock lock(late.mutex);
            late.asked = true;
            late.changed.notify_all();
            late.changed.wait(lock, [&] { return late.stopBegun; });
        }
        // The stop marks its runs at once, before it waits for their threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return engine->CreateContext();
    }
    static void Return(AngelScript::asIScriptEngine*, AngelScript::asIScriptContext* context,
                       void*) {
        context->Release();
    }
};

class ScriptThreads : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { engine.Shutdown(); }

    // The runs' time budget only guards against a hang: a run that waits for threads on a busy
    // machine may take minutes.
    void Start(long long timeBudgetMs = Tovik::Testing::kUnhurriedRunMs,
               long long heapBudgetBytes = as::SScriptLimits().heapBudgetBytes) {
        as::SScriptLimits limits;
        limits.timeBudgetMs = timeBudgetMs;
        limits.heapBudgetBytes = heapBudgetBytes;
        engine.SetScriptLimits(limits);
        ASSERT_TRUE(engine.Init(&log, true, false));
        engine.SetMessageLog(&log);
        ASSERT_TRUE(engine.AddScriptCode("threads", kThreadBodies, nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        owner = std::this_thread::get_id();
    }

    // Runs a script body that returns a string; "<failed>" when it did not run to its end. ' stands
    // for ".
    std::string Run(std::string body) {
        std::replace(body.begin(), body.end(), '\'', '"');
        char* result = nullptr;
        if (!engine.EvaluateString(body.c_str(), &result, nullptr))
            return "<failed>";
        std::string text = result;
        delete[] result;
        return text;
    }

    CThreadNotingLog log;
    as::CASEngine engine;
    std::thread::id owner;
};

TEST_F(ScriptThreads, RunsAndWaitsFollowTheStatesOfARun) {
    struct SCase {
        const char* script;
        const char* expected;
    };
    const SCase cases[] = {
        // Never ran: nothing to wait for.
        {"Thread@ t = Thread::CreateThread(Quick); return '' + t.wait() + t.isRunning();",
         "-1false"},
        // The first wait joins the run, the second finds nothing.
        {"Thread@ t = Thread::CreateThread(Quick); t.run(); return t.wait() + ',' + t.wait();",
         "1,-1"},
        // wait(0) answers at once while the run goes on, and 1 once it ended.
        {"Thread@ t = Thread::CreateThread(Gate); t.run(); string s = '' + t.wait(0);"
         " t.send(any(1)); while (t.isRunning()) {} return s + ',' + t.wait(0);",
         "0,1"},
        // A second run while one is under way is refused.
        {"Thread@ t = Thread::CreateThread(Gate); bool first = t.run(); bool second = t.run();"
         " t.send(any(1)); return first + ',' + second + ',' + t.wait();",
         "true,false,1"},
        // A function that throws ends its run like one that returns.
        {"Thread@ t = Thread::CreateThread(Throws); t.run(); int w = t.wait();"
         " return t.isRunning() + ',' + w;",
         "false,1"},
        // A run that ended unjoined runs again; the object keeps working.
        {"Thread@ t = Thread::CreateThread(Quick); t.run(); while (t.isRunning()) {}"
         " bool again = t.run(); return again + ',' + t.wait() + ',' + t.wait();",
         "true,1,-1"},
        // No function: nothing runs.
        {"Thread@ t = Thread::CreateThread(null); return t.run() + ',' + t.wait();", "false,-1"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Run(c.script), c.expected) << c.script;
    }
}

TEST_F(ScriptThreads, MessagesKeepTheirOrderAndDirection) {
    // Sent before the run, they wait in the inbox; the owner never sees its own messages.
    EXPECT_EQ(Run(R"(Thread@ t = Thread::CreateThread(Echo);
        t.send(any(1)); t.send(any(2)); t.send(any(3));
        string s = Text(t.receive(0));
        t.run();
        s += "," + Text(t.receive()) + "," + Text(t.receive()) + "," + Text(t.receiveForever());
        t.send(any(-1));
        return s + "," + t.wait() + "," + Text(t.receive(0));)"),
              "null,10,20,30,1,null");
    // A receive without time-out blocks until the thread sends.
    EXPECT_EQ(Run(R"(Thread@ t = Thread::CreateThread(SendThree); t.run();
        string s = Text(t.receive()) + Text(t.receive(30000)) + Text(t.receiveForever());
        return s + t.wait();)"),
              "1231");
}

// A message crosses while its sender still runs: the receiver may take it, use it and let it go at
// once, while the collector runs on any thread that makes objects, so a message that the queue did
// not fully own before the receiver could see it was freed under its sender.
TEST_F(ScriptThreads, MessagesCrossingBusyThreadsBothWaysArriveIntact) {
    EXPECT_EQ(Run(R"(const int threads = 4;
        const int rounds = 250;
        array<Thread@> all;
        for (int i = 0; i < threads; ++i) {
            all.insertLast(Thread::CreateThread(Bounce));
            all[i].run();
        }
        int wrong = 0;
        for (int n = 0; n < rounds; ++n) {
            for (int i = 0; i < threads; ++i) all[i].send(any(n * threads + i));
            for (int i = 0; i < threads; ++i) {
                any@ m = null;
                while (m is null) @m = all[i].receive(0);
                int v = -1;
                m.retrieve(v);
                if (v != n * threads + i) ++wrong;
            }
        }
        int ended = 0;
        for (int i = 0; i < threads; ++i) {
            all[i].send(any(-1));
            all[i].receive();
            ended += all[i].wait();
        }
        return wrong + "," + ended;)"),
              "0,4");
}

TEST_F(ScriptThreads, GlobalMessagingOutsideARunRaises) {
    for (const char* call :
         {"Thread::Send(any(1));", "Thread::Receive(0);", "Thread::ReceiveForever();"}) {
        EXPECT_EQ(Run(std::string("try { ") + call +
                      " return 'none'; } catch { return getExceptionInfo(); }"),
                  "Cannot call global thread messaging in the main thread")
            << call;
    }
}

TEST_F(ScriptThreads, TheCollectorFreesAThreadHeldByItsOwnMessage) {
    engine.CollectGarbage();
    AngelScript::asUINT before = 0;
    engine.GetScriptEngine()->GetGCStatistics(&before);
    EXPECT_EQ(Run("Thread@ t = Thread::CreateThread(Quick); t.send(any(@t)); t.run(); t.wait();"
                  " return 'made';"),
              "made");
    engine.CollectGarbage();
    engine.CollectGarbage();
    AngelScript::asUINT after = 0;
    engine.GetScriptEngine()->GetGCStatistics(&after);
    EXPECT_EQ(after, before);
}

TEST_F(ScriptThreads, ShutdownStopsEveryRunAndLeavesNoThread) {
    const int threadsBefore = ProcessThreadCount();
    EXPECT_EQ(Run(R"(Thread@ spin = Thread::CreateThread(Spin); spin.run();
        @g_other = Thread::CreateThread(BlockForever); g_other.run();
        Thread@ waiter = Thread::CreateThread(WaitOther); waiter.run();
        Thread@ ended = Thread::CreateThread(Quick); ended.run();
        while (ended.isRunning()) {}
        return "" + spin.isRunning() + g_other.isRunning();)"),
              "truetrue");
    EXPECT_GT(ProcessThreadCount(), threadsBefore);
    // A waiter that the stop failed to wake would only see it at the end of its ten-second turn.
    const auto start = std::chrono::steady_clock::now();
    engine.Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(ProcessThreadCount(), threadsBefore);
    // The wrapper starts again as new.
    Start();
    EXPECT_EQ(Run("Thread@ t = Thread::CreateThread(Quick); t.run(); return '' + t.wait();"), "1");
}

// A run that the engine's stop meets as it starts gives back the context it was given: the
// context holds the engine, and the thread object lives in the engine's own global, so a context
// kept would keep the whole engine alive after its wrapper let go of it.
TEST_F(ScriptThreads, AStopThatMeetsAStartingRunLeavesNoEngineBehind) {
    SLateContexts late;
    AngelScript::asIScriptEngine* scriptEngine = engine.GetScriptEngine();
    scriptEngine->SetContextCallbacks(SLateContexts::Request, SLateContexts::Return, &late);
    ASSERT_EQ(Run("@g_other = Thread::CreateThread(Quick); g_other.run(); return '';"), "");
    {
        std::unique_lock lock(late.mutex);
        late.changed.wait(lock, [&] { return late.asked; });
        late.stopBegun = true;
        late.changed.notify_all();
    }
    scriptEngine->AddRef();
    engine.Shutdown();
    // The engine goes with this last reference.
    EXPECT_EQ(scriptEngine->Release(), 0);
}

TEST_F(ScriptThreads, TheEngineThreadNeverWaitsPastItsRunsDeadline) {
    engine.Shutdown();
    // On the thread that runs a skin, and on a worker model's own thread.
    for (const bool onWorker : {false, true}) {
        for (const char* wait : {"t.receive();", "t.receiveForever();", "t.wait();"}) {
            CThreadNotingLog deadlineLog;
            std::string result;
            std::thread::id engineThread;
            const auto body = [&] {
                engineThread = std::this_thread::get_id();
                // Only the run that waits has the short deadline: the build is no subject here,
                // and a busy machine must not stop its initialisers.
                as::SScriptLimits limits;
                limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
                engine.SetScriptLimits(limits);
                ASSERT_TRUE(engine.Init(&deadlineLog, true, false));
                engine.SetMessageLog(&deadlineLog);
                ASSERT_TRUE(engine.AddScriptCode("threads", kThreadBodies, nullptr, 0));
                ASSERT_TRUE(engine.Build(nullptr));
                limits.timeBudgetMs = 30;
                engine.SetScriptLimits(limits);
                const std::string script =
                    std::string("Thread@ t = Thread::CreateThread(BlockForever); t.run(); ") +
                    wait + " return \"went on\";";
                result = Run(script);
                engine.Shutdown();
                engine.SetMessageLog(&log);
            };
            if (onWorker) {
                std::thread worker([&] {
                    body();
                    AngelScript::asThreadCleanup();
                });
                worker.join();
            } else {
                body();
            }
            EXPECT_EQ(result, "<failed>") << wait;
            EXPECT_TRUE(deadlineLog.Has("Error: script stopped: it ran longer than 30 ms")) << wait;
            EXPECT_TRUE(deadlineLog.AllOn(engineThread)) << wait;
        }
    }
}

TEST_F(ScriptThreads, RunsBeyondTheBoundAreRefusedWithAWarning) {
    const std::string script =
        "array<Thread@> all; for (int i = 0; i < " + std::to_string(as::kMaxScriptThreadRuns) +
        "; ++i) { all.insertLast(Thread::CreateThread(BlockForever)); all[i].run(); }"
        " Thread@ last = Thread::CreateThread(Quick); bool extra = last.run();"
        " all[0].send(any(1)); all[0].wait();"
        " return extra + \",\" + last.run() + \",\" + last.wait();";
    // Once one run ended, the next may start.
    EXPECT_EQ(Run(script), "false,true,1");
    EXPECT_TRUE(log.Has("1 Warning: Thread not started: 16 threads of this engine already run"));
}

// Gives every thread made in its scope a stack larger than the address space, so that the
// operating system makes none: the test's own threads are made before it.
class CNoNewThreads {
public:
    CNoNewThreads() {
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 62);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~CNoNewThreads() {
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    CNoNewThreads(const CNoNewThreads&) = delete;
    CNoNewThreads& operator=(const CNoNewThreads&) = delete;

private:
    pthread_attr_t m_saved;
};

// A run whose thread cannot be made answers false and leaves the thread as it was: never ran,
// nothing to wait for, its slot among the engine's runs and its reference given back, so that
// more attempts than the engine has slots fail alike and the next run, once threads can be made
// again, starts.
TEST_F(ScriptThreads, ARunWhoseThreadCannotBeMadeFailsAndGivesBackItsSlot) {
    const std::string attempts = std::to_string(as::kMaxScriptThreadRuns + 1);
    {
        const CNoNewThreads noThreads;
        EXPECT_THROW(std::thread([] {}).join(), std::system_error);
        EXPECT_EQ(Run("Thread@ t = Thread::CreateThread(Quick); int started = 0;"
                      " for (int i = 0; i < " +
                      attempts +
                      "; ++i) if (t.run()) ++started;"
                      " return started + ',' + t.isRunning() + ',' + t.wait();"),
                  "0,false,-1");
    }
    EXPECT_EQ(Run("Thread@ t = Thread::CreateThread(Quick); bool r = t.run();"
                  " return r + ',' + t.wait();"),
              "true,1");
    EXPECT_FALSE(log.Has("Thread not started"));
}

TEST_F(ScriptThreads, ThreadsRunFragmentsAndHandTheirMessagesToTheEnginesThread) {
    EXPECT_EQ(Run(R"(Thread@ t = Thread::CreateThread(ExecInThread); t.run();
        string s = Text(t.receive()) + "," + Text(t.receive());
        Thread@ p = Thread::CreateThread(Printer); p.run(); p.wait();
        return s + "," + t.wait();)"),
              "42,1,1");
    // The print of the thread reaches the log at the engine's next operation, on its thread.
    Run("return '';");
    EXPECT_TRUE(log.Has("2 from a thread"));
    EXPECT_TRUE(log.AllOn(owner));
}

// The script library compiles for one thread of an engine at a time: the engine's thread and a
// script thread that compile at once take turns, and neither compile fails.
TEST_F(ScriptThreads, TheEnginesThreadAndAScriptThreadCompileAtOnce) {
    ASSERT_EQ(Run("@g_compiler = Thread::CreateThread(Compiles); g_compiler.run(); return '';"),
              "");
    int failed = 0;
    for (int i = 0; i < 300; ++i)
        failed += Run("return 'ran';") == "ran" ? 0 : 1;
    EXPECT_EQ(Run("g_compiler.send(any(1)); return Text(g_compiler.receive());"), "0");
    EXPECT_EQ(failed, 0);
}

TEST_F(ScriptThreads, BytecodeAndXmlTreesTravelThroughMessages) {
    EXPECT_EQ(Run(R"(Thread@ t = Thread::CreateThread(Travel);
        bytecode@ code = compile("Thread::Send(any(7));");
        XmlNode tree;
        tree.name = "tree";
        t.send(any(@code));
        t.send(any(@tree));
        t.run();
        string s = Text(t.receive());
        bytecode@ codeBack;
        t.receive().retrieve(@codeBack);
        XmlNode@ treeBack;
        t.receive().retrieve(@treeBack);
        return s + "," + (codeBack is code) + "," + treeBack.name + "," + t.wait();)"),
              "7,true,changed,1");
}

// A script thread's run has a heap bound of its own: one request past it (an array's or a
// string's) is refused with "Out of memory", a run that keeps growing in small blocks is stopped;
// either ends the run, reaches the log on the engine's thread with its row, and leaves the heap
// within twice the bound.
TEST_F(ScriptThreads, AThreadsHeapIsBoundedAndWhatEndsItIsLogged) {
    engine.Shutdown();
    constexpr long long kBound = 16ll << 20;
    Start(Tovik::Testing::kUnhurriedRunMs, kBound);
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"HugeArray", "0 Exception: Out of memory in threads("},
        {"NestedArrays", "0 Exception: Out of memory in threads("},
        {"Doubling", "0 Exception: Out of memory in threads("},
        {"Grows",
         "0 Error: script stopped: the heap grew by more than 16 MiB while it ran in threads("},
        {"Throws", "0 Exception: thread failed in threads("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        as::Testing::CHeapHighWater heap;
        EXPECT_EQ(Run(std::string("Thread@ t = Thread::CreateThread(") + c.body +
                      "); t.run(); return '' + t.wait();"),
                  "1");
        EXPECT_LE(heap.Growth(), 2 * kBound);
        // Handed over at the engine's next operation.
        Run("return '';");
        EXPECT_TRUE(log.Has(c.message));
        EXPECT_TRUE(log.AllOn(owner));
    }
}

TEST_F(ScriptThreads, RandomDrawsFromSeveralThreadsStayInRange) {
    EXPECT_EQ(Run(R"(array<Thread@> all;
        for (int i = 0; i < 4; ++i) { all.insertLast(Thread::CreateThread(Draws)); }
        for (int i = 0; i < 4; ++i) all[i].run();
        int outside = 0;
        for (int i = 0; i < 2000; ++i) { double r = rand(2, 3); if (r < 2 || r > 3) ++outside; }
        for (int i = 0; i < 4; ++i) outside += all[i].receive().retrieve(outside) ? 0 : 1000;
        for (int i = 0; i < 4; ++i) all[i].wait();
        return "" + outside;)"),
              "0");
}

// Engines on threads of their own check their new texts while a load's session keeps a check
// program: each gets the answers to its own texts (a value for a good one, the compiler's refusal
// for a bad one), however the kept program passes between them.
TEST(ScriptCheckSession, EnginesOnSeveralThreadsGetTheirOwnAnswers) {
    as::BeginScriptCheckSession();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([t, &wrong] {
            as::CASEngine engine;
            if (!engine.Init(nullptr, true, false)) {
                ++wrong;
                return;
            }
            for (int i = 0; i < 3; ++i) {
                const std::string value = std::to_string(100 * t + i);
                if (as::Testing::Evaluate(engine, ("return \"\" + " + value + ";").c_str()) !=
                    value)
                    ++wrong;
                if (as::Testing::Evaluate(engine, ("return \"\" + " + value + " +;").c_str()) !=
                    "<failed>")
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    as::EndScriptCheckSession();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
