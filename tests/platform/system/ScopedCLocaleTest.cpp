/*
 * Checks that strtod reads a dot as the decimal sign inside the scope although the thread's locale
 * uses a comma, and that the comma counts again after it.
 */
#include "system/ScopedCLocale.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ScopedCLocale, ParsesWithDotUnderACommaDecimalThreadLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    EXPECT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5); // the thread really uses ','
    {
        Tovik::System::CScopedCLocale scope;
        EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    }
    EXPECT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5); // restored afterwards
}
