#include "audio/dsp/DynamicParamsValues.h"

#include <gtest/gtest.h>

using Tovik::Audio::DSP::CDynamicParamsValues;

namespace {

TEST(DynamicParamsValuesTest, ConstructionCopiesTheSourceValues) {
    const double source[] = {0.5, -1.0, 3.0};
    CDynamicParamsValues values(3, source);
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values.GetValue(0), 0.5);
    EXPECT_EQ(values.GetValue(1), -1.0);
    EXPECT_EQ(values.GetValue(2), 3.0);

    EXPECT_EQ(CDynamicParamsValues().GetCount(), 0);
}

// Growing replaces the storage; the values written before must be carried over.
TEST(DynamicParamsValuesTest, SetSizeKeepsTheFirstValues) {
    CDynamicParamsValues values;
    values.SetSize(2, false);
    values.SetValue(0, 1.25);
    values.SetValue(1, 2.5);

    values.SetSize(40, false);
    ASSERT_EQ(values.GetCount(), 40);
    EXPECT_EQ(values.GetValue(0), 1.25);
    EXPECT_EQ(values.GetValue(1), 2.5);

    values.SetSize(1, true);
    ASSERT_EQ(values.GetCount(), 1);
    EXPECT_EQ(values.GetValue(0), 1.25);
}

TEST(DynamicParamsValuesTest, AssignmentTakesCountAndValues) {
    const double source[] = {1.0, 2.0, 3.0, 4.0, 5.0};
    const CDynamicParamsValues five(5, source);
    CDynamicParamsValues target;

    target = five;
    ASSERT_EQ(target.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(target.GetValue(i), source[i]);
    }
    target.SetValue(0, 9.0);
    EXPECT_EQ(five.GetValue(0), 1.0);

    target = CDynamicParamsValues();
    EXPECT_EQ(target.GetCount(), 0);
}

} // namespace
