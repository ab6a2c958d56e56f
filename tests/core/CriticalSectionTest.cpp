#include "core/CriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Tovik::System::CCriticalSection;

namespace {

bool TryLockOnAnotherThread(CCriticalSection& lock) {
    bool entered = false;
    std::thread([&] {
        entered = lock.TryLock();
        if (entered)
            lock.Unlock();
    }).join();
    return entered;
}

} // namespace

TEST(CriticalSection, OwnerReentersAndOthersWaitUntilEveryLevelIsLeft) {
    CCriticalSection lock;
    lock.Lock();
    EXPECT_TRUE(lock.TryLock()); // the owner enters again
    lock.Lock();
    EXPECT_FALSE(TryLockOnAnotherThread(lock));
    lock.Unlock();
    lock.Unlock();
    EXPECT_FALSE(TryLockOnAnotherThread(lock)); // still held once
    lock.Unlock();
    EXPECT_TRUE(TryLockOnAnotherThread(lock));
}

// A plain counter guarded by the lock: ThreadSanitizer reports a race if the exclusion fails,
// and a lost update shows in the total.
TEST(CriticalSection, ExcludesOtherThreadsThroughTheLockInterface) {
    CCriticalSection section;
    Tovik::Core::ILock& lock = section;
    int counter = 0;
    constexpr int threadCount = 4;
    constexpr int rounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, threadCount * rounds);
}
