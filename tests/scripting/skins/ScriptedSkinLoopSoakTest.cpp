// Soaks of a scripted skin's worker thread through the product's own message loop, run by hand
// (--gtest_also_run_disabled_tests --gtest_filter='ScriptedSkinLoopSoak.*'; TOVIK_SOAK_SECONDS,
// 60 unless set): a skin in a skin widget of a visible window, whose model's timer runs a script,
// and a script thread of the skin working beside it, while the test runs the loop of a modal
// window (peek, translate, dispatch, wait) on real time. The collections that the skin's engine
// posts for the thread reach the window system's queue through the invoker the widget gives the
// skin, and wait there behind, or in front of, the timer's messages as in the product.
//
// The window system runs its timers on the clock in use, which the first test driver of a process
// replaces with a hand-driven one for good: these tests make no driver, and run alone in their
// process (the filter above), refusing to start once a driver's clock is in place.
//
// Each prints one line: the timer's ticks and those its period asks for, the waits of the loop
// over 0.5 s (from one return to its queue to the next), the worst of them and the message that
// took longest (with the processor time it took), the worker's rounds, the skin's heap at its peak,
// and what it holds at the end (threads stopped, garbage collected) beyond what it held before the
// worker started. Each fails on a stop or "Out of memory" in the skin's log, a wait over 0.5 s, a
// timer below half its rate, a worker that completed no round, or a heap not back within 1 MiB.

#include "../../gui/GuiTestSupport.h"
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "core/log/MemMessageLog.h"
#include "datamodel/info/Action.h"
#include "gui/widgets/WidgetAdapter.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/RunBudget.h"
#include "support/ThreadTime.h"
#include "system/Clock.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace Win = Tovik::Platform::Win;
using Clock = std::chrono::steady_clock;

// What every soak's script has: the timer's callback counts its ticks, the worker its rounds.
constexpr const char* kCommonScript = R"(
class Item { Item@ self; }
int g_ticks = 0;
int g_rounds = 0;
Thread@ g_worker;
void Hook() { t.elapsed += Tick; }
void Start() { @g_worker = Thread::CreateThread(Work); g_worker.run(); }
)";

// A tick that leaves 100 objects that only the collector ends, and one that makes nothing.
constexpr const char* kGarbageTick =
    "void Tick() { ++g_ticks; for (int i = 0; i < 100; ++i) { Item it; @it.self = it; } }\n";
constexpr const char* kIdleTick = "void Tick() { ++g_ticks; }\n";

struct SSoak {
    const char* name;
    int periodMs;
    const char* tick;
    const char* worker;
};

// The parse of a document of 65,536 elements (650 KB) again and again.
constexpr const char* kReparse = R"(
string MakeDoc() {
    string d = "<r>";
    for (int i = 0; i < 65536; ++i) d += "<e a='1'/>";
    return d + "</r>";
}
string g_doc = MakeDoc();
void Work() { for (;;) { XmlNode@ n = XmlParse(g_doc); ++g_rounds; } }
)";

// 5,000 live objects, each holding itself; each round replaces five (garbage for the collector)
// and reads them all.
constexpr const char* kLiveObjects = R"(
class Cell { Cell@ self; int value; }
void Work() {
    array<Cell@> cells(5000);
    for (uint i = 0; i < cells.length(); ++i) { Cell c; @c.self = c; c.value = i; @cells[i] = c; }
    uint at = 0;
    int sum = 0;
    for (;;) {
        for (int k = 0; k < 5; ++k) {
            Cell c; @c.self = c; c.value = at; @cells[at] = c;
            at = (at + 1) % cells.length();
        }
        for (uint i = 0; i < cells.length(); ++i) sum += cells[i].value;
        ++g_rounds;
    }
}
)";

// A tree of 93,000 elements (about 2.5 MB as a file), written to a string and to a file again
// and again.
constexpr const char* kWriter = R"(
void Work() {
    string text = "<r>";
    for (int i = 0; i < 93000; ++i) text += "<e a='1' b='abcdefghij'/>";
    XmlNode@ tree = XmlParse(text + "</r>");
    text = "";
    for (;;) {
        string written;
        if (XmlWrite(tree, written) && XmlWriteFile(tree, g_file)) ++g_rounds;
    }
}
)";

struct SLoopFigures {
    Clock::duration worstWait{};
    Clock::duration worstDispatch{};
    // The GUI thread's processor time in that dispatch: the rest of it the thread waited for a
    // processor (the worker shares it on a busy machine) or for a lock.
    std::chrono::nanoseconds worstDispatchWork{};
    Win::UINT worstMessage = 0;
    std::size_t slowWaits = 0;
    long long heapPeak = 0;
};

long long Ms(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// The loop of CWindowBase::RunModal for the time given, measuring each dispatch and each wait
// between two returns to the queue (the time spent waiting for a message is no wait of the GUI).
void RunLoop(Clock::duration length, const Tovik::AngelScriptEngine::CEngineHeap& heap,
             SLoopFigures& figures) {
    const Clock::time_point start = Clock::now();
    Clock::time_point back = start;
    const auto returned = [&] {
        const Clock::time_point now = Clock::now();
        const Clock::duration wait = now - back;
        figures.worstWait = std::max(figures.worstWait, wait);
        if (wait > std::chrono::milliseconds(500))
            ++figures.slowWaits;
        back = now;
    };
    while (Clock::now() - start < length) {
        Win::MSG message{};
        for (;;) {
            const bool got = Win::PeekMessageW(&message, nullptr, 0, 0, Win::PM_REMOVE);
            returned();
            if (!got)
                break;
            ASSERT_NE(message.message, Win::WM_QUIT);
            const Clock::time_point dispatched = Clock::now();
            const std::chrono::nanoseconds working = Tovik::Testing::ThreadTime();
            Win::TranslateMessage(&message);
            Win::DispatchMessageW(&message);
            const Clock::duration took = Clock::now() - dispatched;
            if (took > figures.worstDispatch) {
                figures.worstDispatch = took;
                figures.worstDispatchWork = Tovik::Testing::ThreadTime() - working;
                figures.worstMessage = message.message;
            }
            figures.heapPeak = std::max(figures.heapPeak, heap.Held());
        }
        Win::WaitMessage();
        back = Clock::now();
    }
}

// Runs what the queue holds, without waiting.
void Drain() {
    Win::MSG message{};
    while (Win::PeekMessageW(&message, nullptr, 0, 0, Win::PM_REMOVE)) {
        Win::TranslateMessage(&message);
        Win::DispatchMessageW(&message);
    }
}

long long Global(Tovik::AngelScriptEngine::CASEngine& engine, const char* name) {
    char* text = nullptr;
    const std::string code = std::string("return \"\" + ") + name + ";";
    if (!engine.EvaluateString(code.c_str(), &text, nullptr) || text == nullptr)
        return -1;
    const long long value = std::atoll(text);
    delete[] text;
    return value;
}

void Soak(const SSoak& soak) {
    ASSERT_EQ(&Tovik::System::GetClock(), &Tovik::System::GetSteadyClock())
        << "a test driver's clock is in place: run the soaks alone"
           " (--gtest_filter='ScriptedSkinLoopSoak.*')";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tovik-loop-soak-" + std::to_string(getpid()) + "-" + soak.name);
    std::filesystem::create_directories(folder);
    const std::string written = (folder / "written.xml").string();
    std::ofstream(folder / "soak.as")
        << kCommonScript << soak.tick << "const string g_file = \"" << written << "\";\n"
        << soak.worker;
    const std::string skin = (folder / "soak.timl").string();
    std::ofstream(skin) << "<SKIN><MODEL><TIMER id='t' refresh_time_ms='" << soak.periodMs
                        << "'/><EXPOSED_OBJECTS object_ids='t.elapsed'/><SCRIPT src='soak.as'/>"
                           "<ACTION type='Script' id='hook' script='Hook();'/>"
                           "<ACTION type='Script' id='start' script='Start();'/>"
                           "<REQUIRED_OBJECTS object_ids='hook;start'/></MODEL></SKIN>";

    Win::HWND top =
        GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    WidgetTest::CChildWidget parent;
    parent.SetSize({300, 200});
    ASSERT_TRUE(parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
    auto widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
    widget->SetSize({200, 100});
    ASSERT_TRUE(widget->CreateInParentWidget(parent));
    ASSERT_TRUE(widget->LoadSkinFile(skin.c_str(), 1.0));
    auto& objects = widget->GetSkinData().GetModel().GetObjects();
    auto* app = dynamic_cast<Tovik::AppEngineAngelScript::CASAppScriptEngine*>(
        widget->GetSkinData().GetModel().GetExistingScriptEngine());
    ASSERT_NE(app, nullptr);
    Tovik::AngelScriptEngine::CASEngine& engine = app->GetWrapper();
    const auto run = [&](const char* id) {
        auto* action = objects.GetTypedObject<Tovik::DataModel::Objects::IConstAction>(id, false);
        ASSERT_NE(action, nullptr) << id;
        action->Execute();
    };
    run("hook");
    Drain();
    engine.CollectGarbage();
    const long long before = engine.GetEngineHeap()->Held();

    run("start");
    const char* seconds = std::getenv("TOVIK_SOAK_SECONDS");
    const auto length = std::chrono::seconds(seconds ? std::atoi(seconds) : 60);
    SLoopFigures figures;
    figures.heapPeak = before;
    const Clock::time_point start = Clock::now();
    RunLoop(length, *engine.GetEngineHeap(), figures);
    const Clock::duration ran = Clock::now() - start;
    const long long ticks = Global(engine, "g_ticks");

    engine.StopThreads();
    Drain();
    engine.CollectGarbage();
    const long long after = engine.GetEngineHeap()->Held();
    const long long rounds = Global(engine, "g_rounds");
    const long long expected = Ms(ran) / soak.periodMs;
    std::string stops;
    if (auto* log = dynamic_cast<Tovik::CoreUtilities::CMemMessageLog*>(objects.GetMessageLog()))
        for (const auto& message : log->GetMessages()) {
            const std::string text = static_cast<const char*>(message.text);
            if (text.find("script stopped") != std::string::npos ||
                text.find("Out of memory") != std::string::npos)
                stops += text + "\n";
        }
    std::printf("loop soak %s: %lld ticks of %lld expected, %zu waits over 0.5 s, worst wait %lld"
                " ms (worst dispatch %lld ms, %lld ms of it working, message 0x%x), %lld worker"
                " rounds, heap peak %lld MiB, %lld KiB more at the end than before the worker\n",
                soak.name, ticks, expected, figures.slowWaits, Ms(figures.worstWait),
                Ms(figures.worstDispatch), Ms(figures.worstDispatchWork), figures.worstMessage,
                rounds, figures.heapPeak >> 20, (after - before) >> 10);
    std::fflush(stdout);
    EXPECT_EQ(stops, "");
    EXPECT_EQ(figures.slowWaits, 0u);
    EXPECT_GE(ticks * 2, expected);
    EXPECT_GT(rounds, 0);
    EXPECT_LT(after - before, 1ll << 20);

    widget->UnloadSkin();
    widget.reset();
    parent.DestroySystemObject();
    Win::DestroyWindow(top);
    Drain();
    std::filesystem::remove_all(folder);
}

TEST(ScriptedSkinLoopSoak, DISABLED_AWorkerReparsingBesideATimerMakingGarbage) {
    Soak({"reparse", 20, kGarbageTick, kReparse});
}

TEST(ScriptedSkinLoopSoak, DISABLED_AWorkerHoldingLiveObjectsBesideAnIdleTimer) {
    Soak({"live-objects", 100, kIdleTick, kLiveObjects});
}

TEST(ScriptedSkinLoopSoak, DISABLED_AWorkerWritingALargeDocumentBesideATimerMakingGarbage) {
    Soak({"writer", 20, kGarbageTick, kWriter});
}

} // namespace
