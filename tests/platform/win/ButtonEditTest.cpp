/*
 * Drives button, edit and static controls with simulated mouse and keyboard input or direct
 * messages, then checks their state and the notifications that reach the parent. TakeNotes hands
 * over what has gathered since it was last called, so a test also calls it just to drop the notes
 * of a setup step. The edit tests build on the text, caret and selection left by the steps before,
 * so their order matters. Clipboard contents are set and read through CSystemClipboard directly,
 * apart from the edit box under test.
 */
#include "ControlsTestSupport.h"

#include "system/SystemClipboard.h"
#include "win/Clipboard.h"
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
using Tovik::Platform::CSystemClipboard;

namespace {

using Controls = CControlsTest;

// Reads at most 255 characters and cuts longer text. The zeroed buffer yields an empty string if
// nothing is written.
std::string TextOf(HWND hwnd) {
    char buffer[256] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

// Takes both ends through the pointers, since the message's return value has only 16 bits for
// each.
std::pair<DWORD, DWORD> Selection(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The address of the static token stands for the opener, and each call up to Close has to pass the
// same one. The stored size includes the terminating zero, which ClipboardText relies on to find
// the end.
void PutOnClipboard(const std::u16string& text) {
    static const int token = 0;
    auto& clipboard = CSystemClipboard::Instance();
    ASSERT_TRUE(clipboard.Open(&token));
    clipboard.Empty(&token);
    clipboard.SetData(&token, CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    clipboard.Close(&token);
}

// Answers an empty string both when the clipboard is busy and when it holds no Unicode text, so a
// caller cannot tell the two apart.
std::u16string ClipboardText() {
    static const int token = 0;
    auto& clipboard = CSystemClipboard::Instance();
    std::u16string text;
    if (!clipboard.Open(&token))
        return text;
    if (const auto* data = clipboard.GetData(&token, CF_UNICODETEXT))
        text.assign(reinterpret_cast<const char16_t*>(data->data()));
    clipboard.Close(&token);
    return text;
}

// The order in which an edit box reports one change: EN_UPDATE first, then EN_CHANGE.
constexpr int kChange[] = {EN_UPDATE, EN_CHANGE};

} // namespace

TEST_F(Controls, EachClassAnswersWM_GETDLGCODEAsItsWin32Counterpart) {
    struct SCase {
        const char* className;
        DWORD style;
        LRESULT answer;
    };
    // The answers are sets of bits. The three buttons share 0x2000; a plain push button adds 0x20
    // and the default one 0x10, while a check box adds neither. That difference is what the
    // BM_SETSTYLE steps below look for.
    const SCase cases[] = {
        {WC_BUTTONA, BS_PUSHBUTTON, 0x2020},    {WC_BUTTONA, BS_DEFPUSHBUTTON, 0x2010},
        {WC_BUTTONA, BS_AUTOCHECKBOX, 0x2000},  {WC_EDITA, ES_AUTOHSCROLL, 0x89},
        {WC_COMBOBOXA, CBS_DROPDOWNLIST, 0x81}, {WC_TABCONTROLA, 0, 0x1},
        {WC_STATICA, SS_LEFT, 0x100},
    };
    for (const SCase& each : cases) {
        const HWND control = Make(each.className, each.style, {0, 0, 80, 24}, 1);
        ASSERT_NE(control, nullptr) << each.className;
        EXPECT_EQ(SendMessageW(control, WM_GETDLGCODE, 0, 0), each.answer) << each.className;
        DestroyWindow(control);
    }
    // BM_SETSTYLE makes a push button the default one and back, keeping its other styles.
    const HWND button = Make(WC_BUTTONA, BS_PUSHBUTTON | WS_TABSTOP, {0, 0, 80, 24}, 1);
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), 0x2010);
    EXPECT_TRUE(GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP);
    SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), 0x2020);
}

TEST_F(Controls, CommonControlsInitialiseWithTheirStructureSizeOnly) {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    // The structure is two 32-bit fields, 8 bytes, so 12 is a wrong size. The last error is
    // cleared first so that the code read afterwards must come from this call.
    init.dwSize = 12;
    SetLastError(0);
    EXPECT_FALSE(InitCommonControlsEx(&init));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    const HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP,
                                     0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(tip, nullptr);
    DestroyWindow(tip);
}

TEST_F(Controls, AButtonClicksWhenReleasedInsideAndACheckBoxTogglesFirst) {
    const HWND button = Make(WC_BUTTONA, BS_PUSHBUTTON, {10, 10, 90, 34}, 7, "OK");
    driver.Click(button, {5, 5});
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{7, BN_CLICKED}}));
    // Pressed inside, released outside: no click, and the capture is given back.
    driver.MoveTo(button, {5, 5});
    driver.Press();
    // The capture is what brings the release to the button although the pointer has left it by
    // then. Without it the button would stay pressed and never learn that the click was called
    // off.
    EXPECT_EQ(GetCapture(), button);
    driver.MoveTo(button, {200, 5});
    driver.Release();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(TakeNotes().empty());

    const HWND check = Make(WC_BUTTONA, BS_AUTOCHECKBOX, {10, 50, 120, 70}, 8, "Loud");
    // The click also gives the check box the focus, which the space key below depends on.
    driver.Click(check, {3, 3});
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{8, BN_CLICKED}}));
    // Space clicks the focused check box on its release.
    driver.KeyDown(VK_SPACE);
    // Pressing the key alone must not toggle yet; the state changes when it is released.
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    driver.KeyUp(VK_SPACE);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{8, BN_CLICKED}}));
    // BM_SETCHECK says nothing; BM_CLICK toggles and tells; disabled, BM_CLICK does nothing.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(TakeNotes().empty());
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{8, BN_CLICKED}}));
    EnableWindow(check, FALSE);
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_TRUE(TakeNotes().empty());
    // A push button keeps no check state.
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Controls, AnEditBoxTypesDeletesAndNotifiesEveryChange) {
    const HWND edit = Make(WC_EDITA, ES_AUTOHSCROLL, {10, 10, 200, 30}, 3);
    driver.Click(edit, {5, 5});
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{3, EN_SETFOCUS}}));
    driver.TypeText("ab");
    EXPECT_EQ(TextOf(edit), "ab");
    // Each typed character is a change of its own, so two characters give two pairs.
    EXPECT_EQ(TakeNotes(),
              (std::vector<SNote>{{3, EN_UPDATE}, {3, EN_CHANGE}, {3, EN_UPDATE}, {3, EN_CHANGE}}));
    // Moves the caret between "a" and "b", so the X lands in the middle and the caret follows it.
    // Backspace then removes the X before the caret and Delete the "b" after it, leaving "a".
    driver.PressKey(VK_LEFT);
    driver.TypeText("X");
    EXPECT_EQ(TextOf(edit), "aXb");
    driver.PressKey(VK_BACK);
    driver.PressKey(VK_DELETE);
    EXPECT_EQ(TextOf(edit), "a");
    // Drops the notes of the three edits above, so that the next check sees only what the idle
    // Delete causes.
    TakeNotes();
    // Deleting nothing is no change.
    driver.PressKey(VK_DELETE);
    EXPECT_TRUE(TakeNotes().empty());
    // Setting the text is a change too, and puts the caret at the start.
    SetWindowTextA(edit, "hello");
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{3, kChange[0]}, {3, kChange[1]}}));
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 0}));
    driver.PressKey(VK_END, CTestDriver::kShift);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 5}));
    // Replaces the selected "hello" as a whole. The caret ends behind the new text with nothing
    // selected, at 3, and the replacement counts as one change, not as a deletion plus an
    // insertion.
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"bye"));
    EXPECT_EQ(TextOf(edit), "bye");
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{3, 3}));
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{3, kChange[0]}, {3, kChange[1]}}));
}

TEST_F(Controls, EM_SETSELClampsToTheTextAndMinusOneStartDeselects) {
    const HWND edit = Make(WC_EDITA, 0, {10, 10, 200, 30}, 3, "abcdef");
    struct SCase {
        WPARAM start;
        LPARAM end;
        std::pair<DWORD, DWORD> selection;
    };
    // The cases run on the same edit box and in this order, as the last one depends on the one
    // before. There the selection is made from 4 back to 1, so it is reported sorted as {1, 4}
    // while the caret stands at 1.
    const SCase cases[] = {
        {0, -1, {0, 6}},
        {2, 99, {2, 6}},
        {99, 99, {6, 6}},
        {4, 1, {1, 4}},
        {static_cast<WPARAM>(-1), 0, {1, 1}}, // the caret (at 1 after the case before) stays
    };
    for (const SCase& each : cases) {
        SendMessageW(edit, EM_SETSEL, each.start, each.end);
        EXPECT_EQ(Selection(edit), each.selection) << each.start << "," << each.end;
    }
    SendMessageW(edit, EM_SETSEL, 1, 3);
    // With null pointers the answer still comes packed in the return value, the start in the low
    // half and the end in the high half: 1 and 3 give 0x30001.
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MakeLParam(1, 3));
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(Controls, AnEditBoxCutsCopiesAndPastesThroughTheProcessClipboard) {
    const HWND edit = Make(WC_EDITA, ES_AUTOHSCROLL, {10, 10, 200, 30}, 3, "one two");
    driver.Click(edit, {5, 5});
    TakeNotes();
    SendMessageW(edit, EM_SETSEL, 0, 3);
    driver.PressKey('C', CTestDriver::kControl);
    EXPECT_EQ(ClipboardText(), u"one");
    EXPECT_TRUE(TakeNotes().empty()); // copying changes nothing
    // Selects " two" with its leading space. Cutting it leaves the caret at 3, behind "one", which
    // is where the paste below inserts.
    SendMessageW(edit, EM_SETSEL, 3, 7);
    driver.PressKey('X', CTestDriver::kControl);
    EXPECT_EQ(ClipboardText(), u" two");
    EXPECT_EQ(TextOf(edit), "one");
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{3, EN_UPDATE}, {3, EN_CHANGE}}));
    // A single line takes the clipboard's text up to its first line break.
    PutOnClipboard(u"1st\r\n2nd");
    driver.PressKey('V', CTestDriver::kControl);
    EXPECT_EQ(TextOf(edit), "one1st");
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{3, EN_UPDATE}, {3, EN_CHANGE}}));
    // Ctrl+A selects all; WM_CLEAR deletes it.
    driver.PressKey('A', CTestDriver::kControl);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 6}));
    SendMessageW(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(edit), "");
    EXPECT_EQ(TakeNotes(), (std::vector<SNote>{{3, EN_UPDATE}, {3, EN_CHANGE}}));
    // While the application holds the clipboard open, the commands find it busy.
    ASSERT_TRUE(OpenClipboard(parent));
    SendMessageW(edit, WM_PASTE, 0, 0);
    CloseClipboard();
    EXPECT_EQ(TextOf(edit), "");
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(Controls, AStaticLetsTheMouseThroughUnlessItNotifies) {
    const HWND plain = Make(WC_STATICA, SS_LEFT, {10, 10, 100, 30}, 4, "Label");
    const HWND notifying = Make(WC_STATICA, SS_NOTIFY, {10, 40, 100, 60}, 5, "Link");
    POINT inPlain{15, 15};
    POINT inNotifying{15, 45};
    // WM_NCHITTEST takes screen coordinates, while the points are given relative to the parent.
    ClientToScreen(parent, &inPlain);
    ClientToScreen(parent, &inNotifying);
    EXPECT_EQ(SendMessageW(plain, WM_NCHITTEST, 0, MakeLParam(inPlain.x, inPlain.y)),
              HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(notifying, WM_NCHITTEST, 0, MakeLParam(inNotifying.x, inNotifying.y)),
              HTCLIENT);
    driver.Trace(nullptr, {WM_LBUTTONDOWN});
    driver.Click(plain, {5, 5});
    driver.Click(notifying, {5, 5});
    // The press on the plain label arrives at the parent, because HTTRANSPARENT passes the mouse
    // on to the window beneath. The notifying label keeps its own press.
    EXPECT_EQ(WinTest::Calls(driver.TakeTrace()),
              (std::vector<std::pair<HWND, UINT>>{{parent, WM_LBUTTONDOWN},
                                                  {notifying, WM_LBUTTONDOWN}}));
}

TEST_F(Controls, ADoubleClickCountsAsAPressAndIsReportedOnlyWithBS_NOTIFY) {
    for (const bool notify : {false, true}) {
        const HWND button = Make(WC_BUTTONA, notify ? BS_NOTIFY : 0, {10, 10, 90, 34}, 7, "OK");
        driver.DoubleClick(button, {5, 5});
        // The first release gives the first click, the second press the double-click note, and the
        // second release another click. Without BS_NOTIFY only the middle note is missing.
        const std::vector<SNote> expected =
            notify ? std::vector<SNote>{{7, BN_CLICKED}, {7, BN_DOUBLECLICKED}, {7, BN_CLICKED}}
                   : std::vector<SNote>{{7, BN_CLICKED}, {7, BN_CLICKED}};
        EXPECT_EQ(TakeNotes(), expected) << notify;
        DestroyWindow(button);
    }
}

TEST_F(Controls, AnEditBoxDrawsItsSelectionOverTheTextAndKeepsTheCaretInView) {
    const HWND edit = Make(WC_EDITA, ES_AUTOHSCROLL, {10, 10, 110, 30}, 3, "abcd");
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, 2);
    HDC hdc = GetDC(edit);
    // A DC from GetDC does not take over the font set with WM_SETFONT, so the same font is
    // selected here. Otherwise the measured width would not match the text that the edit box
    // draws.
    SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE two{};
    GetTextExtentPoint32W(hdc, u"ab", 2, &two);
    TEXTMETRICW metrics{};
    GetTextMetricsW(hdc, &metrics);
    ReleaseDC(edit, hdc);
    RECT client{};
    GetClientRect(edit, &client);
    // A system colour has red in its lowest byte and the captured image has blue there, so the two
    // are swapped and opaque alpha is added: 0x00D77800 becomes 0xFF0078D7.
    const std::uint32_t highlight = 0xFF000000u | ((GetSysColor(COLOR_HIGHLIGHT) & 0xFF) << 16) |
                                    (GetSysColor(COLOR_HIGHLIGHT) & 0xFF00) |
                                    ((GetSysColor(COLOR_HIGHLIGHT) >> 16) & 0xFF);
    // The band runs from the 1-pixel margin to the end of "ab": its edges, read where no glyph
    // is (the top row of the band), are exact.
    const int bandTop = (client.bottom - metrics.tmHeight) / 2;
    CImage image = driver.CaptureWindow(edit);
    // The band covers the columns from 1 up to and including two.cx. If "ab" is 14 pixels wide,
    // columns 1 to 14 are highlighted, and 0 and 15 are not.
    EXPECT_NE(image.GetPixel(0, bandTop), highlight);
    EXPECT_EQ(image.GetPixel(1, bandTop), highlight);
    EXPECT_EQ(image.GetPixel(two.cx, bandTop), highlight);
    EXPECT_NE(image.GetPixel(two.cx + 1, bandTop), highlight);
    // A text longer than the box scrolls so that the caret at its end stays inside.
    SetWindowTextA(edit, "a long line of text that does not fit in the box");
    // Selecting everything puts the caret behind the last character, which forces the box to
    // scroll to the end of the text.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    image = driver.CaptureWindow(edit);
    // The caret (one pixel of the text colour) ends up one pixel inside the right edge, after
    // the band; the band's start has scrolled out on the left, so no margin shows there.
    EXPECT_EQ(image.GetPixel(client.right - 2, bandTop), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(client.right - 3, bandTop), highlight);
    EXPECT_EQ(image.GetPixel(0, bandTop), highlight);
}
