/*
 * Routes native messages to the window's handlers and decides where keys and focus go.
 * ProcessNativeEvent wraps the messages it handles in typed events for the events handler or the
 * keyboard target, and leaves others to CWindowBase. A key the target declines is generally posted
 * to the parent window, or given to CWindowBase when there is no parent, so it can climb through
 * nested windows. Tab presses are taken out before the target is asked and move the focus among
 * sibling windows.
 */
#include "gui/windows/Window.h"

#include "gui/input/Win32Events.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

CWindow::CWindow()
    : m_eventsHandler(*this)
    , m_keyboard(*this) {}

CWindow::~CWindow() = default;

bool CWindow::CreateInWidgetImpl(IWidget& parent) {
    IWidget* host = parent.GetHostWidget();
    return host != nullptr && CreateSystemObjectImpl(*host);
}

bool CWindow::CreateInWindowImpl(IWindow& parent) {
    return Create(parent.GetHandle());
}

bool CWindow::CreateSystemObjectImpl(IWidget& parent) {
    return Create(parent.GetParentHandle());
}

void CWindow::ProcessNativeEvent(INativeEvent& event) {
    switch (event.GetMessage()) {
    case Win::WM_CREATE: {
        const CWin32OpenEvent open(event);
        if (GetEventsHandler().OnCreate(open)) {
            event.SetResult(0);
            m_defaultButtons.SetDefaultButton(m_defaultButtons.GetDefaultButton());
        } else {
            // Answering WM_CREATE with -1 makes the system destroy the window and the creating
            // call return null.
            event.SetResult(-1);
        }
        return;
    }
    case Win::WM_DESTROY:
        GetEventsHandler().OnDestroy(Private::CEvent(event));
        return;
    case Win::WM_MOVE:
        GetPosition();
        GetEventsHandler().OnMove(CWin32PositionEvent(event));
        return;
    case Win::WM_SIZE:
        StoreSize();
        GetEventsHandler().OnSize(CWin32SizeEvent(event));
        return;
    case Win::WM_SETFOCUS:
        GetKeyboardTarget().OnFocusGained(Private::CEvent(event));
        return;
    case Win::WM_KILLFOCUS:
        GetKeyboardTarget().OnFocusLost(Private::CEvent(event));
        return;
    case Win::WM_ENABLE:
        GetEventsHandler().OnEnable(CWin32EnableEvent(event));
        return;
    case Win::WM_GETDLGCODE:
        // The built-in target leaves the answer to default processing. Any other target claims all
        // keys, so that dialog navigation does not consume them first.
        if (&GetKeyboardTarget() == &m_keyboard)
            CWindowBase::ProcessNativeEvent(event);
        else
            event.SetResult(Win::DLGC_WANTALLKEYS);
        return;
    case Win::WM_KEYDOWN:
    case Win::WM_CHAR:
        HandleKeyDownOrChar(event);
        return;
    case Win::WM_KEYUP:
        HandleKeyUp(event);
        return;
    case Win::WM_HOTKEY:
        GetKeyboardTarget().OnHotKey(CWin32HotKeyEvent(event));
        return;
    default:
        // Without a handle the remaining messages are ignored, except WM_NCDESTROY, the last one a
        // window receives.
        if (m_handle != nullptr || event.GetMessage() == Win::WM_NCDESTROY)
            CWindowBase::ProcessNativeEvent(event);
        return;
    }
}

void CWindow::HandleKeyDownOrChar(INativeEvent& event) {
    const CWin32KeyEvent key(event);
    if (key.GetKey() == Keys::kTab) {
        MoveFocusByTab();
        return;
    }
    IKeyboardTarget& target = GetKeyboardTarget();
    if (target.WantsKey(key)) {
        target.OnKeyDown(key);
        return;
    }
    Win::HWND owner = GetParentHandle();
    // An unwanted character stays here and is not posted to the parent; only key-down messages go
    // further.
    if (owner == nullptr || event.GetMessage() == Win::WM_CHAR) {
        CWindowBase::ProcessNativeEvent(event);
        return;
    }
    Win::BYTE state[256] = {};
    Win::GetKeyboardState(state);
    char16_t buffer[4] = {};
    // Bits 16 to 23 of lParam hold the scan code: 0x001E0001 gives 0x1E. A zero or negative count
    // means no ordinary character, so the key goes straight to the parent.
    const int count = Win::ToUnicode(static_cast<Win::UINT>(event.GetWParam()),
                                     static_cast<Win::UINT>((event.GetLParam() >> 16) & 0xFF),
                                     state, buffer, 4, 0);
    if (count >= 1) {
        const CWin32NativeEvent character(m_handle, Win::WM_CHAR,
                                          static_cast<Win::WPARAM>(buffer[0]), event.GetLParam());
        // A wanted character arrives as its own message.
        if (target.WantsKey(CWin32KeyEvent(character)))
            return;
    }
    Win::PostMessageW(owner, event.GetMessage(), event.GetWParam(), event.GetLParam());
}

void CWindow::HandleKeyUp(INativeEvent& event) {
    const CWin32KeyEvent key(event);
    IKeyboardTarget& target = GetKeyboardTarget();
    if (target.WantsKey(key)) {
        target.OnKeyUp(key);
        return;
    }
    Win::HWND owner = GetParentHandle();
    if (owner != nullptr)
        Win::PostMessageW(owner, event.GetMessage(), event.GetWParam(), event.GetLParam());
    else
        CWindowBase::ProcessNativeEvent(event);
}

namespace {

bool IsShiftDown() {
    // The high bit of a key state means the key is down and the lowest bit is its toggle. The mask
    // drops the toggle: 0x0001 alone counts as up.
    return ((Win::GetKeyState(Win::VK_LSHIFT) | Win::GetKeyState(Win::VK_RSHIFT)) & 0xFF80) != 0;
}

// The sibling in the direction, wrapping around to the far end.
Win::HWND StepSibling(Win::HWND window, Win::UINT direction, Win::UINT wrap) {
    Win::HWND next = Win::GetWindow(window, direction);
    return next != nullptr ? next : Win::GetWindow(window, wrap);
}

} // namespace

// Tab walks towards GW_HWNDPREV and Shift+Tab towards GW_HWNDNEXT. When this window itself has the
// focus, the search begins with its first child; otherwise it begins beside the focused window.
// With siblings A, B, C in z-order and the focus on B, Tab tries A, then C, then B.
void CWindow::MoveFocusByTab() {
    const bool shift = IsShiftDown();
    const Win::UINT direction = shift ? Win::GW_HWNDNEXT : Win::GW_HWNDPREV;
    const Win::UINT wrap = shift ? Win::GW_HWNDFIRST : Win::GW_HWNDLAST;
    Win::HWND focus = Win::GetFocus();
    Win::HWND start = focus == m_handle
                          ? Win::GetWindow(m_handle, Win::GW_CHILD)
                          : (focus != nullptr ? StepSibling(focus, direction, wrap) : nullptr);
    if (start == nullptr)
        return;
    Win::HWND candidate = start;
    do {
        if (Win::IsWindowEnabled(candidate) && HasTabStopStyle(candidate)) {
            Win::SetFocus(candidate);
            return;
        }
        // Wrapping makes the walk circular, so meeting the starting window again is what ends it.
        candidate = StepSibling(candidate, direction, wrap);
    } while (candidate != nullptr && candidate != start);
    // With no enabled tab stop in the circle, the focus request goes to the first candidate
    // anyway.
    Win::SetFocus(start);
}

} // namespace Tovik::GUI
