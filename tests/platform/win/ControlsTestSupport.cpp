/*
 * Gives control tests a parent window whose handler logs what its controls report. WM_COMMAND and
 * WM_NOTIFY are both reduced to an id and a code, kept in order of arrival until TakeNotes hands
 * them out and empties the log.
 */
#include "ControlsTestSupport.h"

#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

using namespace Tovik::Platform::Win;

CControlsTest::CControlsTest() {
    InitCommonControls();
    m_handler = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_COMMAND) {
            m_notes.push_back({LoWord(wParam), HiWord(wParam)});
            return 0;
        }
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            m_notes.push_back({static_cast<int>(header->idFrom), static_cast<int>(header->code)});
            // For TCN_SELCHANGING a nonzero result keeps the current tab; other notifications get
            // 0.
            return header->code == static_cast<UINT>(TCN_SELCHANGING) ? refuseTabChange : 0;
        }
        if (colourBrush && (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT ||
                            message == WM_CTLCOLORBTN))
            return reinterpret_cast<LRESULT>(colourBrush);
        return std::nullopt;
    };
    // The window is given the handler's address, so the handler is a member: the destructor's body
    // destroys the window before members go.
    parent = WinTest::MakeWindow(&m_handler, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 400, 300});
}

CControlsTest::~CControlsTest() {
    DestroyWindow(parent);
}

HWND CControlsTest::Make(const char* className, DWORD style, RECT rect, int id, const char* text) {
    return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr,
                           nullptr);
}

std::vector<CControlsTest::SNote> CControlsTest::TakeNotes() {
    return std::exchange(m_notes, {});
}
