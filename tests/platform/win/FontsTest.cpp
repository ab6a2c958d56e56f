/*
 * Checks how the window system makes, measures, selects and resolves fonts, with cairo's and
 * FreeType's answers for the same face as the reference. A test makes a font, selects it into a
 * window's DC, reads its metrics or text widths, and compares them with a cairo context drawing
 * with that face. Before a font is deleted, another is selected in its place, because a selected
 * font refuses deletion. The tests on font files depend on a pinned fontconfig setup and are
 * skipped without it. The last test repeats the measuring on several threads.
 */
#include "FontTestSupport.h"
#include "WinTestSupport.h"

#include "support/ThreadTime.h"
#include "support/WindowSystemTest.h"
#include "win/Dpi.h"
#include "win/Gdi.h"
#include "win/Styles.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Tovik::Platform::Win;
using FontTest::CCairoReference;
using FontTest::FamilyOf;
using FontTest::MakeFont;
using WinTest::MakeWindow;

using Fonts = CWindowSystemTest;

namespace {

// Selects the font just for the reading and puts the previous one back, so the caller can delete
// the font afterwards.
TEXTMETRICW MetricsOf(HDC hdc, HFONT font) {
    const HGDIOBJ previous = SelectObject(hdc, font);
    TEXTMETRICW metrics{};
    EXPECT_TRUE(GetTextMetricsW(hdc, &metrics));
    SelectObject(hdc, previous);
    return metrics;
}

// The em size cairo would need for a cell height, from the face's own (unhinted) proportions.
double EmForCell(HFONT font, double cell) {
    // Measured at a large em, so the ratio of cell to em comes out finely. If ascent and descent
    // added up to 1250 at 1000, a cell of 20 would need an em of 20 * 1000 / 1250 = 16.
    CCairoReference unit(font, 1000.0);
    const cairo_font_extents_t extents = unit.FontExtents();
    return cell * 1000.0 / (extents.ascent + extents.descent);
}

} // namespace

TEST_F(Fonts, HeightsFollowWin32RulesAgainstCairosOwnExtents) {
    struct SCase {
        LONG height;
        LONG weight;
    };
    // Negative heights ask for an em, positive ones for a whole cell, and zero for the default
    // size. Both weights occur, so the bold face is measured too.
    const SCase cases[] = {{-12, FW_NORMAL}, {-16, FW_BOLD}, {-37, FW_NORMAL}, {0, FW_NORMAL},
                           {13, FW_NORMAL},  {20, FW_BOLD},  {45, FW_NORMAL}};
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    const HDC hdc = GetDC(hwnd);
    for (const SCase& test : cases) {
        const HFONT font = MakeFont(test.height, "DejaVu Sans", test.weight);
        ASSERT_NE(font, nullptr);
        const TEXTMETRICW tm = MetricsOf(hdc, font);
        // The em the font should get: -37 gives 37 directly, 20 is a cell height to be converted,
        // and 0 falls back to 12.
        const double em = test.height < 0   ? -test.height
                          : test.height > 0 ? EmForCell(font, test.height)
                                            : 12.0;
        const cairo_font_extents_t extents = CCairoReference(font, em).FontExtents();
        EXPECT_EQ(tm.tmAscent, std::lround(extents.ascent)) << test.height;
        EXPECT_EQ(tm.tmDescent, std::lround(extents.descent)) << test.height;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << test.height;
        // Internal leading is the part of the cell beyond the em, so taking it from the height
        // gives the em back. Later tests rely on this to read a font's size.
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - std::lround(em)) << test.height;
        EXPECT_GT(tm.tmInternalLeading, 0) << test.height; // DejaVu's cell is taller than its em
        // Ascent and descent are rounded apart, so their sum can miss the requested cell by one:
        // 10.5 and 2.5 make 13, but round to 11 and 3, which make 14.
        if (test.height > 0) {
            EXPECT_LE(std::abs(tm.tmHeight - test.height), 1) << test.height;
        }
        // The average width is taken from the advance of the letter x.
        EXPECT_EQ(tm.tmAveCharWidth, std::lround(CCairoReference(font, em).Advance("x")));
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmWeight, test.weight);
        EXPECT_EQ(FamilyOf(font), "DejaVu Sans");
        EXPECT_TRUE(DeleteObject(font));
    }
    // A zero height is a 12-pixel em.
    const HFONT zero = MakeFont(0);
    const HFONT twelve = MakeFont(-12);
    EXPECT_EQ(MetricsOf(hdc, zero).tmHeight, MetricsOf(hdc, twelve).tmHeight);
    DeleteObject(zero);
    DeleteObject(twelve);
    // Heights and weights far outside any real font still make a usable font.
    for (const LONG extreme :
         {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()}) {
        // The same extreme serves as height and weight. The lowest LONG has no positive
        // counterpart, so simply negating it for an em would overflow.
        const HFONT font = MakeFont(extreme, "DejaVu Sans", extreme);
        ASSERT_NE(font, nullptr) << extreme;
        const TEXTMETRICW tm = MetricsOf(hdc, font);
        EXPECT_GT(tm.tmHeight, 0) << extreme;
        // The upper limit shows that the size is held to a sensible range rather than passed on as
        // asked.
        EXPECT_LT(tm.tmHeight, 20000) << extreme;
        DeleteObject(font);
    }
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}

TEST_F(Fonts, GetObjectAnswersTheLogFontAsGivenInBothForms) {
    LOGFONTW given{};
    given.lfHeight = -15;
    given.lfWeight = 600;
    given.lfItalic = 1;
    given.lfUnderline = 1;
    given.lfQuality = CLEARTYPE_QUALITY;
    const std::u16string face = u"DejaVu Sans Mono";
    // The structure starts zeroed and the name has 16 of the 32 units, so the zeros behind it
    // serve as the terminator.
    std::copy(face.begin(), face.end(), given.lfFaceName);
    const HFONT font = CreateFontIndirectW(&given);
    ASSERT_NE(font, nullptr);

    // A null buffer asks for the size needed. The two forms differ because their face names have
    // characters of different widths.
    EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    LOGFONTW wide{};
    EXPECT_EQ(GetObjectW(font, sizeof wide, &wide), static_cast<int>(sizeof wide));
    // Compares every byte, including the zeros behind the face name, so the record must come back
    // exactly as given.
    EXPECT_EQ(std::memcmp(&wide, &given, sizeof wide), 0);
    LOGFONTA narrow{};
    EXPECT_EQ(GetObjectA(font, sizeof narrow, &narrow), static_cast<int>(sizeof narrow));
    EXPECT_EQ(narrow.lfHeight, -15);
    EXPECT_EQ(narrow.lfWeight, 600);
    EXPECT_EQ(narrow.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_STREQ(narrow.lfFaceName, "DejaVu Sans Mono");
    EXPECT_EQ(FamilyOf(font), "DejaVu Sans Mono");

    // A short buffer gets what fits; bad handles and sizes get nothing.
    LONG height = 0;
    // The height is the first member, so a buffer of just its size receives the height alone.
    EXPECT_EQ(GetObjectW(font, sizeof height, &height), static_cast<int>(sizeof height));
    EXPECT_EQ(height, -15);
    // A size of zero asks for the needed size only when the pointer is null; with a real buffer it
    // is refused.
    EXPECT_EQ(GetObjectW(font, 0, &wide), 0);
    EXPECT_EQ(GetObjectW(GetStockObject(WHITE_BRUSH), sizeof wide, &wide), 0);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(GetObjectW(font, sizeof wide, &wide), 0);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

// Face names are cut before a character that would not fit whole with the terminator, in the
// field as given and in the other form.
TEST_F(Fonts, FaceNamesAreCutAtACharacterBoundary) {
    struct SWideCase {
        std::u16string field; // 32 units, or fewer and terminated
        std::u16string wide;
        std::string narrow;
    };
    const std::u16string a30(30, u'a');
    const std::u16string e31(31, u'\u00E9');
    std::string e15;
    for (int i = 0; i < 15; ++i)
        e15 += "\xC3\xA9";
    // Both forms have 32 places, one of them for the terminator. In the last row a character takes
    // two bytes, so 15 of them fill 30 of the 31 usable bytes and a sixteenth would need 32.
    const SWideCase wideCases[] = {
        {a30 + u"bc", a30 + u"b", std::string(30, 'a') + "b"}, // no terminator: 31 units kept
        {a30 + u"\U0001F600", a30, std::string(30, 'a')},      // a pair cut in two is dropped
        {e31, e31, e15},                                       // 62 bytes of UTF-8 cut to 30
    };
    for (const SWideCase& test : wideCases) {
        LOGFONTW given{};
        given.lfHeight = -12;
        // Copies up to the full 32 units, so the first two rows leave no terminator in the field.
        // The third has 31 units and ends in a zero from the initialization.
        std::copy_n(test.field.begin(), std::min<std::size_t>(test.field.size(), 32),
                    given.lfFaceName);
        const HFONT font = CreateFontIndirectW(&given);
        ASSERT_NE(font, nullptr);
        LOGFONTW wide{};
        LOGFONTA narrow{};
        GetObjectW(font, sizeof wide, &wide);
        GetObjectA(font, sizeof narrow, &narrow);
        EXPECT_EQ(std::u16string(wide.lfFaceName), test.wide);
        EXPECT_EQ(std::string(narrow.lfFaceName), test.narrow);
        DeleteObject(font);
    }
    // A UTF-8 field without a terminator, its last sequence cut by the terminator's place.
    LOGFONTA given{};
    // The 29 letters and the three bytes of the euro sign fill the field exactly. The terminator
    // needs the last place, which would split the sign, so it is dropped whole and 29 letters
    // remain in both forms.
    const std::string field = std::string(29, 'a') + "\xE2\x82\xAC"; // 32 bytes, ends with a euro
    std::copy(field.begin(), field.end(), given.lfFaceName);
    const HFONT font = CreateFontIndirectA(&given);
    LOGFONTA narrow{};
    LOGFONTW wide{};
    GetObjectA(font, sizeof narrow, &narrow);
    GetObjectW(font, sizeof wide, &wide);
    EXPECT_EQ(std::string(narrow.lfFaceName), std::string(29, 'a'));
    EXPECT_EQ(std::u16string(wide.lfFaceName), std::u16string(29, u'a'));
    DeleteObject(font);
}

TEST_F(Fonts, SelectionDeletionAndTheStockAndSystemFonts) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    const HDC hdc = GetDC(hwnd);
    const HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    const HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(gui, nullptr);
    // Stock objects are shared: asking again answers the same handle.
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), system);

    // A DC starts with the system font; selection answers the previous font, and a selected
    // font (or one a saved state holds) cannot be deleted.
    const HFONT font = MakeFont(-20);
    EXPECT_EQ(SelectObject(hdc, font), system);
    // The answer is the level of the saved state, so the first save on this DC gives 1.
    EXPECT_EQ(SaveDC(hdc), 1);
    EXPECT_EQ(SelectObject(hdc, gui), font);
    // The font is no longer the selected one here, but the saved state would bring it back, so it
    // must still exist.
    EXPECT_FALSE(DeleteObject(font));
    // A level of -1 means the most recently saved state.
    EXPECT_TRUE(RestoreDC(hdc, -1));
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20); // the restored selection
    EXPECT_EQ(SelectObject(hdc, system), font);
    EXPECT_TRUE(DeleteObject(font));
    // Selecting a deleted font fails with null and must leave the system font selected for the
    // steps below.
    EXPECT_EQ(SelectObject(hdc, font), nullptr); // gone

    // Stock fonts survive deletion.
    EXPECT_TRUE(DeleteObject(system));
    LOGFONTW logFont{};
    for (const auto& [stock, height, weight] :
         {std::tuple{system, -13, FW_BOLD}, std::tuple{gui, -11, FW_NORMAL}}) {
        ASSERT_EQ(GetObjectW(stock, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
        EXPECT_EQ(logFont.lfHeight, height);
        EXPECT_EQ(logFont.lfWeight, weight);
        EXPECT_EQ(std::u16string(logFont.lfFaceName), u"DejaVu Sans");
        EXPECT_EQ(FamilyOf(static_cast<HFONT>(stock)), "DejaVu Sans");
    }

    // The message and status fonts of the non-client metrics make fonts of their own.
    NONCLIENTMETRICSW metrics{};
    // The caller states the size of the structure, and the call relies on it to know which layout
    // it is filling.
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    for (const LOGFONTW* each : {&metrics.lfMessageFont, &metrics.lfStatusFont}) {
        EXPECT_EQ(each->lfHeight, -12);
        EXPECT_EQ(each->lfWeight, FW_NORMAL);
        const HFONT made = CreateFontIndirectW(each);
        EXPECT_EQ(FamilyOf(made), "DejaVu Sans");
        SelectObject(hdc, made);
        GetTextMetricsW(hdc, &tm);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);
        // The system font goes back in before the deletion, which would be refused while the font
        // is selected.
        SelectObject(hdc, system);
        DeleteObject(made);
    }
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}

// Works the units out again from text measured with the system font and compares them with the
// packed answer: width in the low word, height in the high word.
TEST_F(Fonts, DialogBaseUnitsAreTheSystemFontsOwnMeasures) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    const HDC hdc = GetDC(hwnd); // the system font is selected
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(hdc, letters, 52, &size));
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    const LONG units = GetDialogBaseUnits();
    // The average over the 52 letters is rounded to the nearest whole number, not cut: a total of
    // 390 would give 7.5 and so 8, where integer division would give 7.
    EXPECT_EQ(units & 0xFFFF, std::lround(size.cx / 52.0));
    EXPECT_EQ((units >> 16) & 0xFFFF, tm.tmHeight);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}

// Under the pinned configuration only the four core files exist, whatever else the DejaVu
// folder holds on this machine.
TEST_F(Fonts, ThePinnedConfigurationListsExactlyTheFourCoreFiles) {
    if (!std::getenv("FONTCONFIG_FILE"))
        GTEST_SKIP() << "run through CTest, which pins the font configuration";
    // Making a font sets up fontconfig as the window system uses it, so the list below is read
    // from that configuration.
    DeleteObject(MakeFont(-12)); // fontconfig is set up
    // An empty pattern matches every font, and the object set asks for nothing but each one's file
    // path.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::set<std::string> files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        // Points into memory owned by the font set, so the name is copied into the set of files
        // before the font set is destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.insert(std::filesystem::path(reinterpret_cast<const char*>(file)).filename());
    }
    FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    EXPECT_EQ(files, (std::set<std::string>{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                            "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}));
}

// A private font file changes what later records resolve to, never a record already made.
TEST_F(Fonts, PrivateFontFilesAddAFamilyWithoutChangingResolvedRecords) {
    if (!std::getenv("FONTCONFIG_FILE"))
        GTEST_SKIP() << "run through CTest, which pins the font configuration";
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(source));
    // mkdtemp writes the chosen name over the six X characters in place, so it needs a writable
    // string, and the folder path is read from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-fonts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string copy = (folder / "DejaVuSerif.ttf").string();
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);

    // The serif family is not among the pinned files, so this record falls back to another family
    // and has to keep it for life.
    const HFONT before = MakeFont(-14, "DejaVu Serif");
    EXPECT_NE(FamilyOf(before), "DejaVu Serif");
    EXPECT_EQ(AddFontResourceExA(copy.c_str(), FR_PRIVATE, nullptr), 1);
    const HFONT during = MakeFont(-14, "DejaVu Serif");
    EXPECT_EQ(FamilyOf(during), "DejaVu Serif");
    EXPECT_NE(FamilyOf(before), "DejaVu Serif");
    // Taken while the file is registered, to be compared after its removal: the record must go on
    // measuring the same, not just report the same name.
    const double serifWidth = CCairoReference(during, 14).Advance("Serif wah");

    EXPECT_TRUE(RemoveFontResourceExA(copy.c_str(), FR_PRIVATE, nullptr));
    const HFONT after = MakeFont(-14, "DejaVu Serif");
    EXPECT_NE(FamilyOf(after), "DejaVu Serif");
    EXPECT_EQ(FamilyOf(during), "DejaVu Serif"); // resolved once, for good
    EXPECT_EQ(CCairoReference(during, 14).Advance("Serif wah"), serifWidth);

    // Refusals: nothing to remove, no file, not a font, a reserved pointer, unknown flags.
    EXPECT_FALSE(RemoveFontResourceExA(copy.c_str(), FR_PRIVATE, nullptr));
    EXPECT_EQ(AddFontResourceExA((folder / "missing.ttf").c_str(), FR_PRIVATE, nullptr), 0);
    const std::string text = (folder / "not-a-font.ttf").string();
    // A file with a font's extension but plain text inside, so it is the content that gets it
    // refused.
    std::FILE* file = std::fopen(text.c_str(), "w");
    std::fputs("wah", file);
    std::fclose(file);
    EXPECT_EQ(AddFontResourceExA(text.c_str(), FR_PRIVATE, nullptr), 0);
    // Its value is of no interest: a reserved argument that is not null is enough for the refusal.
    int reserved = 0;
    EXPECT_EQ(AddFontResourceExA(copy.c_str(), FR_PRIVATE, &reserved), 0);
    EXPECT_EQ(AddFontResourceExA(copy.c_str(), 0x1, nullptr), 0);
    EXPECT_EQ(AddFontResourceExA(nullptr, FR_PRIVATE, nullptr), 0);

    for (HFONT font : {before, during, after})
        DeleteObject(font);
    std::filesystem::remove_all(folder);
}

// A skin unloading lets go of all its font files at once: the removals cost one rebuild of the
// application fonts, not one per file, and a file still added still resolves.
TEST_F(Fonts, RemovingManyPrivateFontFilesCostsOnePass) {
    if (!std::getenv("FONTCONFIG_FILE"))
        GTEST_SKIP() << "run through CTest, which pins the font configuration";
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(source));
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-fonts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    constexpr int kFiles = 200;
    std::vector<std::string> files;
    // Links with different names give many separate paths to one font without copying it, and each
    // must count as an added file of its own.
    for (int i = 0; i < kFiles; ++i) {
        files.push_back((folder / ("serif-" + std::to_string(i) + ".ttf")).string());
        std::filesystem::create_symlink(source, files.back());
        ASSERT_EQ(AddFontResourceExA(files.back().c_str(), FR_PRIVATE, nullptr), 1);
    }
    // The clock starts after the adding, so the limit covers the removals and the two lookups
    // between and after them.
    const auto start = Tovik::Testing::ThreadTime();
    // Starts at 1, so the first file stays registered and the family must still resolve after 199
    // removals.
    for (int i = 1; i < kFiles; ++i)
        EXPECT_TRUE(RemoveFontResourceExA(files[i].c_str(), FR_PRIVATE, nullptr));
    const HFONT kept = MakeFont(-14, "DejaVu Serif");
    EXPECT_EQ(FamilyOf(kept), "DejaVu Serif");
    // With the last file gone the family must disappear, so putting off the rebuild must not let a
    // later lookup see old fonts.
    EXPECT_TRUE(RemoveFontResourceExA(files[0].c_str(), FR_PRIVATE, nullptr));
    const HFONT gone = MakeFont(-14, "DejaVu Serif");
    EXPECT_NE(FamilyOf(gone), "DejaVu Serif");
    const std::chrono::duration<double> took = Tovik::Testing::ThreadTime() - start;
    // Adding back every remaining file at each removal takes tens of seconds of the thread's
    // processor time here (which other programs do not stretch).
    EXPECT_LT(took.count(), 5.0);
    for (HFONT font : {kept, gone})
        DeleteObject(font);
    std::filesystem::remove_all(folder);
}

// Fonts are made and measured on several threads at once, each on a window DC of its own.
TEST_F(Fonts, AreMadeAndMeasuredFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 4, kRounds = 20;
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP);
    const HDC hdc = GetDC(hwnd);
    // The widths measured on one thread serve as the reference, with one entry per round that the
    // threads look up by index.
    std::vector<LONG> expected;
    for (int round = 0; round < kRounds; ++round) {
        // Each round has its own size and the two faces alternate: round 0 is an em of 8 in the
        // plain face, round 3 an em of 11 in the monospaced one.
        const HFONT font = MakeFont(-(8 + round), round % 2 ? "DejaVu Sans Mono" : "DejaVu Sans");
        SelectObject(hdc, font);
        SIZE size{};
        GetTextExtentPoint32A(hdc, "Measured at once", 16, &size);
        expected.push_back(size.cx);
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);

    // Atomic because the threads add to it at the same time. Comparing the count once after the
    // joins keeps the checks on the main thread.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // The selected font belongs to the DC, so a DC shared between threads would have them
            // measure with each other's fonts. Each thread also destroys its window itself, since
            // windows left at a thread's end are reported as failures.
            const HWND own = MakeWindow(nullptr, WS_POPUP);
            const HDC dc = GetDC(own);
            for (int round = 0; round < kRounds; ++round) {
                const HFONT font =
                    MakeFont(-(8 + round), round % 2 ? "DejaVu Sans Mono" : "DejaVu Sans");
                const HGDIOBJ previous = SelectObject(dc, font);
                SIZE size{};
                GetTextExtentPoint32A(dc, "Measured at once", 16, &size);
                // Adds 1 when the width differs from the reference. The reference vector is
                // complete before the first thread starts and is just read from here on, so it
                // needs no lock.
                mismatches += size.cx != expected[static_cast<std::size_t>(round)];
                SelectObject(dc, previous);
                DeleteObject(font);
            }
            ReleaseDC(own, dc);
            DestroyWindow(own);
        });
    }
    // The threads hold references to locals of this test, so they must finish before it returns
    // and before the count is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
