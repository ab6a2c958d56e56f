/*
 * Exercises the data attached to windows and their classes: procedures, window longs, atoms,
 * properties, class names and text. Where a failure has to give a particular error, the last error
 * is usually set to 0 first, so that the code read afterwards must come from the call under test.
 * Classes outlive a single test, so those that are never unregistered are registered through
 * function-local statics, which lets a test run again in the same process.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Errors.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Tovik::Platform::Win;
using WinTest::MakeWindow;

using WindowData = CWindowSystemTest;

namespace {

std::string g_chain;
// ProcB and ProcC forward through these two, so each must hold the procedure it replaced before a
// message reaches the new one.
WNDPROC g_belowB = nullptr;
WNDPROC g_belowC = nullptr;

LRESULT ProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    g_chain += 'A';
    return 1;
}

// B multiplies and C adds, so the result depends on the order in which they unwind, not only on
// who was called. Both change the result of every message they forward, but only WM_USER is
// recorded in the chain.
LRESULT ProcB(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER)
        g_chain += 'B';
    return CallWindowProcW(g_belowB, hwnd, message, wParam, lParam) * 10;
}

LRESULT ProcC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER)
        g_chain += 'C';
    return CallWindowProcW(g_belowC, hwnd, message, wParam, lParam) + 3;
}

// Makes an instance handle from a plain number. The class tests need only distinct values to tell
// registrations apart, not real modules.
HINSTANCE Instance(std::uintptr_t value) {
    return reinterpret_cast<HINSTANCE>(value);
}

WNDCLASSEXA ClassOf(const char* name, WNDPROC proc, HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = name;
    windowClass.hInstance = instance;
    return windowClass;
}

} // namespace

TEST_F(WindowData, SubclassChainsRunTopFirstAndUnwind) {
    static const ATOM atom = [] {
        const WNDCLASSEXA windowClass = ClassOf("Tovik.Chain", &ProcA, nullptr);
        return RegisterClassExA(&windowClass);
    }();
    // A class may be named by its atom.
    const HWND hwnd = CreateWindowExA(0, MakeIntAtom(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    // SetWindowLongPtrW answers the value it replaces, which is the next procedure down the chain.
    g_belowB = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcB)));
    g_belowC = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcC)));
    EXPECT_EQ(g_belowB, &ProcA);
    EXPECT_EQ(g_belowC, &ProcB);

    g_chain.clear();
    // C calls B and B calls A, so the result is 1 * 10 + 3 = 13. The opposite nesting would give
    // (1 + 3) * 10 = 40.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 13);
    EXPECT_EQ(g_chain, "CBA");

    // Unhooking C restores B; a posted message reaches the current procedure.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_belowC));
    g_chain.clear();
    // Posting only queues the message, so the chain stays empty until the pump dispatches it.
    PostMessageW(hwnd, WM_USER, 0, 0);
    driver.Pump();
    EXPECT_EQ(g_chain, "BA");
    DestroyWindow(hwnd);
}

TEST_F(WindowData, WindowLongsReadAndWriteTheirFieldsOnly) {
    const HWND owner = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
    const HWND popup = MakeWindow(nullptr, WS_POPUP);
    const HWND child = CreateWindowExA(0, WinTest::ScriptedClass(), "", WS_CHILD, 0, 0, 5, 5, owner,
                                       reinterpret_cast<HMENU>(42), nullptr, nullptr);
    // For a child window the menu argument of the creation call is its identifier, hence 42.
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 42);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(owner));

    // GWLP_HWNDPARENT sets the owner of a top-level window.
    SetWindowLongPtrW(popup, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(child));
    // A child cannot own a window: the owner becomes the top-level window that the given child
    // belongs to.
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);

    // Styles change flags only: no message is sent, not even for WS_VISIBLE.
    driver.Trace(popup);
    SetWindowLongW(popup, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(popup, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    EXPECT_TRUE(driver.TakeTrace().empty());

    // 0 is also a valid value of a window long, so only the last error can tell a refused index
    // from a stored zero.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(popup, 8), 0); // no extra window bytes
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    // The popup goes first because it is now owned, and destroying an owner takes its owned
    // windows along.
    DestroyWindow(popup);
    DestroyWindow(owner);
}

TEST_F(WindowData, AtomsAndProperties) {
    const ATOM atom = GlobalAddAtomA("Tovik.Test.Atom");
    // Atoms for strings start at 0xC000; the numbers below that are integer atoms, which stand for
    // themselves, as "#42" and MakeIntAtom(7) show.
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(GlobalAddAtomA("TOVIK.test.ATOM"), atom); // case-insensitive
    EXPECT_EQ(GlobalAddAtomA("#42"), 42);
    EXPECT_EQ(GlobalAddAtomA(MakeIntAtom(7)), 7);
    // These are an empty name, one character more than the 255 allowed, and "#49152", which is
    // 0xC000 and so the first number too large for an integer atom.
    for (const std::string& bad : {std::string(), std::string(256, 'x'), std::string("#49152")})
        EXPECT_EQ(GlobalAddAtomA(bad.c_str()), 0) << bad.size();
    EXPECT_NE(GlobalAddAtomA(std::string(255, 'x').c_str()), 0);

    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    int value = 0;
    EXPECT_TRUE(SetPropA(hwnd, "Tovik.Test.Atom", &value));
    EXPECT_EQ(GetPropA(hwnd, MakeIntAtom(atom)), &value); // a name and its atom are one property
    EXPECT_EQ(GetPropA(hwnd, "Tovik.No.Such.Property"), nullptr);
    EXPECT_EQ(RemovePropA(hwnd, "tovik.test.atom"), &value);
    EXPECT_EQ(GetPropA(hwnd, "Tovik.Test.Atom"), nullptr);
    // A string atom passed by its number names its property; a number no atom has is refused.
    EXPECT_TRUE(SetPropA(hwnd, MakeIntAtom(atom), &value));
    EXPECT_EQ(GetPropA(hwnd, "Tovik.Test.Atom"), &value);
    EXPECT_FALSE(SetPropA(hwnd, MakeIntAtom(0xFFFF), &value));
    DestroyWindow(hwnd);
    // Properties go with their window, so even a name whose atom still exists finds nothing.
    EXPECT_EQ(GetPropA(hwnd, MakeIntAtom(atom)), nullptr);
}

TEST_F(WindowData, ClassesAreKeyedByNameAndInstance) {
    const WNDCLASSEXA first = ClassOf("Tovik.Keyed", &DefWindowProcW, Instance(0x1000));
    // This registration is never undone, so a second plain call would fail in a repeated run. The
    // class for instance 0x2000 is unregistered at the end and needs no such guard.
    static const bool registered = RegisterClassExA(&first) != 0;
    ASSERT_TRUE(registered);
    SetLastError(0);
    const WNDCLASSEXA again = ClassOf("TOVIK.KEYED", &DefWindowProcW, Instance(0x1000));
    EXPECT_EQ(RegisterClassExA(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    // Only the size Win32 accepts is accepted.
    for (UINT size : {0u, 48u, 79u, 81u}) {
        WNDCLASSEXA sized = ClassOf("Tovik.Sized", &DefWindowProcW, nullptr);
        // A WNDCLASSEXA takes 80 bytes in a 64-bit build. 79 and 81 lie right beside that, and 48
        // is its size in a 32-bit one.
        sized.cbSize = size;
        SetLastError(0);
        EXPECT_EQ(RegisterClassExA(&sized), 0) << size;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    // Another instance may use the name; each class is found with its own instance.
    const WNDCLASSEXA other = ClassOf("Tovik.Keyed", &DefWindowProcW, Instance(0x2000));
    ASSERT_NE(RegisterClassExA(&other), 0);
    const HWND hwnd = CreateWindowExA(0, "tovik.keyed", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      Instance(0x2000), nullptr);
    ASSERT_TRUE(hwnd);
    // No class was registered for this instance, and those of the other two instances must not
    // stand in for it.
    EXPECT_EQ(CreateWindowExA(0, "Tovik.Keyed", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              Instance(0x3000), nullptr),
              nullptr);
    char name[32];
    // The count leaves out the terminator, and the name comes back in the case it was registered
    // with although the window was created with "tovik.keyed".
    EXPECT_EQ(GetClassNameA(hwnd, name, sizeof name), 11);
    EXPECT_STREQ(name, "Tovik.Keyed");

    SetLastError(0);
    // A class stays registered while a window uses it. Once the window is gone the same call
    // succeeds, and repeating it then reports a missing class.
    EXPECT_FALSE(UnregisterClassA("Tovik.Keyed", Instance(0x2000)));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("Tovik.Keyed", Instance(0x2000)));
    EXPECT_FALSE(UnregisterClassA("Tovik.Keyed", Instance(0x2000)));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(WindowData, TextIsCutBeforeAWholeCharacterAndAlwaysTerminated) {
    const HWND hwnd =
        MakeWindow(nullptr, WS_POPUP, nullptr, {0, 0, 10, 10}, 0, "a\xE2\x82\xAC\xF0\x9F\x98\x80");
    // "a€😀": 1 + 3 + 4 UTF-8 bytes, 1 + 1 + 2 UTF-16 units.
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 4);
    // The size includes the terminator. Size 4 leaves 3 bytes, too few for "a" plus the three of
    // the euro sign, so only "a" is copied; size 5 fits both. Size 8 leaves 7, one short of the
    // whole text.
    const struct {
        int size;
        const char* expected;
    } utf8Cases[] = {{1, ""},
                     {2, "a"},
                     {4, "a"},
                     {5, "a\xE2\x82\xAC"},
                     {8, "a\xE2\x82\xAC"},
                     {9, "a\xE2\x82\xAC\xF0\x9F\x98\x80"}};
    for (const auto& each : utf8Cases) {
        char buffer[16];
        // The filler makes a write past the given size visible: the byte at index size must still
        // be '#'. The largest size is 9, so that index stays inside the 16 bytes.
        std::memset(buffer, '#', sizeof buffer);
        const int copied = GetWindowTextA(hwnd, buffer, each.size);
        EXPECT_STREQ(buffer, each.expected) << each.size;
        EXPECT_EQ(copied, static_cast<int>(std::strlen(each.expected))) << each.size;
        EXPECT_EQ(buffer[each.size], '#') << "wrote past the buffer at size " << each.size;
    }
    const struct {
        int size;
        std::u16string expected;
    } utf16Cases[] = {{1, u""}, {3, u"a\u20AC"}, {4, u"a\u20AC"}, {5, u"a\u20AC\U0001F600"}};
    // The last character is a surrogate pair here. Size 4 has room for 3 units, enough for its
    // first half, but a pair is never split, so the text ends after the euro sign.
    for (const auto& each : utf16Cases) {
        char16_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const int copied = GetWindowTextW(hwnd, buffer, each.size);
        EXPECT_EQ(std::u16string(buffer), each.expected) << each.size;
        EXPECT_EQ(copied, static_cast<int>(each.expected.size()));
        EXPECT_EQ(buffer[each.size], u'#') << "wrote past the buffer at size " << each.size;
    }
    // With size 0 there is no room even for the terminator, so nothing may be written.
    char untouched = '#';
    EXPECT_EQ(GetWindowTextA(hwnd, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');

    // Malformed UTF-8 becomes U+FFFD; the W form sees the same text.
    EXPECT_TRUE(SetWindowTextA(hwnd, "x\xFFy"));
    char16_t wide[8];
    GetWindowTextW(hwnd, wide, 8);
    EXPECT_EQ(std::u16string(wide), u"x\uFFFDy");
    EXPECT_TRUE(SetWindowTextW(hwnd, u"\u00E9t\u00E9"));
    char narrow[8];
    // The result counts bytes of UTF-8, 2 + 1 + 2 = 5, although the text was set as three UTF-16
    // units.
    EXPECT_EQ(GetWindowTextA(hwnd, narrow, 8), 5);
    EXPECT_STREQ(narrow, "\xC3\xA9t\xC3\xA9");
    DestroyWindow(hwnd);
}

TEST_F(WindowData, TextGoesThroughTheWindowsMessages) {
    // A window that keeps its own text answers the text functions.
    const WinTest::Handler handler = [](HWND, UINT message, WPARAM wParam,
                                        LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_GETTEXTLENGTH)
            return 2;
        // wParam is the room in UTF-16 units, terminator included, so "hi" needs 3 and the copy of
        // 3 brings the terminator along. The result leaves it out.
        if (message == WM_GETTEXT && wParam >= 3) {
            std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(lParam), u"hi", 3);
            return 2;
        }
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_POPUP);
    char text[8];
    // The handler answers in UTF-16 while the caller asks for narrow text, so the answer has to be
    // converted on the way back.
    EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 2);
    EXPECT_STREQ(text, "hi");
    DestroyWindow(hwnd);
}
