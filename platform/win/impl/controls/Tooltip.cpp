// The "tooltips_class32" class: a top-level popup that shows a tool's text as soon as a relayed
// mouse move lands on the tool, and hides when the mouse leaves every tool, a button is relayed
// or TTM_ACTIVATE turns it off. Nothing is timed: there is no show delay and no automatic pop.
#include "win/impl/controls/Controls.h"

#include "win/Controls.h"
#include "win/Dpi.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Text.h"
#include "win/impl/controls/ControlSupport.h"

#include <vector>

namespace Tovik::Platform::Win::Impl {

namespace {

// Shows a tool's text in a popup, driven by mouse messages that the application relays. Tools are
// added first; each relayed move is then matched against them by ToolAt, and Relay calls Show or
// Hide with the result. Show measures the text, places the window below the cursor and records the
// tool's index, which Paint and ShownTooltipText use to find the text. Tools are only ever
// appended here, so that index stays valid.
struct STool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    std::u16string text;
};

// A maxWidth above 0 wraps the text at that width; any other value keeps it on a single line, both
// when measuring and when painting.
struct STooltipState : SControlState {
    std::vector<STool> tools;
    bool active = true;
    int shown = -1; // the tool whose text shows, or -1
    int maxWidth = -1;
};

constexpr int kTextMargin = 3;
constexpr int kBelowCursor = 20;

// The status font of the non-client metrics, made once for every tooltip of the process.
HFONT StatusFont() {
    // All tips share this one handle, so a single tip must not delete it when it goes away.
    static const HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        return CreateFontIndirectW(&metrics.lfStatusFont);
    }();
    return font;
}

// Callers may be built with an older, shorter structure. The fields read here, up to lpszText, are
// present in the shortest one too.
bool SizeAccepted(UINT size) noexcept {
    return size == TTTOOLINFOW_V1_SIZE || size == TTTOOLINFOW_V2_SIZE ||
           size == TTTOOLINFOW_V3_SIZE;
}

// A tool's text: a callback marker or a resource number shows nothing (neither is offered).
std::u16string TextOfTool(const char16_t* text) {
    // Has to come before ViewOf, because such values are not addresses of text. A null pointer
    // also falls below the limit and gives an empty text.
    if (reinterpret_cast<std::uintptr_t>(text) < 0x10000 ||
        text == reinterpret_cast<const char16_t*>(-1))
        return {};
    return std::u16string(ViewOf(text));
}

// A tool is known by its window and id together. If the same pair was added twice, the earlier one
// is found.
STool* FindTool(STooltipState& state, const TTTOOLINFOW& info) {
    for (STool& tool : state.tools) {
        if (tool.hwnd == info.hwnd && tool.id == info.uId)
            return &tool;
    }
    return nullptr;
}

// A tool flagged TTF_IDISHWND covers the whole window whose handle is its id, and its rectangle is
// ignored. Others need the point, in client coordinates of the relayed window, to lie in their
// rectangle. Where tools overlap, the one added first wins.
int ToolAt(const STooltipState& state, HWND hwnd, POINT point) {
    for (std::size_t i = 0; i < state.tools.size(); ++i) {
        const STool& tool = state.tools[i];
        const bool hit = (tool.flags & TTF_IDISHWND)
                             ? reinterpret_cast<HWND>(tool.id) == hwnd
                             : tool.hwnd == hwnd && Contains(tool.rect, point);
        if (hit)
            return static_cast<int>(i);
    }
    return -1;
}

HWND TopLevelOf(HWND hwnd) {
    // Stops at the first window that is not a child; for a popup, GetParent would go on to its
    // owner.
    while (hwnd && (StyleOf(hwnd) & WS_CHILD))
        hwnd = GetParent(hwnd);
    return hwnd;
}

void Hide(HWND hwnd, STooltipState& state) {
    // Moves outside the tools call this again and again, so a hidden tip returns at once.
    if (state.shown < 0)
        return;
    state.shown = -1;
    ShowWindow(hwnd, SW_HIDE);
}

void Show(HWND hwnd, STooltipState& state, int tool) {
    const std::u16string& text = state.tools[static_cast<std::size_t>(tool)].text;
    // A tool without text also takes down the tip of the tool the mouse came from.
    if (text.empty()) {
        Hide(hwnd, state);
        return;
    }
    if (state.shown == tool)
        return; // stays where it appeared until the mouse leaves the tool
    // Set before the window appears, since Paint draws no text while shown is -1.
    state.shown = tool;
    // DT_CALCRECT draws nothing and shrinks or extends this box to the text; the large width
    // stands for no limit.
    RECT box{0, 0, state.maxWidth > 0 ? state.maxWidth : 0x7FFF, 0};
    if (HDC hdc = GetDC(hwnd)) {
        SelectControlFont(hdc, state);
        DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &box,
                  DT_CALCRECT | DT_NOPREFIX | (state.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
        ReleaseDC(hwnd, hdc);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // The added 2 is the frame, one pixel a side: a text of 80 by 13 gives a window of 88 by 21,
    // and Paint's inset of 4 leaves the same 80 by 13. SWP_NOACTIVATE keeps the active window,
    // which Relay compares with.
    SetWindowPos(hwnd, HWND_TOPMOST, cursor.x, cursor.y + kBelowCursor,
                 box.right - box.left + 2 * kTextMargin + 2,
                 box.bottom - box.top + 2 * kTextMargin + 2, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Relay(HWND hwnd, STooltipState& state, const MSG& relayed) {
    if (relayed.message != WM_MOUSEMOVE) {
        // The left, right and middle button messages are numbered in one run, so this covers
        // presses, releases and double clicks. Other messages, such as the wheel, leave the tip
        // alone.
        const bool button =
            relayed.message >= WM_LBUTTONDOWN && relayed.message <= WM_MBUTTONDBLCLK;
        if (button)
            Hide(hwnd, state);
        return;
    }
    const int tool = ToolAt(state, relayed.hwnd, PointOf(relayed.lParam));
    // Without TTS_ALWAYSTIP a tip shows only while the tool's top-level window is the active one.
    const bool allowed =
        (StyleOf(hwnd) & TTS_ALWAYSTIP) || TopLevelOf(relayed.hwnd) == GetActiveWindow();
    if (tool < 0 || !state.active || !allowed)
        Hide(hwnd, state);
    else
        Show(hwnd, state, tool);
}

void Paint(HWND hwnd, const STooltipState& state, HDC hdc, const RECT& client) {
    FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
    DrawFlatFrame(hdc, client, 1, COLOR_WINDOWFRAME);
    if (state.shown < 0)
        return;
    SelectControlFont(hdc, state);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    const std::u16string& text = state.tools[static_cast<std::size_t>(state.shown)].text;
    RECT box{client.left + kTextMargin + 1, client.top + kTextMargin + 1,
             client.right - kTextMargin - 1, client.bottom - kTextMargin - 1};
    const UINT prefix = (StyleOf(hwnd) & TTS_NOPREFIX) ? DT_NOPREFIX : 0;
    DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &box,
              prefix | (state.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
}

} // namespace

// Gives a copy of the text, or nullopt while no tool is shown.
std::optional<std::u16string> ShownTooltipText(HWND tooltip) {
    const auto state = ControlStateOf<STooltipState>(tooltip);
    if (!state || state->shown < 0)
        return std::nullopt;
    return state->tools[static_cast<std::size_t>(state->shown)].text;
}

LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const auto state = ControlStateFor<STooltipState>(hwnd, message);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Does not return: the message goes on to DefControlProc below with the font and styles
    // already in place.
    if (message == WM_NCCREATE) {
        // Whatever style it was made with, a tip is a popup tool window of its owner.
        state->font = StatusFont();
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((StyleOf(hwnd) & ~WS_CHILD) | WS_POPUP));
        SetWindowLongW(hwnd, GWL_EXSTYLE,
                       GetWindowLongW(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_TOOLWINDOW));
    }
    // The tool messages carry a TTTOOLINFOW; no other message's lParam is read as one.
    const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
    const bool toolMessage =
        message == TTM_ADDTOOLW || message == TTM_UPDATETIPTEXTW || message == TTM_GETTEXTW;
    // The order matters: cbSize may be read only once the message is known to carry this structure
    // and the pointer is not null.
    const bool infoValid = toolMessage && info && SizeAccepted(info->cbSize);
    switch (message) {
    case TTM_ADDTOOLW:
        if (!infoValid)
            return FALSE;
        state->tools.push_back(
            STool{info->uFlags, info->hwnd, info->uId, info->rect, TextOfTool(info->lpszText)});
        return TRUE;
    case TTM_UPDATETIPTEXTW:
        if (infoValid) {
            if (STool* tool = FindTool(*state, *info)) {
                tool->text = TextOfTool(info->lpszText);
                // The pointer's distance from the start of the vector is the tool's index, the
                // form in which shown is kept.
                if (state->shown == static_cast<int>(tool - state->tools.data())) {
                    const int shown = state->shown;
                    // Show returns early for the tool already showing, so the index is cleared to
                    // have a new, non-empty text measured and placed.
                    state->shown = -1;
                    Show(hwnd, *state, shown);
                }
            }
        }
        return 0;
    case TTM_GETTEXTW:
        // wParam is the size of the buffer in lpszText, in characters.
        if (infoValid && info->lpszText) {
            // An unknown tool yields an empty string. The size is capped before the cast, as a
            // larger one would not fit an int.
            const STool* tool = FindTool(*state, *info);
            CopyToBuffer(tool ? std::u16string_view(tool->text) : std::u16string_view(),
                         info->lpszText, static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
        }
        return 0;
    case TTM_RELAYEVENT:
        if (const auto* relayed = reinterpret_cast<const MSG*>(lParam))
            Relay(hwnd, *state, *relayed);
        return 0;
    case TTM_ACTIVATE:
        // Turning tips off hides the current one at once; turning them on shows nothing until the
        // next relayed move.
        state->active = wParam != 0;
        if (!state->active)
            Hide(hwnd, *state);
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int previous = state->maxWidth;
        // Show uses the new width the next time it measures; the window's present size is not
        // changed here.
        state->maxWidth = static_cast<int>(lParam);
        return previous;
    }
    case WM_NCHITTEST:
        // Lets the mouse through to the window below, so a tip under the cursor does not take the
        // moves meant for the tool.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        break;
    }
    return DefControlProc(hwnd, message, wParam, lParam, *state,
                          [&](HDC hdc, const RECT& client) { Paint(hwnd, *state, hdc, client); });
}

} // namespace Tovik::Platform::Win::Impl
