/*
 * Exercises the conversion of parameter values to display text and back. A value is rounded,
 * scaled to a magnitude letter when that option is on, printed with a checked printf format and
 * placed in a template; TextToValue goes the other way. Formats come in as full printf formats or
 * as short specs, and setting either one affects what the other getter reports. The later tests
 * cover change notifications, cloning and the decimal mark.
 */
#include "datamodel/info/ParamValueToText.h"

#include "datamodel/info/InfoTestSupport.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Tovik::DataModel::Objects::CParamValueToText;
using Tovik::DataModel::Objects::IParamValueToText;
using Tovik::Testing::CNotificationCounter;

using Tovik::Testing::Text;

// Each "{value}" is replaced, so "x{value}y{value}" gives "x3y3" for 3, and "{{" writes a single
// brace. An unknown name such as "{unit}" and an unclosed "{value" stay as they stand, and an
// empty template gives an empty text.
TEST(ParamValueToTextTest, ExpandsTheTemplate) {
    const struct {
        const char* textTemplate;
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"{value} Hz", "%.1f", 440, "440.0 Hz"},   {"a{{b{value}", "%.0f", 3, "a{b3"},
        {"{unit}={value}", "%.0f", 3, "{unit}=3"}, {"{value", "%.0f", 3, "{value"},
        {"x{value}y{value}", "%.0f", 3, "x3y3"},   {"", "%.0f", 3, ""},
        {"{value}", "%+.1f", 2, "+2.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(CParamValueToText(c.format, false, c.textTemplate), c.value), c.text)
            << c.textTemplate;
}

// SI letters come from floor-based exponents: every value below 1 takes a letter, and the
// letters beyond the table's ends stay at "n" and "T".
TEST(ParamValueToTextTest, WritesMagnitudeLettersFromFloorBasedExponents) {
    // No significant digits are set, so the scaled value goes straight to "%.2f". 0.5 has exponent
    // -1, which floors to the step -3 and gives "500.00m"; 5e-10 would need a step below "n" and
    // becomes "0.50n". Zero and the negative -1500 take no letter.
    CParamValueToText converter("%.2f", true);
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1500, "1.50k"},  {999, "999.00"},     {1000, "1.00k"},    {2.2e6, "2.20M"},
        {3e9, "3.00G"},   {4e12, "4.00T"},     {1e15, "1000.00T"}, {5, "5.00"},
        {0.5, "500.00m"}, {0.0025, "2.50m"},   {0.001, "1.00m"},   {0.0005, "500.00u"},
        {5e-10, "0.50n"}, {-1500, "-1500.00"}, {0, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(converter, c.value), c.text) << c.value;
}

// Steps of 7% cross each letter's limits from nano to tera. Four significant digits leave an error
// of at most 0.05%, within the 0.1% allowed, and a wrong letter near a limit would make the value
// read back jump or fall.
TEST(ParamValueToTextTest, SuffixedTextIsMonotoneAndReadsBack) {
    CParamValueToText converter("%.3f", true);
    converter.SetSignificantDigits(4);
    double previous = 0;
    for (double value = 1e-9; value < 1e13; value *= 1.07) {
        // ValueToText hands over a new array in the pointer, so it is released with delete[] in
        // each round.
        char* text = nullptr;
        converter.ValueToText(value, text);
        double read = 0;
        ASSERT_TRUE(converter.TextToValue(text, read)) << text;
        EXPECT_NEAR(read, value, value * 1e-3) << text;
        EXPECT_GE(read, previous) << text;
        previous = read;
        delete[] text;
    }
}

// The letter may follow a blank and its case counts: "10 m" is 0.01 while "2M" is 2e6. An unknown
// letter is ignored, so "3x" reads as 3, and a converter without suffixes ignores even a known
// one, so "2.5k" reads as 2.5.
TEST(ParamValueToTextTest, ReadsNumbersWithMagnitudeLetters) {
    CParamValueToText suffixed("%.2f", true);
    CParamValueToText plain("%.2f", false);
    const struct {
        const CParamValueToText* converter;
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {&suffixed, "2.5k", true, 2500}, {&suffixed, "10 m", true, 0.01},
        {&suffixed, "3x", true, 3},      {&suffixed, "1.5u", true, 1.5e-6},
        {&suffixed, "2M", true, 2e6},    {&suffixed, "-4 n", true, -4e-9},
        {&plain, "2.5k", true, 2.5},     {&plain, " 7.25", true, 7.25},
    };
    for (const auto& c : cases) {
        // No row expects -1, so a call that reports success without writing the value is caught.
        double value = -1;
        EXPECT_EQ(c.converter->TextToValue(c.text, value), c.read) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    double value = 0;
    // A letter with no number before it is a failure, as are null and empty texts.
    EXPECT_FALSE(suffixed.TextToValue("k", value));
    EXPECT_FALSE(suffixed.TextToValue(nullptr, value));
    EXPECT_FALSE(suffixed.TextToValue("", value));
}

TEST(ParamValueToTextTest, SpacingRoundingAndTrailingZeros) {
    CParamValueToText spaced("%.2f", true);
    // The blank belongs to the value, not to the letter: 5 has no letter and still gives "5.00 ".
    // A caller that appends a unit must not add a second blank.
    spaced.SetAddSpaceAfterValue(true);
    EXPECT_EQ(Text(spaced, 1500), "1.50 k");
    EXPECT_EQ(Text(spaced, 5), "5.00 ");

    CParamValueToText dropping("%.6f");
    // "1.500000" shrinks to "1.5" and "2.000000" to "2", losing the point as well. Zeros before
    // the point are kept, so 100 stays "100".
    dropping.SetDropTrailingZeros(true);
    EXPECT_EQ(Text(dropping, 1.5), "1.5");
    EXPECT_EQ(Text(dropping, 2.0), "2");
    EXPECT_EQ(Text(dropping, 100), "100");
    // Zeros that count as significant digits survive the dropping: with three digits 1.5 ends as
    // "1.50".
    dropping.SetSignificantDigits(3);
    EXPECT_EQ(Text(dropping, 1.5), "1.50");

    CParamValueToText rounding("%.4f");
    // Significant digits change the value and not the number of decimals: 1234 becomes 1200 and
    // "%.4f" still prints four decimals.
    rounding.SetSignificantDigits(2);
    EXPECT_EQ(Text(rounding, 1234), "1200.0000");
    EXPECT_EQ(Text(rounding, 0.0123), "0.0120");
}

// A spec is the part between "%" and "f", so ".2" becomes "%.2f". A refused spec is stored as
// empty and the format falls back to "%.1f", whereas a null spec leaves the constructor's "%.3f"
// in place.
TEST(ParamValueToTextTest, ValueFormatsFromSkinsAreCheckedBeforeTheyBecomeFormats) {
    const struct {
        const char* spec;
        const char* storedSpec;
        const char* format;
        const char* text;
    } cases[] = {
        {".2", ".2", "%.2f", "3.14"}, {"+.1", "+.1", "%+.1f", "+3.1"}, {".2f%n", "", "%.1f", "3.1"},
        {".2f%s", "", "%.1f", "3.1"}, {"512.2", "", "%.1f", "3.1"},    {".999", "", "%.1f", "3.1"},
        {"abc", "", "%.1f", "3.1"},   {nullptr, "", "%.3f", "3.142"}, // no spec: the format stays
    };
    for (const auto& c : cases) {
        CParamValueToText converter("%.3f");
        converter.SetValueFormat(c.spec);
        EXPECT_STREQ(converter.GetValueFormat(), c.storedSpec);
        EXPECT_STREQ(converter.GetFormat(), c.format);
        EXPECT_EQ(Text(converter, 3.14159), c.text);
    }
}

TEST(ParamValueToTextTest, FullFormatsAreCheckedAndGiveTheirShortForm) {
    // The constructor checks its format too: "%s" would make printf read a double as a pointer, so
    // "%.1f" takes its place.
    CParamValueToText converter("%s");
    EXPECT_STREQ(converter.GetFormat(), "%.1f");
    converter.SetFormat("%.3f");
    EXPECT_STREQ(converter.GetValueFormat(), ".3");
    converter.SetValueFormat(converter.GetValueFormat()); // a skin writing back what it read
    EXPECT_STREQ(converter.GetFormat(), "%.3f");
    // "%.2e" is accepted as a format but has no short form, since a spec implies "f"; the spec
    // therefore reads as empty.
    converter.SetFormat("%.2e");
    EXPECT_STREQ(converter.GetValueFormat(), "");
    converter.SetFormat("%.2f%n");
    EXPECT_STREQ(converter.GetFormat(), "%.1f");
    EXPECT_EQ(Text(converter, 2), "2.0");
}

// The first six calls repeat what the converter already has and must stay silent. The seven after
// them bring six notifications, because the second ".1" changes nothing.
TEST(ParamValueToTextTest, SettersNotifyOnlyOnChange) {
    CParamValueToText converter("%.2f");
    CNotificationCounter counter(converter.GetChangedEvent());
    converter.SetFormat("%.2f");
    converter.SetValueSuffix(false);
    converter.SetSignificantDigits(-1);
    converter.SetDropTrailingZeros(false);
    converter.SetAddSpaceAfterValue(false);
    converter.SetValueFormat("");
    EXPECT_EQ(counter.count, 0);
    converter.SetFormat("%.3f");
    converter.SetValueSuffix(true);
    converter.SetSignificantDigits(3);
    converter.SetDropTrailingZeros(true);
    converter.SetAddSpaceAfterValue(true);
    converter.SetValueFormat(".1");
    converter.SetValueFormat(".1");
    EXPECT_EQ(counter.count, 6);
}

TEST(ParamValueToTextTest, CloneKeepsSettingsButNotSpecOrListeners) {
    CParamValueToText converter("%.2f", true, "<{value}>");
    converter.SetValueFormat(".3");
    converter.SetSignificantDigits(2);
    converter.SetDropTrailingZeros(true);
    converter.SetAddSpaceAfterValue(true);
    CNotificationCounter counter(converter.GetChangedEvent());
    // Clone returns an object the caller owns.
    std::unique_ptr<IParamValueToText> clone(converter.Clone());
    auto& copy = dynamic_cast<CParamValueToText&>(*clone);
    // The format built from ".3" is carried over as "%.3f", but the spec it came from is not.
    EXPECT_STREQ(copy.GetValueFormat(), "");
    EXPECT_STREQ(copy.GetFormat(), "%.3f");
    EXPECT_EQ(Text(copy, 1234), Text(converter, 1234));
    // 1234 rounds to 1200 at two digits, scales to 1.2 with "k", prints as "1.200", loses its
    // zeros, gains the blank and lands between the template's brackets.
    EXPECT_EQ(Text(copy, 1234), "<1.2 k>");
    copy.SetValueSuffix(false);
    EXPECT_EQ(counter.count, 0);
}

// printf and strtod use the locale's decimal mark. Under a comma locale a plain strtod would stop
// at the point and read "2.5k" as 2, so the converter has to deal in points whatever the locale.
TEST(ParamValueToTextTest, WritesAndReadsAPointUnderACommaLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    CParamValueToText converter("%.2f", true);
    EXPECT_EQ(Text(converter, 1.5), "1.50");
    EXPECT_EQ(Text(converter, 2500), "2.50k");
    double value = 0;
    EXPECT_TRUE(converter.TextToValue("2.5k", value));
    EXPECT_DOUBLE_EQ(value, 2500);
}

} // namespace
