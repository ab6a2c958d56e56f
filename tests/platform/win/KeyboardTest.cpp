/*
 * Feeds key input through the test driver and checks what the windows and the key state functions
 * report. Messages are observed in two ways: through the driver's trace, reduced to dispatched
 * entries, or through a Handler that records them as they arrive. Two tests call ToUnicode and
 * TranslateMessage directly, without key input from the driver. Tests that hold keys down let them
 * go again, because the key state outlasts a single window.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace Tovik::Platform::Win;
using WinTest::Handler;
using WinTest::MakeWindow;

using Keyboard = CWindowSystemTest;

namespace {

const std::vector<UINT> kKeyMessages{WM_KEYDOWN,    WM_KEYUP,    WM_CHAR,
                                     WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};

// Keeps only the dispatch records, so that a message traced at another stage as well isn't counted
// twice.
std::vector<STraceEntry> Dispatched(std::vector<STraceEntry> trace) {
    std::erase_if(trace, [](const STraceEntry& entry) {
        return entry.kind != STraceEntry::EKind::Dispatched;
    });
    return trace;
}

} // namespace

TEST_F(Keyboard, KeysReachTheFocusWithTheirLParamOrTheActiveWindowAsSystemKeys) {
    const HWND top = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const HWND edit = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, {10, 10, 50, 30});
    SetFocus(edit);
    driver.Trace(nullptr, kKeyMessages);
    // The 3 is a repeat count and shows up in the low word of lParam; the next press has a count
    // of 1 but finds the key already down.
    driver.KeyDown(VK_LEFT, 3);
    driver.KeyDown(VK_LEFT);
    driver.KeyUp(VK_LEFT);
    driver.PressKey(VK_F10);
    driver.PressKey('X', CTestDriver::kAlt);
    auto trace = Dispatched(driver.TakeTrace());
    struct SExpected {
        UINT message;
        WPARAM vk;
        LPARAM lParam;
    };
    // The low 16 bits of lParam hold the repeat count, bits 16 to 23 the scan code, bit 24 the
    // extended flag, bit 29 Alt, bit 30 the previous state and bit 31 the release. The first press
    // is thus 0x014B0003.
    const LPARAM left = 0x4B << 16 | 1 << 24; // scan code, extended key
    // F10 is a system key even without Alt, so its bit 29 is clear, and it yields no character.
    // Alt goes down before X and up after it, and both carry bit 29. Bit 31 is shifted as an
    // LPARAM because an int would turn negative and extend its sign into a wider lParam.
    const SExpected expected[] = {
        {WM_KEYDOWN, VK_LEFT, left | 3},
        {WM_KEYDOWN, VK_LEFT, left | 1 | 1 << 30}, // previously down
        {WM_KEYUP, VK_LEFT, left | 1 | 1 << 30 | LPARAM{1} << 31},
        {WM_SYSKEYDOWN, VK_F10, 0x44 << 16 | 1},
        {WM_SYSKEYUP, VK_F10, 0x44 << 16 | 1 | 1 << 30 | LPARAM{1} << 31},
        {WM_SYSKEYDOWN, VK_MENU, 0x38 << 16 | 1 << 29 | 1},
        {WM_SYSKEYDOWN, 'X', 0x2D << 16 | 1 << 29 | 1},
        {WM_SYSCHAR, 'x', 0x2D << 16 | 1 << 29 | 1},
        {WM_SYSKEYUP, 'X', 0x2D << 16 | 1 << 29 | 1 << 30 | LPARAM{1} << 31 | 1},
        {WM_SYSKEYUP, VK_MENU, 0x38 << 16 | 1 << 29 | 1 << 30 | LPARAM{1} << 31 | 1},
    };
    // Stops the test on a wrong count, since the loop indexes both lists together.
    ASSERT_EQ(trace.size(), std::size(expected));
    for (std::size_t i = 0; i < trace.size(); ++i) {
        EXPECT_EQ(trace[i].hwnd, edit) << i;
        EXPECT_EQ(trace[i].message, expected[i].message) << i;
        EXPECT_EQ(trace[i].wParam, expected[i].vk) << i;
        EXPECT_EQ(trace[i].lParam, expected[i].lParam) << std::hex << i;
    }

    // With no focus window, the active window gets every key as a system key.
    SetFocus(nullptr);
    driver.PressKey('A');
    trace = Dispatched(driver.TakeTrace());
    // Three entries are left only if the earlier TakeTrace removed the first ten.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].hwnd, top);
    EXPECT_EQ(trace[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(trace[1].message, WM_SYSCHAR);
    EXPECT_EQ(trace[2].message, WM_SYSKEYUP);
    // Destroys the child window too.
    DestroyWindow(top);
}

TEST_F(Keyboard, ModifiersAreSeenThroughTheGenericAndTheSideKeys) {
    // The code given to the driver, the side-neutral code expected in wParam, and the side that
    // must read as down. A plain VK_SHIFT or VK_CONTROL counts as the left key.
    struct SCase {
        int pressed;
        int generic;
        int side;
    };
    const SCase cases[] = {{VK_SHIFT, VK_SHIFT, VK_LSHIFT},
                           {VK_RSHIFT, VK_SHIFT, VK_RSHIFT},
                           {VK_CONTROL, VK_CONTROL, VK_LCONTROL},
                           {VK_RCONTROL, VK_CONTROL, VK_RCONTROL},
                           {VK_RMENU, VK_MENU, VK_RMENU}};
    for (const SCase& each : cases) {
        short genericSeen = 0, sideSeen = 0, otherSeen = 0;
        WPARAM vkSeen = 0;
        // Left and right codes are neighbours with the left one even: VK_LSHIFT is 0xA0 and
        // VK_RSHIFT 0xA1, so flipping the lowest bit swaps sides.
        const int other = each.side ^ 1; // the other side's key
        const Handler handler = [&](HWND, UINT message, WPARAM wParam,
                                    LPARAM) -> std::optional<LRESULT> {
            // Alt arrives as WM_SYSKEYDOWN, the other modifiers as WM_KEYDOWN.
            if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
                vkSeen = wParam;
                // Read inside the handler because GetKeyState reflects the input messages taken
                // from the queue so far, not the hardware at this moment.
                genericSeen = GetKeyState(each.generic);
                sideSeen = GetKeyState(each.side);
                otherSeen = GetKeyState(other);
            }
            return std::nullopt;
        };
        const HWND hwnd = MakeWindow(&handler, WS_POPUP | WS_VISIBLE);
        driver.KeyDown(each.pressed);
        EXPECT_EQ(vkSeen, WPARAM(each.generic)) << each.pressed;
        EXPECT_TRUE(genericSeen & 0x8000) << each.pressed;
        EXPECT_TRUE(sideSeen & 0x8000) << each.pressed;
        EXPECT_FALSE(otherSeen & 0x8000) << each.pressed;
        EXPECT_TRUE(GetAsyncKeyState(each.side) & 0x8000) << each.pressed;
        BYTE state[256];
        ASSERT_TRUE(GetKeyboardState(state));
        // The state array marks a pressed key with 0x80 in a byte, where GetKeyState uses 0x8000
        // in a short.
        EXPECT_TRUE(state[each.generic] & 0x80);
        // A modifier left down would spoil the other-side check of a later case.
        driver.KeyUp(each.pressed);
        EXPECT_FALSE(GetKeyState(each.generic) & 0x8000) << each.pressed;
        EXPECT_FALSE(GetAsyncKeyState(each.side) & 0x8000) << each.pressed;
        DestroyWindow(hwnd);
    }
}

TEST_F(Keyboard, ToUnicodeTypesTheUsLayout) {
    struct SCase {
        UINT vk;
        bool shift, control, capsLock;
        int count;
        char16_t typed;
    };
    // Caps Lock reverses Shift for letters only: with both, A types a lower-case letter but 1
    // still types an exclamation mark. Control with a letter gives its place in the alphabet, so C
    // is 3 and V is 22, with or without Shift. Control with 1, arrows and function keys type
    // nothing and return 0.
    const SCase cases[] = {
        {'A', false, false, false, 1, u'a'},       {'A', true, false, false, 1, u'A'},
        {'A', false, false, true, 1, u'A'},        {'A', true, false, true, 1, u'a'},
        {'1', true, false, true, 1, u'!'},         {VK_OEM_2, true, false, false, 1, u'?'},
        {VK_OEM_7, false, false, false, 1, u'\''}, {VK_SPACE, false, false, false, 1, u' '},
        {VK_RETURN, false, false, false, 1, 13},   {VK_TAB, false, false, false, 1, 9},
        {VK_BACK, false, false, false, 1, 8},      {VK_ESCAPE, false, false, false, 1, 27},
        {'C', false, true, false, 1, 3},           {'V', false, true, false, 1, 22},
        {'X', true, true, false, 1, 24},           {'1', false, true, false, 0, 0},
        {VK_LEFT, false, false, false, 0, 0},      {VK_F1, false, false, false, 0, 0},
    };
    for (const SCase& each : cases) {
        BYTE state[256] = {};
        state[VK_SHIFT] = each.shift ? 0x80 : 0;
        state[VK_CONTROL] = each.control ? 0x80 : 0;
        // Caps Lock counts through its toggle bit 0x01, whereas Shift and Control count through
        // the pressed bit 0x80.
        state[VK_CAPITAL] = each.capsLock ? 0x01 : 0;
        // The filler is a character no case expects, so a buffer left unwritten fails the
        // comparison.
        char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
        EXPECT_EQ(ToUnicode(each.vk, 0, state, buffer, 4, 0), each.count) << each.vk;
        if (each.count) {
            EXPECT_EQ(buffer[0], each.typed) << each.vk;
        }
    }
    char16_t small[1];
    BYTE state[256] = {};
    EXPECT_EQ(ToUnicode('A', 0, state, small, 0, 0), 0); // no room: nothing written
    EXPECT_EQ(ToUnicode('A', 0, nullptr, small, 1, 0), 0);
}

TEST_F(Keyboard, TranslateMessagePostsTheCharacterOfAKeyPress) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    // Scan code 0x1E with a repeat count of 1; the posted character must carry this value
    // unchanged.
    const LPARAM lParam = 0x1E << 16 | 1;
    struct SCase {
        UINT message;
        WPARAM vk;
        BOOL translated;
        UINT posted; // 0: nothing
        WPARAM character;
    };
    // The return value tells whether the message was a key message, not whether a character was
    // posted: the left arrow and a key release give TRUE with nothing in the queue.
    const SCase cases[] = {
        {WM_KEYDOWN, 'A', TRUE, WM_CHAR, 'a'},
        {WM_SYSKEYDOWN, 'A', TRUE, WM_SYSCHAR, 'a'},
        {WM_KEYDOWN, VK_RETURN, TRUE, WM_CHAR, '\r'},
        {WM_KEYDOWN, VK_LEFT, TRUE, 0, 0},
        {WM_KEYUP, 'A', TRUE, 0, 0},
        {WM_MOUSEMOVE, 'A', FALSE, 0, 0},
    };
    for (const SCase& each : cases) {
        const MSG msg{hwnd, each.message, each.vk, lParam, 0, {}, 0};
        EXPECT_EQ(TranslateMessage(&msg), each.translated) << each.message << " " << each.vk;
        MSG posted{};
        // Removes the message, so that it isn't mistaken for the result of the next case.
        const bool any = PeekMessageW(&posted, hwnd, 0, 0, PM_REMOVE);
        EXPECT_EQ(any ? posted.message : 0u, each.posted) << each.message << " " << each.vk;
        if (any) {
            EXPECT_EQ(posted.wParam, each.character);
            EXPECT_EQ(posted.lParam, lParam);
        }
    }
    DestroyWindow(hwnd);
}

TEST_F(Keyboard, TypedTextArrivesAsCharactersInOrder) {
    std::u16string typed;
    const Handler handler = [&](HWND, UINT message, WPARAM wParam,
                                LPARAM) -> std::optional<LRESULT> {
        // Each WM_CHAR carries one UTF-16 unit, so a character outside the basic plane arrives as
        // two messages and is joined again by appending.
        if (message == WM_CHAR)
            typed += static_cast<char16_t>(wParam);
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_POPUP | WS_VISIBLE);
    // The input is UTF-8. The clef's four bytes become the surrogate pair D834 DD1E, and Z and the
    // question mark need Shift, which the checks below expect to be up again.
    driver.TypeText("aZ 9?\t\xC3\xA9\xF0\x9D\x84\x9E"); // then e-acute and a G clef
    driver.PressKey('C', CTestDriver::kControl);
    EXPECT_EQ(typed, u"aZ 9?\t\u00E9\U0001D11E\x03");
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000); // every key was let go
    EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    DestroyWindow(hwnd);
}

TEST_F(Keyboard, TheHardwareStateIsReadFromAnotherThread) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    std::atomic<bool> seen{false};
    std::thread reader([&] {
        // The bounded loop lets the thread finish and the test fail if the key press is never
        // visible to it.
        for (int i = 0; i < 1'000'000 && !seen; ++i) {
            if (GetAsyncKeyState(VK_LSHIFT) & 0x8000)
                seen = true;
            std::this_thread::yield();
        }
    });
    driver.SetModifiers(CTestDriver::kShift);
    // Shift must stay down until the reader is done; letting it go before the join could hide it
    // from a slow thread. The join also keeps the captured flag alive while the thread uses it.
    reader.join();
    EXPECT_TRUE(seen);
    driver.SetModifiers(0);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    DestroyWindow(hwnd);
}
