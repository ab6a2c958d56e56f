#include "core/MTEventProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using Tovik::Core::ICommand;
using Tovik::System::CMTEventProvider;

namespace {

class CCounter : public ICommand {
public:
    void Execute() override {
        count.fetch_add(1, std::memory_order_relaxed);
        if (action)
            action();
    }
    std::atomic<int> count{0};
    std::function<void()> action;
};

} // namespace

TEST(MTEventProvider, OperationsFollowTheEventProviderRules) {
    CMTEventProvider provider;
    CCounter a, b;
    provider.AddListener(&a);
    provider.AppendListener(&b);
    provider.EnableNotifications(false);
    provider.Notify();
    provider.EnableNotifications(true);
    provider.Notify();
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);

    // Listeners reach the same provider again on the notifying thread (the lock is re-entrant).
    a.action = [&] {
        provider.RemoveListener(&a);
    };
    provider.Notify();
    provider.Notify();
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.count, 3);

    ICommand* owned = new CCounter;
    provider.AddListener(owned);
    provider.DetachListener(owned, true);
    EXPECT_EQ(owned, nullptr);
}

// Each thread adds its own listener, notifies, and removes it again while the others do the
// same; a listener also adds and removes a temporary one from inside its notification.
TEST(MTEventProvider, ConcurrentAddNotifyAndRemoveFromSeveralThreads) {
    constexpr int threadCount = 4;
    constexpr int rounds = 300;
    CMTEventProvider provider;
    CCounter shared, temporary;
    shared.action = [&] {
        provider.AddListener(&temporary);
        provider.RemoveListener(&temporary);
    };
    provider.AddListener(&shared);

    std::vector<CCounter> own(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                provider.AddListener(&own[t]);
                provider.Notify();
                provider.RemoveListener(&own[t]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(shared.count, threadCount * rounds);
    for (int t = 0; t < threadCount; ++t)
        EXPECT_GE(own[t].count, rounds) << "thread " << t;
}
