/*
 * Checks that both guards take a lock when built and give it back when destroyed. The depth of
 * CDepthLock makes nesting on one lock visible, going 1, 2, 1 and 0.
 */
#include "core/ScopedLock.h"

#include "support/DepthLock.h"

#include <gtest/gtest.h>

using Tovik::System::CScopedLock;
using Tovik::System::CScopedOptionalLock;
using Tovik::Testing::CDepthLock;

TEST(ScopedLock, EveryWayOutOfTheScopeReleasesTheLock) {
    CDepthLock lock;
    {
        CScopedLock scope(lock);
        EXPECT_EQ(lock.GetDepth(), 1);
        {
            CScopedOptionalLock inner(&lock);
            EXPECT_EQ(lock.GetDepth(), 2);
        }
        EXPECT_EQ(lock.GetDepth(), 1);
    }
    EXPECT_EQ(lock.GetDepth(), 0);
    try {
        CScopedOptionalLock scope(&lock);
        // Unwinding destroys the guard before the handler is entered.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(lock.GetDepth(), 0);
    // An absent lock: nothing to take, nothing to release.
    { CScopedOptionalLock none(nullptr); }
}
