#include "system/ScopedCLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// A locale whose decimal separator is ',' if the machine has one; null otherwise.
locale_t CommaDecimalLocale()
{
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr)))
            return l;
    }
    return static_cast<locale_t>(nullptr);
}

} // namespace

TEST(ScopedCLocale, ParsesWithDotUnderACommaDecimalThreadLocale)
{
    locale_t comma = CommaDecimalLocale();
    if (!comma)
        GTEST_SKIP() << "no comma-decimal locale on this machine";
    locale_t before = uselocale(comma);
    EXPECT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5); // the thread really uses ','
    {
        Tovik::System::CScopedCLocale scope;
        EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    }
    EXPECT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5); // restored afterwards
    uselocale(before);
    freelocale(comma);
}
