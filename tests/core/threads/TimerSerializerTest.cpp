#include "core/threads/TimerSerializer.h"

#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Tovik::Core::ICommand;
using Tovik::System::CTimerSerializer;
using Tovik::Test::CFakeTimerProvider;
using Tovik::Test::CLambdaCommand;

namespace {

class TimerSerializerTest : public ::testing::Test {
protected:
    // The serializer as the command it registers on the provider.
    const ICommand* Registered() const { return &serializer; }
    int RegisteredPeriod() const { return provider.PeriodOf(Registered()); }
    CLambdaCommand* Recorder(const std::string& name) {
        commands.push_back(std::make_unique<CLambdaCommand>([this, name] { log += name; }));
        return commands.back().get();
    }

    CFakeTimerProvider provider;
    CTimerSerializer serializer{&provider, true};
    std::string log;
    std::vector<std::unique_ptr<CLambdaCommand>> commands;
};

// Counts the notifications of an event.
struct CCounter {
    int count = 0;
    CLambdaCommand command{[this] {
        ++count;
    }};
};

} // namespace

TEST(TimerSerializerPeriod, RoundsUpToMultiplesOfTenAndAtLeastTen) {
    const std::pair<int, int> cases[] = {
        {5, 10}, {10, 10}, {11, 20}, {100, 100}, {105, 110}, {-5, 10}, {2147483647, 2147483640}};
    for (auto [ms, period] : cases)
        EXPECT_EQ(CTimerSerializer::RoundPeriod(ms), period) << ms;
}

TEST_F(TimerSerializerTest, RunsManyTimersFromOneUnderlyingTimer) {
    serializer.AddTimer(100, Recorder("x"));
    EXPECT_EQ(RegisteredPeriod(), 100);
    serializer.RemoveTimer(commands[0].get(), false);

    // 20 and 30 ms tick every 10 ms: the first on every second tick, the second on every third.
    serializer.AddTimer(20, Recorder("a"));
    serializer.AddTimer(30, Recorder("b"));
    EXPECT_EQ(RegisteredPeriod(), 10);
    ASSERT_EQ(provider.timers.size(), 1u);
    for (int tick = 1; tick <= 6; ++tick) {
        provider.TickAll();
        log += '|';
    }
    EXPECT_EQ(log, "|a|b|a||ab|");
}

TEST_F(TimerSerializerTest, BasePeriodFollowsTheRemainingTimers) {
    ICommand* forty = Recorder("4");
    serializer.AddTimer(40, forty);
    serializer.AddTimer(60, Recorder("6"));
    EXPECT_EQ(RegisteredPeriod(), 20);
    serializer.RemoveTimer(forty, false);
    EXPECT_EQ(RegisteredPeriod(), 60);
    EXPECT_EQ(serializer.GetBasePeriod(), 60);

    serializer.RemoveTimer(commands[1].get(), false);
    EXPECT_EQ(RegisteredPeriod(), -1); // the last one gone: unregistered
    EXPECT_EQ(serializer.GetBasePeriod(), -1);
    serializer.AddTimer(50, forty);
    EXPECT_EQ(RegisteredPeriod(), 50);
}

TEST_F(TimerSerializerTest, CommandsMayRemoveTimersDuringATick) {
    ICommand* a = nullptr;
    ICommand* b = Recorder("b");
    ICommand* c = Recorder("c");
    commands.push_back(std::make_unique<CLambdaCommand>([&] {
        log += "a";
        serializer.RemoveTimer(a, false); // itself
        serializer.RemoveTimer(b, false); // the next one, not yet visited
    }));
    a = commands.back().get();
    serializer.AddTimer(10, a);
    serializer.AddTimer(10, b);
    serializer.AddTimer(10, c);
    provider.TickAll();
    provider.TickAll();
    EXPECT_EQ(log, "acc");
}

TEST_F(TimerSerializerTest, DisablingKeepsTheTimersAndEnablingRegistersAgain) {
    CCounter changes;
    serializer.GetEnabledChangedEvent().AddListener(&changes.command);

    serializer.AddTimer(30, Recorder("a")); // first timer: re-registers, event fires twice
    EXPECT_EQ(changes.count, 2);
    EXPECT_TRUE(serializer.IsEnabled());
    serializer.AddTimer(60, Recorder("b")); // base stays 30: nothing fires
    EXPECT_EQ(changes.count, 2);
    provider.TickAll();
    EXPECT_EQ(log, "a");

    serializer.SetEnabled(false);
    serializer.SetEnabled(false);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(RegisteredPeriod(), -1);
    serializer.AddTimer(10, Recorder("c")); // disabled: nothing registered, nothing fires
    EXPECT_EQ(RegisteredPeriod(), -1);
    EXPECT_EQ(changes.count, 3);

    serializer.SetEnabled(true);
    EXPECT_EQ(changes.count, 4);
    EXPECT_EQ(RegisteredPeriod(), 10);
    for (int tick = 0; tick < 3; ++tick)
        provider.TickAll();
    EXPECT_EQ(log, "accabc"); // b kept the 30 ms it had counted before
    serializer.GetEnabledChangedEvent().RemoveListener(&changes.command);
}

TEST_F(TimerSerializerTest, MovesToAnotherProviderAndResetsCounters) {
    serializer.AddTimer(20, Recorder("a"));
    provider.TickAll();
    CFakeTimerProvider other;
    serializer.SetTimerProvider(&other);
    EXPECT_EQ(RegisteredPeriod(), -1);
    EXPECT_EQ(other.PeriodOf(Registered()), 20);
    EXPECT_TRUE(serializer.IsEnabled());

    serializer.AddTimer(10, Recorder("b"));
    other.TickAll(); // base 10 now: a has counted 10 of its 20
    EXPECT_EQ(log, "ab");
    serializer.ResetCounters();
    other.TickAll(); // a starts its 20 again
    EXPECT_EQ(log, "abb");
    other.TickAll();
    EXPECT_EQ(log, "abbab");
    serializer.SetEnabled(false);
}

TEST_F(TimerSerializerTest, RemoveTimerDeletesTheCommandWhenAsked) {
    std::atomic<int> destroyed{0};
    serializer.RemoveTimer(new CLambdaCommand({}, &destroyed), true); // not even registered
    EXPECT_EQ(destroyed, 1);
    auto* command = new CLambdaCommand({}, &destroyed);
    serializer.AddTimer(10, command);
    serializer.RemoveTimer(command, true);
    EXPECT_EQ(destroyed, 2);
    serializer.RemoveTimer(nullptr, true);
}

// Many timers of one command and of many, removed in an order that is neither the order they came
// in nor its reverse: each removal takes out the command's oldest entry and leaves the base period
// at the divisor of what remains. Twenty thousand removals run in a moment; finding each entry by a
// walk and recomputing the divisor over every remaining period takes minutes.
TEST_F(TimerSerializerTest, ManyTimersGoOneByOneKeepingTheBasePeriodOfTheRest) {
    ICommand* shared = Recorder("s");
    ICommand* other = Recorder("o");
    // The shared command's entries, oldest first: 30, then 70 (its oldest goes first).
    serializer.AddTimer(30, shared);
    serializer.AddTimer(70, shared);
    serializer.AddTimer(140, other);
    EXPECT_EQ(RegisteredPeriod(), 10);
    serializer.RemoveTimer(shared, false);
    EXPECT_EQ(RegisteredPeriod(), 70);
    serializer.RemoveTimer(shared, false);
    EXPECT_EQ(RegisteredPeriod(), 140);
    serializer.RemoveTimer(other, false);
    EXPECT_EQ(RegisteredPeriod(), -1);

    // Periods 60 * k for k up to n, over n commands: the divisor stays 60 until only periods of a
    // wider common divisor remain.
    constexpr int n = 20000;
    std::vector<std::unique_ptr<CLambdaCommand>> many;
    for (int k = 1; k <= n; ++k) {
        many.push_back(std::make_unique<CLambdaCommand>([] {}));
        serializer.AddTimer(60 * k, many.back().get());
    }
    serializer.AddTimer(60, shared);
    EXPECT_EQ(RegisteredPeriod(), 60);
    // Every odd k first, from the middle out, then the even ones but the last.
    for (int k = n / 2 + 1; k <= n; k += 2)
        serializer.RemoveTimer(many[k - 1].get(), false);
    for (int k = n / 2 - 1; k >= 1; k -= 2)
        serializer.RemoveTimer(many[k - 1].get(), false);
    serializer.RemoveTimer(shared, false);
    EXPECT_EQ(RegisteredPeriod(), 120);
    for (int k = 2; k < n; k += 2)
        serializer.RemoveTimer(many[k - 1].get(), false);
    EXPECT_EQ(RegisteredPeriod(), 60 * n);
    serializer.RemoveTimer(many[n - 1].get(), false);
    EXPECT_EQ(RegisteredPeriod(), -1);
}
