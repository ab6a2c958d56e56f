/*
 * Checks that AddTimerCommand turns an object and a member function into a command registered with
 * a timer provider. A fake provider ticks on demand, so no real time passes.
 */
#include "gui/TimerCommand.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Tovik::GUI::AddTimerCommand;
using Tovik::Test::CFakeTimerProvider;

struct SWheelControl {
    void OnTimer() { ++ticks; }
    int ticks = 0;
};

TEST(TimerCommandTest, RegistersTheMemberFunctionUntilTheTimerIsRemoved) {
    CFakeTimerProvider provider;
    SWheelControl control;
    Tovik::Core::ICommand* command =
        AddTimerCommand(&provider, 250, &control, &SWheelControl::OnTimer);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(provider.PeriodOf(command), 250);

    provider.TickAll();
    provider.TickAll();
    EXPECT_EQ(control.ticks, 2);

    provider.RemoveTimer(command, true);
    provider.TickAll();
    EXPECT_EQ(control.ticks, 2);
}

TEST(TimerCommandTest, RegistersNothingWithoutProviderObjectOrFunction) {
    CFakeTimerProvider provider;
    SWheelControl control;
    // The type is spelled out because it cannot be deduced from a bare nullptr; the last call
    // needs no help, as its object and function are both real.
    EXPECT_EQ(AddTimerCommand<SWheelControl>(&provider, 100, nullptr, &SWheelControl::OnTimer),
              nullptr);
    EXPECT_EQ(AddTimerCommand<SWheelControl>(&provider, 100, &control, nullptr), nullptr);
    EXPECT_EQ(AddTimerCommand(nullptr, 100, &control, &SWheelControl::OnTimer), nullptr);
    // The refused calls never got as far as adding a timer.
    EXPECT_EQ(provider.adds, 0);
}

} // namespace
