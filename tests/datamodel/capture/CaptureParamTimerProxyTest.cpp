#include "datamodel/capture/CaptureParamTimerProxy.h"

#include "ProxyTestSupport.h"
#include "TestValues.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Tovik::DataModel::IConstCaptureParam;
using Tovik::DataModel::Objects::CCaptureParamTimerProxy;
using Tovik::DataModel::Objects::CConstCaptureParamTimerProxy;
using Tovik::DataModel::Objects::CMTCaptureParam;
using Tovik::Testing::CListener;
using Tovik::Testing::CManualTimers;

namespace {

// A parameter in [0, 1] at 1.0, shown through a writable timer proxy on timers ticked by hand;
// the log records the proxy's notifications in order.
struct TimerProxyFixture : ::testing::Test {
    TimerProxyFixture() { source.m_info.SetMax(1.0); }

    // The three listeners, to be declared after the proxy they watch.
    struct CWatch {
        CListener begin, value, end;
    };
    CWatch Watch(Tovik::DataModel::IConstCaptureParamProxy& watched) {
        return {CListener(watched.GetBeginCaptureEvent(), [this] { log.push_back("begin"); }),
                CListener(watched.GetValueChangedEvent(), [this] { log.push_back("value"); }),
                CListener(watched.GetEndCaptureEvent(), [this] { log.push_back("end"); })};
    }

    CMTCaptureParam source;
    CManualTimers timers;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(TimerProxyFixture, ReportsTheSourceAtOnceAndNotifiesOnlyOnTicks) {
    source.SetValue(0.5);
    source.BeginCapture();
    CConstCaptureParamTimerProxy proxy(&source, &timers);
    auto watch = Watch(proxy);
    EXPECT_EQ(proxy.GetValue(), 0.5);
    EXPECT_TRUE(proxy.IsCapturing());
    EXPECT_EQ(timers.GetPeriod(), 50);
    timers.Tick();
    EXPECT_TRUE(log.empty());

    source.SetValue(0.75);
    EXPECT_EQ(proxy.GetValue(), 0.5);
    timers.Tick();
    EXPECT_EQ(proxy.GetValue(), 0.75);
    EXPECT_EQ(log, Log{"value"});
}

TEST_F(TimerProxyFixture, EveryAnnouncedChangeIsNotifiedOnceEvenWhenTheValueCameBack) {
    source.SetValue(0.5);
    CConstCaptureParamTimerProxy proxy(&source, &timers);
    auto watch = Watch(proxy);
    source.SetValue(1.0);
    source.SetValue(0.5);
    timers.Tick();
    EXPECT_EQ(log, Log{"value"});
    EXPECT_EQ(proxy.GetValue(), 0.5);
}

// A value read through a plain getter: it notifies only when told to. A change can be made
// right after a read (as another thread could), once.
class CSilentParam : public virtual IConstCaptureParam {
public:
    Tovik::Core::IEventProvider& GetValueChangedEvent() const override { return m_event; }
    double GetValue() const override {
        const double read = value;
        if (changeAfterRead) {
            const_cast<CSilentParam*>(this)->value = *changeAfterRead;
            changeAfterRead.reset();
            m_event.Notify();
        }
        return read;
    }
    Tovik::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_event; }
    Tovik::Core::IEventProvider& GetEndCaptureEvent() const override { return m_event; }
    bool IsCapturing() const override { return false; }
    const Tovik::DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const Tovik::DataModel::Objects::IConstParamInfo& GetInfo() override { return m_info; }
    char* GetValueAsText() const override { return nullptr; }

    void Announce() { m_event.Notify(); }

    double value = 0.0;
    mutable std::optional<double> changeAfterRead;

private:
    mutable Tovik::Core::CEventProvider m_event;
    Tovik::DataModel::Objects::CParamInfo m_info;
};

// Polling follows a silent source and notifies only real differences, also of a source that
// announces changes.
TEST_F(TimerProxyFixture, PollingFollowsASilentSourceAndNotifiesOnlyDifferences) {
    CSilentParam silent;
    CConstCaptureParamTimerProxy polled(&silent, &timers);
    polled.SetPolling(true);
    auto watch = Watch(polled);
    timers.Tick();
    EXPECT_TRUE(log.empty());
    silent.value = 0.5;
    timers.Tick();
    timers.Tick();
    EXPECT_EQ(log, Log{"value"});
    EXPECT_EQ(polled.GetValue(), 0.5);

    CConstCaptureParamTimerProxy announced(&source, &timers);
    announced.SetPolling(true);
    CListener changes(announced.GetValueChangedEvent());
    source.SetValue(1.0);
    source.SetValue(0.0); // announced, but back where the copy is
    timers.Tick();
    EXPECT_EQ(changes.GetCount(), 0);
}

// The source changes between the read and the end of the update: the change stays announced
// and the next update shows it.
TEST_F(TimerProxyFixture, ChangeMadeWhileTheUpdateReadsIsNotLost) {
    CSilentParam racing;
    CConstCaptureParamTimerProxy proxy(&racing, &timers);
    racing.value = 0.25;
    racing.changeAfterRead = 0.5;
    racing.Announce();
    timers.Tick();
    EXPECT_EQ(proxy.GetValue(), 0.25);
    timers.Tick();
    EXPECT_EQ(proxy.GetValue(), 0.5);
}

TEST_F(TimerProxyFixture, GesturesFrameTheValueAndShortOnesAreNotReported) {
    CConstCaptureParamTimerProxy proxy(&source, &timers);
    auto watch = Watch(proxy);
    source.BeginCapture();
    source.EndCapture();
    timers.Tick();
    EXPECT_TRUE(log.empty());

    source.BeginCapture();
    source.SetValue(0.25);
    timers.Tick();
    EXPECT_EQ(log, (Log{"begin", "value"}));
    source.SetValue(0.5);
    source.EndCapture();
    timers.Tick();
    EXPECT_EQ(log, (Log{"begin", "value", "value", "end"}));
}

TEST_F(TimerProxyFixture, PausingStopsTheTimerAndDisablingStopsEveryUpdate) {
    CConstCaptureParamTimerProxy proxy(&source, &timers);
    auto watch = Watch(proxy);
    EXPECT_FALSE(proxy.SetPaused(true));
    EXPECT_TRUE(proxy.IsPaused());
    source.SetValue(0.25);
    timers.Tick();
    EXPECT_EQ(proxy.GetValue(), 0.0);
    proxy.UpdateValue(); // a direct update still works while paused
    EXPECT_EQ(proxy.GetValue(), 0.25);

    proxy.SetUpdateEnabled(false);
    source.SetValue(0.5);
    proxy.UpdateValue();
    EXPECT_EQ(proxy.GetValue(), 0.25);
    proxy.SetUpdateEnabled(true);
    proxy.SetPaused(false);
    timers.Tick(); // what accumulated is delivered
    EXPECT_EQ(proxy.GetValue(), 0.5);
    EXPECT_EQ(log, (Log{"value", "value"}));
}

TEST_F(TimerProxyFixture, RefreshTimeReplacesTheTimer) {
    auto proxy = std::make_unique<CConstCaptureParamTimerProxy>(&source, &timers);
    proxy->SetRefreshTime(100);
    EXPECT_EQ(timers.GetPeriod(), 100);
    EXPECT_EQ(proxy->GetRefreshTime(), 100);
    proxy.reset(); // removes its timer and leaves the source (ASan reports a listener left)
    EXPECT_EQ(timers.GetCount(), 0);
    source.SetValue(0.5);
    source.BeginCapture();
}

// A write goes to the source at once; the copy shows what the source stored, and the write is
// notified once, not again at the next tick.
TEST_F(TimerProxyFixture, WritesReachTheSourceAndShowWhatItStored) {
    CCaptureParamTimerProxy proxy(&source, &timers);
    auto watch = Watch(proxy);
    proxy.SetValue(5.0);
    EXPECT_EQ(source.GetValue(), 1.0);
    EXPECT_EQ(proxy.GetValue(), 1.0);
    EXPECT_EQ(log, Log{"value"});
    timers.Tick();
    EXPECT_EQ(log, Log{"value"});

    proxy.SetValue(1.0); // nothing new
    EXPECT_EQ(log, Log{"value"});
    source.SetValue(0.5);
    proxy.SetValue(0.5); // the copy held 1.0: a change, and the pending one is not lost either
    EXPECT_EQ(log, (Log{"value", "value"}));
    timers.Tick();
    EXPECT_EQ(log, (Log{"value", "value"}));

    proxy.BeginCapture();
    EXPECT_TRUE(source.IsCapturing());
    proxy.EndCapture();
    timers.Tick(); // the echoes of the proxy's own gesture are not reported again
    EXPECT_EQ(log, (Log{"value", "value", "begin", "end"}));
}

TEST_F(TimerProxyFixture, TextIsConvertedBySourceAndShownAtOnce) {
    CCaptureParamTimerProxy proxy(&source, &timers);
    auto watch = Watch(proxy);
    proxy.SetValueFromText("0.25");
    EXPECT_EQ(proxy.GetValue(), 0.25);
    EXPECT_EQ(log, Log{"value"});
    EXPECT_EQ(Tovik::Testing::TakeText(proxy.GetValueAsText()),
              Tovik::Testing::TakeText(source.GetValueAsText()));
}

// The changing side costs a flag store: no allocation, whatever the proxies.
TEST_F(TimerProxyFixture, AudioSideChangeAllocatesNothing) {
    CConstCaptureParamTimerProxy first(&source, &timers), second(&source, &timers);
    source.SetValue(0.1);
    Tovik::Testing::CAllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        source.SetValue(i % 2 ? 0.25 : 0.75);
        source.BeginCapture();
        source.EndCapture();
    }
    EXPECT_EQ(counter.GetCount(), 0u);
}

// An audio thread changes the source without pause while the showing thread ticks: after the
// last change, one more tick shows the last value; a change is never lost between the flag and
// the read.
TEST_F(TimerProxyFixture, ChangesFromAnotherThreadAreNeverLost) {
    source.m_info.SetMax(100000.0);
    CConstCaptureParamTimerProxy proxy(&source, &timers);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 1; i <= 20000; ++i)
            source.SetValue(i);
        done = true;
    });
    double last = 0.0;
    bool monotonic = true;
    while (!done.load()) {
        timers.Tick();
        monotonic = monotonic && proxy.GetValue() >= last;
        last = proxy.GetValue();
    }
    audio.join();
    timers.Tick();
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(proxy.GetValue(), 20000.0);
}
