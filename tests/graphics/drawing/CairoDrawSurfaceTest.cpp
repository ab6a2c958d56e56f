/*
 * Drives CairoDrawSurface over small in-memory images and checks it from outside, by reading
 * pixels or by asking the cairo context underneath for its matrix, font or source. SSurface ties
 * an image to a draw surface on the same context, so what is set through one can be seen through
 * the other. Native fonts are tested on the window system fixture, the rest as plain tests. The
 * current draw surface is state kept per thread, so the test that sets it also has to clear it.
 */
#include "DrawingTestSupport.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "support/WindowSystemTest.h"
#include "win/Fonts.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Tovik::Graphics;
using DrawingTest::SImage;
using Rect = Tovik::Geometry::Rectangle<double>;

using DrawingTest::kBlue;
using DrawingTest::kRed;

struct SSurface {
    explicit SSurface(int width = 20, int height = 20)
        : image(width, height)
        , surface(std::make_unique<CairoDrawSurface>(image.cairo)) {}
    // The image must stay declared ahead of the surface: the surface is built from the image's
    // context, and the reverse order of destruction ends the surface while the image still exists.
    SImage image;
    std::unique_ptr<CairoDrawSurface> surface;
};

TEST(CairoDrawSurface, StrokeAndFillKeepThePathUntilCleared) {
    SSurface s;
    IDrawSurface& surface = *s.surface;
    surface.GetPath().Rectangle(5, 5, 10, 10);
    surface.GetSource().SetRGB(0, 0, 1);
    surface.GetSettings().SetLineWidth(2);
    surface.StrokePath();
    surface.GetSource().SetRGB(1, 0, 0);
    surface.FillPath();
    EXPECT_EQ(s.image.Pixel(10, 10), kRed); // filled with the stroked path
    // A line of width 2 centred on x = 5 covers 4 to 6. The later fill starts at 5 and paints over
    // the inner half, leaving blue in column 4.
    EXPECT_EQ(s.image.Pixel(4, 10), kBlue); // the stroke's outer half
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    surface.GetPath().GetExtents(x1, y1, x2, y2);
    // The extents are those of the path alone; the line width does not widen them to 12.
    EXPECT_EQ(x2 - x1, 10);
    surface.GetPath().Clear();
    surface.GetPath().GetExtents(x1, y1, x2, y2);
    EXPECT_EQ(x2 - x1, 0);
}

TEST(CairoDrawSurface, ArcsTakeDegrees) {
    SSurface s;
    // A quarter circle from (10, 0) to (0, 10), whose box is 0 to 10 both ways. Read as radians,
    // an angle of 90 would go round many times and the box would reach from -10 to 10.
    s.surface->GetPath().Arc(0, 0, 10, 0, 90);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    s.surface->GetPath().GetExtents(x1, y1, x2, y2);
    EXPECT_NEAR(x1, 0, 1e-6);
    EXPECT_NEAR(y1, 0, 1e-6);
    EXPECT_NEAR(x2, 10, 1e-6);
    EXPECT_NEAR(y2, 10, 1e-6);
}

TEST(CairoDrawSurface, QuarterTurnsUseExactMatrices) {
    struct SCase {
        double degrees;
        double xx, yx, xy, yy;
    };
    const double c45 = std::cos(M_PI / 4);
    // Each matrix sends (1, 0) to (xx, yx) and (0, 1) to (xy, yy). Angles beyond one turn and
    // negative ones must reduce to the same quarter turns: 450 equals 90, and -90 equals 270. The
    // 45 degree case is no quarter turn, so it is compared with a tolerance.
    const SCase cases[] = {{90, 0, 1, -1, 0},  {180, -1, 0, 0, -1},      {270, 0, -1, 1, 0},
                           {-90, 0, -1, 1, 0}, {360, 1, 0, 0, 1},        {-720, 1, 0, 0, 1},
                           {450, 0, 1, -1, 0}, {45, c45, c45, -c45, c45}};
    for (const SCase& c : cases) {
        SSurface s;
        s.surface->Rotate(c.degrees);
        cairo_matrix_t m;
        cairo_get_matrix(s.image.cairo, &m);
        if (c.degrees == 45) {
            EXPECT_NEAR(m.xx, c.xx, 1e-12);
            EXPECT_NEAR(m.yx, c.yx, 1e-12);
            EXPECT_NEAR(m.xy, c.xy, 1e-12);
            EXPECT_NEAR(m.yy, c.yy, 1e-12);
        } else {
            // Exact: no sine of 90 degrees computed in floating point.
            EXPECT_EQ(m.xx, c.xx) << c.degrees;
            EXPECT_EQ(m.yx, c.yx) << c.degrees;
            EXPECT_EQ(m.xy, c.xy) << c.degrees;
            EXPECT_EQ(m.yy, c.yy) << c.degrees;
        }
        EXPECT_EQ(m.x0, 0);
        EXPECT_EQ(m.y0, 0);
    }
}

TEST(CairoDrawSurface, MaskPaintsAtItsAlphaAndSurvivesRestore) {
    SSurface s;
    IDrawSurface& surface = *s.surface;
    surface.GetSource().SetRGB(1, 0, 0);
    surface.PaintWithMask(); // no mask: a plain paint
    EXPECT_EQ(s.image.Pixel(3, 3), kRed);

    // The mask is set between save and restore. If it belonged to the saved state, the restore
    // would drop it and the blue below would cover the red completely.
    surface.SaveState();
    surface.GetMask().SetRGBA(0, 0, 0, 0.5);
    surface.RestoreState();
    surface.GetSource().SetRGB(0, 0, 1);
    surface.PaintWithMask();
    const std::uint32_t p = s.image.Pixel(3, 3);
    EXPECT_EQ(p >> 24, 0xFFu);
    // Blue at half strength over opaque red leaves about 255 * 0.5 = 128 of each, while the alpha
    // stays full. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 1);
}

TEST(CairoDrawSurface, TextExtentsIncludeANegativeBearingAndTheTypographicLine) {
    SSurface s(200, 100);
    IDrawFont& font = s.surface->GetFont();
    font.SelectFontFace("DejaVu Sans", kFontSlantNormal, kFontWeightNormal);
    font.SetFontSize(40);
    cairo_text_extents_t ink;
    // The expected values come from cairo itself. They are comparable because the font was
    // selected on this same context.
    cairo_text_extents(s.image.cairo, "j", &ink);
    ASSERT_LT(ink.x_bearing, 0); // the fixture: "j" hooks left of its origin
    const Rect j = font.GetTextExtents("j", kTextBoundaries);
    EXPECT_EQ(j.x, ink.x_bearing);
    // The box begins at the overhang left of the origin and ends at the advance. With a bearing of
    // -2 and an advance of 11, say, x would be -2 and the width 13.
    EXPECT_EQ(j.width, -ink.x_bearing + ink.x_advance);
    EXPECT_EQ(j.y, ink.y_bearing);
    EXPECT_EQ(j.height, ink.height);

    cairo_font_extents_t line;
    cairo_font_extents(s.image.cairo, &line);
    // The height of a typographic line comes from the font and not from the glyphs, so even the
    // empty text has the full ascent plus descent. The top is negative because y grows downwards
    // from the baseline.
    for (const char* text : {"", "Ag", "j"}) {
        const Rect r = font.GetTextExtents(text, kTextAsTypographicLine);
        EXPECT_EQ(r.y, -line.ascent) << text;
        EXPECT_EQ(r.height, line.ascent + line.descent) << text;
        const auto size = font.GetTextSize(text, kTextAsTypographicLine);
        EXPECT_EQ(size.x, r.width);
        EXPECT_EQ(size.y, r.height);
    }
    cairo_text_extents(s.image.cairo, "Ag", &ink);
    EXPECT_EQ(font.GetTextExtents("Ag", kTextAsTypographicLine).width, ink.x_advance);
}

using CairoDrawSurfaceFonts = CWindowSystemTest;

TEST_F(CairoDrawSurfaceFonts, FontsSetAntialiasingAndFaceByNameOrNativeFont) {
    SSurface s;
    CairoDrawSurface& surface = *s.surface;
    // Checked further down: this size has to survive each ApplyFont call that brings no native
    // font.
    surface.SetFontSize(17);
    struct SCase {
        int antialias;
        cairo_antialias_t expected;
    };
    // The order matters for the last case: 7 changes nothing, so it must still show the setting
    // that 3 left behind.
    for (const SCase& c : {SCase{0, CAIRO_ANTIALIAS_DEFAULT}, SCase{1, CAIRO_ANTIALIAS_GRAY},
                           SCase{2, CAIRO_ANTIALIAS_SUBPIXEL}, SCase{3, CAIRO_ANTIALIAS_NONE},
                           SCase{7, CAIRO_ANTIALIAS_NONE}}) { // 7: left as it was
        // The weight 401 lies just above the border: it gives a bold face, while 400 below gives a
        // normal one.
        surface.ApplyFont(c.antialias, "DejaVu Sans Mono", true, 401, nullptr, 0);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_get_font_options(s.image.cairo, options);
        EXPECT_EQ(cairo_font_options_get_antialias(options), c.expected) << c.antialias;
        cairo_font_options_destroy(options);
    }
    cairo_font_face_t* face = cairo_get_font_face(s.image.cairo);
    EXPECT_STREQ(cairo_toy_font_face_get_family(face), "DejaVu Sans Mono");
    EXPECT_EQ(cairo_toy_font_face_get_slant(face), CAIRO_FONT_SLANT_ITALIC);
    EXPECT_EQ(cairo_toy_font_face_get_weight(face), CAIRO_FONT_WEIGHT_BOLD);
    surface.ApplyFont(0, "DejaVu Sans", false, 400, nullptr, 0);
    face = cairo_get_font_face(s.image.cairo);
    EXPECT_EQ(cairo_toy_font_face_get_weight(face), CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t size;
    cairo_get_font_matrix(s.image.cairo, &size);
    EXPECT_EQ(size.xx, 17); // the size stays without a native font

    Tovik::Platform::Win::LOGFONTW description{};
    // A negative height asks for a character height of 20 rather than a line cell of 20.
    description.lfHeight = -20;
    description.lfWeight = 400;
    const std::u16string name = u"DejaVu Sans";
    // The name is copied without its terminator; the zeroed structure supplies it.
    std::copy(name.begin(), name.end(), description.lfFaceName);
    const Tovik::Platform::Win::HFONT native =
        Tovik::Platform::Win::CreateFontIndirectW(&description);
    ASSERT_NE(native, nullptr);
    // With a native font the family name is not used, and the size is the last argument, 20,
    // instead of the 17 set earlier.
    surface.ApplyFont(1, "ignored", false, 400, native, 20);
    face = cairo_get_font_face(s.image.cairo);
    EXPECT_NE(cairo_font_face_get_type(face), CAIRO_FONT_TYPE_TOY); // the native font's own face
    cairo_get_font_matrix(s.image.cairo, &size);
    EXPECT_EQ(size.xx, 20);

    surface.SetSystemFont(nullptr); // back to cairo's default face
    face = cairo_get_font_face(s.image.cairo);
    EXPECT_EQ(cairo_font_face_get_type(face), CAIRO_FONT_TYPE_TOY);
    // The name of the default family depends on how cairo was built, so it is taken from an
    // untouched context and not spelled out.
    const SImage fresh(1, 1);
    EXPECT_STREQ(cairo_toy_font_face_get_family(face),
                 cairo_toy_font_face_get_family(cairo_get_font_face(fresh.cairo)));
    // The native font is deleted once the surface has gone back to another face.
    Tovik::Platform::Win::DeleteObject(native);
}

TEST(CairoDrawSurface, DeviceScaleAndSnapping) {
    SSurface s;
    s.surface->Scale(2, 3);
    const auto scale = s.surface->GetDeviceScale();
    EXPECT_EQ(scale.x, 2);
    EXPECT_EQ(scale.y, 3);

    SSurface hiDpi;
    cairo_surface_set_device_scale(hiDpi.image.surface, 2, 2);
    cairo_t* cairo = cairo_create(hiDpi.image.surface); // the device scale applies to new contexts
    CairoDrawSurface surface(cairo);
    // The test gives up its reference here; the context stays alive through the one the draw
    // surface holds.
    cairo_destroy(cairo);
    EXPECT_EQ(surface.GetDeviceScale().x, 2);
    // With a device scale of 2, 0.3 lies at device position 0.6, which rounds to 1 and comes back
    // as 0.5 in user units.
    double x = 0.3;
    double y = 0.3;
    surface.SnapToDevicePixel(x, y);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
    x = 0.2; // nearer to device pixel 0
    y = 0.8; // device 1.6: pixel 2
    surface.SnapToDevicePixel(x, y);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 1);
}

TEST(CairoDrawSurface, AnswersOnlyItsThreeInterfaces) {
    SSurface s;
    CairoDrawSurface& surface = *s.surface;
    EXPECT_EQ(surface.GetInterface(kCairoContextInterfaceID), s.image.cairo);
    EXPECT_EQ(surface.GetInterface(nullptr), nullptr);
    EXPECT_EQ(surface.GetInterface("{EFF15238-B378-4259-BF2A-958202B7F8A3}"), nullptr);
    EXPECT_EQ(surface.GetInterface(kDeviceContextInterfaceID), nullptr); // a plain image surface
    void* bitmap = surface.GetInterface(kTargetBitmapInterfaceID);
    ASSERT_NE(bitmap, nullptr);
    // Asking again gives the same object, so the test does not delete what it receives.
    EXPECT_EQ(surface.GetConstInterface(kTargetBitmapInterfaceID), bitmap);
    // The pointer travels as void*, so it has to be cast back to exactly the type it was made
    // from, IBitmap.
    EXPECT_EQ(static_cast<IBitmap*>(bitmap)->GetSize(), (Tovik::Core::C2DSize{20, 20}));
}

// A 4 x 4 bitmap whose pixel (x, y) has blue = 16 * y + x.
std::unique_ptr<CDIBBitmap> NumberedBitmap() {
    auto bitmap = std::make_unique<CDIBBitmap>(Tovik::Core::C2DSize{4, 4}, 32);
    auto* pixels = static_cast<std::uint32_t*>(bitmap->GetData());
    // Rows of 32-bit pixels have no padding, so index 6 is row 1, column 2, with blue 0x12. The
    // alpha is full everywhere, which makes the bitmap fully opaque when used as a mask.
    for (std::uint32_t i = 0; i < 16; ++i)
        pixels[i] = 0xFF000000 | (i / 4 * 16 + i % 4);
    return bitmap;
}

TEST(CairoDrawSurface, BitmapSourcesMaskAndPatternsPlaceTheirOrigins) {
    const auto bitmap = NumberedBitmap();
    {
        // Source: bitmap point (2, 1) on the user origin.
        SSurface s;
        s.surface->GetSource().SetBitmap(bitmap.get(), 2, 1, kExtendNone, kFilterNearest);
        s.surface->Paint();
        // User (0, 0) shows bitmap pixel (2, 1), which is 0x12, and user (1, 2) shows (3, 3),
        // which is 0x33. User (2, 0) would need column 4, outside the bitmap, and stays blank.
        EXPECT_EQ(s.image.Pixel(0, 0), 0xFF000012u);
        EXPECT_EQ(s.image.Pixel(1, 2), 0xFF000033u);
        EXPECT_EQ(s.image.Pixel(2, 0), 0u);
    }
    {
        // Pattern: the bitmap's corner at user (2, 1).
        SSurface s;
        // Here the offset has the opposite sense from SetBitmap: it moves the bitmap right and
        // down. User (5, 2) therefore shows bitmap pixel (3, 1), which is 0x13.
        std::unique_ptr<IDrawPattern> pattern(s.surface->NewBitmapPattern(bitmap.get(), 2, 1));
        ASSERT_NE(pattern, nullptr);
        pattern->SetFilter(kFilterNearest);
        pattern->SelectAsSource();
        s.surface->Paint();
        EXPECT_EQ(s.image.Pixel(2, 1), 0xFF000000u);
        EXPECT_EQ(s.image.Pixel(5, 2), 0xFF000013u);
        EXPECT_EQ(s.image.Pixel(1, 1), 0u);
    }
    {
        // Mask: bitmap point (2, 1) on the user origin, extended with pad.
        SSurface s;
        s.surface->GetSource().SetRGB(1, 0, 0);
        s.surface->GetMask().SetBitmap(bitmap.get(), 2, 1, kExtendPad, kFilterNearest);
        s.surface->PaintWithMask();
        EXPECT_EQ(s.image.Pixel(0, 0), kRed);
        // Without padding the mask would end with the bitmap and this pixel would stay blank.
        EXPECT_EQ(s.image.Pixel(10, 10), kRed); // pad reaches everywhere
    }
}

TEST(CairoDrawSurface, ABitmapWithoutPixelsSelectsNothingVisible) {
    SSurface s;
    const CBitmap empty(nullptr);
    s.surface->GetSource().SetBitmap(&empty, 0, 0, kExtendNone, kFilterBilinear);
    // Start at 1 so that the zeros checked below must have come from the source. Success also
    // means that the source is a plain colour and not a surface.
    double r = 1, g = 1, b = 1, a = 1;
    EXPECT_EQ(cairo_pattern_get_rgba(cairo_get_source(s.image.cairo), &r, &g, &b, &a),
              CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r + g + b, 0);
    EXPECT_EQ(s.surface->NewBitmapPattern(&empty, 0, 0), nullptr);

    s.surface->GetMask().SetRGBA(0, 0, 0, 0); // a mask that hides everything...
    s.surface->GetMask().SetBitmap(&empty, 0, 0, kExtendNone, kFilterBilinear); // ...is dropped
    s.surface->GetSource().SetRGB(1, 0, 0);
    // With the mask gone this is a plain paint; had the old transparent mask stayed, nothing would
    // appear.
    s.surface->PaintWithMask();
    EXPECT_EQ(s.image.Pixel(1, 1), kRed);
}

TEST(CairoDrawSurface, ClipRectanglesExtentsAndEmptiness) {
    SSurface s(40, 40);
    CairoDrawSurface& surface = *s.surface;
    surface.GetPath().Rectangle(2, 2, 6, 6);
    surface.GetPath().Rectangle(20, 10, 5, 4);
    surface.ClipWithPath();
    EXPECT_TRUE(surface.IsInClip(3, 3));
    // This point lies inside the common extents but between the two rectangles, so the clip is
    // tested by its real shape.
    EXPECT_FALSE(surface.IsInClip(10, 10));
    // The extents enclose both rectangles: x from 2 to 25 and y from 2 to 14, hence 23 by 12.
    EXPECT_EQ(surface.GetClipExtents(), (Rect{2, 2, 23, 12}));
    std::unique_ptr<Tovik::Containers::IConstValueIterator<Rect>> it(
        surface.CreateClipRectanglesIterator());
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(it->IsEnd()); // a new walk stands past the end
    std::vector<Rect> seen;
    for (it->First(); !it->IsEnd(); it->Next())
        seen.push_back(it->GetValue());
    EXPECT_EQ(seen, (std::vector<Rect>{{2, 2, 6, 6}, {20, 10, 5, 4}}));
    it->GoToEnd();
    // Stepping on from the end is allowed and stays at the end.
    it->Next();
    EXPECT_TRUE(it->IsEnd());

    // A new rectangle narrows the clip already in force instead of replacing it, and these two
    // have nothing in common.
    surface.ClipToRectangle({100, 100, 5, 5});
    EXPECT_TRUE(surface.IsClipEmpty());

    SSurface rotated(40, 40);
    rotated.surface->Rotate(30);
    rotated.surface->GetPath().Rectangle(5, 5, 10, 10);
    rotated.surface->ClipWithPath();
    EXPECT_FALSE(rotated.surface->IsClipEmpty());
    // A rotated rectangle cannot be listed as upright ones, so there is no iterator. Null
    // therefore does not mean an empty clip, as the check before it shows.
    EXPECT_EQ(rotated.surface->CreateClipRectanglesIterator(), nullptr);
}

TEST(CairoDrawSurface, GroupsGradientsAndTheCurrentSurface) {
    SSurface s;
    CairoDrawSurface& surface = *s.surface;
    surface.PushGroup();
    surface.GetSource().SetRGB(0, 0, 1);
    surface.Paint();
    std::unique_ptr<IDrawPattern> group(surface.PopGroup());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(s.image.Pixel(0, 0), 0u); // drawn into the group only
    group->SelectAsSource();
    surface.PaintWithAlpha(1);
    EXPECT_EQ(s.image.Pixel(0, 0), kBlue);

    // Both stops are red, so each point in between is exactly red and no blended value has to be
    // predicted.
    std::unique_ptr<IGradientDrawPattern> gradient(surface.NewLinearGradient(0, 0, 20, 0));
    ASSERT_NE(gradient, nullptr);
    gradient->AddColorStopRGB(0, 1, 0, 0);
    gradient->AddColorStopRGBA(1, 1, 0, 0, 1);
    gradient->SelectAsSource();
    surface.Paint();
    EXPECT_EQ(s.image.Pixel(10, 10), kRed);
    EXPECT_NE(std::unique_ptr<IGradientDrawPattern>(surface.NewRadialGradient(5, 5, 0, 5, 5, 5)),
              nullptr);

    EXPECT_EQ(GetCurrentDrawSurface(), nullptr);
    // The scope is a number that changes whenever a test here sets or clears the current surface,
    // so two different scopes can be told apart.
    const std::uint64_t before = GetCurrentDrawSurfaceScope();
    // The setter returns the surface that was current before, which is none at this point.
    EXPECT_EQ(SetCurrentDrawSurface(&surface), nullptr);
    EXPECT_EQ(GetCurrentDrawSurface(), &surface);
    const std::uint64_t during = GetCurrentDrawSurfaceScope();
    EXPECT_NE(during, before);
    // Each thread has its own current surface and its own scopes.
    IDrawSurface* seenOnOtherThread = &surface;
    std::uint64_t otherScope = 0;
    std::thread other([&] {
        seenOnOtherThread = GetCurrentDrawSurface();
        SetCurrentDrawSurface(&surface);
        otherScope = GetCurrentDrawSurfaceScope();
        SetCurrentDrawSurface(nullptr);
    });
    // The join comes before the checks, so the values the thread wrote through references are
    // complete when they are read.
    other.join();
    EXPECT_EQ(seenOnOtherThread, nullptr);
    EXPECT_NE(otherScope, during);
    // Setting and clearing on the other thread has left both the surface and the scope of this one
    // alone.
    EXPECT_EQ(GetCurrentDrawSurface(), &surface);
    EXPECT_EQ(GetCurrentDrawSurfaceScope(), during);
    // Clearing returns the surface that was current and begins a new scope. It also keeps this
    // thread from pointing at a surface that ends with the test.
    EXPECT_EQ(SetCurrentDrawSurface(nullptr), &surface);
    EXPECT_NE(GetCurrentDrawSurfaceScope(), during);
}

} // namespace
