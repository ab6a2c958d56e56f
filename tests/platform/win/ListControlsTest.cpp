/*
 * Drives combo boxes, tab controls, a tooltip, scroll bars and an image list through their Win32
 * messages and calls, and compares the answers with fixed Win32 results. User actions go through
 * the shared `driver`, while the fixture's parent window records notifications as pairs of control
 * id and code. `TakeNotes` returns what has gathered since its last call, so a test takes the
 * notes after its setup or counts them from the start. The order within such a list is part of
 * what is checked. The last test compares pixels from a window capture with pixels printed into a
 * memory DC.
 */
#include "ControlsTestSupport.h"

#include "win/Bitmaps.h"
#include "win/Errors.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tovik::Platform::Win;

namespace {

using Controls = CControlsTest;

// Appends in list order, so the first string gets index 0 in an empty combo. The cast is needed
// because CB_ADDSTRING carries the string pointer in lParam.
void AddItems(HWND combo, std::initializer_list<const char16_t*> items) {
    for (const char16_t* item : items)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// Puts the tab at `index` and moves later ones up by one. Just the text is marked in the mask, and
// the cast drops const because the structure is also used for reading text back.
void InsertTab(HWND tab, int index, const char16_t* text) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char16_t*>(text);
    SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// Fills a tool record whose identity is a window handle: TTF_IDISHWND makes `uId` the tool window,
// not a number. The size is a parameter so that a test can pass accepted and refused structure
// sizes. `text` is also used as an output buffer for TTM_GETTEXTW, and then it must point to
// writable memory.
TTTOOLINFOW ToolFor(HWND owner, HWND tool, const char16_t* text, UINT size) {
    TTTOOLINFOW info{};
    info.cbSize = size;
    info.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<char16_t*>(text);
    return info;
}

} // namespace

TEST_F(Controls, ADropDownListSendsItsChoiceAndDismissalSequencesInWin32Order) {
    const HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 150, 34}, 9);
    // WS_VSCROLL is the list's: the box keeps its whole width.
    RECT client{};
    GetClientRect(combo, &client);
    // The rectangle holds edges, not sizes: 150 - 10 gives a width of 140, with nothing taken off
    // for a scroll bar.
    EXPECT_EQ(client.right, 140);
    EXPECT_FALSE(GetWindowLongW(combo, GWL_STYLE) & WS_VSCROLL);
    AddItems(combo, {u"Low", u"Mid", u"High"});
    // Drops whatever the setup sent, so that the next list starts with the choice itself.
    TakeNotes();
    ASSERT_TRUE(driver.ChooseComboItem(combo, "High"));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // CBN_SETFOCUS comes first because the combo did not have the focus yet. The later lists lack
    // it, since the focus stays here until the end of the test.
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{9, CBN_SETFOCUS},
                                               {9, CBN_DROPDOWN},
                                               {9, CBN_SELENDOK},
                                               {9, CBN_CLOSEUP},
                                               {9, CBN_SELCHANGE}}));
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Opened by a click, then dismissed: the selection stays.
    driver.Click(combo, {5, 5});
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    ASSERT_TRUE(driver.DismissCombo(combo));
    // A dismissal ends with CBN_SELENDCANCEL in place of CBN_SELENDOK and sends no CBN_SELCHANGE.
    EXPECT_EQ(TakeNotes(),
              (std::vector<SNote>{{9, CBN_DROPDOWN}, {9, CBN_SELENDCANCEL}, {9, CBN_CLOSEUP}}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(driver.DismissCombo(combo)); // nothing open
    // With three items, index 3 is one past the end, and "Max" names no item. The next list begins
    // at CBN_DROPDOWN, so these failed choices must send no notes either.
    EXPECT_FALSE(driver.ChooseComboItem(combo, 3));
    EXPECT_FALSE(driver.ChooseComboItem(combo, "Max"));
    // Losing the focus while open dismisses.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The list has to close before the focus note goes out: CBN_KILLFOCUS comes after CBN_CLOSEUP.
    SetFocus(parent);
    EXPECT_EQ(TakeNotes(),
              (std::vector<SNote>{
                  {9, CBN_DROPDOWN}, {9, CBN_SELENDCANCEL}, {9, CBN_CLOSEUP}, {9, CBN_KILLFOCUS}}));
}

TEST_F(Controls, ADropDownListAnswersItsItemMessagesSilently) {
    const HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, {10, 10, 150, 34}, 9);
    // The answer is the number of items there is room for, not an error code of zero.
    EXPECT_EQ(SendMessageW(combo, CB_INITSTORAGE, 3, 64), 3);
    // A count of 2 to the power of 40 does not fit in 32 bits. It must be refused as a lack of
    // space, not cut down to a small number.
    EXPECT_EQ(SendMessageW(combo, CB_INITSTORAGE, WPARAM{1} << 40, 0), CB_ERRSPACE);
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Beta")), 1);
    // A null string adds no item, which is why the count below is still 2.
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    // Lengths leave out the terminator: "Beta" answers 4 but needs five characters of the buffer.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 1, 0), 4);
    char16_t text[8] = {};
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_EQ(std::u16string(text), u"Beta");
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 2, 0), CB_ERR);
    // An index out of range fails and also clears the selection, so item 1 is no longer current on
    // the next line.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Selects an item again, so that the reset has a selection to clear along with the items.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Keys change nothing.
    AddItems(combo, {u"x", u"y"});
    // Starting at the first of two items leaves the down key somewhere to go: if it were handled,
    // the index would become 1.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    driver.PressKey(VK_DOWN);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    // The notes were not taken earlier in this test, so a lone focus note also proves that adding,
    // selecting and resetting sent nothing.
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{9, CBN_SETFOCUS}}));
}

TEST_F(Controls, ATabChangeByClickAsksTheParentWhichMayRefuseIt) {
    const HWND tab = Make(WC_TABCONTROLA, WS_TABSTOP, {0, 0, 300, 200}, 11);
    InsertTab(tab, 0, u"General");
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0); // the first one becomes current
    InsertTab(tab, 1, u"Audio");
    InsertTab(tab, 0, u"About"); // before the current one: the current tab stays "General"
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    // The order is now About, General, Audio. The current tab is still General, but its index has
    // moved from 0 to 1.
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(TakeNotes().empty());

    ASSERT_TRUE(driver.ClickTab(tab, "Audio"));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    // The parent is asked with TCN_SELCHANGING first and hears of the change with TCN_SELCHANGE
    // afterwards.
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{11, TCN_SELCHANGING}, {11, TCN_SELCHANGE}}));
    // Makes the parent refuse the next change. The control then stays on index 2 and must leave
    // out TCN_SELCHANGE.
    refuseTabChange = 1;
    ASSERT_TRUE(driver.ClickTab(tab, 0));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{11, TCN_SELCHANGING}}));
    ASSERT_TRUE(driver.ClickTab(tab, 2)); // the current tab: nothing to ask
    EXPECT_TRUE(TakeNotes().empty());

    // TCM_SETCURSEL answers the previous index, here 2, and moves to 0. It sends no notes, so the
    // parent gets no chance to refuse.
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 0, 0), 2);
    // An index past the last tab answers -1 and, unlike CB_SETCURSEL on a combo, leaves the
    // current one alone.
    EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(TakeNotes().empty());
    SendMessageW(tab, TCM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
    EXPECT_FALSE(driver.ClickTab(tab, 0));
}

TEST_F(Controls, TabsLieInOneRowSizedByTheirText) {
    const HWND tab = Make(WC_TABCONTROLA, 0, {0, 0, 300, 200}, 11);
    SendMessageW(tab, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    InsertTab(tab, 0, u"One");
    InsertTab(tab, 1, u"Second");
    HDC hdc = GetDC(tab);
    // Text extents depend on the font selected in the DC, so it must be the one the tab control
    // was given.
    SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE one{};
    SIZE second{};
    // A tab is as wide as its text plus 12, and the row starts 2 pixels in. If "One" measured 20,
    // the second tab would begin at 2 + 20 + 12 = 34.
    GetTextExtentPoint32W(hdc, u"One", 3, &one);
    GetTextExtentPoint32W(hdc, u"Second", 6, &second);
    TEXTMETRICW metrics{};
    GetTextMetricsW(hdc, &metrics);
    ReleaseDC(tab, hdc);
    // A click just inside the second tab's left edge selects it; just before it does not.
    const int secondLeft = 2 + one.cx + 12;
    // The row is the text height plus 8 tall and starts at y 2. A height of 16 would put its
    // middle at 2 + 24 / 2 = 14.
    const int middleY = 2 + (metrics.tmHeight + 8) / 2;
    driver.Click(tab, {secondLeft - 1, middleY});
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    driver.Click(tab, {secondLeft, middleY});
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    // Tab 1 is current by now, so a hit on the first tab would show as index 0. The last of these
    // clicks has an x inside the first tab, so its y alone must keep it from selecting.
    driver.Click(tab, {0, middleY});                           // left of the first tab
    driver.Click(tab, {secondLeft + second.cx + 12, middleY}); // right of the last
    driver.Click(tab, {10, 2 + metrics.tmHeight + 8});         // below the row
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
}

TEST_F(Controls, ATooltipShowsOnARelayedMoveAndStaysHiddenWhileDeactivated) {
    const HWND button = Make(WC_BUTTONA, 0, {10, 10, 90, 34}, 7, "Go");
    const HWND other = Make(WC_BUTTONA, 0, {10, 50, 90, 74}, 8, "Stop");
    // Made as the windowing layer makes it: no window style, owned by the parent.
    const HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 10,
                                     10, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // The style passed in lacks WS_POPUP, so the tooltip class has to add it. That also makes
    // `parent` the owner and not the parent of the window.
    EXPECT_EQ(GetWindowLongW(tip, GWL_STYLE) & WS_POPUP, static_cast<LONG>(WS_POPUP));
    EXPECT_EQ(GetWindow(tip, GW_OWNER), parent);
    for (const UINT size : {48u, 60u, 80u}) {
        TTTOOLINFOW wrong = ToolFor(parent, button, u"x", size);
        EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&wrong)));
    }
    // On a 64-bit build the structure is 56 bytes up to the text pointer, 64 with `lParam` and 72
    // with the reserved pointer. Sizes 64 and 72 both register `other`, so adding a known tool
    // again must succeed.
    for (const UINT size : {56u, 64u, 72u}) {
        TTTOOLINFOW info = ToolFor(parent, size == 56u ? button : other, u"Start now", size);
        EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info))) << size;
    }
    // Builds the message an application would pass on from its loop. The window in it decides
    // which tool is meant.
    auto relayMove = [&](HWND over) {
        MSG msg{over, WM_MOUSEMOVE, 0, MakeLParam(3, 3), 0, {}, 0};
        SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    };
    EXPECT_FALSE(driver.IsTooltipShown(tip));
    relayMove(button);
    EXPECT_TRUE(driver.IsTooltipShown(tip));
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(driver.GetTooltipText(tip), "Start now");
    // Changes the text while the tip is showing, without another mouse move.
    TTTOOLINFOW update = ToolFor(parent, button, u"Go on", 72);
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&update));
    EXPECT_EQ(driver.GetTooltipText(tip), "Go on");
    relayMove(parent); // off every tool
    EXPECT_FALSE(driver.IsTooltipShown(tip));
    EXPECT_FALSE(IsWindowVisible(tip));

    relayMove(button);
    // Deactivating hides the tip at once, and moves relayed after that are ignored.
    SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    EXPECT_FALSE(driver.IsTooltipShown(tip));
    relayMove(button);
    EXPECT_FALSE(driver.IsTooltipShown(tip));
    SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
    EXPECT_FALSE(driver.IsTooltipShown(tip)); // until the next relayed move
    relayMove(button);
    EXPECT_TRUE(driver.IsTooltipShown(tip));

    // TTM_GETTEXTW fills the caller's buffer within the size given in wParam.
    char16_t buffer[4] = {u'?', u'?', u'?', u'?'};
    TTTOOLINFOW query = ToolFor(parent, button, buffer, 72);
    // The limit of 3 counts the terminator: "Go on" is cut to "Go" plus a null, and the fourth
    // character must keep its question mark.
    SendMessageW(tip, TTM_GETTEXTW, 3, reinterpret_cast<LPARAM>(&query));
    EXPECT_EQ(std::u16string(buffer), u"Go");
    EXPECT_EQ(buffer[3], u'?');
    DestroyWindow(tip);
}

TEST_F(Controls, ScrollInfoIsClampedAsOnWin32) {
    const HWND view = WinTest::MakeWindow(nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                                          parent, {0, 0, 200, 100});
    // A call's input with the state expected after it. Fields outside `mask` are left at 0 and
    // ignored, and the size and mask inside `expected` are not compared.
    struct SCase {
        UINT mask;
        int min, max;
        UINT page;
        int pos;
        SCROLLINFO expected; // range, page and position after the call
    };
    // The cases run in order on one bar, so each starts from the state the one before left. The
    // highest position is max - (page - 1): 100 - 9 = 91 in the second case. In the fourth, page
    // 500 is cut to the span of 101, which leaves position 0. Page 0 takes nothing off, so 30
    // becomes 20 in the fifth.
    const SCase cases[] = {
        {SIF_ALL, 0, 100, 10, 50, {28, 0, 0, 100, 10, 50, 0}},
        {SIF_POS, 0, 0, 0, 95, {28, 0, 0, 100, 10, 91, 0}}, // max - (page - 1)
        {SIF_POS, 0, 0, 0, -5, {28, 0, 0, 100, 10, 0, 0}},
        {SIF_PAGE, 0, 0, 500, 0, {28, 0, 0, 100, 101, 0, 0}}, // page up to the span
        {SIF_RANGE | SIF_PAGE | SIF_POS, 10, 20, 0, 30, {28, 0, 10, 20, 0, 20, 0}},
        {SIF_RANGE, 50, 40, 0, 0, {28, 0, 50, 50, 0, 50, 0}}, // max below min reads as min
        {SIF_RANGE | SIF_PAGE | SIF_POS, -10, 10, 5, -20, {28, 0, -10, 10, 5, -10, 0}},
    };
    for (const SCase& each : cases) {
        const SCROLLINFO in{sizeof(SCROLLINFO), each.mask, each.min, each.max,
                            each.page,          each.pos,  0};
        const int position = SetScrollInfo(view, SB_VERT, &in, TRUE);
        SCROLLINFO out{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(view, SB_VERT, &out));
        // SetScrollInfo answers the position after clamping, not the one requested.
        EXPECT_EQ(position, each.expected.nPos);
        EXPECT_EQ(out.nMin, each.expected.nMin);
        EXPECT_EQ(out.nMax, each.expected.nMax);
        EXPECT_EQ(out.nPage, each.expected.nPage);
        EXPECT_EQ(out.nPos, each.expected.nPos);
    }
    // The horizontal bar is separate; wrong sizes and bars are refused.
    SCROLLINFO horizontal{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // The vertical bar was left at -10, so a 0 here shows that the two bars keep separate state.
    ASSERT_TRUE(GetScrollInfo(view, SB_HORZ, &horizontal));
    EXPECT_EQ(horizontal.nPos, 0);
    // 24 bytes is the structure without its last field, `nTrackPos`. The full size is 28.
    SCROLLINFO wrong{24, SIF_ALL, 0, 10, 0, 5, 0};
    // Clears the last error, so that the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(SetScrollInfo(view, SB_VERT, &wrong, FALSE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetScrollInfo(view, SB_VERT, &wrong));
    SCROLLINFO good{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(view, 2, &good));

    // The driver's scroll actions reach the window, a thumb track with its clamped position.
    std::vector<std::pair<UINT, WPARAM>> seen;
    // Records scroll messages and gives no answer of its own. The window gets this object's
    // address, so the handler and `seen` must outlive it.
    WinTest::Handler handler = [&](HWND, UINT message, WPARAM wParam,
                                   LPARAM) -> std::optional<LRESULT> {
        if (message == WM_VSCROLL || message == WM_HSCROLL)
            seen.emplace_back(message, wParam);
        return std::nullopt;
    };
    const HWND scripted =
        WinTest::MakeWindow(&handler, WS_CHILD | WS_VISIBLE | WS_VSCROLL, parent, {0, 0, 100, 100});
    // Range 0 to 50 with page 11 allows positions up to 50 - 10 = 40, so the thumb track to 45
    // arrives with 40 in its high word.
    SCROLLINFO range{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 50, 11, 0, 0};
    SetScrollInfo(scripted, SB_VERT, &range, FALSE);
    driver.ScrollBar(scripted, SB_VERT, SB_THUMBTRACK, 45);
    // The window has no WS_HSCROLL style, yet the action arrives as WM_HSCROLL, with 0 as its
    // position.
    driver.ScrollBar(scripted, SB_HORZ, SB_PAGEDOWN);
    EXPECT_EQ(seen,
              (std::vector<std::pair<UINT, WPARAM>>{{WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 40)},
                                                    {WM_HSCROLL, MakeWParam(SB_PAGEDOWN, 0)}}));
    DestroyWindow(scripted);
    DestroyWindow(view);
}

TEST_F(Controls, ImageListsCopyEachImageOfABitmap) {
    // Room for 5 images at first, growing by 4. The two strips below bring 6, so the list has to
    // grow.
    const HIMAGELIST list = ImageList_Create(16, 16, ILC_COLORDDB, 5, 4);
    ASSERT_NE(list, nullptr);
    HDC screen = GetDC(nullptr);
    const HBITMAP strip = CreateCompatibleBitmap(screen, 48, 16);
    const HBITMAP narrow = CreateCompatibleBitmap(screen, 8, 16);
    ReleaseDC(nullptr, screen);
    // The 48-pixel strip holds 48 / 16 = 3 images. The answer is the index of the first one added:
    // 0, then 3.
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    // 8 pixels are less than one image width, so there is nothing to add.
    EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
    // The bitmaps can go because the list holds copies, as the unchanged count shows.
    DeleteObject(strip);
    DeleteObject(narrow);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    // The tab control keeps the list it is given and answers the previous one.
    const HWND tab = Make(WC_TABCONTROLA, 0, {0, 0, 200, 100}, 1);
    EXPECT_EQ(SendMessageW(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)), 0);
    // Passing 0 takes the list off the tab and hands it back, still alive. The test must destroy
    // it itself.
    EXPECT_EQ(SendMessageW(tab, TCM_SETIMAGELIST, 0, 0), reinterpret_cast<LRESULT>(list));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_Create(0, 16, 0, 1, 1), nullptr);
}

TEST_F(Controls, ControlsPaintFlatWithTheParentsBrushAndPrintIntoAnyDc) {
    // The fixture's parent supplies this brush to its controls, so it must be set before they
    // paint and outlive them.
    colourBrush = CreateSolidBrush(0x0000FF00); // green
    const HWND label = Make(WC_STATICA, SS_LEFT, {10, 10, 110, 40}, 4, "");
    const HWND check = Make(WC_BUTTONA, BS_AUTOCHECKBOX, {10, 50, 110, 70}, 5, "");
    // Taken before the check is set, to have an unmarked picture for comparison.
    const CImage unchecked = driver.CaptureWindow(check);
    EXPECT_EQ(driver.CaptureWindow(label).GetPixel(50, 15), 0xFF00FF00u);
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    const CImage checked = driver.CaptureWindow(check);
    // The check mark fills the middle of the 13-pixel box; the background is the parent's brush.
    EXPECT_NE(checked.GetPixel(6, 10), unchecked.GetPixel(6, 10));
    // The control has no text, so x 60 is plain background well to the right of the box.
    EXPECT_EQ(checked.GetPixel(60, 10), 0xFF00FF00u);
    // WM_PRINTCLIENT draws the same into a memory DC.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The same 100 x 20 size as the check box, so pixel positions match those in the capture.
    const HBITMAP target = CreateCompatibleBitmap(screen, 100, 20);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(memory, target);
    SendMessageW(check, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    EXPECT_EQ(GetPixel(memory, 6, 10), 0u);           // the black mark
    EXPECT_EQ(GetPixel(memory, 60, 10), 0x0000FF00u); // the brush
    // The bitmap has to leave the DC before it is deleted, so the old one goes back in first.
    SelectObject(memory, old);
    DeleteObject(target);
    DeleteDC(memory);
    DestroyWindow(label);
    DestroyWindow(check);
    // Deleted after both windows, which paint with it. Clearing the field keeps the fixture from
    // holding a dead handle.
    DeleteObject(colourBrush);
    colourBrush = nullptr;
}
