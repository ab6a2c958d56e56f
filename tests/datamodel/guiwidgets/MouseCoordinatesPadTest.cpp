/*
 * Drives the pad with plain mouse moves and reads back the two parameters it writes. A move is
 * scaled over the last pixel index of each axis and y counts upward, so the top right pixel gives
 * 1 and 1. Points outside the pad write neither parameter.
 */
#include "datamodel/guiwidgets/MouseCoordinatesPad.h"

#include "ButtonTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
using GUIWidgets::CGUIParamMouseCoordinates;
using KnobInput::CGestures;
using KnobInput::CMouse;
using KnobInput::CParam;
using Tovik::Core::C2DPoint;
using WidgetInputTest::CButtonDriver;

struct SCoordinatesCase {
    C2DPoint at;
    double x, y; // 0.3: not written
};

TEST(ParamMouseCoordinates, ThePointerWritesBothParametersWithoutAGesture) {
    const SCoordinatesCase cases[] = {
        {{50, 5}, 0.5, 0.5},  {{100, 0}, 1, 1},    {{0, 10}, 0, 0},
        {{101, 5}, 0.3, 0.3}, {{-1, 5}, 0.3, 0.3}, {{50, 11}, 0.3, 0.3},
    };
    for (const SCoordinatesCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.at.x << ", " << test.at.y);
        CParam x(0.3), y(0.3);
        CGUIParamMouseCoordinates pad(&x, &y);
        pad.GetGraphics().SetSize({101, 11});
        CButtonDriver driver(pad);
        CGestures xGestures(x), yGestures(y);
        // On 101 x 11 pixels the divisors are 100 and 10: (50, 5) gives 50 / 100 and 1 - 5 / 10,
        // both 0.5.
        driver.Mouse().OnMouseMove(CMouse(test.at));
        EXPECT_NEAR(x.GetValue(), test.x, 1e-9);
        EXPECT_NEAR(y.GetValue(), test.y, 1e-9);
        EXPECT_EQ(xGestures.begins + yGestures.begins, 0);
        // Moves with a button held are drags: passed on untouched.
        driver.Mouse().OnMouseDrag(CMouse({25, 0}));
        EXPECT_NEAR(x.GetValue(), test.x, 1e-9);
    }
}

TEST(ParamMouseCoordinates, AnAxisOnePixelLongIsNeverWritten) {
    CParam x(0.3), y(0.3);
    CGUIParamMouseCoordinates pad(&x, &y);
    pad.GetGraphics().SetSize({1, 3});
    // The width leaves 1 - 1 = 0 to divide by, so x keeps 0.3, while y still becomes 1 - 2 / 2 =
    // 0.
    pad.GetMouseControl().OnMouseMove(CMouse({0, 2}));
    EXPECT_NEAR(x.GetValue(), 0.3, 1e-9);
    EXPECT_NEAR(y.GetValue(), 0, 1e-9);
}

} // namespace
