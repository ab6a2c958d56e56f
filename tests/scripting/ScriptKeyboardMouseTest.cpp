/*
 * Checks what scripts read of keyboard and mouse and which cursor they put up, using input fed in
 * by the test driver. Each script condenses what it saw into a short string, and cursors are also
 * compared by handle. Modifiers, button swap, asynchronous Alt reading and DPI awareness outlast a
 * script, so the tests or TearDown set them back. Short-lived threads stand in for callers other
 * than the driver's thread, where key state and cursor rights differ.
 */
#include "ScriptTestSupport.h"
#include "core/text/DpiFunctions.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/Cursor.h"
#include "support/WindowSystemTest.h"
#include "win/Dpi.h"
#include "win/Input.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace as = Tovik::AngelScriptEngine;
namespace KeyboardMouseWin = Tovik::Platform::Win;
using KeyboardMouseDriver = KeyboardMouseWin::CTestDriver;

// The group on an engine of either calling form (the parameter: generic), on the driver's thread.
class ScriptKeyboardMouse : public as::Testing::TKeptChecksSuite<CWindowSystemTest>,
                            public ::testing::WithParamInterface<bool> {
protected:
    // If this fails fatally the test body is skipped, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(GetParam() ? engine.InitGeneric(&log, true, false)
                               : engine.Init(&log, true, false));
        ASSERT_TRUE(engine.RegisterAPI("Tv::GUI"));
    }
    // Runs after failed and skipped tests too, so an awareness or Alt mode set midway does not
    // reach the next test.
    void TearDown() override {
        KeyboardMouseWin::SetThreadDpiAwarenessContext(m_awareness);
        Tovik::GUI::SetAsyncAltKeyState(false);
    }
    std::string Run(const std::string& body) { return as::Testing::Evaluate(engine, body.c_str()); }
    // A focused window of its own, so that key messages reach the thread's key state.
    KeyboardMouseWin::HWND MakeFocusedWindow() {
        // The caller destroys the window.
        const KeyboardMouseWin::HWND hwnd = KeyboardMouseWin::CreateWindowExA(
            0, "STATIC", "", KeyboardMouseWin::WS_POPUP | KeyboardMouseWin::WS_VISIBLE, 0, 0, 100,
            100, nullptr, nullptr, nullptr, nullptr);
        // Activation, focus and the pump come in this order so that the window holds the focus,
        // with its messages handled, before the first key is sent.
        driver.Activate(hwnd);
        KeyboardMouseWin::SetFocus(hwnd);
        driver.Pump();
        return hwnd;
    }

    as::Testing::CRecordingLog log;
    as::Testing::CGenericCallsEngine engine;

private:
    // Read when the fixture is built, before a test can change it, so TearDown restores what was
    // really in force.
    KeyboardMouseWin::DPI_AWARENESS_CONTEXT m_awareness =
        KeyboardMouseWin::GetThreadDpiAwarenessContext();
};

// One column per key in the order Alt, Shift, Cmd, Ctrl, with "-" for a key that is up: Alt and
// Ctrl together would read "A--C".
constexpr const char* kModifierKeysScript = R"(
    return (Tv::Keyboard::IsAltKeyDown() ? "A" : "-") + (Tv::Keyboard::IsShiftKeyDown() ? "S" : "-")
        + (Tv::Keyboard::IsCmdKeyDown() ? "M" : "-") + (Tv::Keyboard::IsCtrlKeyDown() ? "C" : "-");
)";

TEST_P(ScriptKeyboardMouse, ModifierKeysFollowTheKeyboard) {
    const KeyboardMouseWin::HWND hwnd = MakeFocusedWindow();
    struct SCase {
        unsigned modifiers;
        bool asyncAlt;
        const char* expected;
    };
    // The two plain Alt rows differ only in how Alt is read. On the focused thread both ways must
    // agree.
    const SCase cases[] = {
        {0, false, "----"},
        {KeyboardMouseDriver::kShift, false, "-S--"},
        {KeyboardMouseDriver::kControl, false, "---C"},
        {KeyboardMouseDriver::kAlt, false, "A---"},
        {KeyboardMouseDriver::kAlt, true, "A---"},
        {KeyboardMouseDriver::kShift | KeyboardMouseDriver::kControl | KeyboardMouseDriver::kAlt,
         false, "AS-C"},
    };
    for (const SCase& c : cases) {
        Tovik::GUI::SetAsyncAltKeyState(c.asyncAlt);
        driver.SetModifiers(c.modifiers);
        EXPECT_EQ(Run(kModifierKeysScript), c.expected) << c.modifiers << " " << c.asyncAlt;
    }
    // Released while the window still has the focus, so that the thread's key state sees the keys
    // go up.
    driver.SetModifiers(0);
    KeyboardMouseWin::DestroyWindow(hwnd);

    // A thread that has handled no key message reads Alt up from its own key state, and down
    // once Alt is read asynchronously.
    driver.SetModifiers(KeyboardMouseDriver::kAlt);
    // Alt stays down for both rounds; only the way of reading it changes, so the answers "-" and
    // "A" come from that alone.
    for (const bool async : {false, true}) {
        Tovik::GUI::SetAsyncAltKeyState(async);
        std::string seen;
        // The temporary thread is joined within the same statement, so seen is complete when
        // compared.
        std::thread([&] {
            seen = Run(R"(return Tv::Keyboard::IsAltKeyDown() ? "A" : "-";)");
            // Frees AngelScript's data for this thread before it ends.
            AngelScript::asThreadCleanup();
        }).join();
        EXPECT_EQ(seen, async ? "A" : "-");
    }
    driver.SetModifiers(0);
}

TEST_P(ScriptKeyboardMouse, ButtonsFollowTheSwapAndThePositionIsOnTheScreen) {
    // Digit i answers for button i, so "101000" means buttons 0 and 2 are down. Indices above the
    // buttons pressed here must simply read as up.
    constexpr const char* kButtons = "string s; for (uint i = 0; i < 6; ++i) "
                                     R"(s += Tv::Mouse::IsButtonDown(i) ? "1" : "0"; return s;)";
    driver.Press(KeyboardMouseDriver::EButton::Left);
    EXPECT_EQ(Run(kButtons), "100000");
    driver.Release(KeyboardMouseDriver::EButton::Left);
    driver.SetSwapButtons(true);
    // With the swap on, the physical right button is the primary one and must show as button 0,
    // just as the left did before.
    driver.Press(KeyboardMouseDriver::EButton::Right);
    EXPECT_EQ(Run(kButtons), "100000");
    driver.Press(KeyboardMouseDriver::EButton::Middle);
    EXPECT_EQ(Run(kButtons), "101000");
    driver.Release(KeyboardMouseDriver::EButton::Middle);
    // Both buttons are released before the swap is undone, so each release is mapped like its
    // press.
    driver.Release(KeyboardMouseDriver::EButton::Right);
    driver.SetSwapButtons(false);
    EXPECT_EQ(Run(kButtons), "000000");

    // Skips just the position check; the button checks above have already run.
    if (!Tovik::System::GetDpiFunctions())
        GTEST_SKIP() << "runs with the per-monitor DPI table";
    // Screen coordinates as a DPI-unaware program sees them, whatever the skin's scale.
    driver.SetMonitors({{{0, 0, 2880, 1620}, 144, true}});
    // The thread itself now works in physical pixels, so a position passed through unscaled would
    // read 300,150.
    KeyboardMouseWin::SetThreadDpiAwarenessContext(
        KeyboardMouseWin::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    driver.MoveToScreen({300, 150});
    // 144 DPI is 1.5 times the 96 a DPI-unaware program assumes: 300 / 1.5 = 200 and 150 / 1.5 =
    // 100.
    EXPECT_EQ(Run(R"(return Tv::Mouse::GetXPosition() + "," + Tv::Mouse::GetYPosition();)"),
              "200,100");
}

// Loads the named cursor and shows it: "set", or "null" when there is none.
std::string LoadAndSetScript(const std::string& name) {
    // The name goes into a script string literal unescaped, so it must hold no quote or backslash.
    return R"(Tv::Mouse::Cursor@ c = Tv::Mouse::LoadCursor(")" + name +
           R"("); if (c is null) return "null"; Tv::Mouse::SetCursor(c); return "set";)";
}

// A cursor file of the test's own, as the resources manager reads one.
std::string WriteTestCursorFile() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tovik-script-cursor-" + std::to_string(getpid()) + ".cur"))
                                 .string();
    // The file's bytes are generated, so the test needs no cursor file on disk beforehand.
    const std::vector<unsigned char> bytes = Tovik::GUI::MakeOpenHandCursorFile();
    // The temporary stream closes at the end of the statement, so the file is fully written before
    // its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST_P(ScriptKeyboardMouse, LoadCursorTakesTheSystemNamesOrAFile) {
    const std::string file = WriteTestCursorFile();
    // Leads to the same file by way of a folder called "system::x" and back, so the name contains
    // "system::" without starting with it.
    const std::string middle = std::filesystem::path(file).parent_path().string() +
                               "/system::x/../" + std::filesystem::path(file).filename().string();
    // The folder must exist, or the system could not resolve the ".." behind it.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path() / "system::x");
    // Fetched before a script loads it, so that the comparisons below can show one shared handle.
    const KeyboardMouseWin::HCURSOR openHand = Tovik::GUI::GetStandardCursorHandle(13);
    struct SCase {
        std::string name;
        KeyboardMouseWin::HCURSOR shown; // null: LoadCursor answers null
    };
    // System names are matched by case: "Ibeam" is found and "ibeam" is not. The bare prefix and
    // the empty name give null as well.
    const std::vector<SCase> cases = {
        {"system::normal", Tovik::GUI::GetStandardCursorHandle(0)},
        {"system::size_up_right", Tovik::GUI::GetStandardCursorHandle(9)},
        {"system::Ibeam", Tovik::GUI::GetStandardCursorHandle(12)},
        {"system::ibeam", nullptr},
        {"system::", nullptr},
        {"", nullptr},
        {"system::open_hand", openHand},
        {"/nonexistent/cursor.cur", nullptr},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Run(LoadAndSetScript(c.name)), c.shown ? "set" : "null") << c.name;
        // In a null case the script returns before SetCursor, so the cursor of an earlier case is
        // still showing and says nothing.
        if (c.shown) {
            EXPECT_EQ(KeyboardMouseWin::GetCursor(), c.shown) << c.name;
        }
    }
    // The open hand is made once and shared by every script's cursor.
    EXPECT_EQ(Tovik::GUI::GetStandardCursorHandle(13), openHand);

    // A name that holds "system::" elsewhere is a file for the resources manager.
    EXPECT_EQ(Run(LoadAndSetScript(middle)), "set");
    EXPECT_NE(KeyboardMouseWin::GetCursor(), nullptr);
    // The file holds an open hand too, yet the handle differs: it was read from disk and is not
    // the shared system cursor.
    EXPECT_NE(KeyboardMouseWin::GetCursor(), openHand);

    // Handles passed to SetCursor keep their counts: the cursor outlives many calls and copies.
    EXPECT_EQ(Run(R"(Tv::Mouse::Cursor@ c = Tv::Mouse::LoadCursor("system::cross");
                     Tv::Mouse::Cursor@ d = c;
                     for (int i = 0; i < 4; ++i) Tv::Mouse::SetCursor(c);
                     @c = null; Tv::Mouse::SetCursor(d); return "ok";)"),
              "ok");
    // The last SetCursor ran through d after c was released, so the cursor must have survived on
    // d's count.
    EXPECT_EQ(KeyboardMouseWin::GetCursor(), Tovik::GUI::GetStandardCursorHandle(2));

    // A null cursor leaves none.
    EXPECT_EQ(Run(R"(Tv::Mouse::SetCursor(null); return "ok";)"), "ok");
    EXPECT_EQ(KeyboardMouseWin::GetCursor(), nullptr);

    // Removes the folder, which works because it is empty: the cursor file lies beside it.
    std::filesystem::remove(std::filesystem::path(file).parent_path() / "system::x");
    std::filesystem::remove(file);
}

TEST_P(ScriptKeyboardMouse, CursorFilesAreOnlyRegularFilesAndTheCursorStaysOnItsThread) {
    // A FIFO would block the reader's open: it never reaches it.
    const std::string fifo = (std::filesystem::temp_directory_path() /
                              ("tovik-script-cursor-" + std::to_string(getpid()) + ".fifo"))
                                 .string();
    // No writer ever opens this FIFO, so a reader that tried would hang the test instead of
    // failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Run(LoadAndSetScript(fifo)), "null");
    std::filesystem::remove(fifo);
    // A character device whose data never ends; reading it as a file would not finish.
    EXPECT_EQ(Run(LoadAndSetScript("/dev/zero")), "null");

    // Another thread may load cursors, but only the registering thread sets one.
    KeyboardMouseWin::SetCursor(nullptr);
    std::string seen;
    // LoadCursor stands outside the try block, so the expected text can only come from SetCursor.
    std::thread([&] {
        seen = Run(R"(Tv::Mouse::Cursor@ c = Tv::Mouse::LoadCursor("system::hand");
                      try { Tv::Mouse::SetCursor(c); } catch { return getExceptionInfo(); }
                      return "set";)");
        AngelScript::asThreadCleanup();
    }).join();
    EXPECT_EQ(seen, "Object used on another thread");
    // The cursor was cleared before the thread started, so null here proves that the refused call
    // changed nothing.
    EXPECT_EQ(KeyboardMouseWin::GetCursor(), nullptr);
}

TEST_P(ScriptKeyboardMouse, TheGroupRegistersOnce) {
    // Counted after SetUp has registered the group, so an equal count below means the second
    // registration added no function.
    const auto functions = engine.GetScriptEngine()->GetGlobalFunctionCount();
    EXPECT_TRUE(engine.RegisterAPI("Tv::GUI"));
    EXPECT_EQ(engine.GetScriptEngine()->GetGlobalFunctionCount(), functions);
    // The message is evaluated only on failure, when there is a first line to show.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

INSTANTIATE_TEST_SUITE_P(CallingForms, ScriptKeyboardMouse, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs by calling form, so a failure tells which one
                             // broke.
                             return info.param ? "Generic" : "Native";
                         });

} // namespace
