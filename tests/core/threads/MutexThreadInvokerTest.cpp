/*
 * Checks an invoker that has no thread of its own and runs a command inside the call, on the
 * caller's thread, with a lock keeping callers apart. The first test covers ownership, nesting and
 * null; the second lets four threads race on a plain counter.
 */
#include "core/threads/MutexThreadInvoker.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Tovik::System::CMutexThreadInvoker;
using Tovik::Test::CLambdaCommand;

TEST(MutexThreadInvoker, RunsEveryCommandAtOnceOnTheCallingThread) {
    CMutexThreadInvoker invoker;
    std::atomic<int> destroyed{0};
    std::thread::id ranOn;
    EXPECT_TRUE(invoker.InvokeAsync(
        new CLambdaCommand([&] { ranOn = std::this_thread::get_id(); }, &destroyed), true));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(destroyed, 1);

    int runs = 0;
    CLambdaCommand kept([&] { ++runs; }, &destroyed);
    EXPECT_TRUE(invoker.InvokeSync(&kept, false));
    EXPECT_TRUE(invoker.InvokeSync(new CLambdaCommand([&] {
                                       // The outer command is still running, so this enters the
                                       // invoker twice on one thread; a lock that cannot be
                                       // re-entered would hang here.
                                       invoker.InvokeSync(&kept, false); // re-entrant
                                   }),
                                   true));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(invoker.InvokeSync(nullptr, true));

    bool elsewhere = false;
    std::thread([&] { elsewhere = invoker.IsInvokerThread(); }).join();
    // Even a thread that has never invoked anything counts as an invoker thread.
    EXPECT_TRUE(elsewhere);
}

TEST(MutexThreadInvoker, SerialisesCommandsFromManyThreads) {
    CMutexThreadInvoker invoker;
    int counter = 0; // guarded by the invoker alone
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Passed as not owned, so one stack object serves all 1000 calls.
            CLambdaCommand increment([&] { ++counter; });
            for (int i = 0; i < 1000; ++i)
                invoker.InvokeSync(&increment, false);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4000);
}
