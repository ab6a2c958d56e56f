#include "core/text/DpiFunctions.h"

#include <gtest/gtest.h>

// Pins a documented choice: without a windowing layer that supplies the per-monitor table, the
// core answers null, so every DPI conversion takes the system-wide fallback; and the answer does
// not change within the process.
TEST(DpiFunctions, AreAbsentWithoutAWindowingLayer) {
    const Tovik::System::CDpiFunctions* first = Tovik::System::GetDpiFunctions();
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(Tovik::System::GetDpiFunctions(), first);
}
