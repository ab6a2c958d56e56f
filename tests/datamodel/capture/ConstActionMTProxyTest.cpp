#include "datamodel/capture/ConstActionMTProxy.h"

#include "ProxyTestSupport.h"
#include "TestInvokers.h"
#include "TestValues.h"
#include "core/threads/Event.h"
#include "core/threads/MessageLoop.h"
#include "core/threads/MutexThreadInvoker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using Tovik::DataModel::Objects::CAction;
using Tovik::DataModel::Objects::CConstActionMTProxy;
using Tovik::System::CMessageLoopThread;
using Tovik::System::CMutexThreadInvoker;
using Tovik::Testing::CFunctionCommand;
using Tovik::Testing::CListener;
using Tovik::Testing::CQueueInvoker;
using Tovik::Testing::RunOn;

namespace {

// An action on an owner that runs at once, watched through a proxy whose client thread is
// driven by hand.
struct ActionProxyFixture : ::testing::Test {
    int executions = 0;
    CFunctionCommand target{[this] {
        ++executions;
    }};
    CAction source{&target, false};
    CMutexThreadInvoker owner;
    CQueueInvoker client;
};

} // namespace

TEST_F(ActionProxyFixture, ExecutingRunsTheActionAndNotifiesStartAndEndOnlyOnTheClient) {
    CConstActionMTProxy proxy(&source, &client, &owner);
    bool executingSeen = false;
    CListener changes(proxy.GetExecutingChangedEvent(),
                      [&] { executingSeen = executingSeen || proxy.IsExecuting(); });
    proxy.Execute();
    EXPECT_EQ(executions, 1);
    EXPECT_EQ(changes.GetCount(), 2);
    EXPECT_TRUE(executingSeen);
    EXPECT_FALSE(proxy.IsExecuting());
    EXPECT_EQ(client.RunQueue(), 0); // the action's own notifications are not echoed

    source.Execute(); // executed on the owner side: start and end are posted
    EXPECT_EQ(client.RunQueue(), 2);
    EXPECT_EQ(changes.GetCount(), 4);

    source.SetEnabled(false);
    client.RunQueue();
    proxy.Execute();
    EXPECT_EQ(executions, 2);
}

TEST_F(ActionProxyFixture, BuiltWhileTheActionRunsReportsItRunning) {
    std::unique_ptr<CConstActionMTProxy> proxy;
    CFunctionCommand buildProxy(
        [&] { proxy = std::make_unique<CConstActionMTProxy>(&source, &client, &owner); });
    CAction running(&buildProxy, false);
    source.SetTarget(&buildProxy, false);
    source.Execute();
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->IsExecuting());
    CListener changes(proxy->GetExecutingChangedEvent());
    client.RunQueue(); // the end of that execution
    EXPECT_FALSE(proxy->IsExecuting());
    EXPECT_EQ(changes.GetCount(), 1);
}

// An owner thread that runs no more commands cannot detach the listeners: the proxy does it
// itself, so that the action's later changes from another thread reach no freed listener.
TEST_F(ActionProxyFixture, StoppedOwnerStillDetachesFromTheAction) {
    Tovik::Testing::CStoppableInvoker stoppable;
    auto proxy = std::make_unique<CConstActionMTProxy>(&source, &client, &stoppable);
    stoppable.stopped = true;
    proxy.reset();
    std::thread([&] {
        source.Execute();
        source.SetEnabled(false);
        source.GetActionInfo().SetName("After");
    }).join();
    EXPECT_EQ(executions, 1);
    EXPECT_EQ(client.GetQueuedCount(), 0);
}

// The owner refusing the connection leaves nothing to detach.
TEST_F(ActionProxyFixture, OwnerThatNeverConnectedLeavesNothingBehind) {
    Tovik::Testing::CStoppedInvoker stopped;
    { CConstActionMTProxy proxy(&source, &client, &stopped); }
    EXPECT_EQ(stopped.refused, 2);
    source.Execute();
    EXPECT_EQ(client.GetQueuedCount(), 0);
}

TEST_F(ActionProxyFixture, ReadsTheEnabledStateWhenItConnects) {
    source.SetEnabled(false);
    CConstActionMTProxy proxy(&source, &client, &owner);
    EXPECT_FALSE(proxy.IsEnabled());
    proxy.Execute();
    EXPECT_EQ(executions, 0);
}

TEST_F(ActionProxyFixture, EnabledChangesWaitWhileUpdatesAreOff) {
    CConstActionMTProxy proxy(&source, &client, &owner);
    CListener changes(proxy.GetEnabledChangedEvent());
    proxy.SetUpdateEnabled(false);
    source.SetEnabled(false);
    client.RunQueue();
    proxy.UpdateValue();
    EXPECT_TRUE(proxy.IsEnabled());
    EXPECT_EQ(changes.GetCount(), 0);
    proxy.SetUpdateEnabled(true);
    proxy.UpdateValue();
    EXPECT_FALSE(proxy.IsEnabled());
    EXPECT_EQ(changes.GetCount(), 1);
    proxy.UpdateValue(); // nothing pending any more
    EXPECT_EQ(changes.GetCount(), 1);
}

TEST_F(ActionProxyFixture, DescriptionChangesArriveOnceWithoutTheIcon) {
    int pixel = 0; // stands for a picture; never drawn
    source.GetActionInfo().SetIcon(reinterpret_cast<const Tovik::Graphics::I2DGraphics*>(&pixel),
                                   false);
    source.GetActionInfo().SetName("Next");
    CConstActionMTProxy proxy(&source, &client, &owner);
    EXPECT_STREQ(proxy.GetInfo().GetName(), "Next");
    EXPECT_EQ(proxy.GetInfo().GetIcon(), nullptr);

    CListener changes(proxy.GetInfo().GetInfoChangedEvent());
    source.GetActionInfo().SetName("Previous");
    source.GetActionInfo().SetComment("Loads the previous preset");
    EXPECT_STREQ(proxy.GetInfo().GetName(), "Next"); // not before the client runs its update
    client.RunQueue();
    EXPECT_STREQ(proxy.GetInfo().GetName(), "Previous");
    EXPECT_STREQ(proxy.GetInfo().GetComment(), "Loads the previous preset");
    EXPECT_EQ(changes.GetCount(), 1);
}

TEST_F(ActionProxyFixture, WithoutClientInvokerCopiesChangeOnlyOnUpdate) {
    CConstActionMTProxy proxy(&source, nullptr, &owner);
    source.SetEnabled(false);
    source.Execute();
    EXPECT_TRUE(proxy.IsEnabled());
    proxy.UpdateValue();
    EXPECT_FALSE(proxy.IsEnabled());
}

// The owner thread changes the action while the client thread updates through the owner: with
// nested synchronous calls in both directions the two threads would wait for each other.
TEST(ConstActionMTProxy, OwnerAndClientThreadsNeverWaitForEachOther) {
    CMessageLoopThread owner, client;
    CAction source;
    std::unique_ptr<CConstActionMTProxy> proxy;
    std::atomic<int> enabledChanges{0}, infoChanges{0};
    CFunctionCommand onEnabled([&] { enabledChanges.fetch_add(1); });
    CFunctionCommand onInfo([&] { infoChanges.fetch_add(1); });
    RunOn(client, [&] {
        proxy = std::make_unique<CConstActionMTProxy>(&source, &client, &owner);
        proxy->GetEnabledChangedEvent().AddListener(&onEnabled);
        proxy->GetInfo().GetInfoChangedEvent().AddListener(&onInfo);
    });
    constexpr int rounds = 20;
    for (int round = 1; round <= rounds; ++round) {
        RunOn(owner, [&] {
            source.SetEnabled(round % 2 == 0);
            source.GetActionInfo().SetName(round % 2 ? "Bypass" : "Engage");
        });
        // Enabled and description changes are posted separately: wait for both to arrive.
        for (int wait = 0;
             wait < 1000 && (enabledChanges.load() < round || infoChanges.load() < round); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(enabledChanges.load(), round)
            << "the owner and client threads wait for each other";
    }
    bool enabled = true;
    std::string name;
    RunOn(client, [&] {
        proxy->UpdateValue();
        enabled = proxy->IsEnabled();
        name = proxy->GetInfo().GetName();
        proxy.reset();
    });
    EXPECT_TRUE(enabled);
    EXPECT_EQ(name, "Engage");
    EXPECT_GE(infoChanges.load(), rounds);
}
