/*
 * Tests dialogs made from templates in memory, the keyboard handling of IsDialogMessageA, and the
 * helpers MulDiv and GetVersionExA. CTemplateBuilder writes the template bytes and copies them
 * into a local block, from which the dialog is created. RecordingDialogProc then appends each
 * WM_INITDIALOG and WM_COMMAND to the global g_seen, which the fixture empties before each test
 * and Commands reduces to control ids. Most dialogs use a small control class that shows its role
 * in its style bits, so the tests can see which button looks default; one test repeats the
 * navigation with the standard controls.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Clipboard.h"
#include "win/Dialogs.h"
#include "win/Errors.h"
#include "win/Input.h"
#include "win/Messaging.h"
#include "win/Styles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace Tovik::Platform::Win;

namespace {

// A control class of these tests: the low nibble of its style picks its WM_GETDLGCODE answer
// (0 push button, 1 default push button, 4 edit box), and BM_SETSTYLE sets it, as push buttons
// take it; it keeps the font it is given.
constexpr DWORD kPush = 0;
constexpr DWORD kDefaultPush = 1;
constexpr DWORD kEditBox = 4;

// Stands in for real buttons and edit boxes. The role lives in the window style alone, so a change
// made with BM_SETSTYLE shows both in the next WM_GETDLGCODE answer and to a test that reads the
// style.
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        switch (GetWindowLongW(hwnd, GWL_STYLE) & 0xF) {
        case kDefaultPush:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case kEditBox:
            // Asks for characters and arrow keys but not for Tab or all keys, so Tab, Enter and
            // Escape are left to the dialog.
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        default:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        }
    case BM_SETSTYLE:
        // Replaces the low four bits only. The other bits carry WS_CHILD, WS_VISIBLE and
        // WS_TABSTOP, and losing them would take the control out of the tab order.
        SetWindowLongW(
            hwnd, GWL_STYLE,
            static_cast<LONG>((static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & ~0xFu) |
                              (wParam & 0xF)));
        return 0;
    case WM_SETFONT:
        // The window's user data holds the font handle for WM_GETFONT; nothing else in this class
        // uses that slot.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

const char16_t* ControlClass() {
    // Registers the class on the first call only. The name is registered as narrow text and
    // returned as UTF-16, so the two literals must stay equal.
    static const bool registered = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ControlProc;
        windowClass.lpszClassName = "TovikDialogTestControl";
        return RegisterClassExA(&windowClass) != 0;
    }();
    (void)registered;
    return u"TovikDialogTestControl";
}

// Builds a DLGTEMPLATE in local memory, as dialog templates are built.
class CTemplateBuilder {
public:
    // Writes the fixed header in the order a DLGTEMPLATE has it: styles, item count, place and
    // size, menu, class, caption. The position is (10, 20) in dialog units for each template.
    CTemplateBuilder(DWORD style, short cx, short cy, const std::u16string& caption,
                     const std::u16string& font = {}) {
        Dword(style);
        Dword(0);
        // Remembers where the item count stands, as it is written as 0 now and raised by each call
        // to Item.
        m_countAt = m_bytes.size();
        Word(0);
        for (short value : {short{10}, short{20}, cx, cy})
            Word(static_cast<WORD>(value));
        Word(0); // no menu
        Word(0); // the dialog class
        String(caption);
        // The point size and the face name may be present only with DS_SETFONT. A reader decides
        // by that bit, and without the bit it would take these words for the first item.
        if (style & DS_SETFONT) {
            Word(9);
            String(font);
        }
    }
    // Appends one control and returns the builder, so calls can be chained; the order of calls is
    // the tab order. The default class argument also registers the test class. When classAtom is
    // not 0 the class name is ignored and may be null.
    CTemplateBuilder& Item(DWORD style, short x, short y, short cx, short cy, WORD id,
                           const std::u16string& text, const char16_t* className = ControlClass(),
                           WORD classAtom = 0) {
        // Items start on a four-byte boundary. The padding goes before an item, not after it, so
        // the template ends right behind the last one.
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (short value : {x, y, cx, cy})
            Word(static_cast<WORD>(value));
        Word(id);
        if (classAtom) {
            // 0xFFFF in place of a class name says that the next word is an atom and not text.
            Word(0xFFFF);
            Word(classAtom);
        } else {
            String(className);
        }
        String(text);
        Word(0); // no creation data
        // Raises the count where it stands in the header. Just its low byte is used, so a template
        // must stay at 255 items or fewer.
        const WORD count = static_cast<WORD>(m_bytes[m_countAt] + 1);
        m_bytes[m_countAt] = static_cast<std::uint8_t>(count);
        return *this;
    }
    std::size_t Size() const { return m_bytes.size(); }
    // The first size bytes in a fixed local block (freed by the builder).
    const DLGTEMPLATE* Place(std::size_t size = SIZE_MAX) {
        // A smaller size gives a truncated template; a larger one, such as the default, is cut to
        // the bytes that exist. The block is as large as the copy, so its size tells a reader
        // where the template ends.
        size = std::min(size, m_bytes.size());
        HLOCAL block = LocalAlloc(LMEM_FIXED, size);
        std::memcpy(LocalLock(block), m_bytes.data(), size);
        // The pointer returned stays valid as long as the builder lives, so the builder must
        // outlast the call that creates the dialog.
        m_blocks.push_back(block);
        return static_cast<const DLGTEMPLATE*>(LocalLock(block));
    }
    // Copies of a builder share its block handles, so copy or return one only before its first
    // Place, as StandardTemplate does.
    ~CTemplateBuilder() {
        for (HLOCAL block : m_blocks)
            LocalFree(block);
    }

private:
    // Low byte first, as the template is read as little-endian words.
    void Word(WORD value) {
        m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void Dword(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    // Strings are UTF-16 with a closing zero word; an empty string is that zero word alone.
    void String(std::u16string_view text) {
        for (char16_t unit : text)
            Word(unit);
        Word(0);
    }
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_countAt = 0;
    std::vector<HLOCAL> m_blocks;
};

struct SSeen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because the dialog procedure gets no pointer to the test. A test that needs a fresh
// record halfway clears it itself.
std::vector<SSeen> g_seen;

LONG_PTR RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG || message == WM_COMMAND)
        g_seen.push_back({message, wParam, lParam});
    // TRUE for WM_INITDIALOG accepts the focus the dialog has chosen. FALSE for WM_COMMAND means
    // that nothing ends the dialog, so it stays open for further keys after Enter or Escape.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class Dialogs : public CWindowSystemTest {
protected:
    void SetUp() override { g_seen.clear(); }

    // The standard dialog of these tests: a label, an edit box and two buttons.
    static CTemplateBuilder StandardTemplate(DWORD defaultStyle = kDefaultPush) {
        // The default button has the id 5 rather than IDOK, so a command with 5 proves that the id
        // came from the button and is not the fallback.
        CTemplateBuilder builder(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 200, 100,
                                 u"Question");
        builder.Item(kPush, 4, 4, 100, 8, 10, u"Label")
            .Item(kEditBox | WS_TABSTOP, 4, 16, 100, 12, 11, u"")
            .Item(defaultStyle | WS_TABSTOP, 90, 80, 50, 14, 5, u"OK")
            .Item(kPush | WS_TABSTOP, 144, 80, 50, 14, IDCANCEL, u"Cancel");
        return builder;
    }
    // Builds a message that is handed straight to IsDialogMessageA and never passes through the
    // queue. Fields left at zero are not needed by these tests.
    static MSG Key(HWND hwnd, WPARAM vk, UINT message = WM_KEYDOWN) {
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = vk;
        return msg;
    }
    static std::vector<int> Commands() {
        std::vector<int> ids;
        for (const SSeen& seen : g_seen) {
            // The low word of wParam is the control id; the notification code in the high word is
            // dropped.
            if (seen.message == WM_COMMAND)
                ids.push_back(LoWord(seen.wParam));
        }
        return ids;
    }
};

TEST_F(Dialogs, ATemplateMakesItsControlsInDialogUnitsAndFocusesTheFirstTabStop) {
    CTemplateBuilder builder = StandardTemplate();
    const HWND dialog =
        CreateDialogIndirectParamW(nullptr, builder.Place(), nullptr, &RecordingDialogProc, 77);
    ASSERT_NE(dialog, nullptr);
    const HWND edit = GetDlgItem(dialog, 11);
    // Creation must record WM_INITDIALOG once and no command. Its wParam is the control about to
    // get the focus: the edit box, since the label before it has no WS_TABSTOP.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_INITDIALOG);
    EXPECT_EQ(g_seen[0].wParam, reinterpret_cast<WPARAM>(edit));
    EXPECT_EQ(g_seen[0].lParam, 77);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetDlgCtrlID(edit), 11);
    EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

    // The low word is the width of 4 horizontal dialog units in pixels, the high word the height
    // of 8 vertical ones. With a base of 8 x 16, a 200 x 100 template would get a client of 400 x
    // 200 pixels.
    const LONG units = GetDialogBaseUnits();
    const int baseX = LoWord(static_cast<DWORD>(units));
    const int baseY = HiWord(static_cast<DWORD>(units));
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, MulDiv(200, baseX, 4));
    EXPECT_EQ(client.bottom, MulDiv(100, baseY, 8));
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, IDCANCEL), &rect);
    // The window rectangle is in screen coordinates while template positions count from the
    // dialog's client corner, so the corner is converted before comparing.
    POINT corner{rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    EXPECT_EQ(corner.x, MulDiv(144, baseX, 4));
    EXPECT_EQ(corner.y, MulDiv(80, baseY, 8));
    EXPECT_EQ(rect.right - rect.left, MulDiv(50, baseX, 4));
    EXPECT_EQ(rect.bottom - rect.top, MulDiv(14, baseY, 8));
    DestroyWindow(dialog);
}

TEST_F(Dialogs, TabEnterAndEscapeNavigateAndCommand) {
    CTemplateBuilder builder = StandardTemplate();
    const HWND dialog =
        CreateDialogIndirectParamW(nullptr, builder.Place(), nullptr, &RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    const HWND edit = GetDlgItem(dialog, 11);
    const HWND ok = GetDlgItem(dialog, 5);
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);

    auto looksDefault = [](HWND button) {
        return (GetWindowLongW(button, GWL_STYLE) & 0xF) == 1;
    };
    // The label is no tab stop; the order wraps; the default look follows the focus onto push
    // buttons and goes back to the default button when the focus leaves them.
    struct SStep {
        HWND focus;
        bool okLooksDefault;
        bool cancelLooksDefault;
    };
    // Starts with the focus on the edit box. Cancel takes the default look from OK while it has
    // the focus, and the third Tab wraps to the edit box and gives the look back.
    for (const SStep& step :
         {SStep{ok, true, false}, SStep{cancel, false, true}, SStep{edit, true, false}}) {
        MSG tab = Key(GetFocus(), VK_TAB);
        EXPECT_TRUE(IsDialogMessageA(dialog, &tab));
        EXPECT_EQ(GetFocus(), step.focus);
        EXPECT_EQ(looksDefault(ok), step.okLooksDefault);
        EXPECT_EQ(looksDefault(cancel), step.cancelLooksDefault);
    }
    // The focus is on the first tab stop, so Shift+Tab has to wrap backwards to Cancel.
    driver.SetModifiers(CTestDriver::kShift);
    MSG back = Key(edit, VK_TAB);
    EXPECT_TRUE(IsDialogMessageA(dialog, &back));
    EXPECT_EQ(GetFocus(), cancel);
    // Shift must be released here, or the Tab below would go back instead of wrapping on to the
    // edit box.
    driver.SetModifiers(0);

    // Enter on a focused push button sends its id, elsewhere the default button's.
    MSG enterOnCancel = Key(cancel, VK_RETURN);
    EXPECT_TRUE(IsDialogMessageA(dialog, &enterOnCancel));
    MSG tab = Key(cancel, VK_TAB);
    IsDialogMessageA(dialog, &tab);
    MSG enter = Key(edit, VK_RETURN);
    EXPECT_TRUE(IsDialogMessageA(dialog, &enter));
    MSG escape = Key(edit, VK_ESCAPE);
    EXPECT_TRUE(IsDialogMessageA(dialog, &escape));
    // The three commands in order: Enter on Cancel, Enter in the edit box, which picks the default
    // button 5, and Escape.
    EXPECT_EQ(Commands(), (std::vector<int>{IDCANCEL, 5, IDCANCEL}));

    MSG letter = Key(edit, 'A', WM_CHAR);
    EXPECT_TRUE(IsDialogMessageA(dialog, &letter)); // dispatched to the edit box
    const HWND other = WinTest::MakeWindow(nullptr, WS_POPUP);
    MSG elsewhere = Key(other, VK_TAB);
    // A message for a window outside the dialog is not handled, so the caller would dispatch it
    // itself.
    EXPECT_FALSE(IsDialogMessageA(dialog, &elsewhere));
    DestroyWindow(other);
    DestroyWindow(dialog);

    // Without a default push button Enter sends IDOK.
    g_seen.clear();
    CTemplateBuilder plain = StandardTemplate(kPush);
    const HWND second =
        CreateDialogIndirectParamW(nullptr, plain.Place(), nullptr, &RecordingDialogProc, 0);
    MSG enterAgain = Key(GetFocus(), VK_RETURN);
    EXPECT_TRUE(IsDialogMessageA(second, &enterAgain));
    // No control in this template has the id IDOK, so the command can only be the fallback.
    EXPECT_EQ(Commands(), (std::vector<int>{IDOK}));
    DestroyWindow(second);
}

TEST_F(Dialogs, ATemplateThatDoesNotFitItsBlockFailsCreation) {
    CTemplateBuilder builder = StandardTemplate();
    // Every cut of a valid template, each in a block of exactly that size.
    for (std::size_t size = 0; size < builder.Size(); ++size)
        EXPECT_EQ(CreateDialogIndirectParamW(nullptr, builder.Place(size), nullptr, nullptr, 0),
                  nullptr)
            << size;
    // A template outside any memory block cannot be bounded.
    std::vector<std::uint8_t> copy(builder.Size());
    std::memcpy(copy.data(), builder.Place(), copy.size());
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(copy.data()),
                                         nullptr, nullptr, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A control of a class that does not exist fails the dialog and leaves no window.
    CTemplateBuilder missing(WS_POPUP, 50, 50, u"Missing");
    // The class name is given explicitly here, which replaces the default test class.
    missing.Item(0, 0, 0, 10, 10, 1, u"", u"TovikNoSuchClass");
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, missing.Place(), nullptr, nullptr, 0), nullptr);
}

TEST_F(Dialogs, ATemplateFontGoesToTheControlsAndCloseCancels) {
    CTemplateBuilder builder(WS_POPUP | DS_SETFONT | DS_CENTER, 100, 50, u"Font", u"DejaVu Sans");
    builder.Item(kDefaultPush | WS_TABSTOP, 4, 4, 40, 14, IDOK, u"OK");
    const HWND dialog =
        CreateDialogIndirectParamA(nullptr, builder.Place(), nullptr, &RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    const auto font = SendMessageW(dialog, WM_GETFONT, 0, 0);
    EXPECT_NE(font, 0);
    // The dialog made the font from its template and passed it on with WM_SETFONT, so the button
    // must report the same handle.
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDOK), WM_GETFONT, 0, 0), font);
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MakeLParam(IDOK, DC_HASDEFID));
    RECT rect{};
    GetWindowRect(dialog, &rect); // centred on the 1920 x 1080 screen
    // Centred means that left + right equals 1920. The tolerance covers odd sizes: a width of 401
    // placed at 759 ends at 1160, and the sum is 1919.
    EXPECT_LE(std::abs(rect.left + rect.right - 1920), 1);
    EXPECT_LE(std::abs(rect.top + rect.bottom - 1080), 1);

    SendMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Commands().empty()); // posted, not sent
    // WM_CLOSE only queues the cancel command, so it reaches the dialog procedure when the queue
    // is pumped.
    driver.Pump();
    EXPECT_EQ(Commands(), (std::vector<int>{IDCANCEL}));
    DestroyWindow(dialog);
}

TEST_F(Dialogs, TheStandardControlsOfATemplateTakePartInNavigation) {
    constexpr WORD kButtonAtom = 0x80;
    constexpr WORD kEditAtom = 0x81;
    constexpr WORD kStaticAtom = 0x82;
    CTemplateBuilder builder(WS_POPUP | WS_VISIBLE, 200, 60, u"Standard");
    builder.Item(SS_LEFT, 4, 4, 100, 8, 10, u"Name", nullptr, kStaticAtom)
        .Item(WS_TABSTOP, 4, 16, 100, 12, 11, u"", nullptr, kEditAtom)
        .Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 40, 50, 14, IDOK, u"OK", nullptr, kButtonAtom)
        .Item(BS_PUSHBUTTON | WS_TABSTOP, 144, 40, 50, 14, IDCANCEL, u"Cancel", nullptr,
              kButtonAtom);
    const HWND dialog =
        CreateDialogIndirectParamW(nullptr, builder.Place(), nullptr, &RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    const HWND edit = GetDlgItem(dialog, 11);
    const HWND ok = GetDlgItem(dialog, IDOK);
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    EXPECT_EQ(GetFocus(), edit);
    auto looksDefault = [](HWND button) {
        // Standard buttons keep their type in the bits of BS_TYPEMASK, which are compared as a
        // whole because other style bits may be set too.
        return (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    // Tabs twice, first from the edit box to OK and then from OK to Cancel. The keys name the
    // expected holder of the focus, and the check after the loop confirms where it ended.
    for (HWND from : {edit, ok}) {
        MSG tab = Key(from, VK_TAB);
        EXPECT_TRUE(IsDialogMessageA(dialog, &tab));
    }
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_TRUE(looksDefault(cancel));
    EXPECT_FALSE(looksDefault(ok));
    MSG tab = Key(cancel, VK_TAB);
    EXPECT_TRUE(IsDialogMessageA(dialog, &tab));
    EXPECT_TRUE(looksDefault(ok));
    MSG enter = Key(edit, VK_RETURN);
    EXPECT_TRUE(IsDialogMessageA(dialog, &enter));
    std::vector<int> buttonCommands;
    for (int id : Commands()) {
        if (id != 11) // the edit box's own notifications
            buttonCommands.push_back(id);
    }
    // One command in all from the buttons: moving the focus over them must not press them, and
    // Enter in the edit box reaches OK.
    EXPECT_EQ(buttonCommands, (std::vector<int>{IDOK}));
    DestroyWindow(dialog);
}

TEST(DialogSupport, MulDivRoundsInSixtyFourBits) {
    struct SCase {
        int number, numerator, denominator, expected;
    };
    // -1 is the failure answer, for a zero denominator and for a result too large: 2^30 * 8 / 4 is
    // 2^31, one more than the largest int. Halves round by magnitude, whatever the signs.
    const SCase cases[] = {
        {10, 3, 4, 8},                 // 7.5 rounds away from zero
        {-10, 3, 4, -8},               // so does -7.5
        {10, -3, -4, 8},               // both signs negative
        {7, 1, 3, 2},                  // 2.33
        {1 << 30, 8, 4, -1},           // does not fit an int
        {50000, 50000, 100000, 25000}, // the product passes 32 bits
        {5, 5, 0, -1},
    };
    for (const SCase& each : cases)
        EXPECT_EQ(MulDiv(each.number, each.numerator, each.denominator), each.expected)
            << each.number << " " << each.numerator << " " << each.denominator;
}

TEST(DialogSupport, TheVersionIsTenAndItsStructureSizeIsChecked) {
    // The low word has the major version in its low byte and the minor version in the next, so 10
    // means 10.0.
    EXPECT_EQ(GetVersion() & 0xFFFF, 10u);
    // The caller states the structure's size before the call. One byte less than the full 148 must
    // be refused, as the last check shows.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    info.dwOSVersionInfoSize = 147;
    EXPECT_FALSE(GetVersionExA(&info));
}

} // namespace
