/*
 * Wraps values of the audio side as capture parameters and checks that reads, writes and events
 * agree on both sides of the wrapper. One table drives the same test over many getter, setter and
 * event combinations; the tests after it take up pausing, numbers an integer cannot hold, the
 * copied description, allocation, ownership by the skin model and changes from another thread. The
 * wrappers work on owners they are given by pointer, so the owners are declared before the
 * wrappers, or the model is cleared before the owners go.
 */
#include "audio/plugingui/export/ExportValueWrappers.h"

#include "appengine/skin/model/SkinModel.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "audio/plugin/MIDICCSetting.h"
#include "audio/plugin/MTCaptureObjectFactory.h"
#include "audio/plugingui/ExportTestDoubles.h"
#include "core/EventProvider.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/capture/TestInvokers.h"
#include "datamodel/capture/TestParams.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/StringInfo.h"
#include "support/AllocationCounter.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

namespace {

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using DataModel::ICaptureParam;
using DataModel::IConstCaptureParam;
using DataModel::Objects::CParamInfo;
using Tovik::Testing::CFreeParam;
using Tovik::Testing::CListener;
using Tovik::Testing::CManualTimers;
using Tovik::Testing::CTestEngine;
using Tovik::Testing::CTestMeter;
using Tovik::Testing::CTestTransport;

// The three constants differ from each other, so a wrapper bound to the wrong getter reads back a
// number that the table does not expect.
class CTestMessage : public IConstMIDICCMessage {
public:
    int GetChannel() const override { return 3; }
    int GetNumber() const override { return 74; }
    int GetValue() const override { return 100; }
    Core::IEventProvider& GetChangedEvent() override { return changed; }
    Core::IEventProvider& GetReceivedEvent() override { return received; }
    Core::CEventProvider changed, received;
};

// A settable value whose field and event are public: the table compares the event's address with
// the wrapper's and reads the field to see what a write left in the owner.
template <class T>
class CTestValue : public Core::TIValue<T> {
public:
    explicit CTestValue(T initial)
        : value(initial) {}
    T GetValue() const override { return value; }
    void SetValue(T newValue) override { CTestTransport::Store(value, newValue, changed); }
    Core::IEventProvider& GetValueChangedEvent() const override { return changed; }
    T value;
    // Mutable because the const GetValueChangedEvent has to hand out a non-const reference to it.
    mutable Core::CEventProvider changed;
};

using CStringSource = TMTCaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo,
                                              DataModel::Objects::CStringInfo>;

// Every owner the export binds, alive for one test.
struct SOwners {
    // Members are destroyed in reverse order, so the timers and the sources have to stand before
    // the proxies that were given pointers to them.
    CManualTimers timers;
    CFreeParam param{0.5};
    DataModel::Objects::CCaptureParamTimerProxy paramProxy{&param, &timers};
    DataModel::Objects::CConstCaptureParamTimerProxy constParamProxy{&param, &timers};
    CStringSource stringSource;
    DataModel::CCaptureStringTimerProxy stringProxy{&stringSource, &timers};
    CTestTransport transport;
    CTestEngine engine;
    CTestMeter meter;
    CMIDICCSetting setting;
    CTestMessage message;
    CTestValue<int> latency{64};
    CTestValue<double> sampleRate{48000.0};
    CTestValue<int> configuration{0};
};

// One wrapper to test: how to make it over an owner, what to write, and what must then be seen
// through the wrapper and in the owner itself.
struct SRowCase {
    const char* row;
    // Returns a new wrapper that the caller has to delete; the test puts it into a unique_ptr at
    // once.
    std::function<IConstCaptureParam*(SOwners&, const CParamInfo&)> make;
    bool writable;
    double written; // writable rows only
    double readBack;
    // The owner's event that the wrapper follows; null: the wrapper's own.
    std::function<Core::IEventProvider*(SOwners&)> ownerEvent;
    // What the owner holds after the write (or, for a view, what it shows).
    std::function<double(SOwners&)> ownerState;
};

// A writable row must write something that changes its owner, because the test expects exactly one
// notification and the doubles stay silent on an equal value. On/off rows also write numbers other
// than 1: 0.5, -2.0 and 0.1 all have to read back as 1.0.
const SRowCase rowCases[] = {
    {"string proxy paused",
     [](SOwners& o, auto& info) { return NewPauseValue(&o.stringProxy, info); }, true, 0.5, 1.0,
     nullptr,
     [](SOwners& o) {
         return o.stringProxy.IsPaused() ? 1.0 : 0.0;
     }},
    {"param proxy paused",
     [](SOwners& o, auto& info) { return NewPauseValue(&o.paramProxy, info); }, true, -2.0, 1.0,
     nullptr,
     [](SOwners& o) {
         return o.paramProxy.IsPaused() ? 1.0 : 0.0;
     }},
    {"const param proxy resumed",
     [](SOwners& o, auto& info) {
         // Paused beforehand so that writing 0.0 has something to undo; on a proxy that was
         // running already, a setter that did nothing would pass.
         o.constParamProxy.SetPaused(true);
         return NewPauseValue(&o.constParamProxy, info);
     },
     true, 0.0, 0.0, nullptr,
     [](SOwners& o) {
         return o.constParamProxy.IsPaused() ? 1.0 : 0.0;
     }},
    {"latency", [](SOwners& o, auto& info) { return NewValueView(&o.latency, info); }, false, 0,
     64.0, [](SOwners& o) { return &o.latency.changed; },
     [](SOwners& o) {
         return double(o.latency.value);
     }},
    {"sample rate", [](SOwners& o, auto& info) { return NewValueView(&o.sampleRate, info); }, false,
     0, 48000.0, [](SOwners& o) { return &o.sampleRate.changed; },
     [](SOwners& o) {
         return o.sampleRate.value;
     }},
    {"configuration",
     [](SOwners& o, auto& info) { return NewWritableValue(&o.configuration, info); }, true, 2.9,
     2.0, [](SOwners& o) { return &o.configuration.changed; },
     [](SOwners& o) {
         // The row writes 2.9 and expects 2.0: the fraction is cut off, where rounding would give
         // 3.
         return double(o.configuration.value);
     }},
    {"load",
     [](SOwners& o, auto& info) { return NewCpuMeterValue(&o.meter, ECpuMeterValue::load, info); },
     false, 0, 0.25, nullptr,
     [](SOwners&) {
         return 0.25;
     }},
    {"max load",
     [](SOwners& o, auto& info) {
         return NewCpuMeterValue(&o.meter, ECpuMeterValue::maxLoad, info);
     },
     false, 0, 0.75, nullptr,
     [](SOwners&) {
         return 0.75;
     }},
    {"running",
     [](SOwners& o, auto& info) {
         return NewAudioEngineValue(&o.engine, EAudioEngineSwitch::running, info);
     },
     true, 1.0, 1.0, [](SOwners& o) { return &o.engine.runningChanged; },
     [](SOwners& o) {
         return o.engine.running ? 1.0 : 0.0;
     }},
    {"midi clock output",
     [](SOwners& o, auto& info) {
         return NewAudioEngineValue(&o.engine, EAudioEngineSwitch::midiClockOutput, info);
     },
     true, 0.1, 1.0, [](SOwners& o) { return &o.engine.syncChanged; },
     [](SOwners& o) {
         // The event is shared by all sync switches and cannot prove that the right one was set;
         // reading clockOutput does.
         return o.engine.clockOutput ? 1.0 : 0.0;
     }},
    {"recording",
     [](SOwners& o, auto& info) {
         return NewTransportValue(&o.transport, ETransportValue::recording, info);
     },
     true, 1.0, 1.0, [](SOwners& o) { return &o.transport.recordingChanged; },
     [](SOwners& o) {
         return o.transport.recording ? 1.0 : 0.0;
     }},
    {"position",
     [](SOwners& o, auto& info) {
         return NewTransportValue(&o.transport, ETransportValue::position, info);
     },
     true, 44100.7, 44100.0, nullptr,
     [](SOwners& o) {
         // The double has no position event, hence the null in this row. The fraction is dropped
         // here too: 44100.7 is stored as 44100.
         return double(o.transport.position);
     }},
    {"bpm",
     [](SOwners& o, auto& info) {
         return NewTransportValue(&o.transport, ETransportValue::bpm, info);
     },
     true, 97.5, 97.5, [](SOwners& o) { return &o.transport.bpmChanged; },
     [](SOwners& o) {
         return o.transport.bpm;
     }},
    {"time signature bottom",
     [](SOwners& o, auto& info) {
         return NewTransportValue(&o.transport, ETransportValue::timeSigBottom, info);
     },
     true, 8.0, 8.0, [](SOwners& o) { return &o.transport.timeSigChanged; },
     [](SOwners& o) {
         // Top and bottom start at 4 and share an event, so a wrapper that set the top by mistake
         // shows only here, where the bottom would still be 4.
         return double(o.transport.bottom);
     }},
    {"assignment number",
     [](SOwners& o, auto& info) {
         return NewMIDICCSettingValue(&o.setting, EMIDICCSettingValue::number, info);
     },
     true, 11.0, 11.0, [](SOwners& o) { return o.setting.GetChangedEvent(); },
     [](SOwners& o) {
         return double(o.setting.GetNumber());
     }},
    {"assignment max",
     [](SOwners& o, auto& info) {
         return NewMIDICCSettingValue(&o.setting, EMIDICCSettingValue::max, info);
     },
     true, 0.8, 0.8, [](SOwners& o) { return o.setting.GetChangedEvent(); },
     [](SOwners& o) {
         // Compared exactly: 0.8 has no finite binary form, so a detour through float would come
         // back as about 0.80000001 and fail the row.
         return o.setting.GetMax();
     }},
    {"assignment enabled",
     [](SOwners& o, auto& info) {
         return NewMIDICCSettingValue(&o.setting, EMIDICCSettingValue::midiEnabled, info);
     },
     true, 1.0, 1.0, [](SOwners& o) { return o.setting.GetChangedEvent(); },
     [](SOwners& o) {
         return o.setting.IsMIDIEnabled() ? 1.0 : 0.0;
     }},
    {"last message number",
     [](SOwners& o, auto& info) {
         return NewMIDICCMessageValue(&o.message, EMIDICCMessageValue::number, info);
     },
     false, 0, 74.0, [](SOwners& o) { return &o.message.changed; },
     [](SOwners&) {
         return 74.0;
     }},
};

TEST(ExportValueWrappers, EachRowBindsItsGetterSetterAndEvent) {
    for (const SRowCase& c : rowCases) {
        SCOPED_TRACE(c.row);
        // New owners for each row keep one row's writes out of the next. The wrapper and the
        // listener are declared later and so are destroyed before the owners they refer to.
        SOwners owners;
        // The range is wider than every number the table writes, so no result depends on the
        // description's limits.
        CParamInfo info(2, -1e9, 1e9, 0, c.row);
        std::unique_ptr<IConstCaptureParam> wrapper(c.make(owners, info));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_STREQ(wrapper->GetInfo().GetName(), c.row);

        // Where the owner has an event, the wrapper must hand out that very object and not one
        // that relays it, so the addresses are compared.
        Core::IEventProvider* ownerEvent = c.ownerEvent ? c.ownerEvent(owners) : nullptr;
        if (ownerEvent) {
            EXPECT_EQ(&wrapper->GetValueChangedEvent(), ownerEvent);
        }
        // Attached after the wrapper is made, so that the pausing done while making a row is not
        // counted.
        CListener changes(wrapper->GetValueChangedEvent());

        // A wrapper shows that it can be written by implementing ICaptureParam; the cast yields
        // null for a read-only one, and each row states which it must be.
        auto* writable = dynamic_cast<ICaptureParam*>(wrapper.get());
        ASSERT_EQ(writable != nullptr, c.writable);
        if (writable) {
            writable->SetValue(c.written);
            // The owner's event fires for a change; the wrapper's own after every write.
            EXPECT_EQ(changes.GetCount(), 1);
        }
        EXPECT_EQ(wrapper->GetValue(), c.readBack);
        // Looks past the wrapper at the owner, which catches a wrapper that remembers the number
        // written without passing it on.
        EXPECT_EQ(c.ownerState(owners), c.readBack);
    }
}

TEST(ExportValueWrappers, PauseCompanionStopsAndResumesItsProxysTicks) {
    SOwners owners;
    std::unique_ptr<ICaptureParam> paused(NewPauseValue(&owners.paramProxy, CParamInfo()));
    // Listens to the proxy, not to the pause wrapper, so the counts below are changes of the
    // source that the proxy reported.
    CListener proxyChanges(owners.paramProxy.GetValueChangedEvent());

    paused->SetValue(0.5);
    // Changes the source while the proxy is paused; the tick that follows must not report it.
    owners.param.SetValue(0.9);
    owners.timers.Tick();
    EXPECT_EQ(proxyChanges.GetCount(), 0);
    EXPECT_EQ(paused->GetValue(), 1.0);

    paused->SetValue(0.0);
    EXPECT_EQ(paused->GetValue(), 0.0);
    // The change made during the pause is not lost: the first tick after resuming reports it once
    // and brings in 0.9.
    owners.timers.Tick();
    EXPECT_EQ(proxyChanges.GetCount(), 1);
    EXPECT_EQ(owners.paramProxy.GetValue(), 0.9);
}

// Numbers no integer holds saturate; NaN takes the description's default.
TEST(ExportValueWrappers, IntegerRowsSaturateAndTakeTheDefaultForNaN) {
    // Converting a double that is out of range, or NaN, to an integer is undefined behaviour in
    // C++, so a wrapper has to sort these numbers out before it converts them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    struct SCase {
        ETransportValue row;
        double written;
        // Wide enough for both kinds of row; the int limits expected for the time signature widen
        // to 64 bits unchanged.
        std::int64_t stored;
    } cases[] = {
        {ETransportValue::position, 1e300, int64Max},
        {ETransportValue::position, -1e300, int64Min},
        {ETransportValue::position, nan, 7},
        {ETransportValue::timeSigTop, 1e300, intMax},
        {ETransportValue::timeSigTop, -1e300, intMin},
        {ETransportValue::timeSigTop, nan, 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.written);
        CTestTransport transport;
        // The description's range does not limit the write: 1e300 is stored as the largest 64-bit
        // integer, not as the maximum of 1e6. The default 7 differs from the starting position 0
        // and the starting top 4, so a NaN write that was merely ignored would show.
        std::unique_ptr<ICaptureParam> wrapper(
            NewTransportValue(&transport, c.row, CParamInfo(2, 0, 1e6, 7)));
        wrapper->SetValue(c.written);
        const std::int64_t stored =
            c.row == ETransportValue::position ? transport.position : transport.top;
        EXPECT_EQ(stored, c.stored);
    }
    // The assignment's channel refuses nothing outside its range but must not overflow.
    CMIDICCSetting setting;
    std::unique_ptr<ICaptureParam> channel(
        NewMIDICCSettingValue(&setting, EMIDICCSettingValue::channel, CParamInfo(2, -1, 16, 5)));
    channel->SetValue(nan);
    EXPECT_EQ(setting.GetChannel(), 5);
}

TEST(ExportValueWrappers, TheDescriptionIsACopy) {
    SOwners owners;
    CParamInfo info(2, 20, 300, 120, "bpm");
    std::unique_ptr<ICaptureParam> bpm(
        NewTransportValue(&owners.transport, ETransportValue::bpm, info));
    // Altered after the wrapper was made; a wrapper that kept a reference to the description would
    // now report the name "changed" and the default 60.
    info.SetName("changed");
    info.SetDefault(60);
    EXPECT_STREQ(bpm->GetInfo().GetName(), "bpm");
    EXPECT_EQ(bpm->GetInfo().GetDefault(), 120);
    EXPECT_EQ(bpm->GetInfo().GetMax(), 300);
}

TEST(ExportValueWrappers, ReadsAndWritesAllocateNothing) {
    SOwners owners;
    std::unique_ptr<ICaptureParam> position(
        NewTransportValue(&owners.transport, ETransportValue::position, CParamInfo()));
    std::unique_ptr<ICaptureParam> paused(NewPauseValue(&owners.stringProxy, CParamInfo()));
    std::unique_ptr<IConstCaptureParam> load(
        NewCpuMeterValue(&owners.meter, ECpuMeterValue::load, CParamInfo()));
    // Attached so that the notification sent by the position write is part of what is measured.
    CListener positionChanges(position->GetValueChangedEvent());
    // Declared after the wrappers and the listener, whose own construction may allocate and must
    // stay out of the count.
    Tovik::Testing::CAllocationCounter counter;
    position->SetValue(1000.0);
    paused->SetValue(1.0);
    // 1000 + 1 + 0.25, which is exact in binary; a wrong term changes the sum.
    double sum = position->GetValue() + paused->GetValue() + load->GetValue();
    EXPECT_EQ(counter.GetCount(), 0u);
    EXPECT_EQ(sum, 1001.25);
}

// The model is given pointers to the timers and the invoker, so it stands last and is destroyed
// first.
struct ModelFixture {
    CManualTimers timers;
    Tovik::Testing::CQueueInvoker invoker;
    AppEngine::CSkinModel model{&timers, &invoker, nullptr, nullptr};
};

// As the export does it: the wrapper goes to the model at once, and a timer proxy over it is
// registered under the value's name; refused or not, the model owns both, and a null object
// handed over is ignored. The leak checker and AddressSanitizer judge.
TEST(ExportValueWrappers, HandedOverWrappersLiveAndDieWithTheModel) {
    ModelFixture f;
    CTestTransport transport;
    // Both rounds use the same name, so the first registration succeeds and the second fails,
    // which puts an accepted and a refused proxy through the same handover.
    for (int i = 0; i < 2; ++i) {
        ICaptureParam* position =
            NewTransportValue(&transport, ETransportValue::position, CParamInfo(2, 0, 1e9, 0));
        AppEngine::HandOverObject(f.model, position);
        auto* proxy = new DataModel::Objects::CCaptureParamTimerProxy(position, &f.timers);
        // The second registration is refused: the name is taken.
        EXPECT_EQ(f.model.AddParamTimerProxy("transport.position", proxy, nullptr, true), i == 0);
    }
    AppEngine::HandOverObject(f.model, static_cast<ICaptureParam*>(nullptr));
    // Set behind the wrapper's back and without an event, so the proxy can learn of it only by
    // reading through the wrapper at the tick.
    transport.position = 512;
    f.model.SetEnabled(true);
    f.timers.Tick();
    // Has to run before the test ends: the transport is declared after the fixture and is
    // destroyed before it, while the wrappers in the model still refer to the transport.
    f.model.Clear();
    EXPECT_EQ(f.timers.GetCount(), 0);
}

// The pause companion, handed over after its proxy, is destroyed before it.
TEST(ExportValueWrappers, ClearingTheModelDropsThePauseCompanionFirst) {
    ModelFixture f;
    CFreeParam source(0.2);
    auto* proxy = new DataModel::Objects::CCaptureParamTimerProxy(&source, &f.timers);
    ASSERT_TRUE(f.model.AddParamTimerProxy("dsp.input0", proxy, nullptr, true));
    // Builds a chain: the companion proxy reads the pause wrapper, and the wrapper acts on the
    // first proxy, which reads the source. Each link must be gone before the one it refers to.
    ICaptureParam* paused = NewPauseValue(proxy, CParamInfo(4, 0, 1, 0));
    AppEngine::HandOverObject(f.model, paused);
    auto* companion = new DataModel::Objects::CCaptureParamTimerProxy(paused, &f.timers);
    ASSERT_TRUE(f.model.AddParamTimerProxy("dsp.input0.paused", companion, nullptr, true));
    // The write passes through the companion and the wrapper to the proxy at once; no tick is
    // needed before the check.
    companion->SetValue(1.0);
    EXPECT_TRUE(proxy->IsPaused());
    f.model.Clear();
    EXPECT_EQ(f.timers.GetCount(), 0);
}

// The audio side changes a MIDI assignment on its own thread; the proxy over the assignment's
// wrapper sees the change on the timer's thread.
TEST(ExportValueWrappers, AnAssignmentChangedOnAnotherThreadReachesTheProxy) {
    CManualTimers timers;
    CMIDICCSetting setting;
    std::unique_ptr<ICaptureParam> number(
        NewMIDICCSettingValue(&setting, EMIDICCSettingValue::number, CParamInfo(2, 0, 127, 0)));
    DataModel::Objects::CConstCaptureParamTimerProxy proxy(number.get(), &timers);
    CListener changes(proxy.GetValueChangedEvent());

    // The writer touches the assignment alone; the proxy, its listener and the timers stay on the
    // test's thread.
    std::thread writer([&setting] {
        for (int n = 1; n <= 20; ++n)
            setting.SetNumber(n);
    });
    // Limits the wait, so a change that never arrives ends in a failed check and not in a hang.
    // The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs);
    while (proxy.GetValue() != 20.0 && std::chrono::steady_clock::now() < deadline) {
        timers.Tick();
        std::this_thread::yield();
    }
    // Joined before anything can leave the test, as destroying a thread that is still joinable
    // ends the program.
    writer.join();
    // Once the writer has finished the number is final, so one more tick fetches it even if the
    // loop gave up early.
    timers.Tick();
    EXPECT_EQ(proxy.GetValue(), 20.0);
    // How many changes are reported depends on how the threads interleave, as several writes may
    // fall between two ticks; at least one is certain to be needed to reach 20.
    EXPECT_GE(changes.GetCount(), 1);
}

} // namespace
