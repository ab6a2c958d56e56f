/*
 * Checks that a point in a light widget reaches the screen through the adapter hosting its root,
 * and that a widget with no host leaves the point as it is. The first test hangs a child under a
 * root, gives the root to an adapter in a real window and compares both conversion calls with one
 * hand-worked result.
 */
#include "gui/WidgetScreenPosition.h"

#include "controls/ControlTestSupport.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "lightwidgets/LightWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ControlTest;
using Tovik::Core::C2DPoint;

class WidgetScreenPosition : public CControlFixture {};

TEST_F(WidgetScreenPosition, ALightWidgetConvertsThroughItsAdapterAtTheWindowsScale) {
    if (!HasDpiTable())
        GTEST_SKIP() << "runs with the per-monitor DPI table";
    MakeParent(true);
    auto* root = new LightWidgetTest::CTestLightWidget({200, 100});
    LightWidgetTest::CTestLightWidget child({40, 20});
    child.SetPosition({20, 10});
    root->InsertChild(&child, false, nullptr);
    Tovik::GUI::CLightWidgetAdapter adapter(root, true);
    adapter.SetPosition({30, 20});
    adapter.SetSize({200, 100});
    adapter.SetVisible(true);
    ASSERT_TRUE(adapter.CreateSystemObject(parent));

    C2DPoint point{4, 6};
    Tovik::GUI::WidgetPointToScreen(child, point);
    // The same sum for point (0, 0): (50, 30) logical is (75, 45) physical, so x = 1920 + (80 +
    // 75) * 2 / 3 = 2023 and y = 45 * 2 / 3 = 30.
    const C2DPoint corner = Tovik::GUI::GetWidgetScreenPosition(child);
    // In the window: (30 + 20 + 4, 20 + 10 + 6) logical, 1.5 times that physical. Screen
    // positions are DPI-unaware logical pixels: the second monitor starts at 1920 and its
    // physical pixels count 96/144, so x = 1920 + (80 + 81) * 2 / 3 and y = 54 * 2 / 3.
    EXPECT_EQ(point.x, 2027);
    EXPECT_EQ(point.y, 36);
    EXPECT_EQ(corner.x, 2023);
    EXPECT_EQ(corner.y, 30);
    // The child is a local, so root must let go of it before it is destroyed.
    root->RemoveChild(&child);
}

TEST_F(WidgetScreenPosition, AWidgetWithoutHostKeepsThePoint) {
    LightWidgetTest::CTestLightWidget alone;
    alone.SetPosition({20, 10});
    C2DPoint point{4, 6};
    Tovik::GUI::WidgetPointToScreen(alone, point);
    EXPECT_EQ(point.x, 4);
    EXPECT_EQ(point.y, 6);
    EXPECT_EQ(Tovik::GUI::GetWidgetScreenPosition(alone).x, 0);
}

} // namespace
