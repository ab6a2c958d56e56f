#include "core/threads/ThreadedTimer.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

using Tovik::System::CThreadedTimer;
using Tovik::Test::CLambdaCommand;
using Tovik::Test::CQueueInvoker;

TEST(ThreadedTimer, EnablingStartsTheTicksAndFiresTheEventOnce) {
    CQueueInvoker gui;
    std::atomic<int> runs{0};
    CLambdaCommand command([&] { ++runs; });
    CThreadedTimer timer(&gui, false);
    EXPECT_FALSE(timer.IsEnabled());
    int changes = 0;
    CLambdaCommand onChange([&] { ++changes; });
    timer.GetEnabledChangedEvent().AddListener(&onChange);

    timer.AddTimer(1, &command); // registered while no thread runs
    timer.SetEnabled(true);
    timer.SetEnabled(true);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(timer.IsEnabled());
    ASSERT_TRUE(gui.WaitForCount(1)); // ticks on the timer's thread post to the GUI thread
    EXPECT_EQ(runs, 0);
    gui.RunAll();
    EXPECT_GE(runs, 1);

    timer.SetEnabled(false);
    EXPECT_EQ(changes, 2);
    gui.RunAll();
    timer.SetEnabled(true); // the timer was kept and ticks again
    const int before = runs;
    ASSERT_TRUE(gui.WaitForCount(1));
    gui.RunAll();
    EXPECT_GT(runs, before);
    timer.RemoveTimer(&command, false);
    timer.GetEnabledChangedEvent().RemoveListener(&onChange);
}

TEST(ThreadedTimer, InvocationsDeliveredAfterDestructionDoNothing) {
    CQueueInvoker gui;
    std::atomic<int> runs{0};
    CLambdaCommand command([&] { ++runs; });
    {
        CThreadedTimer timer(&gui, true);
        timer.AddTimer(1, &command);
        ASSERT_TRUE(gui.WaitForCount(1));
    } // the timer's thread stops before its timers go
    gui.RunAll();
    EXPECT_EQ(runs, 0);
}
