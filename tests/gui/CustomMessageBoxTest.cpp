/*
 * Tests the custom message box on two levels. The first builds the dialog template in memory and
 * reads its items, styles and serialized bytes directly, without showing anything. The second runs
 * ShowCustomMessageBox, which does not return until the box has ended; a test therefore queues its
 * actions with driver.OnIdle beforehand, and they run while the box waits. The return value
 * carries the outcome: a button's id, 1 for Escape on a box without labels, or -1 for a box that
 * ended unanswered.
 */
#include "gui/windows/CustomMessageBox.h"

#include "GuiTestSupport.h"
#include "support/GdiObjectCounts.h"
#include "system/SystemClipboard.h"
#include "win/Clipboard.h"
#include "win/Dialogs.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;

struct SBase {
    int x;
    int y;
};

// The horizontal unit is in the low word and the vertical one in the high word. A dialog unit is a
// quarter of the first and an eighth of the second, hence pixels * 4 / x and pixels * 8 / y in the
// tests.
SBase BaseUnits() {
    const Win::LONG base = Win::GetDialogBaseUnits();
    return {static_cast<int>(base & 0xFFFF), static_cast<int>((base >> 16) & 0xFFFF)};
}

// Labels are separated by line feeds and become buttons in that order; an empty string counts as
// no labels.
MessageBoxOptions WithLabels(const char* labels) {
    MessageBoxOptions options;
    options.customButtons = labels;
    return options;
}

using CMessageBoxLayout = CFixture;

// Three lines start higher than one, at 24 instead of 32 pixels. The left edge leaves room for the
// icon: with a 32-pixel icon it is 16 + 32 + 24 = 72.
TEST_F(CMessageBoxLayout, IconAndMessageRectanglesFollowTheLineCount) {
    const SBase base = BaseUnits();
    const int icon = Win::GetSystemMetrics(Win::SM_CXICON);
    struct SCase {
        const char* text;
        int top;
    } const cases[] = {{"One line", 32}, {"First line\nsecond line\nthird line", 24}};
    for (const SCase& c : cases) {
        // Style 0x30 adds an icon item in front of the message, so the list is icon, message, OK.
        // With style 0, as in the next test, the message comes first.
        CXDialogTemplate box(nullptr, c.text, "Caption", 0x30, MessageBoxOptions{}, true);
        const auto& items = box.GetItems();
        ASSERT_EQ(items.size(), 3u) << c.text;
        EXPECT_EQ(items[0].id, CXDialogTemplate::kIconId);
        // Multiplying before the integer division keeps the precision: with base units of 8 by 16,
        // 24 pixels become 12 units in both directions.
        EXPECT_EQ(items[0].x, 24 * 4 / base.x);
        EXPECT_EQ(items[0].y, 24 * 8 / base.y);
        EXPECT_EQ(items[0].cx, (icon + 2) * 4 / base.x);
        EXPECT_EQ(items[1].id, CXDialogTemplate::kMessageId);
        EXPECT_EQ(items[1].text, c.text);
        EXPECT_EQ(box.GetMessageRect().top, c.top) << c.text;
        EXPECT_EQ(box.GetMessageRect().left, 16 + icon + 24);
        EXPECT_EQ(items[1].y, c.top * 8 / base.y);
        // The OK button, default, right-aligned 16 pixels from the box's right edge.
        EXPECT_EQ(items[2].id, Win::IDOK);
        // WS_CHILD, WS_VISIBLE and WS_TABSTOP, plus BS_DEFPUSHBUTTON in the lowest bit.
        EXPECT_EQ(items[2].style, 0x50010001u);
        EXPECT_EQ(items[2].text, "OK");
        // Position, width and box size are whole dialog units, so their rounding may add up to a
        // small difference.
        EXPECT_NEAR(items[2].x + items[2].cx, box.GetWidth() - 16 * 4 / base.x, 2);
    }
}

// The fifth label is dropped, and the four that remain get the ids 23 to 26.
TEST_F(CMessageBoxLayout, FiveLabelsGiveFourButtonsInARow) {
    const SBase base = BaseUnits();
    CXDialogTemplate box(nullptr, "Choose", nullptr, 0, WithLabels("A\nB\nC\nD\nE"), true);
    const auto& items = box.GetItems();
    ASSERT_EQ(items.size(), 5u); // the message and four buttons
    for (int i = 0; i < 4; ++i) {
        const CXDialogItem& button = items[1 + i];
        EXPECT_EQ(button.id, 23 + i);
        EXPECT_EQ(button.classAtom, 0x80);
        EXPECT_EQ(button.text, std::string(1, static_cast<char>('A' + i)));
        EXPECT_EQ(button.style, i == 0 ? 0x50010001u : 0x50010000u);
        // The message takes index 0, so items[i] is the button before this one: for i = 1 it is
        // button A.
        if (i > 0) { // 6 pixels between buttons
            EXPECT_NEAR(button.x - (items[i].x + items[i].cx), 6 * 4 / base.x, 1);
        }
    }
    // A null caption is replaced by this text.
    EXPECT_EQ(box.GetCaption(), "Error");
}

// Walks the block as the dialog manager would: header, menu, class, title, then the items, each at
// a multiple of four bytes.
TEST_F(CMessageBoxLayout, TemplateBlockHoldsHeaderCaptionAndAlignedItems) {
    CXDialogTemplate box(nullptr, "Text", "Cap\xC3\xA9", 0x10, WithLabels("Yes\nNo"), true);
    Win::HLOCAL block = box.CreateTemplateBlock();
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(Win::LocalLock(block));
    Win::DLGTEMPLATE header;
    std::memcpy(&header, bytes, sizeof header);
    // DS_SETFONT (0x40) is not among these bits, so no font fields stand between the title and the
    // first item.
    EXPECT_EQ(header.style, 0x90C80880u);
    EXPECT_EQ(header.cdit, 4);
    EXPECT_EQ(header.cx, box.GetWidth());
    EXPECT_EQ(header.cy, box.GetHeight());
    const auto* words = reinterpret_cast<const char16_t*>(bytes + sizeof header);
    EXPECT_EQ(words[0], 0); // menu
    EXPECT_EQ(words[1], 0); // class
    EXPECT_EQ(std::u16string(words + 2), u"Cap\u00e9");
    // The header's 18 bytes, the two empty words and the title's four characters with their
    // terminator: 18 + 4 + 10 = 32. The two UTF-8 bytes of the last letter have become one UTF-16
    // unit.
    std::size_t at = sizeof header + 4 + 5 * 2;
    const Win::WORD ids[] = {1000, 1001, 23, 24};
    const Win::WORD atoms[] = {0x82, 0x82, 0x80, 0x80};
    const char16_t* texts[] = {u"", u"Text", u"Yes", u"No"};
    for (int i = 0; i < 4; ++i) {
        // Rounds up to the next multiple of four. The icon item runs from 32 to 58, so the message
        // item starts at 60.
        at = (at + 3) & ~std::size_t{3};
        Win::DLGITEMTEMPLATE item;
        std::memcpy(&item, bytes + at, sizeof item);
        EXPECT_EQ(item.id, ids[i]);
        EXPECT_EQ(item.x, box.GetItems()[i].x);
        const auto* rest = reinterpret_cast<const char16_t*>(bytes + at + sizeof item);
        // 0xFFFF says that the class is given as an atom in the next word: 0x80 for a button, 0x82
        // for a static control.
        EXPECT_EQ(rest[0], 0xFFFF);
        EXPECT_EQ(rest[1], atoms[i]);
        const std::u16string text(rest + 2);
        EXPECT_EQ(text, texts[i]);
        at += sizeof item + 4 + (text.size() + 1) * 2;
        EXPECT_EQ(*reinterpret_cast<const char16_t*>(bytes + at), 0); // creation data
        at += 2;
    }
    Win::LocalUnlock(block);
    Win::LocalFree(block);
}

// The text has 2 + 2 + 3 = 7 bytes. Limits 6 and 5 fall inside the last character and cut back to
// 4 bytes; limit 3 falls inside the second-last and cuts back to 2.
TEST(CutUtf8, NeverSplitsACharacter) {
    std::string text = "ab\xC3\xA9\xE2\x82\xAC";
    const std::pair<std::size_t, std::string> cases[] = {
        {9, text}, {7, text}, {6, "ab\xC3\xA9"}, {5, "ab\xC3\xA9"}, {3, "ab"}, {0, ""}};
    for (const auto& [limit, expected] : cases) {
        std::string cut = text;
        CutUtf8(cut, limit);
        EXPECT_EQ(cut, expected) << limit;
    }
}

// Keeping 1023 bytes would leave a lone lead byte 0xC3 at the end, so the whole character goes.
TEST_F(CMessageBoxLayout, OverlongCaptionIsCutAtACharacterBoundary) {
    std::string caption(1022, 'x');
    caption += "\xC3\xA9"; // 1024 bytes, the last character across the limit
    CXDialogTemplate box(nullptr, "t", caption.c_str(), 0, MessageBoxOptions{}, true);
    EXPECT_EQ(box.GetCaption(), std::string(1022, 'x'));
}

// The driver's own pumping bypasses the box's loop, so keys are posted to the focus window for
// the loop to receive them, as the system queues typed keys.
class CMessageBoxRun : public CFixture {
protected:
    // Meaningful only inside an idle callback, while the box is up and active.
    static Win::HWND Box() { return Win::GetActiveWindow(); }
    static void PostKey(int vk) { Win::PostMessageW(Win::GetFocus(), Win::WM_KEYDOWN, vk, 1); }
};

// Without labels the box has just OK, and Escape counts as pressing it; with labels no button
// stands for Escape.
TEST_F(CMessageBoxRun, EscapeAnswersOkWithoutLabelsAndMinusOneWithThem) {
    const std::pair<const char*, int> cases[] = {{"", 1}, {"One\nTwo", -1}};
    for (const auto& [labels, expected] : cases) {
        driver.OnIdle([] { PostKey(Win::VK_ESCAPE); });
        const MessageBoxOptions options = WithLabels(labels);
        EXPECT_EQ(
            ShowCustomMessageBox(nullptr, "Text", "Caption", kMessageBoxBuiltInTexts, &options),
            expected)
            << labels;
    }
}

// A box shown, painted and closed gives back every GDI object it made (fonts, brushes, the
// icon's bitmaps, device contexts).
TEST_F(CMessageBoxRun, AShownPaintedAndClosedBoxLeavesNoGdiObjectBehind) {
    const auto show = [&] {
        // Capturing before Escape makes the box paint, so that objects made for painting are
        // counted too.
        driver.OnIdle([&] {
            EXPECT_GT(driver.CaptureWindow(Box(), false).Width(), 0);
            PostKey(Win::VK_ESCAPE);
        });
        const MessageBoxOptions options = WithLabels("One\nTwo");
        EXPECT_EQ(ShowCustomMessageBox(nullptr, "Text\nover two lines", "Caption", 0x30, &options),
                  -1);
    };
    show(); // fills the process-wide caches
    // Taken between two identical runs: what is made once is already included, and what each run
    // leaves behind shows as a difference.
    const SGdiObjectCounts before = SGdiObjectCounts::Take(driver);
    show();
    EXPECT_EQ(SGdiObjectCounts::Take(driver), before);
}

TEST_F(CMessageBoxRun, AButtonClickAnswersItsIdAndReenablesTheOwner) {
    Win::HWND owner = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
    bool ownerDisabled = false;
    driver.OnIdle([&] {
        // Has to be read while the box is up, because the owner is enabled again by the time the
        // call returns.
        ownerDisabled = !Win::IsWindowEnabled(owner);
        driver.Click(Win::GetDlgItem(Box(), 24), {5, 5});
        // The click was delivered by the driver's pumping: wake the box's waiting loop.
        Win::PostMessageW(owner, Win::WM_NULL, 0, 0);
    });
    const MessageBoxOptions options = WithLabels("One\nTwo\nThree");
    EXPECT_EQ(ShowCustomMessageBox(owner, "Pick", "Caption", 0, &options), 24);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
    Win::DestroyWindow(owner);
}

// A host closing the editor whose window owns the box (the window itself, or the top-level
// window that a child's box belongs to): the box ends unanswered instead of waiting for an
// answer that can no longer come.
TEST_F(CMessageBoxRun, ABoxWhoseOwnerIsDestroyedEndsUnanswered) {
    for (const bool child : {false, true}) {
        SCOPED_TRACE(child ? "a child owner" : "a top-level owner");
        Win::HWND top =
            CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
        Win::HWND owner = top;
        if (child) {
            owner = Win::CreateWindowExW(0, u"STATIC", u"", Win::WS_CHILD | Win::WS_VISIBLE, 0, 0,
                                         100, 100, top, nullptr, nullptr, nullptr);
            ASSERT_NE(owner, nullptr);
        }
        // The wake-up message needs a window that outlives the owner.
        Win::HWND other = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        driver.OnIdle([&] {
            Win::DestroyWindow(owner);
            // Destroyed by the driver's pumping: wake the box's waiting loop.
            Win::PostMessageW(other, Win::WM_NULL, 0, 0);
        });
        const MessageBoxOptions options = WithLabels("Yes\nNo");
        EXPECT_EQ(ShowCustomMessageBox(owner, "Sure?", "Caption", 0, &options), -1);
        EXPECT_FALSE(Win::IsWindow(owner));
        // The top-level window survives its child and must accept input again; in the other case
        // the callback has already destroyed it.
        if (child) {
            EXPECT_TRUE(Win::IsWindowEnabled(top));
            Win::DestroyWindow(top);
        }
        Win::DestroyWindow(other);
    }
}

// Time is read from the driver's clock, on which the 3 seconds must be exactly 3000 milliseconds.
TEST_F(CMessageBoxRun, ClosesItselfAfterItsTimeOut) {
    driver.SetAutoAdvance(true);
    const long long start = driver.Now();
    MessageBoxOptions options;
    options.autoCloseSeconds = 3;
    EXPECT_EQ(ShowCustomMessageBox(nullptr, "Soon gone", "Caption", 0, &options), -1);
    EXPECT_EQ(driver.Now() - start, 3000);
}

TEST_F(CMessageBoxRun, ControlCCopiesTheFramedContentAndKeepsTheBoxOpen) {
    bool stillOpen = false;
    // A posted key message does not change the modifier state, so Ctrl is pressed through the
    // driver. It is released only in the second callback, after the box has had its turn to handle
    // the C.
    driver.OnIdle([this] {
        driver.KeyDown(Win::VK_CONTROL);
        PostKey('C');
    });
    driver.OnIdle([&] {
        driver.KeyUp(Win::VK_CONTROL);
        stillOpen = Box() != nullptr;
        PostKey(Win::VK_ESCAPE);
    });
    const MessageBoxOptions options = WithLabels("&Save\nCancel");
    EXPECT_EQ(ShowCustomMessageBox(nullptr, "Body", "Title", 0x40, &options), -1);
    EXPECT_TRUE(stillOpen);

    // The mnemonic's ampersand is left out, and three spaces follow each label, the last one
    // included.
    const std::string expected = "---------------------------\r\nTitle\r\n"
                                 "---------------------------\r\nBody\r\n"
                                 "---------------------------\r\nSave   Cancel   \r\n"
                                 "---------------------------\r\n";
    auto& clipboard = Tovik::Platform::CSystemClipboard::Instance();
    // The address of token identifies the opener, so the same one goes to Open, GetData and Close.
    const int token = 0;
    ASSERT_TRUE(clipboard.Open(&token));
    const auto* narrow = clipboard.GetData(&token, Win::CF_TEXT);
    const auto* wide = clipboard.GetData(&token, Win::CF_UNICODETEXT);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrow->data())), expected);
    // The expected text is pure ASCII, so widening it character by character gives its UTF-16
    // form.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide->data())),
              std::u16string(expected.begin(), expected.end()));
    clipboard.Close(&token);
}

// The box's loop takes the quit message out of the queue and must post it again with the same exit
// code; otherwise the loop outside would never learn of it.
TEST_F(CMessageBoxRun, AQuitInsideEndsTheBoxAndIsPassedOn) {
    driver.OnIdle([] { Win::PostQuitMessage(7); });
    EXPECT_EQ(ShowCustomMessageBox(nullptr, "Text", "Caption", 0, nullptr), -1);
    Win::MSG msg{};
    ASSERT_TRUE(Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_REMOVE));
    EXPECT_EQ(msg.message, Win::WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

} // namespace
