#include "core/ScopedLock.h"

#include <gtest/gtest.h>

namespace {

// Counts the levels taken, so that a scope that forgets to release shows.
class CCountingLock : public Tovik::Core::ILock {
public:
    void Lock() override { ++m_held; }
    void Unlock() override { --m_held; }
    int m_held = 0;
};

} // namespace

TEST(ScopedLock, EveryWayOutOfTheScopeReleasesTheLock) {
    CCountingLock lock;
    {
        Tovik::System::CScopedLock scope(lock);
        EXPECT_EQ(lock.m_held, 1);
        {
            Tovik::System::CScopedOptionalLock inner(&lock);
            EXPECT_EQ(lock.m_held, 2);
        }
        EXPECT_EQ(lock.m_held, 1);
    }
    EXPECT_EQ(lock.m_held, 0);
    try {
        Tovik::System::CScopedOptionalLock scope(&lock);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(lock.m_held, 0);
    // An absent lock: nothing to take, nothing to release.
    { Tovik::System::CScopedOptionalLock none(nullptr); }
}
