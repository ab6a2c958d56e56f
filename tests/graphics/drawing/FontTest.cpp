/*
 * Checks that font descriptions, native font handles and drawn text agree with one another. A
 * description is turned into a native font either directly or through the font manager, which
 * counts shares per description; shared fonts take and give back those shares, while an owned font
 * wraps a single handle. The measuring and drawing tests then compare results with what cairo
 * itself reports for the same face and size. The manager is a singleton that outlives each test,
 * so the tests that check exact share counts use sizes of their own (23, 14 and 15) and must leave
 * no share behind.
 */
#include "DrawingTestSupport.h"

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/FontManager.h"
#include "graphics/drawing/TextMeasure.h"
#include "platform/win/FontTestSupport.h"
#include "support/HeapBytes.h"
#include "support/WindowSystemTest.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tovik::Graphics;
namespace Win = Tovik::Platform::Win;

using Fonts = CWindowSystemTest;

// Size mode 1 makes the size a character height, which a native font stores as a negative height;
// mode 0 is a cell height.
CFontDescription Description(const char* face, int size, int weight = 400) {
    CFontDescription description;
    description.SetFaceName(face);
    description.SetSize(size, 1);
    description.SetWeight(weight);
    return description;
}

// Counts notifications from the moment it is built, so the setters that filled the description
// beforehand don't show in the count.
struct SChangeCounter : Tovik::Core::ICommand {
    explicit SChangeCounter(CFontDescription& description) {
        description.GetChangeEvent().AddListener(this);
    }
    void Execute() override { ++count; }
    int count = 0;
};

// Goes through the native font's own record, so any shortening of the name on the way in shows up
// in the result.
std::string FaceNameOf(Win::HFONT font) {
    CFontDescription description;
    FillFontDescription(font, description);
    return description.GetFaceName();
}

TEST(FontDescription, NotifiesOnlyRealChanges) {
    CFontDescription description = Description("DejaVu Sans", 12);
    SChangeCounter changes(description);
    description.SetSize(12, 1);
    description.SetWeight(400);
    description.Assign(Description("DejaVu Sans", 12));
    EXPECT_EQ(changes.count, 0);
    // The size stays 12 and only its mode changes, which still counts as a real change.
    description.SetSize(12, 0);
    EXPECT_EQ(changes.count, 1);
    CFontDescription other = Description("DejaVu Serif", 20, 700);
    other.SetItalic(true);
    description.Assign(other); // several values, one notification
    EXPECT_EQ(changes.count, 2);
    EXPECT_TRUE(AreFontDescriptionsEqual(description, other));
}

TEST_F(Fonts, TheManagerSharesOneNativeFontPerDescription) {
    CFontManager& manager = CFontManager::GetInstance();
    const CFontDescription plain = Description("DejaVu Sans", 23);
    const Win::HFONT first = manager.AcquireFont(plain);
    // The lookup goes by value: an equal description built afresh finds the same font and brings
    // its share count to 2.
    EXPECT_EQ(manager.AcquireFont(Description("DejaVu Sans", 23)), first);
    CFontDescription italic = Description("DejaVu Sans", 23);
    italic.SetItalic(true);
    // Face names are compared with their case, so this spelling gets an entry of its own.
    const CFontDescription otherCase = Description("dejavu sans", 23);
    const Win::HFONT italicFont = manager.AcquireFont(italic);
    const Win::HFONT otherCaseFont = manager.AcquireFont(otherCase);
    // The handles are compared while all three fonts are held, because a deleted font's handle
    // value could be given to a new one.
    EXPECT_NE(italicFont, first);
    EXPECT_NE(otherCaseFont, first);
    EXPECT_NE(otherCaseFont, italicFont);

    manager.ReleaseFont(plain);
    EXPECT_EQ(manager.GetShareCount(plain), 1);
    // GetObjectW returns 0 for a handle that no longer names an object, which makes it a probe for
    // whether the font is alive.
    Win::LOGFONTW record{};
    EXPECT_NE(Win::GetObjectW(first, sizeof record, &record), 0); // still alive
    manager.ReleaseFont(plain);
    EXPECT_EQ(manager.GetShareCount(plain), 0);
    EXPECT_EQ(Win::GetObjectW(first, sizeof record, &record), 0); // deleted
    manager.ReleaseFont(plain); // never acquired any more: nothing happens
    manager.ReleaseFont(italic);
    manager.ReleaseFont(otherCase);
    EXPECT_EQ(manager.GetShareCount(italic), 0);
}

TEST_F(Fonts, NativeFontsAndDescriptionsConvertBothWays) {
    // The face name is cut to 31 bytes, never inside a character: 30 bytes and a 2-byte one.
    const std::string ascii(40, 'x');
    // The two-byte character fills bytes 31 and 32. A plain cut at 31 would keep half of it, so it
    // goes as a whole and 30 bytes remain; the "yy" behind it must not move up into the free byte.
    const std::string accented = std::string(30, 'x') + "\xC3\xA9" + "yy";
    struct SCase {
        std::string face;
        std::string expected;
    } cases[] = {{ascii, ascii.substr(0, 31)}, {accented, std::string(30, 'x')}};
    for (const SCase& c : cases) {
        const Win::HFONT font = CreateNativeFont(Description(c.face.c_str(), 12));
        EXPECT_EQ(FaceNameOf(font), c.expected);
        Win::DeleteObject(font);
    }

    // The sign picks the meaning: -16 is a character height and reads back as size 16 in mode 1,
    // 16 is a cell height and reads back as size 16 in mode 0.
    for (int height : {-16, 16}) {
        const Win::HFONT font = FontTest::MakeFont(height);
        CFontDescription description;
        FillFontDescription(font, description);
        EXPECT_EQ(description.GetSize(), 16);
        EXPECT_EQ(description.GetSizeMode(), height < 0 ? 1 : 0);
        EXPECT_EQ(description.GetFaceName(), std::string("DejaVu Sans"));
        // A cell-height font is measured: its cell minus the internal leading.
        Win::HDC dc = Win::CreateCompatibleDC(nullptr);
        // The previous font is selected again before the DC goes, since a font should not be
        // deleted while a DC still has it selected.
        Win::HGDIOBJ previous = Win::SelectObject(dc, font);
        Win::TEXTMETRICW metrics{};
        Win::GetTextMetricsW(dc, &metrics);
        Win::SelectObject(dc, previous);
        Win::DeleteDC(dc);
        const double expected =
            height < 0 ? 16.0 : double(metrics.tmHeight - metrics.tmInternalLeading);
        EXPECT_EQ(GetFontHeight(font, nullptr), expected);
        // Makes sure this face has internal leading; without it, returning the raw cell height
        // would pass the check above as well.
        if (height > 0) {
            EXPECT_LT(expected, 16.0);
        }
        Win::DeleteObject(font);
    }
    EXPECT_EQ(GetFontHeight(nullptr, nullptr), 0.0);
    EXPECT_FALSE(AddPrivateFontFile("/nonexistent/font.ttf"));
    EXPECT_FALSE(RemovePrivateFontFile("/nonexistent/font.ttf"));
}

TEST_F(Fonts, SharedFontsFollowTheirDescription) {
    CFontManager& manager = CFontManager::GetInstance();
    CSharedFont a(manager, Description("DejaVu Sans", 14));
    CSharedFont b(manager, Description("DejaVu Sans", 14));
    const Win::HFONT shared = a.GetSystemFont();
    EXPECT_EQ(b.GetSystemFont(), shared);
    EXPECT_EQ(a.GetHeight(nullptr), 14.0);

    std::unique_ptr<IFont> clone(a.Clone());
    EXPECT_TRUE(AreFontDescriptionsEqual(clone->GetDescription(), a.GetDescription()));
    EXPECT_EQ(clone->GetSystemFont(), shared);
    // One share each for a, b and the clone, all of which have been asked for their font by now.
    EXPECT_EQ(manager.GetShareCount(a.GetDescription()), 3);

    // The change only makes the held font stale. The next GetSystemFont swaps it: the old
    // description drops from 3 shares to 2 (b and the clone), and the bold one gets its own font.
    a.GetDescription().SetWeight(700);
    const Win::HFONT bold = a.GetSystemFont();
    EXPECT_NE(bold, shared);
    EXPECT_EQ(manager.GetShareCount(b.GetDescription()), 2);
}

TEST_F(Fonts, AStaleSharedFontGivesBackWhatItAcquired) {
    CFontManager& manager = CFontManager::GetInstance();
    const CFontDescription original = Description("DejaVu Sans", 15);
    // holder and other keep one share of each description, so that a share given back under the
    // wrong one shows in both counts.
    CSharedFont holder(manager, original);
    holder.GetSystemFont();
    CFontDescription changed = Description("DejaVu Sans", 15, 700);
    CSharedFont other(manager, changed);
    other.GetSystemFont();
    {
        CSharedFont stale(manager, original);
        stale.GetSystemFont();
        EXPECT_EQ(manager.GetShareCount(original), 2);
        // The share was taken at weight 400 but the description now says 700. Releasing by the
        // current description would leave the original at 2 and take away the share that other
        // still uses.
        stale.GetDescription().SetWeight(700); // stale; destroyed before asking again
    }
    EXPECT_EQ(manager.GetShareCount(original), 1);
    EXPECT_EQ(manager.GetShareCount(changed), 1);
    Win::LOGFONTW record{};
    EXPECT_NE(Win::GetObjectW(other.GetSystemFont(), sizeof record, &record), 0);
}

TEST_F(Fonts, OwnedFontsWrapAndHandOverNativeFonts) {
    const Win::HFONT native = FontTest::MakeFont(-12, "DejaVu Serif", Win::FW_BOLD);
    Win::HFONT detached = nullptr;
    {
        CFont font(native);
        EXPECT_EQ(font.GetDescription().GetFaceName(), std::string("DejaVu Serif"));
        EXPECT_EQ(font.GetDescription().GetWeight(), 700);
        EXPECT_EQ(font.GetSystemFont(), native); // not stale
        EXPECT_EQ(font.GetHeight(nullptr), 12.0);
        font.GetDescription().SetSize(20, 1);
        // The size change made the wrapped font stale, so detaching yields a new font for the
        // changed description. The handle now belongs to the test: it outlives the CFont and is
        // deleted at the end.
        detached = font.DetachSystemFont();
        EXPECT_NE(detached, native);
    }
    Win::LOGFONTW record{};
    ASSERT_NE(Win::GetObjectW(detached, sizeof record, &record), 0);
    EXPECT_EQ(record.lfHeight, -20);
    Win::DeleteObject(detached);
}

TEST_F(Fonts, TheDefaultFontIsTheMessageFont) {
    const IFontDescription& description = GetDefaultFontDescription();
    EXPECT_EQ(description.GetFaceName(), std::string("DejaVu Sans"));
    EXPECT_EQ(description.GetSize(), 12);
    EXPECT_EQ(description.GetSizeMode(), 1);
    EXPECT_NE(GetDefaultFont().GetSystemFont(), nullptr);
    // Compares addresses: the default font must expose this very description, not an equal copy.
    EXPECT_EQ(&GetDefaultFont().GetDescription(), &description);
}

// Angles are in degrees. A quarter turn either way swaps the sides and a half turn keeps them:
// 100.4 x 20.5 gives 103 x 24 at 0 and 180, but 24 x 103 at 90 and -90.
TEST(TextMeasure, RotatedTextBoxes) {
    struct SCase {
        double angle;
        int width, height;
    } cases[] = {{0, 103, 24}, {90, 24, 103}, {180, 103, 24}, {-90, 24, 103}};
    for (const SCase& c : cases) {
        const Tovik::Core::C2DSize size = GetRotatedTextBoxSize(100.4, 20.5, c.angle);
        EXPECT_EQ(size.width, c.width) << c.angle;
        EXPECT_EQ(size.height, c.height) << c.angle;
    }
}

TEST_F(Fonts, TextIsMeasuredFromAnyThread) {
    CSharedFont font(CFontManager::GetInstance(), Description("DejaVu Sans", 20));
    // Asked for once before the threads start, so that they share a font that already exists.
    font.GetSystemFont();
    const auto expected = MeasureText("Wah wah", &font, nullptr, 1.0);
    const FontTest::CCairoReference reference(font.GetSystemFont(), 20.0);
    EXPECT_NEAR(expected.width, reference.Advance("Wah wah"), 1e-9);
    // Glyphs may round differently at scale 2, hence the tolerance of 2 units; a width left
    // doubled would miss by the whole text width.
    const auto doubled = MeasureText("Wah wah", &font, nullptr, 2.0);
    EXPECT_NEAR(doubled.width, expected.width, 2.0); // user units, not doubled
    EXPECT_NEAR(doubled.height, expected.height, 2.0);

    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so no lock is needed, and the slots are read after the
    // joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const auto measured = MeasureText("Wah wah", &font, nullptr, 1.0);
                // Exact comparison is intended: the same input must give the same doubles on every
                // thread.
                if (measured.width != expected.width || measured.height != expected.height)
                    ++mismatches[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// The inked box of the image (pixels more than half opaque) is the text's measured box drawn
// with its origin at (x, y).
void ExpectInkWhereCairoMeasures(const DrawingTest::SImage& image, int width, int height, double x,
                                 double y, const cairo_text_extents_t& extents) {
    // Starts as an inside-out box, so an image without ink fails the checks below instead of
    // passing them.
    int left = width, top = height, right = -1, bottom = -1;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if ((image.Pixel(column, row) >> 24) > 0x80) {
                left = std::min(left, column);
                top = std::min(top, row);
                // The right and bottom edges are exclusive: a single inked column 5 gives left 5
                // and right 6, a width of 1.
                right = std::max(right, column + 1);
                bottom = std::max(bottom, row + 1);
            }
    // Bearings lead from the text origin to the box's top left corner; y_bearing is negative for
    // ink above the baseline. One pixel of tolerance covers soft edges that the opacity threshold
    // drops.
    EXPECT_NEAR(left, x + extents.x_bearing, 1.0);
    EXPECT_NEAR(top, y + extents.y_bearing, 1.0);
    EXPECT_NEAR(right - left, extents.width, 1.0);
    EXPECT_NEAR(bottom - top, extents.height, 1.0);
}

TEST_F(Fonts, TextDrawnThroughTheSurfaceLandsWhereCairoMeasuresIt) {
    DrawingTest::SImage image(120, 60);
    CairoDrawSurface surface(image.cairo);
    CSharedFont font(CFontManager::GetInstance(), Description("DejaVu Sans", 30));
    surface.GetFont().SetFont(&font);
    surface.GetSource().SetRGB(0, 0, 0);
    // The position comes from the transform alone, with no current point set, so the text must
    // start at the translated origin.
    surface.GetTransform().Translate(10, 40);
    surface.WriteText("H");

    cairo_text_extents_t extents{};
    // Measured in a separate context, so the expected box owes nothing to the state the surface
    // set up. Extents don't depend on the target's size, so 4 x 4 is enough.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cairo = cairo_create(scratch);
    cairo_font_face_t* face = Win::CreateCairoFontFace(font.GetSystemFont());
    cairo_set_font_face(cairo, face);
    // The context holds its own reference to the face, so the one from its creation can go at
    // once.
    cairo_font_face_destroy(face);
    cairo_set_font_size(cairo, 30.0);
    cairo_text_extents(cairo, "H", &extents);
    cairo_destroy(cairo);
    cairo_surface_destroy(scratch);

    ExpectInkWhereCairoMeasures(image, 120, 60, 10, 40, extents);
}

TEST_F(Fonts, HugeTextIsFilledFromItsOutlinesAndKeepsThePathAndTheCurrentPoint) {
    DrawingTest::SImage image(400, 400);
    CairoDrawSurface surface(image.cairo);
    CSharedFont font(CFontManager::GetInstance(), Description("DejaVu Sans", 300));
    surface.GetFont().SetFont(&font);
    surface.GetSource().SetRGB(0, 0, 0);
    cairo_rectangle(image.cairo, 1, 1, 2, 2); // a path the caller is building
    // Starts a new subpath at the baseline, leaving the rectangle in the path.
    cairo_move_to(image.cairo, 10, 320);
    surface.WriteText("H");

    cairo_text_extents_t extents{};
    // Uses the font that WriteText left set in this context.
    cairo_text_extents(image.cairo, "H", &extents);
    double x = 0, y = 0;
    cairo_get_current_point(image.cairo, &x, &y);
    EXPECT_NEAR(x, 10 + extents.x_advance, 0.01);
    EXPECT_NEAR(y, 320, 0.01);
    cairo_path_t* path = cairo_copy_path(image.cairo);
    // The rectangle takes nine elements: a move and three lines of two each (header and point),
    // then a close of one. Stopping here keeps the reads below inside the array.
    ASSERT_GE(path->num_data, 9) << "the rectangle is still there";
    EXPECT_EQ(path->data[0].header.type, CAIRO_PATH_MOVE_TO);
    EXPECT_EQ(path->data[1].point.x, 1.0);
    EXPECT_EQ(path->data[1].point.y, 1.0);
    cairo_path_destroy(path);
    // Also shows that the rectangle was not filled along with the text: its ink would put the left
    // edge at 1.
    ExpectInkWhereCairoMeasures(image, 400, 400, 10, 320, extents);

    // Drawn glyphs of a huge font leave no mask of their size behind in cairo's caches.
    CSharedFont huge(CFontManager::GetInstance(), Description("DejaVu Sans", 2000));
    surface.GetFont().SetFont(&huge);
    const long long before = Tovik::Testing::LiveHeapBytes();
    // 58 different characters, so no glyph is reused. A mask of 1000 x 1400 pixels at one byte
    // each is 1.4 MB; keeping 58 of those would take about 81 MB, far over the 32 MB limit.
    for (char c = 'A'; c <= 'z'; ++c) {
        const char text[2] = {c, 0};
        // Drawing moves the current point on, so it is set again for each character.
        cairo_move_to(image.cairo, -100, 1500);
        surface.WriteText(text);
    }
    EXPECT_LT(Tovik::Testing::LiveHeapBytes() - before, 32ll << 20);
}

} // namespace

namespace {

TEST_F(Fonts, SurfacesTakeANativeFontsFaceAndCharacterHeight) {
    DrawingTest::SImage image(4, 4);
    CairoDrawSurface surface(image.cairo);
    const Win::HFONT cell = FontTest::MakeFont(16, "DejaVu Serif");
    surface.GetFont().SetSystemFont(cell);
    cairo_matrix_t matrix{};
    cairo_get_font_matrix(image.cairo, &matrix);
    EXPECT_EQ(matrix.xx, GetFontHeight(cell, nullptr)); // the em height, not the cell's 16
    EXPECT_LT(matrix.xx, 16.0);
    // A FreeType face shows that the native font reached cairo; a face chosen by name alone would
    // be of the toy type.
    EXPECT_EQ(cairo_font_face_get_type(cairo_get_font_face(image.cairo)), CAIRO_FONT_TYPE_FT);

    CFontDescription description = Description("DejaVu Sans", 11);
    // Antialiasing value 3 has to arrive in the context's font options as CAIRO_ANTIALIAS_NONE.
    description.SetAntialiasing(3);
    CSharedFont font(CFontManager::GetInstance(), description);
    surface.GetFont().SetFont(&font);
    cairo_get_font_matrix(image.cairo, &matrix);
    EXPECT_EQ(matrix.xx, 11.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(image.cairo, options);
    EXPECT_EQ(cairo_font_options_get_antialias(options), CAIRO_ANTIALIAS_NONE);
    cairo_font_options_destroy(options);

    surface.GetFont().SetFont(nullptr); // back to cairo's default face
    EXPECT_EQ(cairo_font_face_get_type(cairo_get_font_face(image.cairo)), CAIRO_FONT_TYPE_TOY);
    // Deleted last, when the surface has long moved on to other fonts.
    Win::DeleteObject(cell);
}

} // namespace
