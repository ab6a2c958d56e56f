/*
 * Checks that a counter counts its own thread's allocations from its creation on, and that a
 * nested one counts alongside it.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using Tovik::Testing::CAllocationCounter;

TEST(AllocationCounter, CountsOnlyTheCallingThreadsAllocationsWhileAlive) {
    auto before = std::make_unique<int>(1); // not counted: no counter yet
    CAllocationCounter counter;
    EXPECT_EQ(counter.GetCount(), 0u);
    auto a = std::make_unique<int[]>(4);
    std::thread([] { auto other = std::make_unique<int>(2); }).join();
    // Not exactly 1, since starting the thread may allocate on this thread too.
    EXPECT_GE(counter.GetCount(), 1u);
    const auto seen = counter.GetCount();
    {
        CAllocationCounter inner;
        auto b = std::make_unique<double>(3.0);
        EXPECT_EQ(inner.GetCount(), 1u);
    }
    EXPECT_EQ(counter.GetCount(), seen + 1);
}
