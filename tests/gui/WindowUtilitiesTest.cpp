/*
 * Checks the window state, geometry, colour, cursor and message box helpers against the window
 * system. Some tests put a handler in the window procedure to see what a helper asks, others read
 * the result back from the system or the test driver. Message boxes block their caller, so the
 * input or the answers that close them are queued before they are shown.
 */
#include "gui/windows/Cursor.h"
#include "gui/windows/MessageBoxes.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"

#include "GuiTestSupport.h"
#include "win/Dialogs.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;

using CWindowState = CFixture;

TEST_F(CWindowState, LayeredAlphaTruncatesAndFullOpacityRemovesTheLayer) {
    Win::HWND window = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    // 0.999 * 255 is 254.7, which is cut to 254. Rounding would give 255 and hide that the window
    // is not fully opaque.
    SetLayeredAlpha(window, 0.999f);
    EXPECT_FALSE(IsOpaqueWindow(window));
    EXPECT_EQ(driver.GetLayeredAlpha(window), std::optional<Win::BYTE>(254));
    SetLayeredAlpha(window, 1.0f);
    EXPECT_TRUE(IsOpaqueWindow(window));
    Win::DestroyWindow(window);
}

TEST_F(CWindowState, ConstrainToScreenKeepsTheCornerOnTheVirtualScreen) {
    const int vx = Win::GetSystemMetrics(Win::SM_XVIRTUALSCREEN);
    const int vy = Win::GetSystemMetrics(Win::SM_YVIRTUALSCREEN);
    const int vw = Win::GetSystemMetrics(Win::SM_CXVIRTUALSCREEN);
    const int vh = Win::GetSystemMetrics(Win::SM_CYVIRTUALSCREEN);
    // In the second case the rectangle reaches 80 pixels past the right edge and 45 past the
    // bottom, and moves back by just that much. A rectangle larger than the screen cannot fit, so
    // its left and top edges win.
    const std::pair<C2DRectangle, C2DPoint> cases[] = {
        {{vx + 10, vy + 20, 100, 50}, {vx + 10, vy + 20}}, // inside: unchanged
        {{vx + vw - 20, vy + vh - 5, 100, 50}, {vx + vw - 100, vy + vh - 50}},
        {{vx - 30, vy - 40, 100, 50}, {vx, vy}},
        {{vx + 50, vy + 50, vw + 200, vh + 100}, {vx, vy}}, // larger than the screen
    };
    for (const auto& [rect, expected] : cases) {
        const C2DPoint position = ConstrainToScreen(rect);
        EXPECT_EQ(position.x, expected.x) << rect.x;
        EXPECT_EQ(position.y, expected.y) << rect.y;
    }
}

TEST_F(CWindowState, HitTestAsksTheWindowAtTheScreenPoint) {
    Win::HWND window = CreateTestWindow(Win::WS_POPUP, 200, 100, 100, 100);
    Win::LPARAM asked = 0;
    CurrentHandler() = [&](Win::HWND, Win::UINT message, Win::WPARAM, Win::LPARAM lParam,
                           Win::LRESULT& result) {
        if (message != Win::WM_NCHITTEST)
            return false;
        asked = lParam;
        // Only the left half of the window answers as client area, so one window gives both a hit
        // and a miss.
        result = (lParam & 0xFFFF) < 250 ? Win::HTCLIENT : Win::HTTRANSPARENT;
        return true;
    };
    EXPECT_TRUE(HitTestWindow(window, {10, 20}));
    // The borderless window lies at (200, 100), so client (10, 20) is asked as screen (210, 120),
    // with y in the high word. The next point is at x = 260, past the limit of 250, and is
    // reported as a miss.
    EXPECT_EQ(asked, Win::LPARAM{(120 << 16) | 210});
    EXPECT_FALSE(HitTestWindow(window, {60, 20}));
    EXPECT_FALSE(HitTestWindow(nullptr, {0, 0}));
    Win::DestroyWindow(window);
}

// The address passed in becomes part of the name, so equal suffixes with different addresses give
// different atoms. The null mark uses a fixed name instead, which every copy of the library finds
// under the same atom.
TEST_F(CWindowState, PropertyNamesBelongToOneCopyOfTheLibraryExceptTheNullMark) {
    int first = 0;
    int second = 0;
    const std::string a = MakeModuleScopedName(&first, "_CWidgetBase::Ptr_");
    const std::string b = MakeModuleScopedName(&second, "_CWidgetBase::Ptr_");
    EXPECT_NE(a, b);
    EXPECT_NE(a.find("::_CWidgetBase::Ptr_"), std::string::npos);
    EXPECT_NE(Win::GlobalAddAtomA(a.c_str()), Win::GlobalAddAtomA(b.c_str()));
    EXPECT_NE(GetWidgetPropertyAtom(), GetWindowObjectPropertyAtom());
    EXPECT_EQ(GetNullWindowAtom(), Win::GlobalAddAtomA("_Tovik::GUI::IWindow::IsNullWindow_"));

    Win::HWND window = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    int widget = 0;
    int object = 0;
    // Widget, window object and null mark are set on one window together, to show that none of
    // them overwrites another.
    SetWidgetOfWindow(window, &widget);
    SetWindowObjectOfWindow(window, &object);
    SetNullWindowMark(window, true);
    EXPECT_EQ(GetWidgetOfWindow(window), &widget);
    EXPECT_EQ(GetWindowObjectOfWindow(window), &object);
    EXPECT_TRUE(IsNullWindow(window));
    SetWidgetOfWindow(window, nullptr);
    SetNullWindowMark(window, false);
    EXPECT_EQ(GetWidgetOfWindow(window), nullptr);
    EXPECT_FALSE(IsNullWindow(window));
    EXPECT_FALSE(IsNullWindow(nullptr));
    EXPECT_EQ(GetWidgetOfWindow(nullptr), nullptr);
    SetWindowObjectOfWindow(window, nullptr);
    Win::DestroyWindow(window);
}

TEST(SystemColor, KindsMapToTheWindowColoursInRgbOrder) {
    // A COLORREF keeps red in its lowest byte, so shifting by 0, 8 and 16 gives red, green and
    // blue.
    const auto bytes = [](Win::COLORREF c) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c),
                                           static_cast<std::uint8_t>(c >> 8),
                                           static_cast<std::uint8_t>(c >> 16)};
    };
    const auto text = bytes(Win::GetSysColor(Win::COLOR_WINDOWTEXT));
    const auto window = bytes(Win::GetSysColor(Win::COLOR_WINDOW));
    const std::array<std::uint8_t, 3> black{0, 0, 0};
    // Kinds 1 and 3 share the window colour, and values outside the known kinds give black.
    const std::pair<int, std::array<std::uint8_t, 3>> cases[] = {
        {0, text}, {1, window}, {3, window}, {4, black}, {-1, black}};
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(GetSystemColor(kind), expected) << kind;
}

TEST(StandardCursors, OpenHandIsMadeOnceAndLeavesNoFile) {
    // A folder of its own, named after the process, starts empty, so a file left behind by the
    // cursor code cannot be mistaken for another program's.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tovik-cursor-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const char* previous = std::getenv("TMPDIR");
    // Copied into a string because changing the variable may invalidate the pointer that getenv
    // returned.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", folder.c_str(), 1);
    Win::HCURSOR first = GetStandardCursorHandle(13);
    Win::HCURSOR second = GetStandardCursorHandle(13);
    // A variable that was not set before is removed again, since an empty value would not be the
    // same as none.
    if (previous != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);

    EXPECT_EQ(GetStandardCursorHandle(0), Win::LoadCursorA(nullptr, Win::IDC_ARROW));
    EXPECT_EQ(GetStandardCursorHandle(12), Win::LoadCursorA(nullptr, Win::IDC_IBEAM));
    // 14 and -1 lie just outside the known cursors and give null, not a default arrow.
    EXPECT_EQ(GetStandardCursorHandle(14), nullptr);
    EXPECT_EQ(GetStandardCursorHandle(-1), nullptr);
    EXPECT_EQ(MakeOpenHandCursorFile().size(), 326u);
}

TEST(CursorObject, ClonesShareTheHandleUntilTheLastGoes) {
    CCursor cursor(Win::LoadCursorA(nullptr, Win::IDC_HAND));
    ICursor* clone = cursor.Clone();
    EXPECT_EQ(clone->GetNativeCursor(), cursor.GetNativeCursor());
    // Giving the original a new handle must not reach the clone, which goes on with the hand
    // cursor they shared.
    cursor.SetNativeCursor(Win::LoadCursorA(nullptr, Win::IDC_ARROW));
    EXPECT_EQ(clone->GetNativeCursor(), Win::LoadCursorA(nullptr, Win::IDC_HAND));
    // The caller owns the clone, and deleting it must not touch the original's present cursor.
    delete clone;
    EXPECT_EQ(cursor.GetNativeCursor(), Win::LoadCursorA(nullptr, Win::IDC_ARROW));
}

using CMessageBoxRequest = CFixture;

TEST_F(CMessageBoxRequest, SixLabelsShowFourWithLineFeedsAsBlanksAndMapTheChoice) {
    std::string texts[5];
    // Runs once the box is open and waiting: it reads the buttons, then clicks one to end the call
    // below.
    driver.OnIdle([&] {
        Win::HWND box = Win::GetActiveWindow();
        for (int i = 0; i < 5; ++i) {
            char text[64] = {};
            // The buttons have consecutive ids from 23. Only four exist, so the fifth lookup finds
            // none and its text stays empty.
            if (Win::HWND button = Win::GetDlgItem(box, 23 + i))
                Win::GetWindowTextA(button, text, sizeof text);
            texts[i] = text;
        }
        // Id 25 is the third button, 25 - 23 = 2, which is the index ShowMessageBox must return.
        driver.Click(Win::GetDlgItem(box, 25), {4, 4});
        // WM_NULL asks for nothing; it only gives the box's loop one more message to take after
        // the click.
        Win::PostMessageW(box, Win::WM_NULL, 0, 0);
    });
    MessageBoxRequest request;
    const char* labels[4] = {"a\nb", "c", "d", "e"};
    request.text = "Which?";
    request.icon = 3;
    for (int i = 0; i < 4; ++i)
        request.labels[i] = labels[i];
    request.labelCount = 6; // more than the request holds: only four are read
    EXPECT_EQ(ShowMessageBox(request), 2);
    EXPECT_EQ(texts[0], "a b");
    EXPECT_EQ(texts[3], "e");
    EXPECT_EQ(texts[4], "");
}

TEST_F(CMessageBoxRequest, PlainBoxesGoToTheSystemBoxWithTheirIcons) {
    // Three answers are queued in advance, one for each of the boxes below, so that none of them
    // waits for a user.
    for (int i = 0; i < 3; ++i)
        driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    EXPECT_EQ(ShowErrorMessage(nullptr, "e", "c"), Win::IDOK);
    EXPECT_EQ(ShowInformationMessage(nullptr, "i", "c"), Win::IDOK);
    EXPECT_EQ(ShowWarningMessage(nullptr, "w", "c"), Win::IDOK);
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 3u);
    // In the order of the calls: error, information, warning. The whole type is compared, so any
    // extra button flag would fail the test too.
    const Win::UINT icons[] = {0x10, 0x40, 0x30};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(requests[i].messageBox.type, icons[i]);
    EXPECT_EQ(requests[0].messageBox.text, "e");
}

} // namespace
