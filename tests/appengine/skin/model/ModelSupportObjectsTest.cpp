/*
 * Checks the small parts that support a skin model: event triggers and connectors, the refresh
 * timer, the listener that mirrors dictionary objects into a group, and the list of exposed names.
 * Events are fired by hand, while manual timers and a queued invoker take the place of real time
 * and threads, so a test decides when a tick or posted call happens. Much of the checking concerns
 * endings: after a disconnect or destruction, events and posted calls may still arrive and must
 * have no effect. Listeners and sources are therefore declared outside the block whose end
 * destroys the tested object.
 */
#include "appengine/skin/model/ActionTrigger.h"
#include "appengine/skin/model/AppEngineTimer.h"
#include "appengine/skin/model/EventConnectors.h"
#include "appengine/skin/model/SkinModelExposure.h"

#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/capture/TestInvokers.h"
#include "datamodel/capture/TestParams.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/ModelPropertyWrappers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using Tovik::Testing::CFreeParam;
using Tovik::Testing::CFunctionCommand;
using Tovik::Testing::CListener;
using Tovik::Testing::CManualTimers;
using Tovik::Testing::CQueueInvoker;

namespace {

// A user gesture state that counts its begins and ends.
class CCountingCapture : public Core::ICapture {
public:
    // Both gesture events share one provider, which is enough here because the tests only look at
    // the flag and the counts.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_event; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_event; }
    // The flag is set by the test and is untouched by BeginCapture, so a user's gesture can be
    // simulated while the counts record only what the trigger opens and closes.
    bool IsCapturing() const override { return capturing; }
    void BeginCapture() override { ++begins; }
    void EndCapture() override { ++ends; }

    bool capturing = false;
    int begins = 0;
    int ends = 0;

private:
    // Mutable because the const getters above hand out a non-const reference to it.
    mutable Core::CEventProvider m_event;
};

struct TriggerFixture {
    Core::CEventProvider event;
    int runs = 0;
    // The command captures this, so a fixture must stay where it was built; a copy would count its
    // runs in the original.
    CFunctionCommand action{[this] {
        ++runs;
    }};
};

} // namespace

TEST(ActionTrigger, ConditionHoldsBackZeroAndNotANumber) {
    // A bare "not equal to zero" test would let NaN through, since NaN differs from every number,
    // itself included. Negative zero equals zero and holds the action back, while any other
    // number, such as -0.5, lets it run.
    const struct {
        double condition;
        int runs;
    } cases[] = {{0.0, 0}, {-0.0, 0}, {std::nan(""), 0}, {-0.5, 1}, {1.0, 1}};
    for (const auto& c : cases) {
        TriggerFixture fixture;
        CFreeParam condition(c.condition);
        // No invoker and no gesture state: the action then runs directly inside Notify.
        CActionTrigger trigger(nullptr, nullptr);
        trigger.SetEvent(&fixture.event);
        trigger.SetAction(&fixture.action);
        trigger.SetCondition(&condition);
        fixture.event.Notify();
        EXPECT_EQ(fixture.runs, c.runs) << c.condition;
    }
}

TEST(ActionTrigger, FiringsWhilePausedRunOnceOnResume) {
    TriggerFixture fixture;
    CActionTrigger trigger(nullptr, nullptr);
    trigger.SetEvent(&fixture.event);
    trigger.SetAction(&fixture.action);
    trigger.SetPaused(true);
    // Three firings while paused are remembered as one pending run, not as a count.
    for (int i = 0; i < 3; ++i)
        fixture.event.Notify();
    EXPECT_EQ(fixture.runs, 0);
    trigger.SetPaused(false);
    EXPECT_EQ(fixture.runs, 1);
    // Nothing is pending any more, so lifting the pause again must not repeat the action.
    trigger.SetPaused(false);
    EXPECT_EQ(fixture.runs, 1);
    fixture.event.Notify();
    EXPECT_EQ(fixture.runs, 2);
}

TEST(ActionTrigger, SetEventMovesTheListener) {
    TriggerFixture fixture;
    Core::CEventProvider other;
    CActionTrigger trigger(nullptr, nullptr);
    trigger.SetAction(&fixture.action);
    trigger.SetEvent(&fixture.event);
    // Replaces the first event; a trigger listens to one event at a time.
    trigger.SetEvent(&other);
    fixture.event.Notify();
    EXPECT_EQ(fixture.runs, 0);
    other.Notify();
    EXPECT_EQ(fixture.runs, 1);
}

// During a user gesture the firing opens a capture of its own and closes it after the action;
// asynchronous firings close it on the invoker's thread, and Disconnect closes what is open.
TEST(ActionTrigger, UserGestureCapturesCloseAfterTheActionOrAtDisconnect) {
    TriggerFixture fixture;
    CCountingCapture capture;
    CQueueInvoker invoker;
    CActionTrigger trigger(&invoker, &capture);
    trigger.SetEvent(&fixture.event);
    trigger.SetAction(&fixture.action);

    // Simulates a user gesture in progress; the synchronous firing must then open and close one
    // capture of its own within Notify.
    capture.capturing = true;
    fixture.event.Notify();
    EXPECT_EQ(fixture.runs, 1);
    EXPECT_EQ(capture.begins, 1);
    EXPECT_EQ(capture.ends, 1);

    trigger.SetAsynchronous(true);
    fixture.event.Notify();
    fixture.event.Notify();
    // Each of the two posted firings opens its capture at once, 1 + 2 = 3, but the closing waits
    // for the queue, so the ends stay at 1.
    EXPECT_EQ(capture.begins, 3);
    EXPECT_EQ(capture.ends, 1);
    trigger.Disconnect();
    // Disconnect closes the two open captures itself, 1 + 2 = 3. Running the queue afterwards must
    // not close them again, or begins and ends would no longer match.
    EXPECT_EQ(capture.ends, 3);
    // The firings posted before Disconnect are void.
    invoker.RunQueue();
    EXPECT_EQ(fixture.runs, 1);
    EXPECT_EQ(capture.ends, 3);
    // Disconnect also takes the trigger off its event, so a new firing does nothing.
    fixture.event.Notify();
    EXPECT_EQ(fixture.runs, 1);
}

TEST(ActionTrigger, AsynchronousFiringPostedBeforeDeletionDoesNothing) {
    TriggerFixture fixture;
    CQueueInvoker invoker;
    {
        CActionTrigger trigger(&invoker, nullptr);
        trigger.SetEvent(&fixture.event);
        trigger.SetAction(&fixture.action);
        trigger.SetAsynchronous(true);
        fixture.event.Notify();
        EXPECT_EQ(invoker.RunQueue(), 1);
        EXPECT_EQ(fixture.runs, 1);
        // Leaves a call in the queue that outlives the trigger at the end of this block. Taking
        // the trigger off its event does not withdraw that call.
        fixture.event.Notify();
        trigger.SetEvent(nullptr);
    }
    // The posted call still counts as one run of the queue, but it has to notice that its trigger
    // is gone.
    EXPECT_EQ(invoker.RunQueue(), 1); // under AddressSanitizer: never reaches the freed trigger
    EXPECT_EQ(fixture.runs, 1);
}

TEST(AppEngineTimer, PeriodRules) {
    CManualTimers timers;
    CAppEngineTimer timer(&timers);
    int ticks = 0;
    CListener tick(timer.GetTickEvent(), [&] { ++ticks; });
    CListener enabledChanged(timer.GetEnabledChangedEvent());

    // A disabled timer given a period does not register; enabling uses the new period.
    timer.SetRefreshTime(40);
    EXPECT_EQ(timers.GetCount(), 0);
    timer.SetEnabled(true);
    // Enabling twice changes nothing the second time, so only one notification is expected.
    timer.SetEnabled(true);
    EXPECT_EQ(enabledChanged.GetCount(), 1);
    EXPECT_EQ(timers.GetPeriod(), 40);
    timers.Tick();
    EXPECT_EQ(ticks, 1);

    // A new period takes effect at once; 0 leaves the enabled timer idle.
    timer.SetRefreshTime(25);
    EXPECT_EQ(timers.GetPeriod(), 25);
    timer.SetRefreshTime(0);
    EXPECT_EQ(timers.GetCount(), 0);
    // A zero period removes the registration but not the enabled state, so a later positive period
    // starts the timer without another SetEnabled.
    EXPECT_TRUE(timer.IsEnabled());

    // Negative and huge periods are clamped, never wrapped to a huge unsigned one.
    const struct {
        int written;
        int stored;
    } cases[] = {{-5, 0},
                 {std::numeric_limits<int>::min(), 0},
                 {2000000, CAppEngineTimer::kMaxRefreshTime},
                 {std::numeric_limits<int>::max(), CAppEngineTimer::kMaxRefreshTime}};
    for (const auto& c : cases) {
        timer.SetRefreshTime(c.written);
        EXPECT_EQ(timer.GetRefreshTime(), c.stored) << c.written;
        EXPECT_EQ(timers.GetCount(), c.stored > 0 ? 1 : 0) << c.written;
    }

    timer.SetEnabled(false);
    EXPECT_EQ(timers.GetCount(), 0);
    // One notification for enabling and one for disabling; the period changes in between, even
    // those that stopped the ticking, are not changes of the enabled state.
    EXPECT_EQ(enabledChanged.GetCount(), 2);
}

// What a link or a script writes into the published period never becomes a wrapped-around one.
TEST(AppEngineTimer, PeriodsWrittenThroughThePublishedValueStayInRange) {
    CManualTimers timers;
    CAppEngineTimer timer(&timers);
    timer.SetEnabled(true);
    DataModel::CRefreshTimePropertyWrapper period(&timer, &Core::IRefreshTime::GetRefreshTime,
                                                  &Core::IRefreshTime::SetRefreshTime);
    // The range is opened wide so that extreme numbers can be written and the limits seen below
    // are not merely those of a narrow parameter range.
    period.GetEditableInfo().Set(DataModel::Objects::CParamInfo(1, -1e300, 1e300, 0.0));
    const double inf = std::numeric_limits<double>::infinity();
    // Converting a double outside the range of int, or NaN, is undefined behaviour in C++, so the
    // limits have to be applied before the conversion. For example 1e12 is far above the largest
    // 32-bit int, 2147483647, and must end at kMaxRefreshTime; NaN has no nearest limit and
    // becomes 0.
    const struct {
        double written;
        int period;
    } cases[] = {{40.0, 40},
                 {-1.0, 0},
                 {-inf, 0},
                 {inf, CAppEngineTimer::kMaxRefreshTime},
                 {1e12, CAppEngineTimer::kMaxRefreshTime},
                 {std::nan(""), 0}};
    for (const auto& c : cases) {
        period.SetValue(c.written);
        EXPECT_EQ(timer.GetRefreshTime(), c.period) << c.written;
        // The manual timers report -1 when nothing is registered, which is the expected state for
        // a stored period of 0.
        EXPECT_EQ(timers.GetPeriod(), c.period > 0 ? c.period : -1) << c.written;
    }
}

TEST(AppEngineTimer, DestroyingARunningTimerUnregistersSilently) {
    CManualTimers timers;
    int changes = 0;
    CFunctionCommand counter([&] { ++changes; });
    {
        CAppEngineTimer timer(&timers);
        timer.SetRefreshTime(10);
        timer.SetEnabled(true);
        // Added after enabling, so the counter hears nothing but a notification sent during
        // destruction. It is never removed, hence its declaration outside the block.
        timer.GetEnabledChangedEvent().AddListener(&counter);
        EXPECT_EQ(timers.GetCount(), 1);
    }
    EXPECT_EQ(timers.GetCount(), 0);
    EXPECT_EQ(changes, 0);
}

TEST(EventConnector, RunsUntilDisconnectedOrDestroyed) {
    Core::CEventProvider event;
    int runs = 0;
    CFunctionCommand command([&] { ++runs; });
    {
        CEventConnector connector(&event, &command);
        event.Notify();
        EXPECT_EQ(runs, 1);
        connector.Disconnect();
        event.Notify();
        EXPECT_EQ(runs, 1);
    }
    { CEventConnector connector(&event, &command); }
    // Neither the disconnected connector nor the one destroyed while still connected may have left
    // the command on the event.
    event.Notify();
    EXPECT_EQ(runs, 1);
}

TEST(EventProviderMux, EitherSourceNotifiesUntilDestroyed) {
    Core::CEventProvider first;
    Core::CEventProvider second;
    int runs = 0;
    CFunctionCommand command([&] { ++runs; });
    {
        CoreUtilities::CEventProviderMux mux(first, second);
        // The command listens to the mux alone and hears both sources through it. Both sources
        // outlive the mux, so its destructor has to remove it from them.
        mux.AddListener(&command);
        first.Notify();
        second.Notify();
        EXPECT_EQ(runs, 2);
    }
    first.Notify();
    second.Notify();
    EXPECT_EQ(runs, 2);
}

namespace {

// A source dictionary and the group that mirrors it. The group is declared second and so is
// destroyed before the objects in the dictionary.
struct GroupFixture {
    Runtime::CDynamicObjectsDictionary source;
    DataModel::CObjectsGroup group;

    // The true gives the new object to the dictionary, which then deletes it.
    void Add(const char* name) { source.AddObject(name, new Runtime::CDynamicObject, true); }
    std::vector<std::string> Members() {
        std::vector<std::string> names;
        std::unique_ptr<Containers::IConstValueIterator<const char*>> it(
            group.GetObjects().CreateNamesIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            names.push_back(it->GetValue());
        // Sorted so that the expectations do not depend on the iteration order of the group.
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST(GroupModelListener, MirrorsMatchingObjectsUnderTranslatedNames) {
    GroupFixture fixture;
    fixture.Add("src.gain");
    fixture.Add("other.gain");
    // The part matched by the star is carried into the second pattern, so "src.gain" becomes
    // "dst.gain", while "other.gain" does not match and stays out.
    CGroupModelListener listener(&fixture.source, &fixture.group, "src.*", "dst.*", "grp");
    // Connect takes in the objects already present; those added or removed later follow through
    // the dictionary's events.
    EXPECT_TRUE(listener.Connect());
    EXPECT_EQ(fixture.Members(), std::vector<std::string>{"dst.gain"});
    fixture.Add("src.freq");
    EXPECT_EQ(fixture.Members(), (std::vector<std::string>{"dst.freq", "dst.gain"}));
    fixture.source.RemoveObject("src.gain");
    EXPECT_EQ(fixture.Members(), std::vector<std::string>{"dst.freq"});
    listener.Disconnect();
    fixture.Add("src.q");
    // After Disconnect the group keeps the members it had and just stops following, so "dst.freq"
    // remains and "src.q" is not added.
    EXPECT_EQ(fixture.Members(), std::vector<std::string>{"dst.freq"});

    CGroupModelListener noSource(nullptr, &fixture.group, "*", "", nullptr);
    EXPECT_FALSE(noSource.Connect());
}

// A group matched by its own pattern never holds itself or the objects published under it.
TEST(GroupModelListener, SkipsTheGroupItself) {
    GroupFixture fixture;
    fixture.Add("dsp.all");
    fixture.Add("dsp.all.enabled");
    fixture.Add("dsp.gain");
    fixture.Add("dsp.allx");
    // With an empty second pattern the names stay as they are. The last argument is the group's
    // own name: "dsp.all" and "dsp.all.enabled" are left out, but "dsp.allx" only shares the
    // letters and is kept, so the comparison must end at a dot.
    CGroupModelListener listener(&fixture.source, &fixture.group, "dsp.*", "", "dsp.all");
    listener.Connect();
    EXPECT_EQ(fixture.Members(), (std::vector<std::string>{"dsp.allx", "dsp.gain"}));
}

// Destroyed without Disconnect, the listener leaves no command on the dictionary's events.
TEST(GroupModelListener, DestructionDetachesFromTheDictionary) {
    GroupFixture fixture;
    {
        CGroupModelListener listener(&fixture.source, &fixture.group, "*", "", nullptr);
        listener.Connect();
    }
    fixture.Add("late"); // under AddressSanitizer: no freed command runs
    fixture.source.RemoveObject("late");
    EXPECT_TRUE(fixture.Members().empty());
}

TEST(OpenUrlFunctionWrapperCommand, DoesNothingWithoutAString) {
    // Nothing is asserted: each Execute just has to return, first with no string connected, then
    // with an empty one, then after Disconnect.
    COpenUrlFunctionWrapperCommand command;
    command.Execute();
    DataModel::Objects::CCaptureString empty;
    command.Connect(&empty);
    command.Execute(); // an empty text opens nothing
    command.Disconnect();
    command.Execute();
}

namespace {

std::vector<std::string> Listed(const CSkinModelExposure& list, const char* prefix,
                                const char* replacement) {
    std::vector<std::string> names;
    // A local class cannot use the local variables of the function around it, so the result vector
    // is passed in through a pointer.
    struct CCollector : Core::TIArgCommand<const char*> {
        std::vector<std::string>* names;
        void Execute(const char* name) override { names->push_back(name); }
    } collector;
    collector.names = &names;
    list.ListExposedNames(collector, prefix, replacement);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(SkinModelExposure, AcceptedNames) {
    // In a hierarchical list an exposed name also accepts its parents, cut at a dot or a bracket:
    // "a.b.c" accepts "a" and "a.b", and "knob[*].value" accepts "knob". It never reaches further
    // down, so "a.b.c.d" is refused. A star matches any run of characters, even an empty one, a
    // question mark exactly one, so "osc10.freq" fails "osc?.freq", and case matters.
    const struct {
        bool hierarchical;
        const char* exposed;
        const char* asked;
        bool accepted;
    } cases[] = {
        {true, "knob[*].value", "knob[4].value", true},
        {true, "knob[*].value", "knob[].value", true},
        {true, "knob[*].value", "knob", true},
        {true, "knob[*].value", "knob[4].other", false},
        {true, "a.b.c", "a", true},
        {true, "a.b.c", "a.b", true},
        {true, "a.b.c", "a.b.c", true},
        {true, "a.b.c", "a.b.c.d", false},
        {true, "a.b.c", "b", false},
        {false, "a.b.c", "a", false},
        {false, "a.b.c", "a.b", false},
        {false, "a.b.c", "a.b.c", true},
        {false, "dsp.*", "dsp.gain", true},
        {false, "dsp.*", "Dsp.gain", false},
        {false, "osc?.freq", "osc1.freq", true},
        {false, "osc?.freq", "osc10.freq", false},
        {true, "grid[*].cell[*].on", "grid[2].cell[7].on", true},
        {true, "grid[*].cell[*].on", "grid[2].cell", true},
    };
    for (const auto& c : cases) {
        CSkinModelExposure list(c.hierarchical);
        list.Expose(c.exposed);
        EXPECT_EQ(list.IsExposed(c.asked), c.accepted)
            << c.exposed << " / " << c.asked << (c.hierarchical ? " hierarchical" : " flat");
    }
}

TEST(SkinModelExposure, ListsNamesWithPrefixesSwappedAndClears) {
    CSkinModelExposure list(false);
    list.Expose("item.gain");
    list.Expose("item.*");
    list.Expose("other");
    list.Expose("itemx.q");
    // The prefix counts only up to a dot: "item.gain" becomes "row[3].gain", while "itemx.q" is
    // listed unchanged.
    EXPECT_EQ(Listed(list, "item", "row[3]"),
              (std::vector<std::string>{"itemx.q", "other", "row[3].*", "row[3].gain"}));
    // Without a replacement the prefix goes together with its dot, so "item.gain" is listed as
    // "gain" and not as ".gain".
    EXPECT_EQ(Listed(list, "item", nullptr),
              (std::vector<std::string>{"*", "gain", "itemx.q", "other"}));
    list.Clear();
    // A null prefix lists the names as they are, so an empty result shows that the list itself is
    // empty.
    EXPECT_TRUE(Listed(list, nullptr, nullptr).empty());
    EXPECT_FALSE(list.IsExposed("other"));
}

TEST(DestroyAdapter, DeletesItsObjectAndNothingForNull) {
    int alive = 0;
    struct CCounted {
        explicit CCounted(int& count)
            : count(count) {
            ++count;
        }
        virtual ~CCounted() { --count; }
        int& count;
    };
    {
        CoreUtilities::TDestroyAdapter<CCounted> adapter(new CCounted(alive));
        CoreUtilities::TDestroyAdapter<CCounted> empty(nullptr);
        // The object lives as long as its adapter, and the adapter holding null adds nothing to
        // the count.
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}
