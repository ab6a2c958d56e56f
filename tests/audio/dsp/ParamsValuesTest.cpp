/*
 * Checks a block of parameter values with a fixed count: it owns its values, tolerates indices
 * outside its range and does not allocate when values are read or written.
 */
#include "audio/dsp/ParamsValues.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using Tovik::Audio::DSP::CParamsValues;

TEST(ParamsValuesTest, ValuesStartAtZeroOrAtTheSource) {
    const CParamsValues zeros(3);
    ASSERT_EQ(zeros.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(zeros.GetValue(i), 0.0);

    double source[] = {0.25, -4.0};
    const CParamsValues copied(2, source);
    // Changing the source afterwards shows that the values were copied and that no pointer to it
    // is kept.
    source[0] = 9.0;
    EXPECT_EQ(copied.GetValue(0), 0.25);
    EXPECT_EQ(copied.GetValue(1), -4.0);
}

// Slope limits are read per parameter index of another block; an index outside this block reads
// 0.0 and a write there is dropped, whatever the count (0 and negative counts give empty blocks).
TEST(ParamsValuesTest, IndicesOutsideTheBlockReadZeroAndWriteNothing) {
    for (int count : {0, -5, 3}) {
        SCOPED_TRACE(count);
        CParamsValues block(count);
        const int size = count > 0 ? count : 0;
        ASSERT_EQ(block.GetCount(), size);
        for (int i = 0; i < size; ++i)
            block.SetValue(i, i + 1.0);
        // The index equal to size is the first one outside. The last entry is INT_MIN, written as
        // a difference because 2147483648 does not fit an int.
        for (int index : {-1, size, size + 1, -2147483647 - 1}) {
            block.SetValue(index, 7.0);
            EXPECT_EQ(block.GetValue(index), 0.0) << index;
        }
        // The dropped writes must not have landed on a neighbouring value either.
        for (int i = 0; i < size; ++i)
            EXPECT_EQ(block.GetValue(i), i + 1.0);
    }
}

TEST(ParamsValuesTest, ACopyHasItsOwnValues) {
    const double source[] = {1.0, 2.0, 3.0};
    CParamsValues original(3, source);
    const CParamsValues copy(original);
    original.SetValue(1, -1.0);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetValue(1), 2.0);

    const CParamsValues empty(0);
    EXPECT_EQ(CParamsValues(empty).GetCount(), 0);
}

TEST(ParamsValuesTest, ReadingAndWritingNeverAllocate) {
    CParamsValues block(4);
    // Counting starts after construction, which may allocate.
    Tovik::Testing::CAllocationCounter counter;
    block.SetValue(2, 0.5);
    EXPECT_EQ(block.GetValue(2), 0.5);
    EXPECT_EQ(block.GetCount(), 4);
    EXPECT_EQ(counter.GetCount(), 0u);
}
