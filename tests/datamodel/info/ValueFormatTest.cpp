/*
 * Checks the functions that stand between format strings from outside and printf. One validates
 * short specs, one validates full formats, one extracts a spec from a full format, and
 * FormatNumber prints a number into a buffer of given size. FormatNumber replaces a refused
 * format, cuts text that does not fit and writes a point in any locale.
 */
#include "datamodel/info/ValueFormat.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tovik::DataModel::Objects;

// Width and precision may have two digits each, so "99.99" passes and "100" does not; this bounds
// the length of the text. The run of flags is limited too, and null or empty counts as valid
// because it means no spec.
TEST(ValueFormatTest, SpecAcceptsOnlyFlagsAndBoundedWidthAndPrecision) {
    const struct {
        const char* spec;
        bool valid;
    } cases[] = {
        {nullptr, true},  {"", true},        {".2", true},     {"+.1", true},  {"08.3", true},
        {"-#5", true},    {"99.99", true},   {".", true},      {".2f", false}, {".2f%n", false},
        {".2f%s", false}, {"100", false},    {".100", false},  {"*.2", false}, {"x", false},
        {"l.2", false},   {"------", false}, {"1.2.3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidValueFormatSpec(c.spec), c.valid) << (c.spec ? c.spec : "(null)");
}

// The single argument passed is a double. "%Lf" would expect a long double, "%.*f" an extra int,
// and "%n" would write through a pointer, so these are refused, while "%%" takes no argument and
// is allowed.
TEST(ValueFormatTest, FullFormatNeedsExactlyOneFloatingConversion) {
    const struct {
        const char* format;
        bool valid;
    } cases[] = {
        {"%.2f", true},       {"%+.1f", true},      {"%.3e", true},   {"%G", true},
        {"100%% %.0f", true}, {"%.0f dB", true},    {nullptr, false}, {"", false},
        {"abc", false},       {"%s", false},        {"%d", false},    {"%Lf", false},
        {"%.2f%n", false},    {"%.0f %.0f", false}, {"%999f", false}, {"%.*f", false},
        {"%.2f%", false},     {"%5%", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNumberFormat(c.format), c.valid) << (c.format ? c.format : "(null)");
}

TEST(ValueFormatTest, ExtractsTheShortFormOfPlainFixedFormats) {
    const struct {
        const char* format;
        const char* spec;
    } cases[] = {{"%.2f", ".2"}, {"%+08.1f", "+08.1"}, {"%f", ""}, {"%.2e", ""},
                 {"x%.2f", ""},  {"%.2f dB", ""},      {"%s", ""}};
    for (const auto& c : cases) {
        // The buffer starts filled, so a format without a short form must clear it and not leave
        // the old text.
        char spec[32] = "junk";
        ExtractValueFormatSpec(c.format, spec, sizeof spec);
        EXPECT_STREQ(spec, c.spec) << c.format;
    }
}

TEST(ValueFormatTest, FormatsWithinBoundsAndRefusesUnsafeFormats) {
    char buffer[kMaxNumberTextLength + 1];
    // The result is the length without the terminator: "1.50" gives 4.
    EXPECT_EQ(FormatNumber(buffer, sizeof buffer, "%.2f", 1.5), 4);
    EXPECT_STREQ(buffer, "1.50");
    FormatNumber(buffer, sizeof buffer, "%s", 1.5); // never reaches printf as it stands
    EXPECT_STREQ(buffer, "1.5");
    // The widest valid format: 309 integer digits, the point and 99 decimals still fit whole...
    EXPECT_EQ(FormatNumber(buffer, sizeof buffer, "%99.99f", 1e308), 309 + 1 + 99);
    EXPECT_EQ(std::string(buffer).size(), 409u);
    // The integer digits are checked by number and not by content, because the double nearest to
    // 1e308 is not a 1 followed by zeros.
    EXPECT_EQ(std::string(buffer).substr(309), "." + std::string(99, '0'));
    // ... and a smaller buffer gets the start of the text, cut to its size.
    char small[8];
    // Seven is what was written before the terminator in 8 bytes. snprintf would report the full
    // length of 409 instead.
    EXPECT_EQ(FormatNumber(small, sizeof small, "%99.99f", 1e308), 7);
    EXPECT_STREQ(small, "1000000");

    const std::string longFormat = std::string(600, 'a') + "%.0f";
    // The format is valid, but its 600 literal letters exceed the buffer, so the text ends before
    // the number is reached.
    EXPECT_EQ(FormatNumber(buffer, sizeof buffer, longFormat.c_str(), 1), kMaxNumberTextLength);
    EXPECT_EQ(std::string(buffer), std::string(kMaxNumberTextLength, 'a'));
}

TEST(ValueFormatTest, WritesAPointUnderACommaLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    char buffer[64];
    FormatNumber(buffer, sizeof buffer, "%.2f", 1.5);
    EXPECT_STREQ(buffer, "1.50");
}

} // namespace
