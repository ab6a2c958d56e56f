#include "datamodel/capture/EventProviderMTProxy.h"

#include "ProxyTestSupport.h"
#include "TestInvokers.h"
#include "TestValues.h"
#include "core/threads/Event.h"
#include "core/threads/MessageLoop.h"
#include "core/threads/MutexThreadInvoker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using Tovik::Core::CEventProvider;
using Tovik::DataModel::CEventProviderMTProxy;
using Tovik::System::CMessageLoopThread;
using Tovik::System::CMTEventProvider;
using Tovik::System::CMutexThreadInvoker;
using Tovik::Testing::CFunctionCommand;
using Tovik::Testing::CListener;
using Tovik::Testing::CQueueInvoker;
using Tovik::Testing::RunOn;

TEST(EventProviderMTProxy, WithoutClientInvokerRepeatsInsideTheSourcesNotification) {
    CMutexThreadInvoker owner;
    CEventProvider source;
    {
        CEventProviderMTProxy proxy(&source, nullptr, &owner);
        CListener listener(proxy);
        int seenDuringSource = -1;
        CListener after(source, [&] { seenDuringSource = listener.GetCount(); });
        source.Notify();
        EXPECT_EQ(listener.GetCount(), 1);
        EXPECT_EQ(seenDuringSource, 1); // the proxy is the source's first listener
    }
    CListener remaining(source);
    source.Notify(); // the proxy left the source when it went
    EXPECT_EQ(remaining.GetCount(), 1);
}

TEST(EventProviderMTProxy, EverySourceNotificationIsPostedToTheClientUnmerged) {
    CMutexThreadInvoker owner;
    CQueueInvoker client;
    CEventProvider source;
    CEventProviderMTProxy proxy(&source, &client, &owner);
    CListener listener(proxy);
    source.Notify();
    source.Notify();
    source.Notify();
    EXPECT_EQ(listener.GetCount(), 0);
    EXPECT_EQ(client.RunQueue(), 3);
    EXPECT_EQ(listener.GetCount(), 3);
}

// A notification still queued for the client when the proxy goes is dropped (ASan reports it
// if it reaches the destroyed proxy).
TEST(EventProviderMTProxy, NotificationQueuedWhenTheProxyGoesIsDropped) {
    CMutexThreadInvoker owner;
    CQueueInvoker client;
    CEventProvider source;
    auto proxy = std::make_unique<CEventProviderMTProxy>(&source, &client, &owner);
    source.Notify();
    ASSERT_EQ(client.GetQueuedCount(), 1);
    proxy.reset();
    EXPECT_EQ(client.RunQueue(), 1);
}

// An owner thread that runs no more commands cannot remove the listener: the proxy leaves the
// source itself, so that a later notification from another thread reaches no freed proxy.
TEST(EventProviderMTProxy, StoppedOwnerStillLeavesTheSource) {
    Tovik::Testing::CStoppableInvoker owner;
    CQueueInvoker client;
    CMTEventProvider source;
    auto proxy = std::make_unique<CEventProviderMTProxy>(&source, &client, &owner);
    owner.stopped = true;
    proxy.reset();
    CListener remaining(source);
    std::thread([&] { source.Notify(); }).join();
    EXPECT_EQ(remaining.GetCount(), 1);
    EXPECT_EQ(client.GetQueuedCount(), 0);
}

// The source notifies on the owner's thread; the proxy's listeners run on the client's, one
// per source notification, while the client adds and removes another listener.
TEST(EventProviderMTProxy, CrossesFromTheOwnerThreadToTheClientThread) {
    CMessageLoopThread owner, client;
    CMTEventProvider source;
    std::unique_ptr<CEventProviderMTProxy> proxy;
    RunOn(client,
          [&] { proxy = std::make_unique<CEventProviderMTProxy>(&source, &client, &owner); });

    constexpr int count = 200;
    std::atomic<int> onClient{0}, elsewhere{0};
    Tovik::System::CEvent allSeen(false);
    CFunctionCommand listener([&] {
        (client.IsInvokerThread() ? onClient : elsewhere).fetch_add(1);
        if (onClient.load() + elsewhere.load() == count)
            allSeen.Set();
    });
    proxy->AddListener(&listener);
    CFunctionCommand transient([] {});
    for (int i = 0; i < count; ++i) {
        owner.InvokeAsync(new CFunctionCommand([&] { source.Notify(); }), true);
        proxy->AddListener(&transient);
        proxy->RemoveListener(&transient);
    }
    EXPECT_TRUE(allSeen.Wait(10000));
    EXPECT_EQ(onClient.load(), count);
    EXPECT_EQ(elsewhere.load(), 0);
    proxy->RemoveListener(&listener);
    RunOn(client, [&] { proxy.reset(); });
}
