#include "audio/pluginsettings/MIDICCMessageTimerProxy.h"

#include "datamodel/capture/ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using Testing::CManualTimers;

namespace {

using Log = std::vector<std::string>;

// Appends a word to a log when an event fires.
class CLogEntry : public Core::ICommand {
public:
    CLogEntry(Log& log, const char* word)
        : m_log(log)
        , m_word(word) {}
    void Execute() override { m_log.push_back(m_word); }

private:
    Log& m_log;
    const char* m_word;
};

// A proxy over a plug-in's message on manual timers, with its two events logged.
class MessageProxy : public ::testing::Test {
protected:
    MessageProxy() {
        proxy.GetReceivedEvent().AppendListener(&received);
        proxy.GetChangedEvent().AppendListener(&changed);
    }
    ~MessageProxy() override {
        proxy.GetReceivedEvent().RemoveListener(&received);
        proxy.GetChangedEvent().RemoveListener(&changed);
    }
    Log TickAndTake() {
        timers.Tick();
        return std::exchange(log, {});
    }

    CMIDICCMessage message;
    CManualTimers timers;
    CConstMIDICCMessageTimerProxy proxy{&message, &timers};
    Log log;
    CLogEntry received{log, "received"};
    CLogEntry changed{log, "changed"};
};

// Timers on a clock that the test advances in steps of 10 ms: each fires once per period.
class CClockTimers : public System::ITimerProvider {
public:
    void AddTimer(int periodMs, Core::ICommand* command) override {
        m_timers.push_back({command, periodMs, 0});
    }
    void RemoveTimer(Core::ICommand* command, bool deleteCommand) override {
        std::erase_if(m_timers,
                      [command](const STimer& timer) { return timer.command == command; });
        if (deleteCommand)
            delete command;
    }
    void Advance10Ms() {
        for (STimer& timer : m_timers) {
            timer.elapsed += 10;
            if (timer.elapsed >= timer.period) {
                timer.elapsed = 0;
                timer.command->Execute();
            }
        }
    }

private:
    struct STimer {
        Core::ICommand* command;
        int period;
        int elapsed;
    };
    std::vector<STimer> m_timers;
};

} // namespace

TEST_F(MessageProxy, StoresBetweenTwoTicksComeAsOneReceivedThenOneChanged) {
    EXPECT_EQ(proxy.GetRefreshTime(), 50);
    EXPECT_EQ(timers.GetPeriod(), 50);
    for (int i = 0; i < 10; ++i)
        message.Set(MIDICCRecord{1 + i, 20 + i, 100 - i}, true);
    EXPECT_TRUE(log.empty()) << "nothing before the tick";
    EXPECT_EQ(proxy.GetNumber(), 0) << "the proxy answers what its last tick read";
    EXPECT_EQ(TickAndTake(), (Log{"received", "changed"}));
    EXPECT_EQ(proxy.GetRecord(), (MIDICCRecord{10, 29, 91}));
    EXPECT_EQ(proxy.GetChannel(), 10);
    EXPECT_EQ(proxy.GetValue(), 91);

    EXPECT_EQ(TickAndTake(), Log{}) << "no store, no notification";
    message.Set(MIDICCRecord{10, 29, 91}, true);
    EXPECT_EQ(TickAndTake(), (Log{"received", "changed"})) << "a forced store of the same message";
    message.Set(MIDICCRecord{10, 29, 91}, false);
    EXPECT_EQ(TickAndTake(), Log{"received"}) << "the same message, not forced";
    message.SetValue(5);
    EXPECT_EQ(TickAndTake(), (Log{"received", "changed"}));
    EXPECT_EQ(proxy.GetRecord(), (MIDICCRecord{10, 29, 5}));
}

TEST_F(MessageProxy, APausedProxyDeliversOnTheFirstTickAfterResuming) {
    EXPECT_FALSE(proxy.SetPaused(true));
    message.Set(MIDICCRecord{3, 7, 1}, true);
    EXPECT_EQ(TickAndTake(), Log{});
    EXPECT_EQ(proxy.GetNumber(), 0);
    EXPECT_TRUE(proxy.SetPaused(false));
    EXPECT_EQ(TickAndTake(), (Log{"received", "changed"}));
    EXPECT_EQ(proxy.GetNumber(), 7);
}

// A period comes from skins: the same period still replaces the timer, 0 or below is refused.
TEST_F(MessageProxy, RefreshPeriodsReplaceTheTimerAndBelowOneAreRefused) {
    proxy.SetRefreshTime(50);
    EXPECT_EQ(timers.GetCount(), 1);
    EXPECT_EQ(timers.GetPeriod(), 50);
    for (int refused : {0, -5}) {
        proxy.SetRefreshTime(refused);
        EXPECT_EQ(proxy.GetRefreshTime(), 50) << refused;
        EXPECT_EQ(timers.GetPeriod(), 50) << refused;
    }
    proxy.SetRefreshTime(100);
    EXPECT_EQ(timers.GetPeriod(), 100);
    EXPECT_EQ(proxy.GetRefreshTime(), 100);
}

// A controller sending a message every 10 ms for a second: the user interface hears of it once
// per period.
TEST(MIDICCMessageTimerProxy, ADoubledPeriodHalvesTheNotificationRate) {
    for (const auto& [period, expected] : {std::pair{50, 20}, std::pair{100, 10}}) {
        CMIDICCMessage message;
        CClockTimers timers;
        CConstMIDICCMessageTimerProxy proxy(&message, &timers);
        proxy.SetRefreshTime(period);
        Log log;
        CLogEntry received(log, "received");
        proxy.GetReceivedEvent().AppendListener(&received);
        for (int i = 0; i < 100; ++i) {
            message.Set(MIDICCRecord{1, 7, i}, true);
            timers.Advance10Ms();
        }
        EXPECT_EQ(static_cast<int>(log.size()), expected) << period;
        proxy.GetReceivedEvent().RemoveListener(&received);
    }
}

// The audio thread stores two messages in turn while the GUI thread ticks and reads: every
// reading is one of the two, never the channel of one with the number of the other.
TEST(MIDICCMessageTimerProxy, ReadingsNeverMixTwoMessages) {
    CMIDICCMessage message;
    CManualTimers timers;
    CConstMIDICCMessageTimerProxy proxy(&message, &timers);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        System::CMTEventProvider::CNeverWaitScope audioThread;
        for (int i = 0; !stop.load(); ++i)
            message.Set(i % 2 ? MIDICCRecord{1, 7, 0} : MIDICCRecord{10, 74, 127}, true);
    });
    int mixed = 0, readings = 0;
    for (; readings < 20000; ++readings) {
        timers.Tick();
        const int channel = proxy.GetChannel();
        const int number = proxy.GetNumber();
        const bool first = channel == 1 && number == 7;
        const bool second = channel == 10 && number == 74;
        const bool none = channel == 0 && number == 0; // before the first store reached a tick
        mixed += first || second || none ? 0 : 1;
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(mixed, 0) << "of " << readings << " readings";
}

// Proxies come and go on the GUI thread while the audio thread stores without pause: once a
// proxy is gone, nothing of it is called (the sanitizers watch its freed listeners).
TEST(MIDICCMessageTimerProxy, DestructionWhileMessagesArriveLeavesNoListener) {
    CMIDICCMessage message;
    CManualTimers timers;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i)
            message.Set(MIDICCRecord{1 + i % 16, i % 128, 64}, true);
    });
    for (int i = 0; i < 200; ++i) {
        CConstMIDICCMessageTimerProxy proxy(&message, &timers);
        timers.Tick();
        (void)proxy.GetRecord();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(timers.GetCount(), 0);

    // Nothing of the proxies remains on the message's events: stores reach no freed listener.
    message.Set(MIDICCRecord{2, 2, 2}, true);
    timers.Tick();
}
