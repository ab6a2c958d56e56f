#include "datamodel/capture/CaptureObjectTimerProxy.h"

#include "ProxyTestSupport.h"
#include "TestValues.h"
#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Everything in one namespace of its own: the file shares its translation unit with others in
// batched builds.
namespace Tovik::Testing::ObjectTimerProxies {

using DataModel::CCaptureCurveTimerProxy;
using DataModel::CCaptureStringTimerProxy;
using DataModel::CConstCaptureCurveTimerProxy;
using Testing::CCountedFunction;
using Testing::CListener;
using Testing::CManualTimers;
using Log = std::vector<std::string>;

namespace {

// A value that another thread owns, as the plug-in core offers it: reads hand out new copies
// (counted), and its events fire on the changing thread. TValue keeps the current value as a
// unique_ptr of V (objects) or an optional string (texts, null included).
template <class T, class TInfo, class TInfoClass, class TStored>
class TTestSource : public virtual DataModel::TICaptureObjectFactory<T, TInfo> {
public:
    using Result = typename Core::TValueFactoryResult<T>::Type;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_changed; }
    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_capture.GetBeginEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_capture.GetEndEvent(); }
    bool IsCapturing() const override { return m_capture.IsCapturing(); }
    void BeginCapture() override { m_capture.Begin(); }
    void EndCapture() override {
        ++ends;
        m_capture.End();
    }

    Result GetValue() const override {
        ++reads;
        Result copy = Copy();
        if (auto change = std::exchange(changeDuringRead, nullptr))
            change();
        return copy;
    }
    void SetValue(T value) override {
        Store(value);
        m_changed.Notify();
    }
    const TInfo& GetInfo() const override { return info; }
    char* GetValueText(T) const override { return Core::StringUtils::Duplicate("text"); }
    void SetValueText(const char* text) override {
        if constexpr (std::is_same_v<T, const char*>)
            SetValue(text);
    }

    // A change announced without a new value (the audio side re-binding its object).
    void Announce() { m_changed.Notify(); }

    TInfoClass info;
    TStored value;
    mutable int reads = 0;
    int ends = 0;
    // Runs once, during the next read, as a change of another thread would.
    mutable std::function<void()> changeDuringRead;

private:
    Result Copy() const {
        if constexpr (std::is_same_v<T, const char*>)
            return value ? Core::StringUtils::Duplicate(value->c_str()) : nullptr;
        else
            return value ? value->Clone() : nullptr;
    }
    void Store(T stored) {
        if constexpr (std::is_same_v<T, const char*>)
            value = stored ? std::optional<std::string>(stored) : std::nullopt;
        else
            value.reset(stored.Clone());
    }

    mutable System::CMTEventProvider m_changed;
    Core::TCaptureState<System::CMTEventProvider> m_capture;
};

using CCurveSource = TTestSource<const Math::IFunction&, DataModel::Objects::IConstCurveInfo,
                                 DataModel::Objects::CCurveInfo, std::unique_ptr<Math::IFunction>>;
using CStringSource = TTestSource<const char*, DataModel::Objects::IConstStringInfo,
                                  DataModel::Objects::CStringInfo, std::optional<std::string>>;

double Slope(const Math::IFunction& curve) {
    return curve.Evaluate(1.0);
}

// A curve source at slope 1 and a writable proxy over it on timers ticked by hand; the log
// records the proxy's notifications in order.
struct CCurveScene {
    CCurveScene() { source.value = std::make_unique<CCountedFunction>(1.0); }

    void MakeProxy() {
        proxy = std::make_unique<CCaptureCurveTimerProxy>(&source, &timers);
        watch.emplace_back(proxy->GetBeginCaptureEvent(), [this] { log.push_back("begin"); });
        watch.emplace_back(proxy->GetValueChangedEvent(), [this] { log.push_back("value"); });
        watch.emplace_back(proxy->GetEndCaptureEvent(), [this] { log.push_back("end"); });
    }
    void Change(double slope) {
        source.value = std::make_unique<CCountedFunction>(slope);
        source.Announce();
    }

    CCurveSource source;
    CManualTimers timers;
    Log log;
    std::unique_ptr<CCaptureCurveTimerProxy> proxy;
    std::list<CListener> watch; // after the proxy: leaves its events first
};

struct CurveProxyFixture : CCurveScene, ::testing::Test {};

struct TickScenario {
    const char* name;
    bool gestureBeforeProxy;
    std::function<void(CCurveScene&)> steps;
    Log expected;
};

} // namespace

// What the audio side does between ticks, and what the GUI side hears: one table over a curve.
TEST_F(CurveProxyFixture, TicksDeliverGesturesAndChangesInOrder) {
    const std::vector<TickScenario> scenarios = {
        {"ten changes give one notification",
         false,
         [](auto& f) {
             for (int i = 0; i < 10; ++i)
                 f.Change(i);
             f.timers.Tick();
             f.timers.Tick();
         },
         {"value"}},
        {"a gesture between two ticks is not reported, its change is",
         false,
         [](auto& f) {
             f.source.BeginCapture();
             f.Change(2);
             f.source.EndCapture();
             f.timers.Tick();
         },
         {"value"}},
        {"begin before the change, end after it",
         false,
         [](auto& f) {
             f.source.BeginCapture();
             f.Change(2);
             f.timers.Tick();
             f.Change(3);
             f.source.EndCapture();
             f.timers.Tick();
         },
         {"begin", "value", "value", "end"}},
        {"a proxy made during a gesture reports only its end",
         true,
         [](auto& f) {
             EXPECT_TRUE(f.proxy->IsCapturing());
             f.timers.Tick();
             f.source.EndCapture();
             f.timers.Tick();
         },
         {"end"}},
        {"paused: nothing, then the state of the moment at the first tick",
         false,
         [](auto& f) {
             f.proxy->SetPaused(true);
             f.source.BeginCapture();
             f.Change(2);
             f.timers.Tick();
             EXPECT_TRUE(f.log.empty());
             EXPECT_TRUE(f.proxy->SetPaused(false)); // running again
             f.timers.Tick();
         },
         {"begin", "value"}},
        {"updates off hold changes back, not gestures",
         false,
         [](auto& f) {
             f.proxy->SetUpdateEnabled(false);
             f.source.BeginCapture();
             f.Change(2);
             f.timers.Tick();
             EXPECT_EQ(f.log, Log{"begin"});
             f.proxy->SetUpdateEnabled(true);
             f.timers.Tick();
         },
         {"begin", "value"}},
        {"a write notifies at once and its echo never again",
         false,
         [](auto& f) {
             f.proxy->SetValue(CCountedFunction(4.0));
             EXPECT_EQ(Slope(f.proxy->GetValue()), 4.0);
             f.timers.Tick();
         },
         {"value"}},
        {"a change arriving while a write reads back is still delivered",
         false,
         [](auto& f) {
             f.source.changeDuringRead = [&f] {
                 f.Change(5);
             };
             f.proxy->SetValue(CCountedFunction(4.0));
             f.timers.Tick();
             EXPECT_EQ(Slope(f.proxy->GetValue()), 5.0);
         },
         {"value", "value"}},
        {"begin twice notifies once, and the source's echo is not reported",
         false,
         [](auto& f) {
             f.proxy->BeginCapture();
             f.proxy->BeginCapture();
             f.timers.Tick();
             f.proxy->EndCapture();
             f.proxy->EndCapture();
             f.timers.Tick();
             EXPECT_EQ(f.source.ends, 2); // forwarded even without a gesture
         },
         {"begin", "end"}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        CCurveScene f;
        if (scenario.gestureBeforeProxy)
            f.source.BeginCapture();
        f.MakeProxy();
        scenario.steps(f);
        EXPECT_EQ(f.log, scenario.expected);
    }
}

// Copies are made when read after a change, once per change: a tick copies nothing.
TEST_F(CurveProxyFixture, ReadsCopyOncePerChange) {
    MakeProxy();
    EXPECT_EQ(Slope(proxy->GetValue()), 1.0); // no tick needed
    EXPECT_EQ(Slope(proxy->GetValue()), 1.0);
    EXPECT_EQ(source.reads, 1);
    const int alive = CCountedFunction::s_alive;
    Change(2);
    timers.Tick();
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(CCountedFunction::s_alive, alive - 1); // the copy went, no new one was made
    EXPECT_EQ(Slope(proxy->GetValue()), 2.0);
    EXPECT_EQ(source.reads, 2);
}

// A source that holds nothing shows the description's default, never a dangling object.
TEST(CaptureObjectTimerProxy, AnEmptySourceShowsTheDefault) {
    CCurveSource source;
    source.info.SetDefault(CCountedFunction(7.0));
    CManualTimers timers;
    CConstCaptureCurveTimerProxy proxy(&source, &timers);
    EXPECT_EQ(Slope(proxy.GetValue()), 7.0);
    source.SetValue(CCountedFunction(8.0));
    timers.Tick();
    EXPECT_EQ(Slope(proxy.GetValue()), 8.0);
}

// Texts: null and "" are two values, and text input reaches the source.
TEST(CaptureObjectTimerProxy, StringsKeepNullApartFromEmpty) {
    CStringSource source;
    CManualTimers timers;
    CCaptureStringTimerProxy proxy(&source, &timers);
    EXPECT_EQ(proxy.GetValue(), nullptr);
    int notified = 0;
    CListener listener(proxy.GetValueChangedEvent(), [&] { ++notified; });
    proxy.SetValueFromText("");
    ASSERT_NE(proxy.GetValue(), nullptr);
    EXPECT_STREQ(proxy.GetValue(), "");
    EXPECT_EQ(notified, 1);
    source.SetValue(nullptr);
    timers.Tick();
    EXPECT_EQ(proxy.GetValue(), nullptr);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(Testing::TakeText(proxy.GetValueAsText()), "text");
}

// A period comes from skins: the same period still replaces the timer, and 0 or below is
// refused by every proxy of the family.
TEST(CaptureObjectTimerProxy, RefreshPeriodsBelowOneAreRefused) {
    CCurveSource curveSource;
    DataModel::Objects::CMTCaptureParam paramSource;
    CManualTimers curveTimers, paramTimers;
    CConstCaptureCurveTimerProxy curve(&curveSource, &curveTimers);
    DataModel::Objects::CConstCaptureParamTimerProxy param(&paramSource, &paramTimers);
    for (Core::IRefreshTime* proxy :
         {static_cast<Core::IRefreshTime*>(&curve), static_cast<Core::IRefreshTime*>(&param)}) {
        auto& timers = proxy == &curve ? curveTimers : paramTimers;
        proxy->SetRefreshTime(50);
        EXPECT_EQ(timers.GetPeriod(), 50);
        for (int refused : {0, -5}) {
            proxy->SetRefreshTime(refused);
            EXPECT_EQ(proxy->GetRefreshTime(), 50);
            EXPECT_EQ(timers.GetPeriod(), 50);
        }
        proxy->SetRefreshTime(20);
        EXPECT_EQ(timers.GetPeriod(), 20);
    }
}

// The audio side pays a flag store per event: no allocation, no wait on a lock (its events
// never wait there either).
TEST_F(CurveProxyFixture, TheNotifyingSideNeitherAllocatesNorLocks) {
    MakeProxy();
    CConstCaptureCurveTimerProxy second(&source, &timers);
    std::thread audio([this] {
        System::CMTEventProvider::CNeverWaitScope audioThread;
        Testing::CAllocationCounter allocations;
        Testing::CLockCounter locks;
        for (int i = 0; i < 100; ++i) {
            source.Announce();
            source.BeginCapture();
            source.EndCapture();
        }
        EXPECT_EQ(allocations.GetCount(), 0u);
        EXPECT_EQ(locks.GetCount(), 0u);
    });
    audio.join();
    timers.Tick();
    EXPECT_EQ(log, Log{"value"});
}

// Proxies come and go on the GUI thread while the audio side notifies without pause: nothing
// the audio side reaches is freed under it.
TEST(CaptureObjectTimerProxy, TeardownRacesTheNotifyingThread) {
    CCurveSource source;
    source.value = std::make_unique<CCountedFunction>(1.0);
    CManualTimers timers;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load()) {
            source.Announce();
            source.BeginCapture();
            source.EndCapture();
        }
    });
    for (int i = 0; i < 200; ++i) {
        CConstCaptureCurveTimerProxy proxy(&source, &timers);
        timers.Tick();
        (void)proxy.GetValue();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(timers.GetCount(), 0);
}

} // namespace Tovik::Testing::ObjectTimerProxies
