/*
 * Returns events to the window's original procedure and works out which keys a native control
 * wants. PassOn replays the native event behind a framework event, and does nothing when there is
 * none. WantsKey sends the control a WM_GETDLGCODE query, and WantsKeyForCode turns the answer's
 * bits into yes or no for one key.
 */
#include "gui/windows/NativeTargets.h"

#include "gui/input/Win32Events.h"
#include "win/Messages.h"

namespace Tovik::GUI {
namespace {

namespace Win = Platform::Win;

bool HasCode(Win::LRESULT code, Win::LRESULT bits) {
    return (code & bits) != 0;
}

bool WantsKeyForCode(Win::LRESULT code, Keys::EVirtualKey key) {
    if (HasCode(code, Win::DLGC_WANTALLKEYS))
        return true;
    // This test must precede the general switch: a control reporting DLGC_HASSETSEL gets arrows
    // and characters even without DLGC_WANTARROWS or DLGC_WANTCHARS. Enter and Escape are refused,
    // and Tab still needs DLGC_WANTTAB.
    if (HasCode(code, Win::DLGC_HASSETSEL)) {
        switch (key) {
        case Keys::kEnter:
        case Keys::kEscape:
            return false;
        case Keys::kTab:
            return HasCode(code, Win::DLGC_WANTTAB);
        default:
            return true;
        }
    }
    switch (key) {
    case Keys::kCharacter:
        return HasCode(code, Win::DLGC_WANTCHARS);
    case Keys::kEnter:
        return HasCode(code, Win::DLGC_DEFPUSHBUTTON);
    case Keys::kSpace:
        return HasCode(code, Win::DLGC_BUTTON | Win::DLGC_RADIOBUTTON | Win::DLGC_UNDEFPUSHBUTTON |
                                 Win::DLGC_DEFPUSHBUTTON);
    case Keys::kTab:
        return HasCode(code, Win::DLGC_WANTTAB);
    case Keys::kArrowUp:
    case Keys::kArrowDown:
    case Keys::kArrowLeft:
    case Keys::kArrowRight:
        return HasCode(code, Win::DLGC_WANTARROWS);
    default:
        return false;
    }
}

} // namespace

// The native event is the window procedure's own, on its stack for this message: its result is
// what the message returns.
void CallDefaultWindowProcFor(IWindowProc& owner, const IEvent& event) {
    if (const INativeEvent* native = event.GetNativeEvent())
        owner.CallDefaultWindowProc(const_cast<INativeEvent&>(*native));
}

void CNativeMouseTarget::PassOn(const IEvent& event) {
    CallDefaultWindowProcFor(*m_owner, event);
}

void CNativeKeyboardTarget::PassOn(const IEvent& event) {
    CallDefaultWindowProcFor(*m_owner, event);
}

bool CNativeKeyboardTarget::WantsKey(const IKeyEvent& event) {
    const INativeEvent* native = event.GetNativeEvent();
    if (!native)
        return false;
    // A separate event carries the query, so its answer does not overwrite the result of the key
    // message being handled. The zero lParam asks about the control in general, not about one
    // particular message.
    CWin32NativeEvent query(native->GetHandle(), Win::WM_GETDLGCODE, native->GetWParam(), 0);
    m_owner->CallDefaultWindowProc(query);
    return WantsKeyForCode(query.GetResult(), event.GetKey());
}

} // namespace Tovik::GUI
