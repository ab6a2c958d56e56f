/*
 * Checks the converter between numbers and a list of texts separated by semicolons, where the
 * entries stand for consecutive values from a given first one. Writing rounds the value and looks
 * up its entry, with a fallback text outside the list. Reading tries the entries first and then a
 * plain number.
 */
#include "datamodel/info/EnumToText.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>

namespace {

using Tovik::DataModel::Objects::CEnumToText;
using Tovik::DataModel::Objects::IParamValueToText;

using Tovik::Testing::Text;

TEST(EnumToTextTest, WritesTheEntryOfTheRoundedValue) {
    CEnumToText onOff("Off;On", 0);
    // With entries 0 and 1, 0.5 rounds up to On and -0.4 rounds to Off, while 1.7 becomes 2 and
    // -0.6 becomes -1, both outside. Huge values, infinity and NaN fit no integer and must be
    // caught as well.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.4, "Off"},
        {0.5, "On"},
        {-0.4, "Off"},
        {1.7, "Out Of Bounds"},
        {-0.6, "Out Of Bounds"},
        {1e300, "Out Of Bounds"},
        {-1e300, "Out Of Bounds"},
        {std::numeric_limits<double>::quiet_NaN(), "Out Of Bounds"},
        {std::numeric_limits<double>::infinity(), "Out Of Bounds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(onOff, c.value), c.text) << c.value;

    CEnumToText shifted("a;b", INT_MAX);
    EXPECT_EQ(Text(shifted, INT_MAX), "a");
    // The second entry stands for INT_MAX + 1, which an int cannot hold, so the lookup must not
    // overflow.
    EXPECT_EQ(Text(shifted, static_cast<double>(INT_MAX) + 1), "b");
    shifted.SetOutOfBoundsText("none");
    EXPECT_EQ(Text(shifted, 0), "none");
}

TEST(EnumToTextTest, ReadsEntriesThenNumbers) {
    CEnumToText onOff("Off;On", 10);
    // On is the second entry, 10 + 1 = 11. "7" matches no entry and is read as a number, though it
    // lies outside the list; "2.5" loses its fraction. Unreadable text leaves the caller's -1
    // untouched.
    const struct {
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {"On", true, 11}, {"on", true, 11}, {"OFF", true, 10},
        {"7", true, 7},   {"2.5", true, 2}, {"maybe", false, -1},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(onOff.TextToValue(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    onOff.SetCaseSensitive(true);
    double value = -1;
    EXPECT_FALSE(onOff.TextToValue("on", value));
    EXPECT_TRUE(onOff.TextToValue("On", value));
    EXPECT_EQ(value, 11);

    // The last argument lets numbers keep their fraction, so 2.5 is not cut to 2 as above.
    CEnumToText reals("", 0, true);
    EXPECT_TRUE(reals.TextToValue("2.5", value));
    EXPECT_EQ(value, 2.5);
    EXPECT_FALSE(reals.TextToValue(nullptr, value));
}

TEST(EnumToTextTest, EmptyFieldsAreEntries) {
    CEnumToText list("a;;b;", 0);
    // Three semicolons separate four fields: a, an empty one, b, and an empty one after the last
    // semicolon.
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_STREQ(list.GetText(1), "");
    EXPECT_STREQ(list.GetText(3), "");
    EXPECT_EQ(Text(list, 2), "b");
    EXPECT_EQ(CEnumToText("", 0).GetCount(), 0);
    // Replaces both the entries and the first value, so x now stands for 5.
    list.SetTexts("x", 5);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Text(list, 5), "x");
}

TEST(EnumToTextTest, CloneCopiesEverySetting) {
    CEnumToText list("One;Two", 1, true);
    list.SetCaseSensitive(true);
    list.SetOutOfBoundsText("?");
    std::unique_ptr<IParamValueToText> clone(list.Clone());
    // Changing the original after cloning shows that the clone has its own entries and first
    // value.
    list.SetTexts("changed", 0);
    EXPECT_EQ(Text(*clone, 2), "Two");
    EXPECT_EQ(Text(*clone, 9), "?");
    double value = 0;
    EXPECT_FALSE(clone->TextToValue("two", value) && value == 2);
    EXPECT_TRUE(clone->TextToValue("1.5", value));
    EXPECT_EQ(value, 1.5);
}

} // namespace
