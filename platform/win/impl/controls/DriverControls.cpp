// The test driver's actions on the standard controls.
#include "win/Controls.h"
#include "win/Driver.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"
#include "win/impl/Text.h"
#include "win/impl/controls/Controls.h"

namespace Tovik::Platform::Win {

// Plays a user's actions on controls and reports whether they could be done. The methods check the
// target first, then act by a simulated click, a message or a direct call into the control's code.
// Those that do not end in Click themselves call Pump before returning.
bool CTestDriver::ChooseComboItem(HWND combo, int index) {
    if (!IsWindowEnabled(combo) || index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0))
        return false;
    // A closed list is opened by a click in the middle of the box, so the box also gets the focus
    // as it would from a user.
    if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
        RECT client{};
        GetClientRect(combo, &client);
        Click(combo, POINT{client.right / 2, client.bottom / 2});
    }
    const bool chosen = Impl::ChooseComboItemByUser(combo, index);
    Pump();
    return chosen;
}

bool CTestDriver::ChooseComboItem(HWND combo, const char* text) {
    const int index = Impl::FindComboItem(combo, Impl::Utf8ToUtf16(text));
    return index >= 0 && ChooseComboItem(combo, index);
}

bool CTestDriver::DismissCombo(HWND combo) {
    // Asked first because DismissComboByUser also answers true for a list that is already closed.
    if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
        return false;
    const bool dismissed = Impl::DismissComboByUser(combo);
    Pump();
    return dismissed;
}

bool CTestDriver::ClickTab(HWND tab, int index) {
    RECT rect{};
    if (!IsWindowEnabled(tab) || !Impl::TabItemRect(tab, index, &rect))
        return false;
    Click(tab, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    return true;
}

bool CTestDriver::ClickTab(HWND tab, const char* text) {
    const int index = Impl::FindTabItem(tab, Impl::Utf8ToUtf16(text));
    return index >= 0 && ClickTab(tab, index);
}

void CTestDriver::ScrollBar(HWND hwnd, int bar, int request, int trackPos) {
    if (request == SB_THUMBTRACK) {
        // The full position goes into the scroll info because the message has only 16 bits for it:
        // 70000 would arrive as 4464.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, trackPos};
        SetScrollInfo(hwnd, bar, &info, FALSE);
        GetScrollInfo(hwnd, bar, &info);
        trackPos = info.nTrackPos;
    } else {
        trackPos = 0;
    }
    SendMessageW(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                 MakeWParam(static_cast<WORD>(request), static_cast<WORD>(trackPos)), 0);
    Pump();
}

bool CTestDriver::IsTooltipShown(HWND tooltip) const {
    return Impl::ShownTooltipText(tooltip).has_value();
}

std::string CTestDriver::GetTooltipText(HWND tooltip) const {
    // A hidden tooltip and one with empty text both give an empty string; IsTooltipShown tells
    // them apart.
    const auto text = Impl::ShownTooltipText(tooltip);
    return text ? Impl::Utf16ToUtf8(*text) : std::string();
}

} // namespace Tovik::Platform::Win
