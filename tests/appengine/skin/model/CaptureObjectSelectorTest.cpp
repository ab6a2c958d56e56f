/*
 * Exercises the selector classes directly, without a loader: an object that stands in for
 * whichever of its targets the index names, forwarding that target's value, description and
 * gesture state. Tests add targets, move the index and compare what the selector reports with what
 * its listeners heard, which CObjectEventLog records as letters: v for a value change, b and e for
 * the begin and end of a gesture. Targets are held by raw pointer, so DropTarget and Disconnect
 * are tested as ways to let go of them. The last test covers the two wrappers that present the
 * index and its validity as parameters.
 */
#include "appengine/skin/model/ObjectSelectors.h"

#include "EventLog.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik::DataModel;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::Testing::CCountedFactory;
using Tovik::Testing::CListener;
using Tovik::Testing::CObjectEventLog;
using Tovik::Testing::FactoryTag;
using Tovik::Testing::TakeText;

namespace {

// Three parameters "p0", "p1", "p2" worth 10, 20 and 30 on the range 0 to 100; each selector
// kind gets them as targets.
class SelectorTest : public ::testing::Test {
protected:
    SelectorTest() {
        for (int i = 0; i < 3; ++i) {
            // Held through unique_ptr so that a parameter keeps its address when the vector grows.
            auto& param = params.emplace_back(std::make_unique<CCaptureParam>());
            param->m_info.SetName(("p" + std::to_string(i)).c_str());
            param->m_info.SetMax(100);
            param->SetValue(10.0 * (i + 1));
        }
    }

    // Ownership stays with the fixture; a selector local to a test is destroyed before the
    // parameters are.
    template <class TSelector>
    void AddAll(TSelector& selector) {
        for (auto& param : params)
            selector.AddTarget(param.get());
    }

    std::vector<std::unique_ptr<CCaptureParam>> params;
};

} // namespace

TEST_F(SelectorTest, IndexIsClampedAndAnythingButATargetReadsNeutral) {
    CConstParamSelector selector;
    selector.AddTarget(params[0].get());
    // A null target takes up an index of its own, so params[2] is reached with index 2.
    selector.AddTarget(nullptr);
    selector.AddTarget(params[2].get());
    struct Case {
        int written;
        int stored;
        double value; // -1: no valid target
    };
    // With three slots the stored index runs from -1 to 3: 5 is clamped to 3, one past the last
    // slot, and -7 to -1. Both ends select nothing, and so does index 1, which is in range but
    // null.
    const Case cases[] = {
        {2, 2, 30},
        {5, 3, -1},
        {-7, -1, -1},
        {0, 0, 10},
        {1, 1, -1},
        {3, 3, -1},
        {std::numeric_limits<int>::max(), 3, -1},
        {std::numeric_limits<int>::min(), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        selector.SetSelectedIndex(c.written);
        EXPECT_EQ(selector.GetSelectedIndex(), c.stored);
        const bool valid = c.value >= 0;
        EXPECT_EQ(selector.IsTargetValid(), valid);
        EXPECT_EQ(selector.GetValue(), valid ? c.value : 0.0);
        // The condition also guards the access: params is indexed only for a valid row, since a
        // stored -1 or 3 would be out of bounds.
        EXPECT_EQ(TakeText(selector.GetValueAsText()),
                  valid ? TakeText(params[c.stored]->GetValueAsText()) : "(null)");
        EXPECT_STREQ(selector.GetInfo().GetName(),
                     valid ? params[c.stored]->GetInfo().GetName() : "");
        EXPECT_EQ(selector.GetInfo().GetMax(), valid ? 100 : 0);
    }
}

TEST_F(SelectorTest, MovingTheSelectionFramesTheValueChangeWithTheGestureChange) {
    // Targets 0 and 1 are idle, 2 is in a gesture; -1 and 3 select nothing.
    params[2]->BeginCapture();
    CConstParamSelector selector;
    AddAll(selector);
    CObjectEventLog log(selector);
    struct Case {
        int index;
        const char* events;
    };
    // The rows run in sequence, each starting from the index the previous one left. Entering the
    // target in a gesture gives "bv" and leaving it "ve", so the value change falls inside the
    // gesture both times. Index 7 after 3 is silent, because it is clamped to 3 and nothing moves.
    const Case moves[] = {
        {0, "v"},  {1, "v"},  {2, "bv"}, {2, ""},  {-1, "ve"},
        {2, "bv"}, {3, "ve"}, {7, ""},   {0, "v"}, {-1, "v"},
    };
    for (const Case& move : moves) {
        SCOPED_TRACE(move.index);
        selector.SetSelectedIndex(move.index);
        EXPECT_EQ(log.Take(), move.events);
    }
}

TEST_F(SelectorTest, OnlyTheSelectedTargetReachesTheListenersAndTheDescription) {
    CConstParamSelector selector;
    AddAll(selector);
    selector.SetSelectedIndex(1);
    CObjectEventLog log(selector);
    CListener infoChanges(selector.GetInfo().GetInfoChangedEvent());

    params[1]->SetValue(25);
    params[1]->BeginCapture();
    params[1]->EndCapture();
    params[0]->SetValue(15);
    // This gesture stays open on purpose; the switch to target 0 further down depends on it.
    params[0]->BeginCapture();
    EXPECT_EQ(log.Take(), "vbe");
    EXPECT_EQ(selector.GetValue(), 25);

    params[1]->m_info.SetUnit("dB");
    params[0]->m_info.SetUnit("Hz");
    EXPECT_STREQ(selector.GetInfo().GetUnit(), "dB");
    // At least one notification is required; the exact number is left open.
    EXPECT_GE(infoChanges.GetCount(), 1);

    selector.SetSelectedIndex(0);
    EXPECT_EQ(log.Take(), "bv") << "target 0 is still in its gesture";
    EXPECT_STREQ(selector.GetInfo().GetUnit(), "Hz");
    // Taken after the switch, because changing the target may notify as well.
    const int before = infoChanges.GetCount();
    params[1]->m_info.SetName("left behind");
    params[1]->SetValue(26);
    EXPECT_EQ(infoChanges.GetCount(), before);
    EXPECT_EQ(log.Take(), "");
}

TEST_F(SelectorTest, DisconnectLeavesTheTargetsAndKeepsTheLastDescriptionOnItsOwn) {
    auto selector = std::make_unique<CConstParamSelector>();
    AddAll(*selector);
    // The temporary factory is destroyed at the end of this statement, so m_info needs a copy of
    // its own for the later check to find tag 7.
    params[2]->m_info.SetObjectsFactory(std::make_unique<CCountedFactory>(7).get());
    selector->SetSelectedIndex(2);
    EXPECT_EQ(selector->GetInfo().GetObjectsFactory(), params[2]->GetInfo().GetObjectsFactory())
        << "the selected target's factory is shared, not copied";

    {
        CObjectEventLog log(*selector);
        CListener infoChanges(selector->GetInfo().GetInfoChangedEvent());
        // Listeners hear nothing, even though the index falls back to -1.
        selector->Disconnect();
        EXPECT_EQ(log.Take(), "");
        EXPECT_EQ(infoChanges.GetCount(), 0);
    }
    EXPECT_EQ(selector->GetSelectedIndex(), -1);
    // The description of the last target outlives the selection instead of turning neutral.
    EXPECT_STREQ(selector->GetInfo().GetName(), "p2");

    params.clear(); // the targets may go now
    // The target and its factory are gone by now, so the selector has to hold its own copy here,
    // unlike the shared pointer checked before Disconnect.
    EXPECT_EQ(FactoryTag(selector->GetInfo().GetObjectsFactory()), 7);
    selector->SetSelectedIndex(0);
    EXPECT_FALSE(selector->IsTargetValid()) << "no targets are left";
}

TEST_F(SelectorTest, WritableSelectorWritesOnlyToAValidSelection) {
    CParamSelector selector;
    selector.AddTarget(params[0].get());
    selector.AddTarget(nullptr);
    // The index is still -1, so these three calls have no target; after the move to index 1 they
    // meet the null one.
    selector.SetValue(50);
    selector.SetValueFromText("60");
    selector.BeginCapture();
    selector.SetSelectedIndex(1);
    selector.SetValue(50);
    selector.BeginCapture();
    EXPECT_EQ(params[0]->GetValue(), 10);
    EXPECT_FALSE(params[0]->IsCapturing());

    selector.SetSelectedIndex(0);
    CObjectEventLog log(selector);
    selector.SetValue(50);
    selector.SetValueFromText("60");
    selector.BeginCapture();
    selector.EndCapture();
    EXPECT_EQ(params[0]->GetValue(), 60);
    // Each letter results from a change in the target that the selector passes on: two writes,
    // then the gesture.
    EXPECT_EQ(log.Take(), "vvbe");
}

TEST_F(SelectorTest, AGestureEndsOnTheTargetThatBeganIt) {
    CParamSelector selector;
    AddAll(selector);
    params[1]->BeginCapture(); // a gesture of someone else, not through the selector
    CObjectEventLog second(*params[1]);

    selector.SetSelectedIndex(0);
    selector.BeginCapture();
    selector.SetSelectedIndex(1);
    // The selector remembers which target it began the gesture on, so the end goes to target 0
    // although target 1 is selected by now.
    selector.EndCapture();
    EXPECT_FALSE(params[0]->IsCapturing());
    EXPECT_TRUE(params[1]->IsCapturing()) << "no end without a begin";
    EXPECT_EQ(second.Take(), "");

    // A new gesture on another target first closes the one left open.
    selector.SetSelectedIndex(0);
    selector.BeginCapture();
    selector.SetSelectedIndex(2);
    // Only one gesture can be open through the selector: beginning on target 2 ends the one left
    // on target 0.
    selector.BeginCapture();
    EXPECT_FALSE(params[0]->IsCapturing());
    EXPECT_TRUE(params[2]->IsCapturing());
    selector.EndCapture();
    EXPECT_FALSE(params[2]->IsCapturing());

    // Without a gesture begun here, an end goes to the selected target.
    selector.SetSelectedIndex(1);
    // This ends the gesture that was started directly on target 1 at the top of the test.
    selector.EndCapture();
    EXPECT_FALSE(params[1]->IsCapturing());
}

TEST_F(SelectorTest, ADroppedTargetCountsAsNullWhileItsGestureEnds) {
    CParamSelector selector;
    AddAll(selector);
    // The slots are now p0, p1, p2, p0, so indices 0 and 3 name the same object.
    selector.AddTarget(params[0].get()); // a candidate listed twice goes twice
    selector.SetSelectedIndex(0);
    selector.BeginCapture();
    CObjectEventLog log(selector);

    // The selection leaves the target in its gesture: the listeners hear the value and the end.
    selector.DropTarget(params[0].get());
    EXPECT_EQ(log.Take(), "ve");
    // The index stays put: the slot is emptied, not removed.
    EXPECT_EQ(selector.GetSelectedIndex(), 0);
    EXPECT_FALSE(selector.IsTargetValid());
    EXPECT_EQ(selector.GetValue(), 0.0);
    params[0]->SetValue(70);
    selector.SetValue(80);
    // The open gesture was forgotten with its target, so this end reaches nobody and target 0 has
    // to be ended by hand below.
    selector.EndCapture();
    EXPECT_EQ(log.Take(), "");
    EXPECT_TRUE(params[0]->IsCapturing()) << "the dropped target hears nothing more";
    params[0]->EndCapture();
    // Dropping cleared the second entry of the same target too.
    selector.SetSelectedIndex(3);
    EXPECT_FALSE(selector.IsTargetValid());

    // Dropping a target that is not selected changes nothing the listeners see.
    selector.SetSelectedIndex(1);
    // Discards the events caused by selecting index 1.
    log.Take();
    selector.DropTarget(params[2].get());
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(selector.GetValue(), 20);
    // Emptied slots do not shift the others: index 1 still reads 20, and index 2 now finds null.
    selector.SetSelectedIndex(2);
    EXPECT_FALSE(selector.IsTargetValid());
}

TEST_F(SelectorTest, StringAndPropertySelectorsForwardTheirKind) {
    CCaptureString first("one");
    CCaptureString second("two");
    second.m_info.SetName("second");
    CStringSelector strings;
    strings.AddTarget(&first);
    strings.AddTarget(&second);
    EXPECT_EQ(TakeText(strings.GetValueAsText()), "(null)");
    strings.SetSelectedIndex(1);
    EXPECT_STREQ(strings.GetValue(), "two");
    EXPECT_STREQ(strings.GetInfo().GetName(), "second");
    strings.SetValueFromText("deux");
    EXPECT_STREQ(second.GetValue(), "deux");

    CConstCustomPropertySelector properties;
    // Comparing addresses shows that without a selection the value is the default held by the
    // description itself, not a copy of it.
    EXPECT_EQ(&properties.GetValue(), &properties.GetInfo().GetDefault());
}

TEST_F(SelectorTest, IndexWrapperSaturatesNotifiesAfterTheSelectorAndSharesItsStateWithValidity) {
    CConstParamSelector selector;
    AddAll(selector);
    TSelectedIndexWrapper<CConstParamSelector> index(
        &selector, &CConstParamSelector::GetSelectedIndex, &CConstParamSelector::SetSelectedIndex);
    // These limits describe the index without restricting it: a row below stores 3, because the
    // clamping is left to the selector.
    index.GetEditableInfo().SetMin(-1);
    index.GetEditableInfo().SetMax(2);
    index.GetEditableInfo().SetType(1);
    Tovik::Core::ICapture* indexCapture = &index;
    // Validity takes its change event and gesture state from the index wrapper, not from the
    // selector.
    CTargetValidWrapper valid(&selector, &CConstParamSelector::IsTargetValid,
                              &index.GetValueChangedEvent(), indexCapture);

    std::string order;
    CListener selectorHeard(selector.GetValueChangedEvent(), [&] { order += 's'; });
    CListener indexHeard(index.GetValueChangedEvent(), [&] { order += 'i'; });
    CListener validHeard(valid.GetValueChangedEvent(), [&] { order += 'c'; });

    struct Case {
        double written;
        int stored;
        double valid;
        const char* order;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values beyond int saturate before the selector clamps them: 2147483648 is one above the
    // largest int and ends up as 3. NaN becomes 0, and -0.5 is cut to 0. When the index stays the
    // same, as from 1.7 to 1.2, the selector is silent but the wrapper and the validity still
    // notify, hence "ic".
    const Case cases[] = {
        {1.7, 1, 1, "sic"},          {1.2, 1, 1, "ic"},
        {2147483648.0, 3, 0, "sic"}, {-2147483649.0, -1, 0, "sic"},
        {nan, 0, 1, "sic"},          {-0.5, 0, 1, "ic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        index.SetValue(c.written);
        EXPECT_EQ(selector.GetSelectedIndex(), c.stored);
        EXPECT_EQ(index.GetValue(), c.stored);
        EXPECT_EQ(valid.GetValue(), c.valid);
        // The exchange also empties the string for the next row.
        EXPECT_EQ(std::exchange(order, std::string()), c.order);
    }

    // A gesture on the index shows on the validity but reaches neither the selector nor the
    // selected target.
    index.BeginCapture();
    EXPECT_TRUE(valid.IsCapturing());
    EXPECT_FALSE(selector.IsCapturing());
    EXPECT_FALSE(params[0]->IsCapturing());
}
