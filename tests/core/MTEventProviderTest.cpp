#include "core/MTEventProvider.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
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

// A never-waiting thread (the audio thread) finds another thread walking the listeners: its
// notification returns at once, and the walking thread runs the listeners once more for it.
TEST(MTEventProvider, ANeverWaitingNotificationIsWalkedByTheThreadHoldingTheList) {
    CMTEventProvider provider;
    CCounter listener;
    std::atomic<bool> entered{false}, release{false};
    std::vector<std::thread::id> callers(4);
    listener.action = [&] {
        callers[static_cast<size_t>(listener.count.load() - 1)] = std::this_thread::get_id();
        if (listener.count.load() == 1) {
            entered.store(true);
            while (!release.load())
                std::this_thread::yield();
        }
    };
    provider.AddListener(&listener);

    std::thread walker([&] { provider.Notify(); });
    while (!entered.load())
        std::this_thread::yield();
    {
        const CMTEventProvider::CNeverWaitScope neverWait;
        provider.Notify();
        provider.Notify(); // shares the walk the first one asked for
    }
    EXPECT_EQ(listener.count.load(), 1);
    const std::thread::id walkerId = walker.get_id();
    release.store(true);
    walker.join();
    EXPECT_EQ(listener.count.load(), 2);
    EXPECT_EQ(callers[1], walkerId);

    // Without anyone walking, the never-waiting thread walks itself.
    EXPECT_FALSE(CMTEventProvider::CNeverWaitScope::IsActive());
    {
        const CMTEventProvider::CNeverWaitScope neverWait;
        { const CMTEventProvider::CNeverWaitScope nested; }
        EXPECT_TRUE(CMTEventProvider::CNeverWaitScope::IsActive()); // scopes nest
        provider.Notify();
    }
    EXPECT_FALSE(CMTEventProvider::CNeverWaitScope::IsActive());
    EXPECT_EQ(listener.count.load(), 3);
    EXPECT_EQ(callers[2], std::this_thread::get_id());
}

// Re-entrancy on the notifying thread: a nested notification starts from the first listener and
// ends the outer one; a listener removed by another one before its turn is skipped; a listener
// detaches and deletes itself.
TEST(MTEventProvider, ReentrancyOnTheNotifyingThread) {
    CMTEventProvider provider;
    std::string order;
    CCounter a, b, c, d;
    a.action = [&] {
        order += 'A';
    };
    b.action = [&] {
        order += 'B';
        if (b.count == 1)
            provider.Notify();
    };
    c.action = [&] {
        order += 'C';
    };
    for (CCounter* listener : {&a, &b, &c})
        provider.AppendListener(listener);
    provider.Notify();
    EXPECT_EQ(order, "ABAC");

    order.clear();
    a.action = [&] {
        provider.RemoveListener(&c);
    };
    provider.Notify();
    EXPECT_EQ(order, "B");
    EXPECT_EQ(c.count, 1);

    struct CSelfDeleting : ICommand {
        CMTEventProvider* provider;
        ICommand* self;
        void Execute() override {
            ICommand* me = self; // the member goes with the object
            provider->DetachListener(me, true);
        }
    };
    auto* selfDeleting = new CSelfDeleting;
    selfDeleting->provider = &provider;
    selfDeleting->self = selfDeleting;
    provider.AddListener(selfDeleting);
    provider.AppendListener(&d);
    provider.Notify(); // ASan reports the deleted listener if it is touched again
    provider.Notify();
    EXPECT_EQ(d.count, 2);
}

// Notifying walks the list without allocating or freeing, also while listeners change.
TEST(MTEventProvider, NotifyNeverAllocates) {
    CMTEventProvider provider;
    CCounter a, b;
    provider.AddListener(&a);
    b.action = [&] {
        // A nested notification, for the same guarantee further down.
        if (b.count == 1)
            provider.Notify();
    };
    provider.AddListener(&b);
    Tovik::Testing::CAllocationCounter counter;
    provider.Notify();
    EXPECT_EQ(counter.GetCount(), 0u);
    EXPECT_EQ(a.count, 2);
}

// A listener removed on another thread while it runs: the removal returns only after it has
// returned, and it is never called again.
TEST(MTEventProvider, RemovalFromAnotherThreadWaitsForTheRunningListener) {
    CMTEventProvider provider;
    CCounter slow;
    std::atomic<bool> running{false}, finished{false}, removed{false};
    slow.action = [&] {
        running = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = removed.load() ? false : true;
    };
    provider.AddListener(&slow);
    std::thread notifier([&] { provider.Notify(); });
    while (!running.load())
        std::this_thread::yield();
    provider.RemoveListener(&slow);
    removed = true;
    notifier.join();
    EXPECT_TRUE(finished.load());
    provider.Notify();
    EXPECT_EQ(slow.count, 1);
}

// A listener added on another thread while a notification runs is not called by it.
TEST(MTEventProvider, AdditionDuringANotificationJoinsTheNextOne) {
    CMTEventProvider provider;
    CCounter first, late;
    first.action = [&] {
        if (first.count == 1)
            std::thread([&] { provider.AddListener(&late); }).join(); // never waits
    };
    provider.AddListener(&first);
    provider.Notify();
    EXPECT_EQ(late.count, 0);
    provider.Notify();
    EXPECT_EQ(late.count, 1);
}
