/*
 * Formats one table of doubles through ToString, with and without kToStringFixed, while a locale
 * with a decimal comma is the process-wide one, and compares the exact text.
 */
#include "core/text/NumberToString.h"

#include "core/CharString.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>

namespace Tovik::Core {
namespace {

TEST(NumberToString, TwentySignificantDigitsInTheClassicLocale) {
    struct Case {
        double value;
        int flags;
        const char* text;
    };
    static const Case cases[] = {
        {0.1, 0, "0.10000000000000000555"},
        {1.0 / 3.0, 0, "0.33333333333333331483"},
        {2.5, 0, "2.5"},
        {3e30, 0, "2.9999999999999997782e+30"},
        {2.5, kToStringFixed, "2.50000000000000000000"},
        {-1e-3, kToStringFixed, "-0.00100000000000000002"},
        {std::numeric_limits<double>::infinity(), 0, "inf"},
    };
    // A process locale with a decimal comma and digit grouping changes nothing.
    std::locale previous;
    // std::locale throws when the system has no such locale. The cases then run under the current
    // one, which the default-constructed previous already holds, so the restore after the loop
    // fits both paths.
    try {
        previous = std::locale::global(std::locale("de_DE.utf8"));
    } catch (const std::runtime_error&) {
    }
    for (const Case& c : cases) {
        CCharString text("kept");
        ToString(c.value, text, false, c.flags);
        EXPECT_STREQ(text, c.text) << c.value;
    }
    std::locale::global(previous);
}

} // namespace
} // namespace Tovik::Core
