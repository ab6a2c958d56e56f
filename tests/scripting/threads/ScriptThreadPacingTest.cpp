// The collection that a skin's workers ask of the GUI thread, through the window system's own
// message loop: the slices never hold the thread's timer and paint messages back, and the worker
// runs on beside them.

#include "../ScriptTestSupport.h"
#include "gui/windows/ThreadInvokers.h"
#include "scripting/api/ScriptThread.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/RunBudget.h"
#include "support/ThreadTime.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace as = Tovik::AngelScriptEngine;
namespace Win = Tovik::Platform::Win;
using Clock = std::chrono::steady_clock;

constexpr const char* kPacingScript = R"(
class Item { Item@ self; }
string g_doc;
Thread@ g_worker;
int g_rounds = 0;
void Tick(int items) { for (int i = 0; i < items; ++i) { Item it; @it.self = it; } }
void Reparse() { for (;;) { XmlNode@ n = XmlParse(g_doc); ++g_rounds; } }
// Holds some thousand objects while it works, each replaced by a new one (garbage with a cycle).
void Holder() {
    array<Item@> kept(5000);
    for (;;) { for (uint i = 0; i < kept.length(); ++i) { Item it; @it.self = it; @kept[i] = it; } ++g_rounds; }
}
)";

// What the GUI thread saw: its timer's ticks, and how long a paint asked for waited.
struct SGuiThread {
    as::CASEngine* engine = nullptr;
    int tickItems = 0;
    std::size_t ticks = 0;
    Clock::time_point lastTick{};
    Clock::duration worstTickGap{};
    Clock::time_point paintAsked{};
    bool paintPending = false;
    Clock::duration worstPaintWait{};
    bool failed = false;
};
SGuiThread* g_gui = nullptr;

Win::LRESULT GuiProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
    SGuiThread& gui = *g_gui;
    if (message == Win::WM_TIMER) {
        const Clock::time_point now = Clock::now();
        if (gui.ticks > 0)
            gui.worstTickGap = std::max(gui.worstTickGap, now - gui.lastTick);
        gui.lastTick = now;
        ++gui.ticks;
        const std::string tick = "Tick(" + std::to_string(gui.tickItems) + "); return \"\";";
        if (const std::string answer = as::Testing::Evaluate(*gui.engine, tick.c_str());
            !answer.empty() && !gui.failed) {
            gui.failed = true;
            ADD_FAILURE() << "tick " << gui.ticks << ": " << answer;
        }
        // What the tick changed is painted.
        if (!gui.paintPending) {
            gui.paintPending = true;
            gui.paintAsked = Clock::now();
            Win::InvalidateRect(window, nullptr, Win::FALSE);
        }
        return 0;
    }
    if (message == Win::WM_PAINT) {
        Win::PAINTSTRUCT paint{};
        Win::BeginPaint(window, &paint);
        Win::EndPaint(window, &paint);
        if (gui.paintPending)
            gui.worstPaintWait = std::max(gui.worstPaintWait, Clock::now() - gui.paintAsked);
        gui.paintPending = false;
        return 0;
    }
    return Win::DefWindowProcW(window, message, wParam, lParam);
}

// The GUI thread's window, its messages handled by GuiProc for the thread's state: gone, with
// what the window system still holds for the thread, as it goes.
class CGuiWindow {
public:
    explicit CGuiWindow(SGuiThread& gui) {
        g_gui = &gui;
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = GuiProc;
        windowClass.lpszClassName = "TvPacingGui";
        Win::RegisterClassExA(&windowClass);
        m_window = Win::CreateWindowExA(0, "TvPacingGui", "", Win::WS_POPUP | Win::WS_VISIBLE, 0, 0,
                                        16, 16, nullptr, nullptr, nullptr, nullptr);
    }
    ~CGuiWindow() {
        Win::DestroyWindow(m_window);
        Win::MSG left{};
        while (Win::PeekMessageW(&left, nullptr, 0, 0, Win::PM_REMOVE))
            Win::DispatchMessageW(&left);
        Win::UnregisterClassA("TvPacingGui", nullptr);
        g_gui = nullptr;
    }
    CGuiWindow(const CGuiWindow&) = delete;
    CGuiWindow& operator=(const CGuiWindow&) = delete;
    Win::HWND Get() const { return m_window; }

private:
    Win::HWND m_window = nullptr;
};

struct SPacingCase {
    const char* name;
    const char* worker;
    unsigned timerMs;
    int tickItems;
};

long long Ms(Clock::duration duration) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// Soaks run by hand with TOVIK_SOAK_SECONDS; the test's own run is a few seconds.
std::chrono::seconds RunLength() {
    const char* seconds = std::getenv("TOVIK_SOAK_SECONDS");
    return std::chrono::seconds(seconds ? std::max(std::atoi(seconds), 1) : 4);
}

// A worker beside the GUI thread's timer, with the product's defaults, pumped by the window
// system's loop: no timer tick waits half a second, no paint waits behind more than a slice, the
// timer keeps near its rate, the worker runs on, and the skin's heap is back within a document's
// size once the worker stopped.
TEST(ScriptThreadPacing, SlicesForAWorkerNeverHoldTheGuiThreadsMessagesBack) {
    const SPacingCase cases[] = {
        {"a worker re-parsing a document beside a 20 ms timer", "Reparse", 20, 100},
        {"a worker holding objects beside an idle GUI's 100 ms timer", "Holder", 100, 0},
    };
    for (const SPacingCase& each : cases) {
        SCOPED_TRACE(each.name);
        as::Testing::CRecordingLog log;
        as::CASEngine engine;
        engine.SetCollectAfterRuns(true);
        ASSERT_TRUE(engine.Init(&log, true, false));
        engine.SetMessageLog(&log);
        // The test's runs keep the limits they start with: a worker reads them as it runs.
        as::SScriptLimits limits = engine.GetScriptLimits();
        limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
        engine.SetScriptLimits(limits);
        ASSERT_TRUE(engine.AddScriptCode("pacing", kPacingScript, nullptr, 0) &&
                    engine.Build(nullptr));
        ASSERT_EQ(as::Testing::Evaluate(
                      engine, "g_doc = \"<r>\"; for (int i = 0; i < 65536; ++i) g_doc +="
                              " \"<e a='1'/>\"; g_doc += \"</r>\"; return \"\" + g_doc.length();"),
                  "655367");
        SGuiThread gui;
        gui.engine = &engine;
        gui.tickItems = each.tickItems;
        {
            const CGuiWindow guiWindow(gui);
            const Win::HWND window = guiWindow.Get();
            ASSERT_NE(window, nullptr);
            Tovik::GUI::CWin32ThreadInvoker invoker(window);
            engine.SetThreadMessageInvoker(&invoker);
            const long long heapBefore = engine.GetEngineHeap()->Held();
            ASSERT_EQ(
                as::Testing::Evaluate(engine, (std::string("@g_worker ="
                                                           " Thread::CreateThread(") +
                                               each.worker + "); g_worker.run(); return \"\";")
                                                  .c_str()),
                "");
            Win::SetTimer(window, 1, each.timerMs, nullptr);
            const Clock::time_point start = Clock::now();
            const Clock::duration length = RunLength();
            Win::MSG message{};
            // The longest message the loop dispatched, for the report.
            Clock::duration longest{};
            Win::UINT longestMessage = 0;
            while (Clock::now() - start < length && Win::GetMessageW(&message, nullptr, 0, 0) > 0) {
                const Clock::time_point before = Clock::now();
                Win::DispatchMessageW(&message);
                if (Clock::now() - before > longest) {
                    longest = Clock::now() - before;
                    longestMessage = message.message;
                }
            }
            const Clock::duration ran = Clock::now() - start;
            Win::KillTimer(window, 1);
            engine.StopThreads();
            engine.CollectGarbage();
            const std::string rounds =
                as::Testing::Evaluate(engine, "@g_worker = null; return \"\" + g_rounds;");
            const long long heapAfter = engine.GetEngineHeap()->Held();
            engine.SetThreadMessageInvoker(nullptr);
            engine.FlushThreadMessages();
            const auto expected = static_cast<double>(Ms(ran)) / each.timerMs;
            std::printf("%s: %zu ticks of %.0f, worst gap %lld ms, worst paint wait %lld ms,"
                        " longest message %lld ms (0x%x), %s worker rounds, heap %lld KiB more\n",
                        each.name, gui.ticks, expected, Ms(gui.worstTickGap),
                        Ms(gui.worstPaintWait), Ms(longest), longestMessage, rounds.c_str(),
                        (heapAfter - heapBefore) >> 10);
            EXPECT_FALSE(gui.failed);
            EXPECT_LT(gui.worstTickGap, std::chrono::milliseconds(500));
            // Behind one slice at most (some 10 ms; the slices held one back 250 ms in as many
            // seconds), with room for a loaded machine.
            EXPECT_LT(gui.worstPaintWait, std::chrono::milliseconds(150));
            // Near its rate: a loaded machine's runs take some of it.
            EXPECT_GE(static_cast<double>(gui.ticks), expected / 2);
            EXPECT_GE(std::atoi(rounds.c_str()), 1);
            EXPECT_LT(heapAfter - heapBefore, 4ll << 20);
            for (const auto& line : log.lines)
                EXPECT_TRUE(line.text.find("script stopped") == std::string::npos &&
                            line.text.find("Out of memory") == std::string::npos)
                    << line.text;
        }
        engine.Shutdown();
    }
}

// How long a skin takes to unload behind a worker that re-parses a document of 262,144 elements
// in a loop, pumped by the window system's loop as the product pumps it, five times: the stop,
// and the engine's end with what the collector held then. Run by hand
// (--gtest_also_run_disabled_tests); TOVIK_SOAK_SECONDS sets how long the worker runs first
// (1.5 s unless set).
TEST(ScriptThreadPacing, DISABLED_AnUnloadBehindAParsingLoop) {
    for (int round = 0; round < 5; ++round) {
        as::Testing::CRecordingLog log;
        as::CASEngine engine;
        engine.SetCollectAfterRuns(true);
        ASSERT_TRUE(engine.Init(&log, true, false));
        engine.SetMessageLog(&log);
        ASSERT_TRUE(engine.AddScriptCode("pacing", kPacingScript, nullptr, 0) &&
                    engine.Build(nullptr));
        ASSERT_EQ(as::Testing::Evaluate(engine,
                                        "g_doc = \"<r>\"; for (int i = 0; i < 262144; ++i) g_doc +="
                                        " \"<e a='1'/>\"; g_doc += \"</r>\"; return \"\";"),
                  "");
        SGuiThread gui;
        gui.engine = &engine;
        const CGuiWindow guiWindow(gui);
        const Win::HWND window = guiWindow.Get();
        ASSERT_NE(window, nullptr);
        Tovik::GUI::CWin32ThreadInvoker invoker(window);
        engine.SetThreadMessageInvoker(&invoker);
        ASSERT_EQ(as::Testing::Evaluate(engine, "@g_worker = Thread::CreateThread(Reparse);"
                                                " g_worker.run(); return \"\";"),
                  "");
        Win::SetTimer(window, 1, 20, nullptr);
        const char* seconds = std::getenv("TOVIK_SOAK_SECONDS");
        const auto length = std::chrono::milliseconds(
            seconds ? static_cast<long long>(std::atof(seconds) * 1000) : 1500);
        const Clock::time_point start = Clock::now();
        Win::MSG message{};
        while (Clock::now() - start < length && Win::GetMessageW(&message, nullptr, 0, 0) > 0)
            Win::DispatchMessageW(&message);
        Win::KillTimer(window, 1);
        AngelScript::asUINT held = 0;
        engine.GetScriptEngine()->GetGCStatistics(&held);
        const Clock::time_point unload = Clock::now();
        const auto unloadTime = Tovik::Testing::ThreadTime();
        engine.StopThreads();
        const Clock::duration stopped = Clock::now() - unload;
        engine.SetThreadMessageInvoker(nullptr);
        engine.Shutdown();
        const Clock::duration unloaded = Clock::now() - unload;
        const auto processor = Tovik::Testing::ThreadTime() - unloadTime;
        std::printf("after %lld ms: collector held %u, stop %lld ms, unload %lld ms (processor"
                    " %lld ms)\n",
                    Ms(Clock::now() - start), held, Ms(stopped), Ms(unloaded),
                    static_cast<long long>(processor.count() / 1000000));
        EXPECT_LT(unloaded, std::chrono::milliseconds(500));
    }
}

} // namespace
