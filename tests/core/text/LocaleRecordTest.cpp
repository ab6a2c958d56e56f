/*
 * Checks the helpers that create, install and free per-thread locale records. UseLocale installs a
 * record and returns the one before, or a marker when the thread followed the process-wide locale;
 * with null it only queries. Callers therefore keep the returned value, put it back and free their
 * own record last. Number parsing with strtod and the native uselocale confirm that the thread
 * itself was switched.
 */
#include "core/text/LocaleRecord.h"

#include "support/CommaLocale.h"
#include "system/ScopedCLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <thread>

using namespace Tovik::Core;

TEST(LocaleRecord, ScopedPatternParsesWithDotAndRestoresTheThreadLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    ASSERT_TRUE(comma.ReadsComma());

    CLocaleRecord* record = NewLocale(8, "C", nullptr);
    CLocaleRecord* previous = UseLocale(record);
    EXPECT_NE(previous, GlobalLocaleMarker()); // the thread had a locale of its own
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    EXPECT_EQ(UseLocale(nullptr), record); // a query changes nothing
    // The former locale is put back before the record is freed, so the thread never relies on a
    // freed record.
    EXPECT_EQ(UseLocale(previous), record);
    FreeLocale(record);
    EXPECT_TRUE(comma.ReadsComma());
}

TEST(LocaleRecord, ThreadFollowingTheProcessLocaleGetsTheMarkerBack) {
    // A new thread starts on the process-wide locale, whatever the test's own thread has set.
    // Joining at once keeps the expectations inside the test.
    std::thread([] {
        EXPECT_EQ(UseLocale(nullptr), GlobalLocaleMarker());
        CLocaleRecord* record = NewLocale(63, "C", nullptr);
        EXPECT_EQ(UseLocale(record), GlobalLocaleMarker());
        EXPECT_NE(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
        EXPECT_EQ(UseLocale(GlobalLocaleMarker()), record);
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
        FreeLocale(record);
    }).join();
}

TEST(LocaleRecord, NestsInsideAScopedCLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    {
        Tovik::System::CScopedCLocale scoped; // a setting made without these helpers
        CLocaleRecord* record = NewLocale(8, "de_DE.UTF-8", nullptr);
        // This is the locale installed by the scoped object, which still needs it; it is only
        // borrowed here and has to go back unchanged.
        CLocaleRecord* previous = UseLocale(record);
        EXPECT_TRUE(comma.ReadsComma());
        UseLocale(previous);
        EXPECT_EQ(std::strtod("1,5", nullptr), 1.0); // back to "C"
        FreeLocale(previous);                        // belongs to the thread: ignored
        FreeLocale(record);
        EXPECT_EQ(std::strtod("1,5", nullptr), 1.0);
    }
    EXPECT_TRUE(comma.ReadsComma());
}

TEST(LocaleRecord, UnknownNameAndFreeingARecordInUseAreHarmless) {
    std::thread([] {
        CLocaleRecord* unknown = NewLocale(8, "no_such_LOCALE", nullptr);
        // Installing the result for an unknown name still returns the current state, but leaves
        // the thread where it was.
        EXPECT_EQ(UseLocale(unknown), GlobalLocaleMarker());
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE); // unchanged
        FreeLocale(unknown);

        CLocaleRecord* record = NewLocale(8, "C", NewLocale(8, "C", nullptr)); // base freed
        UseLocale(record);
        FreeLocale(record); // still in use: the thread returns to the process-wide locale
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), LC_GLOBAL_LOCALE);
        FreeLocale(nullptr);
        FreeLocale(GlobalLocaleMarker());
    }).join();
}
