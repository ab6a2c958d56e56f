/*
 * Checks the helpers that act on a bare window handle: opacity, size, visibility, focus, parent,
 * screen limits and cursors. The window tests repeatedly set a plain window beside one with a
 * framework object attached, because the helpers answer from the object when there is one and from
 * the window system otherwise. The cursor test needs no window and runs without the fixture.
 */
#include "gui/GUIUtilities.h"

#include "gui/windows/Cursor.h"
#include "gui/windows/FrameWindow.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "widgets/WidgetTestSupport.h"
#include "win/Input.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using namespace WidgetTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DSize;

using CGUIUtilities = CFixture;

TEST_F(CGUIUtilities, OpacityIsClampedBeforeTheAlphaAndNaNChangesNothing) {
    Win::HWND window = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    // The rows run in order on one window. Alpha is truncated: 0.999 * 255 = 254.7 gives 254, and
    // 0.5 * 255 = 127.5 gives 127. The NaN row expects the 127 left by the row before it, so it
    // must stay there. No alpha means the window is fully opaque, as for 1 and for anything
    // clamped down to 1.
    const std::pair<float, std::optional<Win::BYTE>> cases[] = {
        {0.999f, 254},        {-0.5f, 0},           {0.5f, 127},
        {std::nanf(""), 127}, {1.0f, std::nullopt}, {7.0f, std::nullopt},
    };
    for (const auto& [opacity, alpha] : cases) {
        SetWindowOpacity(window, opacity);
        EXPECT_EQ(IsWindowOpaque(window), !alpha.has_value()) << opacity;
        if (alpha) {
            EXPECT_EQ(driver.GetLayeredAlpha(window), alpha) << opacity;
        }
    }
    Win::DestroyWindow(window);

    // A framework window keeps its own opacity, so that its state and events follow.
    CFrameWindow frame;
    frame.SetSize({200, 100});
    ASSERT_TRUE(frame.Create(nullptr));
    // Going through the bare handle must still update the frame's own value, here clamped from -3
    // to 0.
    SetWindowOpacity(frame.GetHandle(), -3.0f);
    EXPECT_FLOAT_EQ(frame.GetOpacity(), 0.0f);
    EXPECT_FALSE(IsWindowOpaque(frame.GetHandle()));
    SetWindowOpacity(frame.GetHandle(), 1.0f);
    EXPECT_TRUE(IsWindowOpaque(frame.GetHandle()));
}

TEST_F(CGUIUtilities, AttachedWidgetsAnswerForTheirWindows) {
    Win::HWND parent = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    Win::HWND other = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    CTestWidget widget;
    Win::HWND child =
        CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, parent);
    ASSERT_NE(child, nullptr);
    // The widget's own logical size, not the window's.
    widget.SetSize({55, 44});
    EXPECT_EQ(GetWidgetSize(child).width, 55);
    // No widget is attached to the parent, so its size comes from the window itself.
    EXPECT_EQ(GetWidgetSize(parent).width, GetWindowLogicalExtent(parent).width);
    // A hidden widget is not shown even when the system would call its window visible.
    EXPECT_EQ(IsHandleShown(child), widget.IsShown());
    EXPECT_TRUE(IsHandleShown(parent));
    Win::ShowWindow(other, 0);
    EXPECT_FALSE(IsHandleShown(other));

    Win::SetFocus(parent);
    // Returns the window that had the focus before, and the widget learns of its new focus too.
    EXPECT_EQ(SetFocusToWindow(child), parent);
    EXPECT_TRUE(widget.HasFocus());

    // A plain child window is re-parented; a top-level window with an owner is not a child.
    Win::HWND plain = CreateTestWindow(Win::WS_CHILD, 0, 0, 10, 10, parent);
    SetParentWindow(plain, other);
    EXPECT_EQ(GetParentWindowIfChild(plain), other);
    // For a WS_POPUP window the parent argument names an owner, so the window has one but is still
    // not a child. SetParentWindow below doesn't make it a child either.
    Win::HWND owned = CreateTestWindow(Win::WS_POPUP, 0, 0, 10, 10, parent);
    EXPECT_EQ(GetParentWindowIfChild(owned), nullptr);
    SetParentWindow(owned, other);
    EXPECT_EQ(GetParentWindowIfChild(owned), nullptr);
    // Children come before the windows that hold them, plain now being inside other. Destroying a
    // parent destroys its children as well, which would leave stale handles for the later calls.
    for (Win::HWND window : {owned, plain, child, other, parent})
        Win::DestroyWindow(window);
}

TEST_F(CGUIUtilities, SizesOutsideTheCoordinateRangeAreClamped) {
    Win::HWND top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    Win::HWND child = CreateTestWindow(Win::WS_CHILD, 0, 0, 10, 10, top);
    const int huge = std::numeric_limits<int>::max();
    EXPECT_TRUE(SetWindowSize(child, {120, 80}));
    EXPECT_EQ(GetWindowSize(child).width, 120);
    // Each dimension is clamped separately: the width to the upper limit, the negative height to
    // 0. The call still counts as successful.
    EXPECT_TRUE(SetWindowSize(child, {huge, -5}));
    EXPECT_EQ(GetWindowSize(child).width, kMaxWindowCoordinate);
    EXPECT_EQ(GetWindowSize(child).height, 0);
    EXPECT_TRUE(SetWindowSize(top, {huge, huge}));
    EXPECT_EQ(GetWindowSize(top).width, kMaxWindowCoordinate); // the client area
    EXPECT_FALSE(SetWindowSize(nullptr, {1, 1}));

    const int vx = Win::GetSystemMetrics(Win::SM_XVIRTUALSCREEN);
    const int vy = Win::GetSystemMetrics(Win::SM_YVIRTUALSCREEN);
    // The point lies 5 inside the virtual screen, whose origin need not be 0, so it should come
    // back unmoved. The extreme negative width checks that the size doesn't push the position away
    // or overflow.
    const auto corner = ConstrainToScreen({vx + 5, vy + 5, std::numeric_limits<int>::min(), -1});
    EXPECT_EQ(corner.x, vx + 5);
    EXPECT_EQ(corner.y, vy + 5);
    // Takes the child window with it.
    Win::DestroyWindow(top);
}

// Valid indices run from 0 to 13; the neighbours on both sides, 14 and -1, give null.
TEST(GUICursors, StandardIndicesOutsideTheTableGiveNull) {
    EXPECT_NE(LoadStandardCursor(0), nullptr);
    EXPECT_NE(LoadStandardCursor(13), nullptr);
    EXPECT_EQ(LoadStandardCursor(14), nullptr);
    EXPECT_EQ(LoadStandardCursor(-1), nullptr);
    EXPECT_EQ(LoadCursorFromFile(nullptr), nullptr);
    Win::HCURSOR arrow = LoadStandardCursor(0);
    Win::HCURSOR hand = LoadStandardCursor(1);
    // Makes the current cursor a known one first, because SetMouseCursor returns the cursor it
    // replaces.
    SetMouseCursor(arrow);
    EXPECT_EQ(SetMouseCursor(hand), arrow);
    EXPECT_EQ(SetMouseCursor(hand), hand); // already current
    EXPECT_EQ(GetCurrentCursor(), hand);
}

} // namespace
