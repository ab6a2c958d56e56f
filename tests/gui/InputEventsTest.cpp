/*
 * Checks how the Win32 event classes decode messages into keys, text, positions, sizes and button
 * states. Most tests let the driver send input to a real test window; the handler installed in
 * SetUp wraps each message in an event and appends what it reads to the fixture's vectors, which
 * the test compares afterwards. Other tests query the global button and modifier functions, or
 * build messages by hand without a window.
 */
#include "gui/input/Win32Events.h"

#include "GuiTestSupport.h"
#include "win/Input.h"
#include "win/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DSize;
using Driver = Win::CTestDriver;

// Records what the events read from the messages that reach a test window.
class InputEvents : public CFixture {
protected:
    // The handler captures this and writes to the fixture's members, so a test must destroy its
    // windows before it ends; the base fixture clears the handler after these members are gone.
    void SetUp() override {
        CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                  Win::LPARAM lParam, Win::LRESULT&) {
            // Lives for the duration of this one message. The events read from it, so their values
            // are copied into the vectors and no event is kept.
            const CWin32NativeEvent native(hwnd, message, wParam, lParam);
            switch (message) {
            case Win::WM_MOUSEMOVE:
            case Win::WM_LBUTTONDOWN: {
                const CWin32MouseEvent event(native);
                positions.push_back(event.GetPosition());
                leftDown.push_back(event.IsButtonDown(0));
                EXPECT_FALSE(event.IsButtonDown(4));
                // The event hands back the same object it was built from, not a copy.
                EXPECT_EQ(event.GetNativeEvent(), &native);
                break;
            }
            case Win::WM_MOUSEWHEEL:
                wheel.push_back(CWin32MouseWheelEvent(native).GetWheelDelta());
                break;
            case Win::WM_KEYDOWN:
            case Win::WM_CHAR: {
                const CWin32KeyEvent event(native);
                // Key-downs and characters share these four vectors, each message adding one entry
                // to each. The same index therefore always describes the same message.
                keys.push_back(event.GetKey());
                chars.push_back(event.GetChar());
                const char* text = event.GetText();
                // GetText may be null, and a std::string can't be built from null, so a visible
                // marker is recorded instead.
                texts.push_back(text ? text : "(null)");
                repeats.push_back(event.GetRepeatCount());
                break;
            }
            case Win::WM_SIZE:
                sizes.push_back(CWin32SizeEvent(native).GetSize());
                break;
            case Win::WM_CREATE:
                // The message points to a creation structure that is valid just while it is
                // handled, so the rectangle has to be read now.
                createRects.push_back(CWin32OpenEvent(native).GetCreateRect());
                break;
            case Win::WM_ENABLE:
                enabled.push_back(CWin32EnableEvent(native).IsEnabled());
                break;
            default:
                break;
            }
            // Leaves the message to the default procedure, so the windows behave normally while
            // being observed.
            return false;
        };
    }

    Win::HWND MakeFocusedWindow() {
        const Win::HWND hwnd = CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 300, 200);
        driver.Activate(hwnd);
        Win::SetFocus(hwnd);
        // Handles what creation, activation and focus left in the queue, so it can't mix with the
        // input a test sends next.
        driver.Pump();
        return hwnd;
    }

    std::vector<C2DPoint> positions;
    std::vector<bool> leftDown;
    std::vector<int> wheel;
    std::vector<Keys::EVirtualKey> keys;
    std::vector<char> chars;
    std::vector<std::string> texts;
    std::vector<unsigned short> repeats;
    std::vector<C2DSize> sizes;
    std::vector<bool> enabled;
    std::vector<Tovik::Core::C2DRectangle> createRects;
};

TEST_F(InputEvents, WheelDeltasCountWholeNotches) {
    const Win::HWND hwnd = MakeFocusedWindow();
    for (int delta : {-240, 60, -100, 120, 359})
        driver.Wheel(delta, hwnd);
    // Each delta is divided by 120 and truncated toward zero: -240 gives -2, -100 gives 0 and not
    // -1, 359 gives 2. Remainders aren't carried over, since 60 - 100 + 120 = 80 would not make
    // the notch that 120 gives here.
    EXPECT_EQ(wheel, (std::vector<int>{-2, 0, 0, 1, 2}));
    Win::DestroyWindow(hwnd);
}

TEST_F(InputEvents, MousePositionsAreLogicalAtTheWindowsDpi) {
    if (!HasDpiTable())
        GTEST_SKIP() << "runs with the per-monitor DPI table";
    // Monitors and awareness have to be in place before the window is created.
    driver.SetMonitors({{{0, 0, 1920, 1080}, 144, true}});
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const Win::HWND hwnd = MakeFocusedWindow();
    Win::SetCapture(hwnd); // a point left of the client area still comes here
    driver.MoveTo(hwnd, {-3, 5});
    driver.MoveTo(hwnd, {30, 31});
    driver.Press();
    Win::ReleaseCapture();
    driver.Release();
    // Two moves and the press. The release adds nothing, because the handler doesn't record
    // button-up messages.
    ASSERT_EQ(positions.size(), 3u);
    // Pixels are divided by 1.5 and rounded to the nearest: -3 gives -2 and 5 gives 3 (3.33),
    // while 31 gives 21 (20.67), where truncation would give 20. The negative value also shows
    // that the coordinate is read as signed.
    EXPECT_EQ(positions[0], C2DPoint(-2, 3));
    EXPECT_EQ(positions[1], C2DPoint(20, 21));
    EXPECT_EQ(leftDown, (std::vector<bool>{false, false, true}));
    Win::DestroyWindow(hwnd);
}

TEST_F(InputEvents, SizesAndEnableReadTheirMessages) {
    const Win::HWND hwnd = MakeFocusedWindow();
    // Creating the window may have recorded sizes already; those are not of interest.
    sizes.clear();
    // SWP_NOMOVE makes the zero position irrelevant. A plain popup has no frame, so its client
    // size equals the size set here.
    Win::SetWindowPos(hwnd, nullptr, 0, 0, 120, 90, Win::SWP_NOMOVE | Win::SWP_NOZORDER);
    Win::EnableWindow(hwnd, Win::FALSE);
    Win::EnableWindow(hwnd, Win::TRUE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), C2DSize(120, 90));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    Win::DestroyWindow(hwnd);
}

TEST_F(InputEvents, KeysCharactersAndRepeatCounts) {
    const Win::HWND hwnd = MakeFocusedWindow();
    // The 3 is the repeat count carried by a single key-down, not three messages.
    driver.KeyDown(Win::VK_HOME, 3);
    driver.KeyUp(Win::VK_HOME);
    driver.TypeText("a\xC3\xA9");
    // Stops the test here if entries are missing, since the lines below index the vectors
    // directly.
    ASSERT_GE(keys.size(), 3u);
    // Home produces no character: the key reads as unknown, the character as 0xFF and the text as
    // null, shown by the marker from SetUp.
    EXPECT_EQ(keys[0], Keys::kUnknown);
    EXPECT_EQ(chars[0], static_cast<char>(0xFF));
    EXPECT_EQ(texts[0], "(null)");
    EXPECT_EQ(repeats[0], 3);
    // Each typed key is a key-down and its character.
    std::vector<std::string> typed;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == Keys::kCharacter)
            typed.push_back(texts[i]);
    EXPECT_EQ(typed, (std::vector<std::string>{"a", "\xC3\xA9"}));
    // The position found among the keys is valid for chars because the vectors grow together.
    const auto a = std::find(keys.begin(), keys.end(), Keys::kCharacter) - keys.begin();
    EXPECT_EQ(chars[a], 'a');
    Win::DestroyWindow(hwnd);
}

TEST_F(InputEvents, SurrogatePairsGiveTheWholeCharacter) {
    const Win::HWND hwnd = MakeFocusedWindow();
    driver.TypeText("\xF0\x9F\x8E\xB8"); // U+1F3B8: two WM_CHAR units
    std::vector<std::string> typed;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == Keys::kCharacter)
            typed.push_back(texts[i]);
    // The first unit, the high half, can't be shown yet and gives an empty text. The second
    // completes the pair and gives all four UTF-8 bytes at once.
    EXPECT_EQ(typed, (std::vector<std::string>{"", "\xF0\x9F\x8E\xB8"}));
    Win::DestroyWindow(hwnd);

    // Lone halves: a low one alone, and a high one followed by an ordinary unit.
    const auto textOf = [](Win::WPARAM unit) {
        const CWin32NativeEvent native(nullptr, Win::WM_CHAR, unit, 1);
        return std::string(CWin32KeyEvent(native).GetText());
    };
    // A low half with nothing before it becomes U+FFFD, here in UTF-8. The four calls must keep
    // their order, because a high half is remembered from one event to the next.
    EXPECT_EQ(textOf(0xDE00), "\xEF\xBF\xBD");
    EXPECT_EQ(textOf(0xD83C), "");
    EXPECT_EQ(textOf('x'), "x");
    // After 0xD83C this unit would complete U+1F3B8. It gives U+FFFD instead, which proves that
    // the 'x' in between discarded the waiting high half.
    EXPECT_EQ(textOf(0xDFB8), "\xEF\xBF\xBD");
}

TEST_F(InputEvents, MouseButtonsFollowTheSwap) {
    driver.SetSwapButtons(true);
    driver.Press(Driver::EButton::Left); // physical left: the secondary button when swapped
    // Index 0 means the primary button, not the physical left one, so under the swap the press
    // shows up at index 1.
    EXPECT_FALSE(IsMouseButtonDown(0));
    EXPECT_TRUE(IsMouseButtonDown(1));
    driver.Release(Driver::EButton::Left);
    driver.SetSwapButtons(false);
    driver.Press(Driver::EButton::Left);
    EXPECT_TRUE(IsMouseButtonDown(0));
    EXPECT_FALSE(IsMouseButtonDown(1));
    EXPECT_FALSE(IsMouseButtonDown(2));
    EXPECT_FALSE(IsMouseButtonDown(5));
    driver.Release(Driver::EButton::Left);
    EXPECT_FALSE(IsMouseButtonDown(0));
}

TEST_F(InputEvents, ModifiersReadTheQueueStateOrAltAsynchronously) {
    const Win::HWND hwnd = MakeFocusedWindow();
    // Indices are 0 for Alt, 1 for Shift and 3 for Control; the ones not pressed read as up, as
    // does index 7.
    driver.SetModifiers(Driver::kShift | Driver::kAlt);
    EXPECT_TRUE(IsModifierKeyDown(0));
    EXPECT_TRUE(IsModifierKeyDown(1));
    EXPECT_FALSE(IsModifierKeyDown(2));
    EXPECT_FALSE(IsModifierKeyDown(3));
    EXPECT_FALSE(IsModifierKeyDown(7));
    // Another thread has handled no key message: its queue state has Alt up, the hardware down.
    const auto altOnOtherThread = [] {
        bool down = false;
        // Joined before returning, so the result is written before it is read and the captured
        // local outlives the thread.
        std::thread([&down] { down = IsModifierKeyDown(0); }).join();
        return down;
    };
    EXPECT_FALSE(altOnOtherThread());
    // Switches the Alt query from the thread's queue state to the hardware state, which is the
    // same for all threads.
    SetAsyncAltKeyState(true);
    EXPECT_TRUE(altOnOtherThread());
    // The setting was visible from another thread, so it isn't bound to this one and would carry
    // over into later tests.
    SetAsyncAltKeyState(false);
    driver.SetModifiers(0);
    Win::DestroyWindow(hwnd);
}

TEST_F(InputEvents, TheCreateRectIsTheCreationStructuresUnconverted) {
    driver.SetMonitors({{{0, 0, 1920, 1080}, 144, true}});
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // At 144 DPI a conversion would turn 300 into 200. The rectangle expected below still has 300
    // and 201, exactly as passed, unlike mouse positions, which are converted.
    const Win::HWND hwnd = CreateTestWindow(Win::WS_POPUP, 10, -20, 300, 201);
    // The CW_USEDEFAULT placeholders also come through as given, not replaced by the position and
    // size finally chosen.
    const Win::HWND defaults =
        CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, Win::CW_USEDEFAULT, 0, Win::CW_USEDEFAULT, 0);
    ASSERT_EQ(createRects.size(), 2u);
    EXPECT_EQ(createRects[0], Tovik::Core::C2DRectangle(10, -20, 300, 201));
    EXPECT_EQ(createRects[1],
              Tovik::Core::C2DRectangle(Win::CW_USEDEFAULT, 0, Win::CW_USEDEFAULT, 0));
    Win::DestroyWindow(hwnd);
    Win::DestroyWindow(defaults);
}

TEST(InputEventValues, ReadFromTheMessageFields) {
    // wParam mixes button and modifier bits. The second extra button is index 3, and Shift must
    // not count as a button, which the last check of this group tests with Shift alone.
    const CWin32NativeEvent mouse(nullptr, Win::WM_MOUSEMOVE, Win::MK_XBUTTON2 | Win::MK_SHIFT, 0);
    const CWin32MouseEvent event(mouse);
    EXPECT_TRUE(event.IsButtonDown(3));
    EXPECT_FALSE(event.IsButtonDown(0));
    EXPECT_TRUE(event.IsAnyButtonDown());
    EXPECT_FALSE(
        CWin32MouseEvent(CWin32NativeEvent(nullptr, 0, Win::MK_SHIFT, 0)).IsAnyButtonDown());

    // The low word of lParam holds the modifiers, 6, and the high word the virtual key, 0x41.
    const CWin32NativeEvent hotKey(nullptr, Win::WM_HOTKEY, 1, Win::MakeLParam(6, 0x41));
    EXPECT_EQ(CWin32HotKeyEvent(hotKey).GetVirtualKey(), 0x41u);
    EXPECT_EQ(CWin32HotKeyEvent(hotKey).GetModifiers(), 6u);

    Win::CREATESTRUCTW create{};
    create.x = -5;
    create.y = 7;
    create.cx = 100;
    create.cy = 50;
    // lParam carries the address of the local structure, which therefore has to outlive the event
    // that reads it.
    const CWin32NativeEvent open(nullptr, Win::WM_CREATE, 0,
                                 reinterpret_cast<Win::LPARAM>(&create));
    EXPECT_EQ(CWin32OpenEvent(open).GetCreateRect(), Tovik::Core::C2DRectangle(-5, 7, 100, 50));

    const CWin32NativeEvent moved(nullptr, Win::WM_MOUSEMOVE, 0, Win::MakeLParam(10, 20));
    const CWin32MouseEvent source(moved);
    Private::CTranslatedMouseEvent shifted(source);
    // The offset is added to the source's position: 10 - 4 = 6 and 20 + 5 = 25. The native event
    // is still the original one, with the original coordinates.
    shifted.SetOffset({-4, 5});
    EXPECT_EQ(shifted.GetPosition(), C2DPoint(6, 25));
    EXPECT_EQ(shifted.GetNativeEvent(), &moved);

    Private::CDummyEvent dummy;
    // A dummy event ignores the result it is given, and it serves as its own native event, so
    // callers get a non-null pointer.
    dummy.SetResult(5);
    EXPECT_EQ(dummy.GetResult(), 0);
    EXPECT_EQ(dummy.GetNativeEvent(), &dummy);

    CWin32NativeEvent copy(moved);
    EXPECT_EQ(copy.GetLParam(), moved.GetLParam());
    EXPECT_EQ(copy.GetResult(), 0);
}

} // namespace
