#include "audio/pluginhost/VSTTestHost.h"
#include "audio/pluginhost/mapping/MappedParameter.h"
#include "audio/pluginhost/mapping/ParamLearner.h"
#include "audio/pluginhost/mapping/ParameterMapping.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"

#include "audio/pluginhost/ListenerTestInvoker.h"
#include "core/MTEventProvider.h"
#include "core/threads/ThreadInvoker.h"
#include "core/threads/ThreadInvokerSerializer.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "support/AllocationCounter.h"
#include "support/FunctionCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Tovik::Audio::PluginHost::CMappedParameter;
using Tovik::Audio::PluginHost::CParameterListener;
using Tovik::Audio::PluginHost::CParamLearner;
using Tovik::DataModel::Objects::CMTCaptureParam;
using Tovik::DataModel::Objects::CParamInfo;

// A hosted parameter over 0..1 and a control over 0..10 that counts its gestures.
struct SListenerTestParams {
    SListenerTestParams()
        : hosted(CParamInfo(2, 0.0, 1.0, 0.0, "Cutoff"))
        , control(CParamInfo(2, 0.0, 10.0, 0.0, "Knob 1")) {
        control.GetBeginCaptureEvent().AddListener(&countBegin);
        control.GetEndCaptureEvent().AddListener(&countEnd);
    }
    ~SListenerTestParams() {
        control.GetBeginCaptureEvent().RemoveListener(&countBegin);
        control.GetEndCaptureEvent().RemoveListener(&countEnd);
    }
    void Gesture(double value) {
        hosted.BeginCapture();
        hosted.SetValue(value);
        hosted.EndCapture();
    }

    CMTCaptureParam hosted;
    CMTCaptureParam control;
    int controlBegins = 0;
    int controlEnds = 0;
    Tovik::Testing::CFunctionCommand countBegin{[this] {
        ++controlBegins;
    }};
    Tovik::Testing::CFunctionCommand countEnd{[this] {
        ++controlEnds;
    }};
};

class CListenerTestTarget : public Tovik::Audio::PluginHost::IParamLearnerTarget {
public:
    bool LearnParameter(int parameterIndex) override {
        learned.push_back(parameterIndex);
        return result;
    }
    std::vector<int> learned;
    bool result = true;
};

} // namespace

TEST(MappedParameter, MapsTheHostedPositionWithinTheRecordsSpan) {
    struct SCase {
        double min, max, hosted, control;
    };
    const SCase cases[] = {
        {0.25, 0.75, 0.5, 0.5}, {0.25, 0.75, 0.9, 1.0}, {0.25, 0.75, 0.1, 0.0},
        {0.3, 0.3, 0.9, 0.3},   {0.3, 0.3, 0.05, 0.3},  {0.0, 1.0, 0.4, 0.4},
        {0.8, 0.2, 0.5, 0.5},   {0.2, NAN, 0.5, 0.2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.hosted);
        EXPECT_DOUBLE_EQ(CMappedParameter::MapPosition(c.hosted, c.min, c.max), c.control);
        // The same through a gesture, in the control's own units.
        Tovik::Testing::CListenerTestInvoker invoker;
        SListenerTestParams params;
        CMappedParameter mapped(&invoker, &params.hosted, &params.control, c.min, c.max);
        params.Gesture(c.hosted);
        invoker.RunQueue();
        EXPECT_DOUBLE_EQ(params.control.GetValue(), c.control * 10.0);
    }
}

TEST(MappedParameter, FollowsOnlyGesturesAndFramesThemOnTheControl) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    CMappedParameter mapped(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    params.hosted.SetValue(0.7); // automation: no gesture
    invoker.RunQueue();
    EXPECT_EQ(params.control.GetValue(), 0.0);

    params.hosted.BeginCapture();
    params.hosted.SetValue(0.4);
    invoker.RunQueue();
    EXPECT_DOUBLE_EQ(params.control.GetValue(), 4.0);
    EXPECT_TRUE(params.control.IsCapturing());
    params.hosted.EndCapture();
    invoker.RunQueue();
    EXPECT_FALSE(params.control.IsCapturing());
    EXPECT_EQ(params.controlBegins, 1);
    EXPECT_EQ(params.controlEnds, 1);

    // Created during a gesture, it joins it; disconnected during one, it ends the control's.
    params.hosted.BeginCapture();
    auto joining =
        std::make_unique<CMappedParameter>(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    EXPECT_TRUE(params.control.IsCapturing());
    Tovik::Audio::PluginHost::PostListenerDeletion(&invoker, std::move(joining));
    EXPECT_FALSE(params.control.IsCapturing());
    params.hosted.EndCapture();
    invoker.RunQueue();
}

TEST(MappedParameter, FollowUpsQueuedBeforeDisablingOrDeletionDoNothing) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    auto mapped =
        std::make_unique<CMappedParameter>(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    params.Gesture(0.6);
    mapped->SetEnabled(false);
    invoker.RunQueue();
    EXPECT_EQ(params.control.GetValue(), 0.0);
    EXPECT_EQ(params.controlBegins, 0);

    mapped->SetEnabled(true);
    params.hosted.BeginCapture();
    params.hosted.SetValue(0.2);
    // Deleted with follow-ups queued: they run first (on a live object), the deletion after.
    Tovik::Audio::PluginHost::PostListenerDeletion(&invoker, std::move(mapped));
    params.hosted.EndCapture();
    invoker.RunQueue();
    EXPECT_FALSE(params.control.IsCapturing());
    EXPECT_EQ(params.controlBegins, params.controlEnds);
}

// Gestures of another thread, each merged into a follow-up still queued or posted on its own:
// the control frames them whole and ends at the last value.
TEST(MappedParameter, GesturesFromAnotherThreadReachTheControlOnTheInvokersThread) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    CMappedParameter mapped(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    std::atomic<bool> done{false};
    std::thread plugin([&] {
        for (int i = 1; i <= 20; ++i)
            params.Gesture(i / 20.0);
        done = true;
    });
    while (!done)
        invoker.RunQueue();
    plugin.join();
    invoker.RunQueue();
    EXPECT_DOUBLE_EQ(params.control.GetValue(), 10.0);
    EXPECT_GE(params.controlBegins, 1);
    EXPECT_LE(params.controlBegins, 20);
    EXPECT_EQ(params.controlEnds, params.controlBegins);
    EXPECT_FALSE(params.control.IsCapturing());
}

// The interleaving behind the thread test's lost last value, on one thread: a follow-up takes a
// gesture's end and the next one's begin, and while it runs the plug-in's thread sets that
// gesture's last value and ends it (done here from the control's change). The follow-up finds
// the hosted gesture over and ends the control's; the last change comes in the next follow-up,
// with no gesture open, and must still have reached the control.
TEST(MappedParameter, AGestureThatEndsWhileItsBeginIsDeliveredEndsAtItsLastValue) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    CMappedParameter mapped(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    params.hosted.BeginCapture();
    params.hosted.SetValue(0.5);
    invoker.RunQueue();
    ASSERT_TRUE(params.control.IsCapturing());

    params.hosted.EndCapture();
    params.hosted.BeginCapture();
    params.hosted.SetValue(0.75);
    bool interleaved = false;
    Tovik::Testing::CFunctionCommand pluginThread{[&] {
        if (std::exchange(interleaved, true))
            return;
        params.hosted.SetValue(1.0);
        params.hosted.EndCapture();
    }};
    params.control.GetValueChangedEvent().AddListener(&pluginThread);
    invoker.RunQueue();
    invoker.RunQueue();
    params.control.GetValueChangedEvent().RemoveListener(&pluginThread);
    EXPECT_TRUE(interleaved);
    EXPECT_DOUBLE_EQ(params.control.GetValue(), 10.0);
    EXPECT_FALSE(params.control.IsCapturing());
    EXPECT_EQ(params.controlEnds, params.controlBegins);
}

// A plug-in thread that reports changes without pause queues one follow-up, not one per change:
// the control still ends at the last value, and a change after the follow-up ran is posted
// again. Edges are merged too: an end and a new begin before the follow-up ran keep the control's
// gesture open as one. A follow-up dropped unrun (its queue cleared) does not keep later events
// from being posted.
TEST(MappedParameter, ChangesReportedWithoutPauseQueueOneFollowUp) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    CMappedParameter mapped(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    params.hosted.BeginCapture();
    invoker.RunQueue();
    std::thread plugin([&] {
        for (int i = 1; i <= 10000; ++i)
            params.hosted.SetValue(i / 10000.0);
    });
    plugin.join();
    EXPECT_EQ(invoker.GetQueuedCount(), 1u);
    invoker.RunQueue();
    EXPECT_DOUBLE_EQ(params.control.GetValue(), 10.0);

    params.hosted.SetValue(0.5);
    params.hosted.EndCapture();
    params.hosted.BeginCapture();
    params.hosted.SetValue(0.25);
    EXPECT_EQ(invoker.GetQueuedCount(), 1u);
    invoker.RunQueue();
    EXPECT_DOUBLE_EQ(params.control.GetValue(), 2.5);
    EXPECT_EQ(params.controlEnds, 0);
    EXPECT_TRUE(params.control.IsCapturing());

    params.hosted.EndCapture();
    invoker.RunQueue();
    EXPECT_EQ(params.controlBegins, 1);
    EXPECT_EQ(params.controlEnds, 1);

    SListenerTestParams dropped;
    Tovik::System::CThreadInvokerSerializer serializer(&invoker, nullptr, 0);
    CMappedParameter cleared(&serializer, &dropped.hosted, &dropped.control, 0.0, 1.0);
    serializer.Start();
    dropped.hosted.BeginCapture();
    invoker.RunQueue();
    serializer.Stop();
    dropped.hosted.SetValue(0.75);
    serializer.Clear();
    dropped.hosted.SetValue(0.8);
    serializer.Start();
    invoker.RunQueue();
    EXPECT_DOUBLE_EQ(dropped.control.GetValue(), 8.0);
    dropped.hosted.EndCapture();
    invoker.RunQueue();
}

// The target of a learner that cannot assign, whose every attempt costs the GUI thread some time
// (as a real one, which writes the message, does): a thread reporting gestures faster than that.
class CSlowFailingTarget : public Tovik::Audio::PluginHost::IParamLearnerTarget {
public:
    bool LearnParameter(int) override {
        ++attempts;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        return false;
    }
    int attempts = 0;
};

// A plug-in thread reporting whole gestures without pause while the GUI thread runs its queue
// and the owner's timer ticks: each listener keeps at most one record queued and the queue
// empties between ticks, so the run returns; once the thread stops, the control ends with the
// hosted value and its gestures closed.
TEST(ParameterListener, AThreadReportingGesturesWithoutPauseLetsTheQueueEmpty) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    CMappedParameter mapped(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    CSlowFailingTarget target;
    CParamLearner learner(&invoker, &params.hosted, target, 0);
    learner.SetArmed(true);
    mapped.SetTicked(true);
    learner.SetTicked(true);
    std::atomic<bool> stop{false};
    std::atomic<long> gestures{0};
    std::thread plugin([&] {
        for (long i = 0; !stop.load(); ++i) {
            params.Gesture(i % 2 == 0 ? 0.25 : 0.75);
            gestures.fetch_add(1);
        }
    });
    constexpr int kLimit = 1000;
    for (int tick = 0; tick < 20; ++tick) {
        // Some gestures since the last tick, however slow this machine is.
        const long since = gestures.load();
        while (gestures.load() < since + 10)
            std::this_thread::yield();
        const int ran = invoker.RunQueue(kLimit);
        EXPECT_LT(ran, kLimit) << "the queue never empties";
        EXPECT_LE(invoker.GetQueuedCount(), 2u);
        if (ran >= kLimit)
            break;
        mapped.DeliverHeld();
        learner.DeliverHeld();
    }
    stop = true;
    plugin.join();
    invoker.RunQueue();
    mapped.DeliverHeld();
    learner.DeliverHeld();
    invoker.RunQueue();
    EXPECT_EQ(invoker.GetQueuedCount(), 0u);
    EXPECT_DOUBLE_EQ(params.control.GetValue(), params.hosted.GetValue() * 10.0);
    EXPECT_FALSE(params.control.IsCapturing());
    EXPECT_EQ(params.controlBegins, params.controlEnds);
    EXPECT_GE(target.attempts, 1);
}

// Events that come while a ticked listener's follow-up runs (here the control's own listener
// moves the hosted parameter) queue nothing: they wait for the owner's tick, which delivers them.
// An unticked listener posts them again at once.
TEST(ParameterListener, EventsArrivingDuringARunWaitForTheTickWhenTicked) {
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        Tovik::Testing::CListenerTestInvoker invoker;
        SListenerTestParams params;
        CMappedParameter mapped(&invoker, &params.hosted, &params.control, 0.0, 1.0);
        mapped.SetTicked(ticked);
        bool echoed = false;
        Tovik::Testing::CFunctionCommand echo([&] {
            if (!echoed) {
                echoed = true;
                params.hosted.SetValue(0.9);
            }
        });
        params.control.GetValueChangedEvent().AddListener(&echo);
        params.hosted.BeginCapture();
        params.hosted.SetValue(0.3);
        EXPECT_EQ(invoker.RunQueue(1), 1);
        EXPECT_EQ(invoker.GetQueuedCount(), ticked ? 0u : 1u);
        mapped.DeliverHeld();
        invoker.RunQueue();
        EXPECT_DOUBLE_EQ(params.control.GetValue(), 9.0);
        // Delivered, the listener posts again.
        params.hosted.EndCapture();
        EXPECT_EQ(invoker.GetQueuedCount(), 1u);
        invoker.RunQueue();
        EXPECT_FALSE(params.control.IsCapturing());
        params.control.GetValueChangedEvent().RemoveListener(&echo);
    }
}

TEST(MappedParameter, AnAudioThreadGestureIsCountedWithoutPostingAndDeliveredWhole) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    CMappedParameter mapped(&invoker, &params.hosted, &params.control, 0.0, 1.0);
    CListenerTestTarget target;
    CParamLearner learner(&invoker, &params.hosted, target, 0);
    learner.SetArmed(true);
    std::size_t allocations = 1;
    std::thread audio([&] {
        Tovik::System::CMTEventProvider::CNeverWaitScope neverWait;
        Tovik::Testing::CAllocationCounter counter;
        params.Gesture(0.3);
        allocations = counter.GetCount();
    });
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(invoker.GetQueuedCount(), 0u);
    EXPECT_EQ(params.controlBegins, 0);

    mapped.DeliverRecorded();
    EXPECT_DOUBLE_EQ(params.control.GetValue(), 3.0);
    EXPECT_EQ(params.controlBegins, 1);
    EXPECT_EQ(params.controlEnds, 1);
    EXPECT_FALSE(params.control.IsCapturing());
    // Nothing more to deliver; automation is no touch for the learner.
    mapped.DeliverRecorded();
    EXPECT_EQ(params.controlBegins, 1);
    EXPECT_TRUE(target.learned.empty());
    EXPECT_TRUE(learner.IsArmed());
}

TEST(ParamLearner, TheFirstTouchLearnsAndDisablingDropsQueuedTouches) {
    Tovik::Testing::CListenerTestInvoker invoker;
    SListenerTestParams params;
    CListenerTestTarget target;
    CParamLearner learner(&invoker, &params.hosted, target, 3);

    params.Gesture(0.5); // not armed: nothing
    invoker.RunQueue();
    EXPECT_TRUE(target.learned.empty());

    // A failed assignment keeps it armed; the next touch retries, once for the events of a
    // gesture queued together.
    target.result = false;
    learner.SetArmed(true);
    params.hosted.SetValue(0.1);
    invoker.RunQueue();
    EXPECT_EQ(target.learned, std::vector<int>{3});
    EXPECT_TRUE(learner.IsArmed());
    params.Gesture(0.15);
    invoker.RunQueue();
    EXPECT_EQ(target.learned, (std::vector<int>{3, 3}));

    target.result = true;
    params.Gesture(0.2);
    invoker.RunQueue();
    EXPECT_EQ(target.learned, (std::vector<int>{3, 3, 3}));
    EXPECT_FALSE(learner.IsArmed());

    // Learn mode off with touches still queued: they assign nothing.
    learner.SetArmed(true);
    params.Gesture(0.9);
    learner.SetEnabled(false);
    learner.SetArmed(false);
    invoker.RunQueue();
    EXPECT_EQ(target.learned.size(), 3u);
}

TEST(MappedParameter, FollowsAHostedVst2ParametersGesturesFromThePluginsThreads) {
    Tovik::Testing::CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    auto& hosted = *host.Open().GetParams()->GetItem(1);
    auto& adapter = *host.processor->GetParamsAdapter().GetParam(1);
    Tovik::Testing::CListenerTestInvoker invoker;
    CMTCaptureParam control(CParamInfo(2, 0.0, 10.0, 0.0, "Knob"));
    CMappedParameter mapped(&invoker, &hosted, &control, 0.0, 1.0);
    std::thread plugin([&] {
        adapter.OnPluginBeginEdit();
        hosted.SetValue(0.75);
        adapter.OnPluginEndEdit();
    });
    plugin.join();
    invoker.RunQueue();
    EXPECT_GT(control.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(control.GetValue(), 10.0 * CMappedParameter::PositionOf(hosted));
    EXPECT_FALSE(control.IsCapturing());

    // From the audio thread nothing is posted; the next tick delivers the gesture.
    std::thread audio([&] {
        Tovik::System::CMTEventProvider::CNeverWaitScope neverWait;
        adapter.OnPluginBeginEdit();
        hosted.SetValue(0.25);
        adapter.OnPluginEndEdit();
    });
    audio.join();
    EXPECT_EQ(invoker.GetQueuedCount(), 0u);
    mapped.DeliverRecorded();
    EXPECT_DOUBLE_EQ(control.GetValue(), 10.0 * CMappedParameter::PositionOf(hosted));
    EXPECT_FALSE(control.IsCapturing());
}

TEST(ParameterMapping, FindsTheHostedParametersOfAPluginPropertyValue) {
    class CNoMappingOwner : public Tovik::Audio::PluginHost::IParameterMappingOwner {
        bool ShowMappingMessageBox(EBox, const char*, const char*) override { return false; }
        void OpenChangeBracket() override {}
        void CloseChangeBracket() override {}
    } owner;
    Tovik::Audio::VSTHost::CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.Load(TOVIK_TEST_VST2_GAIN, 0));
    Tovik::Testing::CListenerTestInvoker invoker;
    // The mapping goes first: it releases what it listens to.
    Tovik::DataModel::Objects::CCaptureCustomProperty property;
    CMTCaptureParam control(CParamInfo(2, 0.0, 1.0, 0.0, "Knob"));
    Tovik::Audio::PluginHost::CParameterMapping mapping(owner, &invoker);
    mapping.SetHostedPlugin(&value);
    auto* params = value.GetPlugin()->Get()->GetAudioProcessor()->GetParams();
    ASSERT_GT(params->GetCount(), 1);

    Tovik::Audio::PluginHost::SParameterMappingObjects objects;
    objects.pluginIndex = 0;
    objects.mappingProperty = &property;
    objects.controls = {&control};
    mapping.SetObjects(objects);
    EXPECT_TRUE(mapping.MapParameter(1));
    mapping.RebuildMappedParameters();
    ASSERT_EQ(mapping.GetMappedParameterCount(), 1u);
    EXPECT_EQ(mapping.GetMappedParameter(0).GetParameter(), params->GetItem(1));

    mapping.SetHostedPlugin(nullptr);
    mapping.RebuildMappedParameters();
    EXPECT_EQ(mapping.GetMappedParameterCount(), 0u);
}
