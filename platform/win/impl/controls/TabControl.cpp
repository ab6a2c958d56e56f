// The "SysTabControl32" class: one row of tabs over a flat body. A click on another tab asks the
// parent (TCN_SELCHANGING, a non-zero answer keeps the current tab), then tells it
// (TCN_SELCHANGE); messages change the current tab without asking.
#include "win/impl/controls/Controls.h"

#include "win/Controls.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Window.h"
#include "win/impl/Text.h"
#include "win/impl/controls/ControlSupport.h"

#include <vector>

namespace Tovik::Platform::Win::Impl {

namespace {

// Runs a tab control from a vector of tabs and the index of the current one. Tab rectangles are
// not stored: painting, hit testing and TabItemRect each compute them anew from the texts, font
// and image size, so they agree without a cache to refresh. Window messages edit the state and
// invalidate the window, and a click goes through HitTab to ChangeByUser, the one path that
// notifies the parent about a selection.
struct STab {
    std::u16string text;
    int image = -1;
};

// The index current is -1 exactly while there are no tabs; insertion and deletion keep it so, and
// Paint relies on it when indexing. The image list is only referred to: nothing here destroys it.
struct STabState : SControlState {
    std::vector<STab> tabs;
    int current = -1;
    HIMAGELIST images = nullptr;
};

constexpr int kPadding = 6; // each side of a tab's label
constexpr int kRowTop = 2;
constexpr int kFirstLeft = 2;

// The tabs' rectangles, left to right, in client coordinates.
std::vector<RECT> Layout(HWND hwnd, const STabState& state) {
    std::vector<RECT> rects;
    SIZE image{};
    // False for a null list or one that is no longer found; tabs then get no room for an image.
    const bool haveImages = ImageListImageSize(state.images, &image);
    int x = kFirstLeft;
    for (const STab& tab : state.tabs) {
        const SIZE label = MeasureText(hwnd, state, tab.text);
        // A label 40 wide gives 52, and 71 with an image 16 wide (16 plus a gap of 3). The first
        // tab then runs from 2 to 73 and the next starts at 73.
        int width = label.cx + 2 * kPadding;
        if (haveImages && tab.image >= 0)
            width += image.cx + kPadding / 2;
        // Adds 8 in all, so a label 13 high gives a tab from 2 to 23. The image's height plays no
        // part.
        const int height = label.cy + 2 * kPadding / 2 + 2;
        rects.push_back(RECT{x, kRowTop, x + width, kRowTop + height});
        x += width;
    }
    return rects;
}

// Returns -1 for a point outside the tabs, which ChangeByUser takes as nothing to do.
int HitTab(HWND hwnd, const STabState& state, POINT point) {
    const std::vector<RECT> rects = Layout(hwnd, state);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (Contains(rects[i], point))
            return static_cast<int>(i);
    }
    return -1;
}

void Paint(HWND hwnd, const STabState& state, HDC hdc, const RECT& client) {
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SelectControlFont(hdc, state);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    const std::vector<RECT> rects = Layout(hwnd, state);
    // The body starts where the first tab ends; without tabs it fills the client area.
    const int bodyTop = rects.empty() ? client.top : rects.front().bottom;
    const RECT body{client.left, bodyTop, client.right, client.bottom};
    DrawFlatFrame(hdc, body, 1, COLOR_BTNSHADOW);
    SIZE image{};
    const bool haveImages = ImageListImageSize(state.images, &image);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool current = static_cast<int>(i) == state.current;
        RECT tab = rects[i];
        // The current tab stands out: lighter, and joined to the body.
        FillRect(hdc, &tab, GetSysColorBrush(current ? COLOR_WINDOW : COLOR_BTNFACE));
        DrawFlatFrame(hdc, tab, 1, COLOR_BTNSHADOW);
        if (current) {
            // Paints over the bottom line of the tab's frame but spares its side lines: for a tab
            // from 2 to 73 with bottom 23, that is row 22, columns 3 to 71.
            const RECT join{tab.left + 1, tab.bottom - 1, tab.right - 1, tab.bottom};
            FillRect(hdc, &join, GetSysColorBrush(COLOR_WINDOW));
        }
        // Must match the widths reserved in Layout, or the label would not fit its tab.
        tab.left += kPadding;
        if (haveImages && state.tabs[i].image >= 0)
            tab.left += image.cx + kPadding / 2;
        const std::u16string& text = state.tabs[i].text;
        DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &tab,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (state.focused && state.current >= 0) {
        const RECT& tab = rects[static_cast<std::size_t>(state.current)];
        const RECT focus{tab.left + 2, tab.top + 2, tab.right - 2, tab.bottom - 2};
        DrawFlatFrame(hdc, focus, 1, COLOR_BTNTEXT);
    }
}

// A click on another tab: the parent may refuse the change.
void ChangeByUser(HWND hwnd, STabState& state, int tab) {
    if (tab < 0 || tab == state.current)
        return;
    // The parent is asked while the old tab is still current, and told only after the new index is
    // stored, so a TCM_GETCURSEL sent from either notification gets the fitting answer.
    if (NotifyParent(hwnd, TCN_SELCHANGING))
        return;
    state.current = tab;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, TCN_SELCHANGE);
}

} // namespace

// Leaves rect untouched when the window has no tab state or the index is out of range.
bool TabItemRect(HWND tab, int index, RECT* rect) {
    const auto state = ControlStateOf<STabState>(tab);
    if (!state || index < 0 || index >= static_cast<int>(state->tabs.size()))
        return false;
    *rect = Layout(tab, *state)[static_cast<std::size_t>(index)];
    return true;
}

// The text must match exactly; among tabs with equal text the leftmost is found.
int FindTabItem(HWND tab, const std::u16string& text) {
    const auto state = ControlStateOf<STabState>(tab);
    if (!state)
        return -1;
    for (std::size_t i = 0; i < state->tabs.size(); ++i) {
        if (state->tabs[i].text == text)
            return static_cast<int>(i);
    }
    return -1;
}

LRESULT TabControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    const auto state = ControlStateFor<STabState>(hwnd, message);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    auto& tabs = state->tabs;
    const int count = static_cast<int>(tabs.size());
    // The signed cast lets an index of -1 arrive as a negative number, which the checks below
    // refuse.
    const auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item || index < 0)
            return -1;
        STab tab;
        // A field the mask leaves out keeps its default: empty text, or image -1 for none.
        if (item->mask & TCIF_TEXT)
            tab.text = ViewOf(item->pszText);
        if (item->mask & TCIF_IMAGE)
            tab.image = item->iImage;
        // An index past the end appends: 5 with 3 tabs becomes 3. If tab 1 is current, inserting
        // at 0 or 1 makes it tab 2, while inserting at 2 leaves its number alone.
        const int at = std::min(index, count);
        tabs.insert(tabs.begin() + at, std::move(tab));
        // The current tab stays the same tab; the first one of an empty control becomes current.
        if (state->current < 0)
            state->current = 0;
        else if (at <= state->current)
            ++state->current;
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_GETCURSEL:
        return state->current;
    case TCM_SETCURSEL: {
        // A refused index leaves the current tab as it was. After this check there is at least one
        // tab, so the previous index returned below is not -1.
        if (index < 0 || index >= count)
            return -1;
        const int previous = state->current;
        state->current = index;
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    case TCM_DELETEALLITEMS:
        tabs.clear();
        // Has to go with the clearing, since Paint uses current as an index into the tabs'
        // rectangles.
        state->current = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_SETIMAGELIST: {
        // Handed back so that the caller, who still owns the old list, can destroy or reuse it.
        const HIMAGELIST previous = state->images;
        state->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_LBUTTONDOWN:
    // In a class that receives double clicks, the second of two quick presses arrives as this
    // message, so it is treated as a press too.
    case WM_LBUTTONDBLCLK: {
        // Focus is taken even when the click hits no tab or the parent refuses the change.
        SetFocus(hwnd);
        ChangeByUser(hwnd, *state, HitTab(hwnd, *state, PointOf(lParam)));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state->focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        break;
    }
    return DefControlProc(hwnd, message, wParam, lParam, *state,
                          [&](HDC hdc, const RECT& client) { Paint(hwnd, *state, hdc, client); });
}

} // namespace Tovik::Platform::Win::Impl
