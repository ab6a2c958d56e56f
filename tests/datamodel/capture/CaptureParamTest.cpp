/*
 * Exercises capture parameters, the locking template TCaptureObject and capture strings through
 * their public calls. A set value is clipped and compared with the stored one, and listeners are
 * notified only if it differs; text input joins the same path after conversion. Begin and end
 * calls bracket a gesture without affecting how values are stored. Counting listeners are attached
 * after the setup, so the expected counts cover only the steps of the test itself.
 */
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"

#include "TestValues.h"
#include "core/CriticalSection.h"
#include "core/MTEventProvider.h"
#include "support/DepthLock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Tovik::DataModel::TCaptureObject;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::IConstParamInfo;
using Tovik::Testing::CDepthLock;
using Tovik::Testing::CListener;
using Tovik::Testing::TakeText;

namespace {

// A parameter from 0 to 1 at 0.5, with a listener that counts the changes from there on.
struct ParamFixture : ::testing::Test {
    static bool Configure(CCaptureParam& param) {
        // The maximum has to be raised first: a new parameter has the range 0 to 0, so 0.5 would
        // be clipped to 0.
        param.m_info.SetMax(1.0);
        param.SetValue(0.5);
        return true;
    }
    CCaptureParam param;
    // Members are built in declaration order, so Configure runs after param exists and before
    // changes subscribes; the step from 0 to 0.5 is therefore not counted. Destruction runs in
    // reverse, so the listener goes while the event it watches still exists.
    bool configured = Configure(param);
    CListener changes{param.GetValueChangedEvent()};
};

} // namespace

TEST(CaptureParam, StartsAsAnUnconfiguredRealParameterThatClipsToZero) {
    CCaptureParam param;
    const IConstParamInfo& info = param.GetInfo();
    EXPECT_EQ(info.GetType(), 2);
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 0.0);
    EXPECT_STREQ(info.GetName(), "");
    EXPECT_TRUE(param.m_clipValue);
    EXPECT_FALSE(param.IsCapturing());
    param.SetValue(3.0);
    EXPECT_EQ(param.GetValue(), 0.0);
}

TEST(CaptureParam, ClipsToTheRangeInOrder) {
    struct Case {
        double min, max, value, stored;
    };
    // The minimum is applied before the maximum, so the maximum wins when the two are crossed:
    // with 2..1, the value 0 is raised to 2 and then lowered to 1. NaN must not be stored; it ends
    // at the maximum.
    const Case cases[] = {
        {0.0, 1.0, 5.0, 1.0},      {0.0, 1.0, -2.0, 0.0}, {0.0, 1.0, 0.25, 0.25},
        {2.0, 1.0, 0.0, 1.0},      {2.0, 1.0, 3.0, 1.0},  {-1.0, 1.0, NAN, 1.0},
        {0.0, 1.0, INFINITY, 1.0},
    };
    for (const Case& c : cases) {
        CCaptureParam param;
        param.m_info.SetMax(c.max);
        param.m_info.SetMin(c.min);
        param.SetValue(c.value);
        EXPECT_EQ(param.GetValue(), c.stored) << c.min << ".." << c.max << " " << c.value;
    }
}

TEST_F(ParamFixture, NotifiesOnlyRealChangesAfterClipping) {
    param.SetValue(5.0);
    EXPECT_EQ(param.GetValue(), 1.0);
    EXPECT_EQ(changes.GetCount(), 1);
    // Both calls come to 1.0 after clipping, which is already stored, so neither notifies.
    param.SetValue(1.0);
    param.SetValue(7.0);
    EXPECT_EQ(changes.GetCount(), 1);
}

TEST_F(ParamFixture, ForceValueAndClippingOffStoreAsGivenButTextIsLimited) {
    param.ForceValue(5.0);
    EXPECT_EQ(param.GetValue(), 5.0);
    EXPECT_EQ(changes.GetCount(), 1);

    param.m_clipValue = false;
    param.SetValue(-3.0);
    EXPECT_EQ(param.GetValue(), -3.0);
    // Text is held to the range even with m_clipValue off, so "5" becomes 1.0. The three changes
    // are 0.5 to 5, 5 to -3 and -3 to 1.
    param.SetValueFromText("5");
    EXPECT_EQ(param.GetValue(), 1.0);
    EXPECT_EQ(changes.GetCount(), 3);
}

TEST_F(ParamFixture, DescriptionChangesLeaveTheValueAlone) {
    param.m_info.SetMax(0.2);
    EXPECT_EQ(param.GetValue(), 0.5);
    EXPECT_EQ(changes.GetCount(), 0);
    // The argument equals the stored 0.5, yet the value moves to 0.2: clipping has to come before
    // the comparison, or this call would be dropped as no change.
    param.SetValue(0.5); // the next set clips
    EXPECT_EQ(param.GetValue(), 0.2);
}

TEST_F(ParamFixture, TextRoundTripsThroughTheConverterAndUnit) {
    EXPECT_EQ(TakeText(param.GetValueAsText()), "0.50"); // no trailing space without a unit
    param.m_info.SetUnit("Hz");
    EXPECT_EQ(TakeText(param.GetValueAsText()), "0.50 Hz");

    param.SetValueFromText("0.75");
    EXPECT_EQ(param.GetValue(), 0.75);
    EXPECT_EQ(TakeText(param.GetValueAsText()), "0.75 Hz");
    param.SetValueFromText("-4");
    EXPECT_EQ(param.GetValue(), 0.0);
    EXPECT_EQ(changes.GetCount(), 2);

    // Text that holds no number, and null, leave both value and count as they were. The cast is
    // needed because a bare nullptr has a type of its own, and the list could not be deduced as
    // one of const char*.
    for (const char* rejected : {"", "loud", static_cast<const char*>(nullptr)})
        param.SetValueFromText(rejected);
    EXPECT_EQ(param.GetValue(), 0.0);
    EXPECT_EQ(changes.GetCount(), 2);
}

TEST_F(ParamFixture, GesturesAreAbsorbedWhenNested) {
    // The checks inside the listeners require the capturing flag to be switched before the
    // notification goes out.
    CListener begin(param.GetBeginCaptureEvent(), [&] { EXPECT_TRUE(param.IsCapturing()); });
    CListener end(param.GetEndCaptureEvent(), [&] { EXPECT_FALSE(param.IsCapturing()); });
    param.BeginCapture();
    param.SetValue(0.1);
    param.BeginCapture();
    param.SetValue(0.2);
    param.EndCapture();
    param.EndCapture();
    EXPECT_EQ(begin.GetCount(), 1);
    EXPECT_EQ(end.GetCount(), 1);
    // Values set during a gesture are still notified one by one: 0.5 to 0.1, then 0.1 to 0.2.
    EXPECT_EQ(changes.GetCount(), 2);
}

TEST(CaptureObject, LockGuardsWritesAndTheirListeners) {
    CDepthLock lock;
    // The parameter keeps working with the lock it is given by pointer, so the lock is declared
    // first and outlives it.
    TCaptureObject<IConstParamInfo, CParamInfo> param(&lock);
    param.m_info.SetMax(10.0);
    std::vector<int> depths;
    CListener begin(param.GetBeginCaptureEvent(), [&] { depths.push_back(lock.GetDepth()); });
    // A value listener that writes back and opens a gesture inside the notification.
    CListener changes(param.GetValueChangedEvent(), [&] {
        depths.push_back(lock.GetDepth());
        if (param.GetValue() > 5.0)
            param.SetValue(5.0);
        param.BeginCapture();
    });

    // SetValue(8) notifies at depth 1; the listener writes 5 back and opens a gesture, whose
    // listener runs at depth 2. The value listener adds just one entry, so its own write does not
    // call it again while it is running. The lock must therefore allow nested entry by the same
    // thread.
    param.SetValue(8.0);
    EXPECT_EQ(param.GetValue(), 5.0);
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(depths, (std::vector<int>{1, 2})); // the begin listener ran before SetValue returned
    EXPECT_EQ(lock.GetDepth(), 0);

    param.ForceValue(20.0);           // not clipped: the template stores as given
    EXPECT_EQ(param.GetValue(), 5.0); // the listener wrote back
    param.EndCapture();
    EXPECT_EQ(lock.GetDepth(), 0);
}

TEST(CaptureObject, ThreadSafeEventsServeTheSameTemplate) {
    Tovik::System::CCriticalSection lock;
    // The third template argument swaps the event provider; values and gestures must behave as
    // before, with one begin notification for the nested calls.
    TCaptureObject<IConstParamInfo, CParamInfo, Tovik::System::CMTEventProvider> param(&lock);
    param.m_info.SetMax(1.0);
    CListener changes(param.GetValueChangedEvent());
    CListener begin(param.GetBeginCaptureEvent());
    param.BeginCapture();
    param.SetValue(0.5);
    param.BeginCapture();
    param.EndCapture();
    EXPECT_EQ(param.GetValue(), 0.5);
    EXPECT_EQ(changes.GetCount(), 1);
    EXPECT_EQ(begin.GetCount(), 1);
}

TEST(CaptureString, HoldsACopyAndComparesByCharacters) {
    // Null given to the constructor reads as an empty string, whereas null given to SetValue
    // further down is kept as null.
    CCaptureString fromNull(nullptr);
    EXPECT_STREQ(fromNull.GetValue(), "");
    EXPECT_STREQ(fromNull.GetInfo().GetDefault(), "");

    char buffer[] = "preset";
    CCaptureString text(buffer);
    EXPECT_NE(text.GetValue(), buffer);
    std::vector<std::string> seen;
    // A std::string must not be built from a null pointer, so the listener records a marker text
    // instead.
    CListener changes(text.GetValueChangedEvent(),
                      [&] { seen.emplace_back(text.GetValue() ? text.GetValue() : "(null)"); });

    text.SetValue(buffer); // equal text from another buffer
    text.SetValueFromText("lead");
    text.SetValue("lead");
    EXPECT_EQ(TakeText(text.GetValueAsText()), "lead");
    text.SetValueWithoutNotification("quiet");
    EXPECT_STREQ(text.GetValue(), "quiet");
    text.SetValue(nullptr);
    EXPECT_EQ(text.GetValue(), nullptr);
    EXPECT_EQ(TakeText(text.GetValueAsText()), "(null)");
    // Equal text and the silent set leave no entry; of the five sets, only the first "lead" and
    // the null one notify.
    EXPECT_EQ(seen, (std::vector<std::string>{"lead", "(null)"}));
}
