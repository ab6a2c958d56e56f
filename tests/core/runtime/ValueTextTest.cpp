/*
 * Checks the conversion between a double and its text, where a type number selects the format.
 * Writing hands back a newly allocated string; reading returns whether a value was found and
 * stores it only then. Both directions must use the decimal point even when the thread's locale
 * uses a comma.
 */
#include "core/runtime/ValueText.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>

using Tovik::Core::TextToValue;
using Tovik::Core::ValueToText;

namespace {

// ValueToText returns its buffer through the pointer reference; the unique_ptr takes it over and
// releases it with delete[].
std::unique_ptr<char[]> Text(double value, int type) {
    char* text = nullptr;
    ValueToText(value, text, type);
    return std::unique_ptr<char[]>(text);
}

} // namespace

// Types 0, 1 and 3 give whole numbers, the other types shown two decimals. Rounding is to the
// nearest, with the tie -2.5 going to the even "-2".
TEST(ValueToText, FormatsByValueType) {
    struct Case {
        double value;
        int type;
        const char* text;
    } cases[] = {
        {3.14159, 2, "3.14"}, {3.7, 1, "4"},   {1, 7, "1.00"},         {-2.5, 0, "-2"},
        {0.6, 3, "1"},        {1, -1, "1.00"}, {1234.5, 2, "1234.50"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Text(c.value, c.type).get(), c.text) << c.value << " as type " << c.type;
}

TEST(ValueToText, WritesADecimalPointWhateverTheThreadLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    EXPECT_STREQ(Text(2.5, 2).get(), "2.50");
}

// Reading stops at the first character that does not fit, so "12abc" gives 12 and "1,5" gives 1.
// Integers beyond the 32-bit range are clamped to its ends.
TEST(TextToValue, ReadsTheLeadingValueByType) {
    struct Case {
        const char* text;
        int type;
        double value;
    } cases[] = {
        {"12abc", 1, 12},
        {"  -7", 1, -7},
        {"99999999999", 1, 2147483647.0},
        {"-99999999999", 1, -2147483648.0},
        {"2.5", 2, 2.5},
        {"1,5", 2, 1},
        {"1e3", 9, 1000},
        {"yes", 0, 1},
        {"true", 3, 1},
        {"no", 3, 0},
        {"false", 0, 0},
        {"2.5", 0, 2},
        {"7", 3, 7},
        {"3.9", 1, 3},  // an integer prefix, not a rounded real
        {"0x1A", 1, 0}, // base 10 only
    };
    for (const auto& c : cases) {
        // No row expects -1, so a call that returns true without storing anything is noticed.
        double value = -1;
        EXPECT_TRUE(TextToValue(c.text, value, c.type)) << c.text << " as type " << c.type;
        EXPECT_EQ(value, c.value) << c.text << " as type " << c.type;
    }
}

// Words are matched exactly: "YES" and " yes" fail, although leading blanks are accepted before a
// number.
TEST(TextToValue, FailsWithoutChangingTheValue) {
    struct Case {
        const char* text;
        int type;
    } cases[] = {
        {"abc", 1}, {"YES", 0}, {"True", 3}, {"", 2},     {"maybe", 0}, {nullptr, 2},
        {".", 2},   {"yes", 1}, {"true", 2}, {" yes", 0}, {"-", 1}, // words: types 0 and 3 only
    };
    for (const auto& c : cases) {
        double value = 42;
        EXPECT_FALSE(TextToValue(c.text, value, c.type)) << (c.text ? c.text : "null");
        EXPECT_EQ(value, 42);
    }
}

TEST(TextToValue, ReadsADecimalPointWhateverTheThreadLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    double value = 0;
    EXPECT_TRUE(TextToValue("1.5", value, 2));
    EXPECT_EQ(value, 1.5);
}
