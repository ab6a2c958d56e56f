/*
 * Checks how native input targets hand events back to a window's original procedure, and two
 * smaller pieces: the window class manager and the accelerator table. For the targets, an event
 * travels from the target through CWindowProc to the test window's procedure, whose handler either
 * answers with the dialog code set by the test or records the message and returns 42. The code
 * must therefore be set before a target is asked about a key, as WantsKey does. The class manager
 * is checked against Windows itself, by trying to unregister what it should already have removed.
 */
#include "gui/windows/NativeTargets.h"

#include "GuiTestSupport.h"
#include "core/files/Module.h"
#include "gui/AcceleratorTable.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/WindowClassManager.h"
#include "win/Input.h"
#include "win/Messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;

// The original procedure of a test window: answers WM_GETDLGCODE with the code it is given and
// records every other message it runs.
class CWindowProc : public IWindowProc {
public:
    explicit CWindowProc(Win::HWND hwnd)
        : m_hwnd(hwnd) {}

    // An event for a different window gets the result 0 without running anything, so it leaves no
    // trace in received. Otherwise the procedure's return value becomes the event's result.
    void CallDefaultWindowProc(INativeEvent& event) override {
        if (event.GetHandle() != m_hwnd) {
            event.SetResult(0);
            return;
        }
        const Win::LRESULT result =
            Win::CallWindowProcW(&TestProcedure, event.GetHandle(), event.GetMessage(),
                                 event.GetWParam(), event.GetLParam());
        event.SetResult(result);
    }

private:
    Win::HWND m_hwnd;
};

class NativeTargets : public CFixture {
protected:
    void SetUp() override {
        hwnd = CreateTestWindow(Win::WS_POPUP, 0, 0, 10, 10);
        // The dialog code query is answered but not recorded, so received holds only messages that
        // were passed on. The 42 is a marker that differs from the 0 given to another window's
        // event.
        CurrentHandler() = [this](Win::HWND, Win::UINT message, Win::WPARAM wParam, Win::LPARAM,
                                  Win::LRESULT& result) {
            if (message == Win::WM_GETDLGCODE) {
                result = dialogCode;
                return true;
            }
            received.push_back({message, wParam});
            result = 42;
            return true;
        };
    }
    void TearDown() override { Win::DestroyWindow(hwnd); }

    // Asks a fresh target about one key while the window answers with the given dialog code. The
    // code is stored first because the handler reads it when the query arrives; the final 1 is the
    // message's repeat count.
    bool WantsKey(Win::LRESULT code, Win::UINT message, Win::WPARAM vk) {
        dialogCode = code;
        CWindowProc proc(hwnd);
        CNativeKeyboardTarget target(proc);
        const CWin32NativeEvent native(hwnd, message, vk, 1);
        return target.WantsKey(CWin32KeyEvent(native));
    }

    Win::HWND hwnd = nullptr;
    Win::LRESULT dialogCode = 0;
    std::vector<std::pair<Win::UINT, Win::WPARAM>> received;
};

TEST_F(NativeTargets, WantsTheKeysTheWindowsDialogCodeAsksFor) {
    constexpr Win::LRESULT kEdit = Win::DLGC_WANTCHARS | Win::DLGC_HASSETSEL | Win::DLGC_WANTARROWS;
    struct Case {
        Win::LRESULT code;
        Win::UINT message;
        Win::WPARAM key;
        bool wanted;
    };
    // Each group of rows varies one thing. Tab is refused with kEdit and taken once DLGC_WANTTAB
    // is added. Return is taken by a default push button but not by a plain button, which takes
    // Space. DLGC_WANTCHARS alone claims the character message but not the key press of Space. F1
    // is taken with kEdit, yet refused when every low bit except DLGC_HASSETSEL and
    // DLGC_WANTALLKEYS is set (0xFF without 0x08 and 0x04 is 0xF3), so other low bits do not claim
    // it.
    const Case cases[] = {
        {kEdit, Win::WM_KEYDOWN, Win::VK_TAB, false},
        {kEdit | Win::DLGC_WANTTAB, Win::WM_KEYDOWN, Win::VK_TAB, true},
        {kEdit, Win::WM_KEYDOWN, Win::VK_LEFT, true},
        {kEdit, Win::WM_KEYDOWN, Win::VK_F1, true},
        {kEdit, Win::WM_KEYDOWN, Win::VK_RETURN, false},
        {kEdit, Win::WM_KEYDOWN, Win::VK_ESCAPE, false},
        {kEdit, Win::WM_CHAR, 'a', true},
        {Win::DLGC_DEFPUSHBUTTON, Win::WM_KEYDOWN, Win::VK_RETURN, true},
        {Win::DLGC_BUTTON, Win::WM_KEYDOWN, Win::VK_RETURN, false},
        {Win::DLGC_BUTTON, Win::WM_KEYDOWN, Win::VK_SPACE, true},
        {Win::DLGC_RADIOBUTTON, Win::WM_KEYDOWN, Win::VK_SPACE, true},
        {Win::DLGC_UNDEFPUSHBUTTON, Win::WM_KEYDOWN, Win::VK_SPACE, true},
        {Win::DLGC_WANTCHARS, Win::WM_KEYDOWN, Win::VK_SPACE, false},
        {Win::DLGC_WANTCHARS, Win::WM_CHAR, 'a', true},
        {0, Win::WM_CHAR, 'a', false},
        {Win::DLGC_WANTTAB, Win::WM_KEYDOWN, Win::VK_TAB, true},
        {Win::DLGC_WANTARROWS, Win::WM_KEYDOWN, Win::VK_DOWN, true},
        {Win::DLGC_WANTARROWS, Win::WM_KEYDOWN, Win::VK_UP, true},
        {Win::DLGC_WANTARROWS, Win::WM_KEYDOWN, Win::VK_ESCAPE, false},
        {0xFF & ~Win::DLGC_HASSETSEL & ~Win::DLGC_WANTALLKEYS, Win::WM_KEYDOWN, Win::VK_F1, false},
        {0xFF & ~Win::DLGC_HASSETSEL & ~Win::DLGC_WANTALLKEYS, Win::WM_KEYDOWN, Win::VK_SHIFT,
         false},
        {Win::DLGC_WANTALLKEYS, Win::WM_KEYDOWN, Win::VK_ESCAPE, true},
        {Win::DLGC_WANTALLKEYS, Win::WM_KEYDOWN, Win::VK_RETURN, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WantsKey(c.code, c.message, c.key), c.wanted)
            << "code " << c.code << " message " << c.message << " key " << c.key;
}

TEST_F(NativeTargets, PassMessagesToTheOriginalProcedureUnchanged) {
    CWindowProc proc(hwnd);
    CNativeMouseTarget mouse(proc);
    CNativeKeyboardTarget keyboard(proc);

    CWin32NativeEvent down(hwnd, Win::WM_LBUTTONDOWN, Win::MK_LBUTTON, 0);
    mouse.OnLeftButtonDown(CWin32MouseEvent(down));
    EXPECT_EQ(down.GetResult(), 42); // the message's result is the procedure's
    // Click, enter and drag reuse the button-down event but must not pass it on: the expected list
    // holds WM_LBUTTONDOWN once, so a repeat from any of these would fail the comparison.
    mouse.OnLeftClick(CWin32MouseEvent(down));
    mouse.OnMouseEnter(CWin32MouseEvent(down));
    EXPECT_FALSE(mouse.OnMouseDrag(CWin32MouseEvent(down)));
    // The high word of wParam carries the wheel distance, 120 for one notch, and has to arrive
    // unchanged.
    CWin32NativeEvent wheel(hwnd, Win::WM_MOUSEWHEEL, Win::MakeWParam(0, 120), 0);
    mouse.OnMouseWheel(CWin32MouseWheelEvent(wheel));
    CWin32NativeEvent leave(hwnd, Win::WM_MOUSELEAVE, 0, 0);
    mouse.OnMouseLeave(leave);
    CWin32NativeEvent key(hwnd, Win::WM_KEYUP, Win::VK_F1, 1);
    keyboard.OnKeyUp(CWin32KeyEvent(key));
    CWin32NativeEvent focus(hwnd, Win::WM_SETFOCUS, 0, 0);
    keyboard.OnFocusGained(Private::CEvent(focus));
    // Another window's message is not this procedure's business.
    CWin32NativeEvent other(nullptr, Win::WM_KEYDOWN, Win::VK_F1, 1);
    keyboard.OnKeyDown(CWin32KeyEvent(other));
    // A result of 0 rather than 42 shows that the procedure did not run.
    EXPECT_EQ(other.GetResult(), 0);

    // The comparison covers order and number as well as content, so a message that is lost,
    // repeated or swapped fails it.
    const std::vector<std::pair<Win::UINT, Win::WPARAM>> expected{
        {Win::WM_LBUTTONDOWN, Win::MK_LBUTTON},
        {Win::WM_MOUSEWHEEL, Win::MakeWParam(0, 120)},
        {Win::WM_MOUSELEAVE, 0},
        {Win::WM_KEYUP, Win::VK_F1},
        {Win::WM_SETFOCUS, 0},
    };
    EXPECT_EQ(received, expected);
}

using WindowClassManager = CFixture;

TEST_F(WindowClassManager, RegistersOnceAndUnregistersEveryClassWithItsInstance) {
    const Tovik::System::CModule module;
    const auto instance = static_cast<Win::HINSTANCE>(module.GetHandle());
    Win::WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win::DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "TovikClassManagerTest";

    CWin32WindowClassManager manager;
    ASSERT_TRUE(manager.RegisterClass(windowClass));
    // The name is still registered, so the second attempt is refused.
    EXPECT_FALSE(manager.RegisterClass(windowClass));
    // A second name makes sure that UnregisterAll goes through all its classes and does not stop
    // after one.
    windowClass.lpszClassName = "TovikClassManagerTest2";
    ASSERT_TRUE(manager.RegisterClass(windowClass));

    manager.UnregisterAll();
    // Both are gone: each can be registered afresh, and unregistering again finds nothing.
    EXPECT_FALSE(Win::UnregisterClassA("TovikClassManagerTest", instance));
    EXPECT_FALSE(Win::UnregisterClassA("TovikClassManagerTest2", instance));
    // Nothing is left to unregister, and the repeated call has to cope with that.
    manager.UnregisterAll();
    EXPECT_EQ(&GetWindowClassManager(), &GetWindowClassManager());

    // The process-wide manager unregisters at unload, as any manager does when it goes.
    {
        CWin32WindowClassManager leaving;
        // windowClass still carries the second name; registering it succeeds because the first
        // manager has given it up. The end of the scope then has to remove it without a call to
        // UnregisterAll.
        ASSERT_TRUE(leaving.RegisterClass(windowClass));
    }
    EXPECT_FALSE(Win::UnregisterClassA("TovikClassManagerTest2", instance));
}

TEST(AcceleratorTable, TheEmptyTableRefusesEveryIdentifier) {
    CAcceleratorTable* table = GetAcceleratorTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, GetAcceleratorTable());
    // Covers both ends of the unsigned range, and 16200 with its two neighbours.
    for (unsigned id : {0u, 16199u, 16200u, 16201u, 0xFFFFFFFFu})
        EXPECT_FALSE(table->Dispatch(id, 0, 0)) << id;
}

} // namespace
