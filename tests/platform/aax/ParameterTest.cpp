/*
 * Checks a single parameter, alone and with an automation delegate that records requests. It
 * separates two ways of changing a value: SetValue asks the delegate if there is one and otherwise
 * stores, while SetNormalizedValue stores directly, as for a value from the host. The notification
 * mark tells which changes still have to be passed on. Shortened names and the conversion between
 * values and text are covered too.
 */
#include "aax/Parameter.h"

#include "TestDelegates.h"
#include "aax/RecordingController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Tovik::Platform::AAXHost::CCallLog;
using Tovik::Platform::AAXHost::CRecordingAutomationDelegate;
using Tovik::Testing::CLinearTaper;
using Tovik::Testing::CNumberDisplay;

class ParameterTest : public ::testing::Test {
protected:
    CCallLog log;
    CRecordingAutomationDelegate automation{log};
    AAX_CParameter<double> parameter{
        "Freq", "Frequency", 4.0, CLinearTaper(0.0, 10.0), CNumberDisplay(" Hz"), true};
};

TEST_F(ParameterTest, StartsAtTheNormalizedDefault) {
    EXPECT_STREQ(parameter.Identifier(), "Freq");
    EXPECT_EQ(parameter.Name(), "Frequency");
    EXPECT_DOUBLE_EQ(parameter.GetNormalizedDefaultValue(), 0.4);
    EXPECT_DOUBLE_EQ(parameter.GetNormalizedValue(), 0.4);
    EXPECT_DOUBLE_EQ(parameter.GetValue(), 4.0);
    EXPECT_FALSE(parameter.IsMarkedForNotification());
}

TEST_F(ParameterTest, WithAutomationSetValueAsksTheHostInsteadOfStoring) {
    parameter.SetAutomationDelegate(&automation);
    parameter.SetValue(12.0); // constrained to 10
    EXPECT_EQ(log.Entries(),
              (std::vector<std::string>{"PostTouchRequest(Freq)", "PostSetValueRequest(Freq, 1)",
                                        "PostReleaseRequest(Freq)"}));
    // The request went out as normalized 1, but the stored value waits for the host to set it.
    EXPECT_DOUBLE_EQ(parameter.GetValue(), 4.0);
    EXPECT_FALSE(parameter.IsMarkedForNotification());
    const auto requests = automation.TakeSetValueRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].normalizedValue, 1.0);
}

TEST_F(ParameterTest, WithoutAutomationSetValueStoresAndMarks) {
    parameter.SetValue(-3.0);
    EXPECT_DOUBLE_EQ(parameter.GetValue(), 0.0);
    EXPECT_TRUE(parameter.IsMarkedForNotification());
    parameter.Touch();
    parameter.Release();
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ParameterTest, HostValuesAreClampedAndMarkedSilentOnesAreNot) {
    struct Case {
        double set, stored;
    };
    // NAN fails comparisons with both bounds, so it cannot be clamped like the rest; it must leave
    // the 0.0 and the mark alone. By contrast, -0.5 also ends at 0.0 but does set the mark.
    for (const Case c : {Case{0.25, 0.25}, Case{1.5, 1.0}, Case{-0.5, 0.0}, Case{NAN, 0.0}}) {
        // Undoes the previous case, value first and then mark, so that each case starts alike.
        parameter.SetNormalizedValueSilently(0.0);
        parameter.ClearNotificationMark();
        parameter.SetNormalizedValue(c.set);
        EXPECT_DOUBLE_EQ(parameter.GetNormalizedValue(), c.stored) << c.set;
        EXPECT_EQ(parameter.IsMarkedForNotification(), !std::isnan(c.set)) << c.set;
    }
    parameter.ClearNotificationMark();
    parameter.SetNormalizedValueSilently(0.75);
    EXPECT_DOUBLE_EQ(parameter.GetNormalizedValue(), 0.75);
    EXPECT_FALSE(parameter.IsMarkedForNotification());
    parameter.InitializeValue(2.0);
    EXPECT_DOUBLE_EQ(parameter.GetValue(), 2.0);
    EXPECT_FALSE(parameter.IsMarkedForNotification());
}

TEST_F(ParameterTest, ShortenedNamePicksTheLongestThatFits) {
    parameter.AddShortenedName("Freq");
    parameter.AddShortenedName("Frequ");
    parameter.AddShortenedName("F");
    struct Case {
        int length;
        const char* name;
    };
    // The full name competes too: 9 fits it exactly, while 8 falls back to the five letters of
    // Frequ. Length decides, not the order in which names were added.
    for (const Case c : {Case{9, "Frequency"}, Case{20, "Frequency"}, Case{8, "Frequ"},
                         Case{4, "Freq"}, Case{2, "F"}, Case{0, ""}}) {
        EXPECT_EQ(parameter.ShortenedName(c.length), c.name) << c.length;
    }
    parameter.ClearShortenedNames();
    // With no short names left, the full name is cut to the length.
    EXPECT_EQ(parameter.ShortenedName(3), "Fre");
}

TEST_F(ParameterTest, ValueTextsGoThroughTaperAndDisplay) {
    AAX_CString text;
    // A length of 0 means no limit, while 3 keeps only the first three characters and so loses the
    // unit.
    ASSERT_TRUE(parameter.GetNormalizedValueText(0.25, 0, &text));
    EXPECT_EQ(text, "2.5 Hz");
    ASSERT_TRUE(parameter.GetNormalizedValueText(0.25, 3, &text));
    EXPECT_EQ(text, "2.5");
    double normalized = 0.0;
    ASSERT_TRUE(parameter.GetNormalizedValueFromText("7.5", &normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.75);
    // 99 is constrained to the maximum of 10, which is 1.0 normalized; a text without a number is
    // refused instead.
    ASSERT_TRUE(parameter.GetNormalizedValueFromText("99", &normalized));
    EXPECT_DOUBLE_EQ(normalized, 1.0);
    EXPECT_FALSE(parameter.GetNormalizedValueFromText("loud", &normalized));
    EXPECT_FALSE(parameter.GetNormalizedValueText(0.25, 0, nullptr));
}

} // namespace
