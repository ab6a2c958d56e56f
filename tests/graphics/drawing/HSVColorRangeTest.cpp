/*
 * Checks the conversions between RGB and HSV and the colour range that interpolates between two
 * ends in HSV. Hue is measured in sixths of a turn, from 0 up to 6, and saturation from 0 to 1.
 * Value runs to 255 in the byte conversions but to 1 where components come back as doubles. The
 * helpers reduce a result to three integers, so that a whole colour is compared and printed at
 * once.
 */
#include "graphics/drawing/HSVColorRange.h"

#include "graphics/drawing/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

using Tovik::Core::CColor;
using namespace Tovik::Graphics;

using DrawingTest::kInf;
using DrawingTest::kNaN;

using RGB = std::array<int, 3>;

RGB Bytes(const CColor& c) {
    return {c.r, c.g, c.b};
}

// Starts from a colour no case produces, so that a component left unwritten shows.
RGB ToRGB(double h, double s, double v) {
    CColor color(1, 2, 3);
    HSVToRGB(h, s, v, color);
    return Bytes(color);
}

RGB At(const CHSVColorRange& range, double position) {
    // As in ToRGB, the odd starting colour exposes a component that GetColor fails to write.
    CColor color(1, 2, 3);
    range.GetColor(position, color);
    return Bytes(color);
}

CHSVColorRange Range(const CColor& low, const CColor& high) {
    CHSVColorRange range;
    range.SetLowColor(low);
    range.SetHighColor(high);
    return range;
}

// The largest component picks the sector and the difference of the other two shifts the hue within
// it. For (255, 0, 1) red leads and (0 - 1) / 255 is negative, so 6 is added to stay in range.
// Saturation is the spread over the largest: (200 - 100) / 200 = 0.5.
TEST(HSVColorRangeTest, RGBToHSVFindsTheSectorOfTheLargestComponent) {
    const struct {
        CColor color;
        double hue, saturation, value;
    } cases[] = {
        {{255, 0, 0}, 0, 1, 255},
        {{255, 255, 0}, 1, 1, 255},
        {{0, 255, 0}, 2, 1, 255},
        {{0, 255, 255}, 3, 1, 255},
        {{0, 0, 255}, 4, 1, 255},
        {{255, 0, 255}, 5, 1, 255},
        {{255, 0, 1}, 6 - 1.0 / 255, 1, 255},
        {{200, 100, 100}, 0, 0.5, 200},
        {{0, 0, 0}, 0, 0, 0},
        // A grey: hue 0 rather than 0 / 0.
        {{128, 128, 128}, 0, 0, 128},
        {{255, 255, 255}, 0, 0, 255},
    };
    for (const auto& c : cases) {
        // No expected result is negative, so an output left unwritten fails the comparison.
        double h = -1, s = -1, v = -1;
        RGBToHSV(c.color, h, s, v);
        EXPECT_DOUBLE_EQ(h, c.hue) << testing::PrintToString(Bytes(c.color));
        EXPECT_DOUBLE_EQ(s, c.saturation) << testing::PrintToString(Bytes(c.color));
        EXPECT_DOUBLE_EQ(v, c.value) << testing::PrintToString(Bytes(c.color));
    }
}

// Fractions are cut, not rounded: hue 0.5 puts green at 127.5, which gives 127. Hue wraps by whole
// turns of 6, so -1 is 5 and -12.5 is 5.5. A hue that is not finite counts as 0, and a NaN
// saturation or value also counts as 0.
TEST(HSVColorRangeTest, HSVToRGBWritesEveryComponentForAnyInput) {
    const struct {
        double h, s, v;
        RGB rgb;
    } cases[] = {
        {0, 1, 255, {255, 0, 0}},
        {0.5, 1, 255, {255, 127, 0}},
        {2, 1, 255, {0, 255, 0}},
        {4, 1, 255, {0, 0, 255}},
        {5.5, 1, 255, {255, 0, 127}},
        {3, 0.5, 200, {100, 200, 200}},
        {1.5, 0, 77.9, {77, 77, 77}},
        // Hue wraps around the hexagon.
        {6, 1, 255, {255, 0, 0}},
        {6.5, 1, 255, {255, 127, 0}},
        {-1, 1, 255, {255, 0, 255}},
        {-12.5, 1, 255, {255, 0, 127}},
        {kNaN, 1, 255, {255, 0, 0}},
        {kInf, 1, 255, {255, 0, 0}},
        // Saturation and value are clamped.
        {0, 2, 300, {255, 0, 0}},
        {0, -1, 100, {100, 100, 100}},
        {2, 1, -5, {0, 0, 0}},
        {0, kNaN, kNaN, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToRGB(c.h, c.s, c.v), c.rgb) << c.h << ", " << c.s << ", " << c.v;
}

TEST(HSVColorRangeTest, DefaultRangeIsAGreyRampFromBlackToWhite) {
    const CHSVColorRange range;
    EXPECT_EQ(At(range, 0), (RGB{0, 0, 0}));
    // Halfway is 127.5, cut to 127.
    EXPECT_EQ(At(range, 0.5), (RGB{127, 127, 127}));
    EXPECT_EQ(At(range, 1), (RGB{255, 255, 255}));
}

// Red has hue 0 and blue hue 4, and the hue is interpolated straight between them: 0.25 gives 1
// (yellow) and 0.5 gives 2 (green). The shorter way round, through magenta at 5, is not taken.
TEST(HSVColorRangeTest, HueMovesThePlainWayRoundBetweenTheEnds) {
    const CHSVColorRange range = Range({255, 0, 0}, {0, 0, 255});
    EXPECT_EQ(At(range, 0), (RGB{255, 0, 0}));
    EXPECT_EQ(At(range, 0.25), (RGB{255, 255, 0}));
    EXPECT_EQ(At(range, 0.5), (RGB{0, 255, 0}));
    EXPECT_EQ(At(range, 1), (RGB{0, 0, 255}));
}

TEST(HSVColorRangeTest, AGreyEndKeepsTheOtherEndsHue) {
    const CHSVColorRange range = Range({128, 128, 128}, {255, 0, 0});
    // Saturation 0.5, value 191.5, hue 0.
    EXPECT_EQ(At(range, 0.5), (RGB{191, 95, 95}));
    double r = -1, g = -1, b = -1;
    // The same colour as doubles keeps its fractions, scaled by 255.
    range.GetColorValues(0.5, r, g, b);
    EXPECT_DOUBLE_EQ(r, 191.5 / 255);
    EXPECT_DOUBLE_EQ(g, 95.75 / 255);
    EXPECT_DOUBLE_EQ(b, 95.75 / 255);
}

// NaN compares false with everything, so it needs a defined answer of its own: the low end.
TEST(HSVColorRangeTest, PositionsOutsideTheRangeGiveTheNearerEnd) {
    const CHSVColorRange range = Range({255, 0, 0}, {0, 0, 255});
    EXPECT_EQ(At(range, -1), (RGB{255, 0, 0}));
    EXPECT_EQ(At(range, kNaN), (RGB{255, 0, 0}));
    EXPECT_EQ(At(range, -kInf), (RGB{255, 0, 0}));
    EXPECT_EQ(At(range, 2), (RGB{0, 0, 255}));
    EXPECT_EQ(At(range, kInf), (RGB{0, 0, 255}));
}

// Positions are clamped here just as for byte colours: position 3 gives the high end, pure blue.
TEST(HSVColorRangeTest, ColorValuesRunFromZeroToOne) {
    const struct {
        CHSVColorRange range;
        double position;
        double r, g, b;
    } cases[] = {
        {CHSVColorRange(), 0.5, 0.5, 0.5, 0.5},
        {CHSVColorRange(), 1, 1, 1, 1},
        {Range({255, 0, 0}, {0, 0, 255}), 0.5, 0, 1, 0},
        {Range({255, 0, 0}, {0, 0, 255}), 3, 0, 0, 1},
    };
    for (const auto& c : cases) {
        double r = -1, g = -1, b = -1;
        c.range.GetColorValues(c.position, r, g, b);
        EXPECT_DOUBLE_EQ(r, c.r) << c.position;
        EXPECT_DOUBLE_EQ(g, c.g) << c.position;
        EXPECT_DOUBLE_EQ(b, c.b) << c.position;
    }
    double r = -1, g = -1, b = -1;
    HSVToRGBValues(0, 1, 3, r, g, b); // the value is clamped to 1
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

} // namespace
