#include "audio/dsp/DynamicParamsValues.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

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

// Assignment follows the step rule in both directions and never carries old values: the table
// gives the allocations an assignment makes (one per reallocation; a block that shrinks to nothing
// frees its storage without allocating).
TEST(DynamicParamsValuesTest, AssignmentReallocatesByTheStepRule) {
    struct Case {
        int from;
        int to;
        std::size_t allocations;
    };
    for (const Case& c : {Case{0, 5, 1}, Case{5, 5, 0}, Case{5, 4, 0}, Case{5, 3, 1}, Case{5, 0, 0},
                          Case{3, 4, 1}, Case{3, 10, 1}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        std::vector<double> source(static_cast<std::size_t>(c.to));
        for (int i = 0; i < c.to; ++i)
            source[static_cast<std::size_t>(i)] = 0.5 * i - 1.0;
        const CDynamicParamsValues next(c.to, source.data());
        CDynamicParamsValues target(c.from);
        {
            Tovik::Testing::CAllocationCounter counter;
            target = next;
            EXPECT_EQ(counter.GetCount(), c.allocations);
        }
        ASSERT_EQ(target.GetCount(), c.to);
        for (int i = 0; i < c.to; ++i)
            EXPECT_EQ(target.GetValue(i), source[static_cast<std::size_t>(i)]) << i;
    }
}

// Counts come from descriptions and documents: a negative one makes an empty block and never
// reaches an allocation.
TEST(DynamicParamsValuesTest, NegativeCountsGiveAnEmptyBlock) {
    const double source[] = {1.0};
    Tovik::Testing::CAllocationCounter counter;
    CDynamicParamsValues built(-3, source);
    EXPECT_EQ(built.GetCount(), 0);
    built.SetSize(-1, false);
    EXPECT_EQ(built.GetCount(), 0);
    built.SetSize(-1, true);
    EXPECT_EQ(built.GetCount(), 0);
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
