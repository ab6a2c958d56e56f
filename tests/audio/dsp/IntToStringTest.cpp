/*
 * Checks that integers are written as plain decimal text into an existing string. The conversion
 * replaces the old content, ignores the global locale and releases storage only on request.
 */
#include "audio/dsp/IntToString.h"

#include "core/CharString.h"

#include <gtest/gtest.h>

#include <climits>
#include <locale>

namespace {

using Tovik::Audio::DSP::IntToString;
using Tovik::Audio::DSP::kIntToStringFixed;
using Tovik::Core::CCharString;

TEST(IntToStringTest, WritesPlainDecimalDigits) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{-42, "-42"}, {0, "0"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        // Old text that is longer than most results shows that the content is replaced, not
        // appended to or partly overwritten.
        CCharString text("previous");
        IntToString(c.value, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(text.GetLength(), static_cast<int>(std::char_traits<char>::length(c.text)));
        IntToString(c.value, text, false, kIntToStringFixed);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(IntToStringTest, IgnoresTheGlobalLocalesGrouping) {
    // A global C++ locale with thousands grouping must not put separators into numbered names.
    struct CGrouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '.'; }
        // Groups of three digits: a conversion that followed this locale would write 1.234.567.
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale object takes over the facet and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale(), new CGrouping));
    CCharString text;
    IntToString(1234567, text);
    // Restored before the check, so that a failure report and later tests run under the usual
    // locale.
    std::locale::global(previous);
    EXPECT_STREQ(text, "1234567");
}

TEST(IntToStringTest, ShrinksTheStorageOnlyWhenAsked) {
    CCharString text("a rather long text that takes room");
    // Taken while the long text is still stored, as the reference for both calls.
    const int capacity = text.GetCapacity();
    IntToString(7, text);
    EXPECT_EQ(text.GetCapacity(), capacity);
    IntToString(7, text, true);
    EXPECT_STREQ(text, "7");
    EXPECT_LT(text.GetCapacity(), capacity);
}

} // namespace
