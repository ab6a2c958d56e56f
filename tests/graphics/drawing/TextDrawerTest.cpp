#include "DrawingTestSupport.h"
#include "GraphicsTestSupport.h"

#include "core/EventProvider.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/FontManager.h"
#include "graphics/drawing/TextDrawer.h"
#include "platform/win/FontTestSupport.h"
#include "support/WindowSystemTest.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Tovik::Graphics;
using DrawingTest::SImage;
using DrawingTest::SRedrawCounter;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;

// The text a drawer shows.
class CText : public Tovik::Core::TIConstValue<const char*> {
public:
    explicit CText(const char* text = "")
        : m_text(text) {}
    Tovik::Core::IEventProvider& GetValueChangedEvent() const override { return m_changed; }
    const char* GetValue() const override { return m_text.c_str(); }
    void Set(const char* text) {
        m_text = text;
        m_changed.Notify();
    }

private:
    std::string m_text;
    mutable Tovik::Core::CEventProvider m_changed;
};

// A surface that remembers every text it writes.
class CRecordingSurface : public CairoDrawSurface {
public:
    explicit CRecordingSurface(cairo_t* cairo)
        : CairoDrawSurface(cairo) {}
    void WriteText(const char* text) override {
        written.emplace_back(text);
        CairoDrawSurface::WriteText(text);
    }
    std::vector<std::string> written;
};

// The ink's bounding box: every pixel the glyphs touch.
C2DRectangle InkBox(const SImage& image, int width, int height) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((image.Pixel(x, y) >> 24) != 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return {left, top, right - left, bottom - top};
}

class TextDrawer : public CWindowSystemTest {
protected:
    TextDrawer()
        : font(CFontManager::GetInstance(), Description()) {
        font.GetSystemFont();
    }
    static CFontDescription Description() {
        CFontDescription description;
        description.SetFaceName("DejaVu Sans");
        description.SetSize(20, 1);
        return description;
    }
    // The typographic-line width of a text in the font, as a surface of the scale measures it.
    double Width(const std::string& text) {
        SImage image(2, 2);
        CairoDrawSurface surface(image.cairo);
        surface.GetTransform().Scale(scale, scale);
        surface.GetFont().SetFont(&font);
        return surface.GetFont().GetTextExtents(text.c_str(), kTextAsTypographicLine).width;
    }
    // What a drawer of that width writes for the text in the fit mode.
    std::string Fitted(const char* text, int mode, int width, int transform = 0) {
        CText source(text);
        CTextDrawer drawer(source, false);
        drawer.SetFont(font);
        drawer.SetFitTextMode(mode);
        drawer.SetTextTransform(transform);
        drawer.SetSize(C2DSize(width, 30));
        SImage image(std::max(2 * width, 1), 60);
        CRecordingSurface surface(image.cairo);
        surface.GetTransform().Scale(scale, scale);
        drawer.Draw(surface);
        EXPECT_EQ(cairo_status(image.cairo), CAIRO_STATUS_SUCCESS) << text << " in " << width;
        return surface.written.size() == 1 ? surface.written[0] : "(not written once)";
    }

    CSharedFont font;
    // Glyph metrics are whole device pixels: under a scale they are fractions of user units.
    double scale = 1.0;
};

TEST_F(TextDrawer, AutoSizeFollowsTheTextFontAndAngle) {
    const FontTest::CCairoReference reference(font.GetSystemFont(), 20.0);
    const cairo_font_extents_t metrics = reference.FontExtents();
    const int lineBox = static_cast<int>(std::lround(metrics.ascent + metrics.descent + 3.0));

    CText text;
    CTextDrawer drawer(text, true);
    drawer.SetFont(font);
    EXPECT_EQ(drawer.GetSize(), C2DSize(3, lineBox)); // an empty text still has a line

    SRedrawCounter redraws(drawer);
    text.Set("Wah wah");
    EXPECT_EQ(redraws.count, 1);
    const int textBox = static_cast<int>(std::lround(reference.Advance("Wah wah") + 3.0));
    EXPECT_EQ(drawer.GetSize(), C2DSize(textBox, lineBox));
    // The maximum width passed in does not change the answer.
    EXPECT_EQ(drawer.ComputeTextBoxSize(10), C2DSize(textBox, lineBox));

    CTextFormat turned;
    turned.angle = 90;
    drawer.SetTextFormat(turned);
    EXPECT_EQ(drawer.GetSize(), C2DSize(lineBox, textBox));

    // A side that is not automatic keeps its size.
    drawer.SetAutoSize(false, true);
    drawer.SetSize(C2DSize(7, 9));
    text.Set("Wah");
    EXPECT_EQ(drawer.GetSize().width, 7);
    EXPECT_EQ(drawer.GetSize().height,
              static_cast<int>(std::lround(reference.Advance("Wah") + 3.0)));
    drawer.SetAutoSize(false);
    text.Set("Wah wah wah");
    EXPECT_EQ(drawer.GetSize().height,
              static_cast<int>(std::lround(reference.Advance("Wah") + 3.0)));
}

TEST_F(TextDrawer, FittingComparesTheRoundedUpWidthThenTheNearest) {
    scale = 1.25;
    // Find a text whose width has a small fraction, and one whose width without its last letter
    // has: the first decides whether fitting starts, the second where it stops.
    const std::vector<std::string> candidates = {"Wah",   "Wah wah",  "Filter", "Resonance",
                                                 "Sweep", "Qwerty",   "Pedal",  "Bypass",
                                                 "Mix",   "Envelope", "Gain",   "Frequency"};
    std::string startsEarly, stopsEarly;
    for (const std::string& text : candidates) {
        const double full = Width(text);
        const double shorter = Width(text.substr(0, text.size() - 1));
        const double fullFraction = full - std::floor(full);
        const double shorterFraction = shorter - std::floor(shorter);
        if (startsEarly.empty() && fullFraction > 0.05 && fullFraction < 0.45)
            startsEarly = text;
        if (stopsEarly.empty() && shorterFraction > 0.05 && shorterFraction < 0.45)
            stopsEarly = text;
    }
    ASSERT_FALSE(startsEarly.empty());
    ASSERT_FALSE(stopsEarly.empty());

    // 100.2 in 100 is too wide, although it rounds to 100.
    const int floorOfFull = static_cast<int>(std::floor(Width(startsEarly)));
    EXPECT_EQ(Fitted(startsEarly.c_str(), 1, floorOfFull),
              startsEarly.substr(0, startsEarly.size() - 1));
    EXPECT_EQ(Fitted(startsEarly.c_str(), 1, floorOfFull + 1), startsEarly);
    // After a removal 99.3 fits in 99.
    const std::string shorter = stopsEarly.substr(0, stopsEarly.size() - 1);
    EXPECT_EQ(Fitted(stopsEarly.c_str(), 1, static_cast<int>(std::floor(Width(shorter)))), shorter);
}

TEST_F(TextDrawer, TextsThatNeverFitEndShortened) {
    struct SCase {
        int mode;
        const char* text;
        int width;
        const char* written;
    } cases[] = {
        {0, "Resonance", 0, "Resonance"}, {1, "Resonance", 0, ""},
        {2, "Resonance", 0, "..."},       {3, "Resonance", 0, ""},
        {4, "Resonance", 0, "Resonance"}, // not a mode: as it is
        {2, "Wah", 1000, "Wah"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Fitted(c.text, c.mode, c.width), c.written) << c.mode << " " << c.text;
    // Removal takes whole characters.
    const std::string accented = "Résonance éééé";
    const int width = static_cast<int>(Width("Résonance é...") + 0.5);
    EXPECT_EQ(Fitted(accented.c_str(), 2, width), "Résonance é...");
}

TEST_F(TextDrawer, AbbreviationsKeepWholeCharacters) {
    // Letters the abbreviation cannot drop: only its final cut shortens them, byte by byte.
    const std::string text = "ÄÖÜ ÄÖÜ";
    const int full = static_cast<int>(std::ceil(Width(text)));
    for (int width = 0; width <= full; width += 3) {
        const std::string written = Fitted(text.c_str(), 3, width);
        EXPECT_TRUE(utf8::is_valid(written.begin(), written.end())) << width;
        EXPECT_LE(Width(written), width + 0.5) << written;
    }
    // Spaces go first, then the small vowels from the last word on.
    EXPECT_EQ(Fitted("Resonance Frequency", 3, static_cast<int>(Width("ResnncFrqnc") + 1)),
              "ResnncFrqnc");
}

TEST_F(TextDrawer, LongTextsFitToTheLongestPrefixThatFits) {
    // Thousands of characters: the cut is searched for, not found one removal at a time.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "Wah wah ";
    for (const int width : {0, 7, 180, 1000}) {
        for (const int mode : {1, 2}) {
            const std::string suffix = mode == 2 ? "..." : "";
            const std::string written = Fitted(text.c_str(), mode, width);
            ASSERT_GE(written.size(), suffix.size());
            const std::string kept = written.substr(0, written.size() - suffix.size());
            ASSERT_EQ(text.compare(0, kept.size(), kept), 0) << written;
            // What is kept fits (a lone ellipsis is written however wide it is)...
            if (!kept.empty()) {
                EXPECT_LE(std::lround(Width(written)), width) << written;
            }
            // ... and one more character would not have fitted.
            EXPECT_GT(std::lround(Width(text.substr(0, kept.size() + 1) + suffix)), width)
                << written;
        }
    }
}

TEST_F(TextDrawer, MalformedUtf8IsDrawnWithReplacementCharacters) {
    // A raw file name, say: cairo would refuse it and every text after it in the paint.
    for (const int mode : {0, 1, 2, 3}) {
        const std::string written = Fitted("Wah\xff\xc3 wah\xe2\x82", mode, 1000);
        EXPECT_TRUE(utf8::is_valid(written.begin(), written.end())) << mode;
        EXPECT_EQ(written.rfind("Wah\xef\xbf\xbd", 0), 0u) << mode << " " << written;
        EXPECT_NE(written.find(" wah\xef\xbf\xbd"), std::string::npos) << mode << written;
    }
    // Fitted and cut, still whole characters.
    const std::string cut = Fitted("\xff\xff\xff\xff\xff\xff\xff\xff", 2,
                                   static_cast<int>(Width("\xef\xbf\xbd...") + 1));
    EXPECT_EQ(cut, "\xef\xbf\xbd...");
}

TEST_F(TextDrawer, LetterCaseTransformsReachTheDrawnText) {
    EXPECT_EQ(Fitted("Größe été Σ", 0, 300, 2), "GRÖßE ÉTÉ Σ");
    EXPECT_EQ(Fitted("GRÖSSE ÉTÉ Σ", 0, 300, 1), "grösse été σ");
    // The transformed text is what is measured.
    CText text("wah");
    CTextDrawer drawer(text, true);
    drawer.SetFont(font);
    const int lower = drawer.GetSize().width;
    drawer.SetTextTransform(2);
    EXPECT_EQ(drawer.GetSize().width, lower); // the size follows the next change only
    text.Set("wah");
    EXPECT_EQ(drawer.GetSize().width, static_cast<int>(std::lround(Width("WAH") + 3.0)));
}

TEST_F(TextDrawer, AlignmentPlacesTheGlyphsWhereCairoMeasuresThem) {
    const FontTest::CCairoReference reference(font.GetSystemFont(), 20.0);
    const cairo_font_extents_t line = reference.FontExtents();
    const double advance = reference.Advance("H");
    cairo_text_extents_t glyph{};
    {
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
        cairo_t* cairo = cairo_create(scratch);
        cairo_font_face_t* face = Tovik::Platform::Win::CreateCairoFontFace(font.GetSystemFont());
        cairo_set_font_face(cairo, face);
        cairo_font_face_destroy(face);
        cairo_set_font_size(cairo, 20.0);
        cairo_text_extents(cairo, "H", &glyph);
        cairo_destroy(cairo);
        cairo_surface_destroy(scratch);
    }
    const double lineHeight = line.ascent + line.descent;
    constexpr int kWidth = 100, kHeight = 60;
    for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 3; ++v) {
            CText text("H");
            CTextDrawer drawer(text, false);
            drawer.SetFont(font);
            drawer.SetTransparentBackground(true);
            CTextFormat format;
            format.horizontalAlign = h;
            format.verticalAlign = v;
            drawer.SetTextFormat(format);
            drawer.SetSize(C2DSize(kWidth, kHeight));
            SImage image(kWidth, kHeight);
            CairoDrawSurface surface(image.cairo);
            drawer.Draw(surface);

            const double penX = (kWidth - advance) * h / 2.0;
            const double lineTop = (kHeight - lineHeight) * v / 2.0;
            const C2DRectangle ink = InkBox(image, kWidth, kHeight);
            EXPECT_NEAR(ink.x, penX + glyph.x_bearing, 1.0) << h << "/" << v;
            EXPECT_NEAR(ink.y, lineTop + line.ascent + glyph.y_bearing, 1.0) << h << "/" << v;
            EXPECT_NEAR(ink.width, glyph.width, 1.0);
        }
}

TEST_F(TextDrawer, TurnedTextsStartAtTheirCorner) {
    const FontTest::CCairoReference reference(font.GetSystemFont(), 20.0);
    const cairo_font_extents_t line = reference.FontExtents();
    const double advance = reference.Advance("HHHH");
    struct SCase {
        double angle;
        bool upward;
    } cases[] = {{90, true}, {-90, false}};
    for (const SCase& c : cases) {
        CText text("HHHH");
        CTextDrawer drawer(text, true);
        drawer.SetFont(font);
        drawer.SetTransparentBackground(true);
        CTextFormat format;
        format.horizontalAlign = CTextFormat::kLeft;
        format.verticalAlign = CTextFormat::kTop;
        format.angle = c.angle;
        drawer.SetTextFormat(format);
        const C2DSize size = drawer.GetSize();
        ASSERT_GT(size.height, size.width);
        SImage image(size.width, size.height);
        CairoDrawSurface surface(image.cairo);
        drawer.Draw(surface);
        const C2DRectangle ink = InkBox(image, size.width, size.height);
        // The glyph run spans the box's height, its line's top toward the left (turned
        // counter-clockwise, reading upward) or toward the right (clockwise, downward).
        EXPECT_NEAR(ink.height, advance, 3.0) << c.angle;
        if (c.upward) {
            EXPECT_NEAR(ink.x + ink.width, line.ascent, 1.5);
            EXPECT_NEAR(ink.y + ink.height, size.height, 3.0);
        } else {
            EXPECT_NEAR(ink.x, size.width - line.ascent, 1.5);
            EXPECT_NEAR(ink.y, 0, 3.0);
        }
    }
}

TEST_F(TextDrawer, SettersRedrawOnlyOnChangesAndOpaqueTextsRefuseToFade) {
    CText text("Wah");
    CTextDrawer drawer(text, false);
    drawer.SetSize(C2DSize(10, 10));
    SRedrawCounter redraws(drawer);
    drawer.SetTextColor(CColor(0, 0, 0));
    drawer.SetBackgroundColor(CColor(0, 0, 0));
    drawer.SetTransparentBackground(false);
    drawer.SetFitTextMode(0);
    drawer.SetTextTransform(0);
    EXPECT_EQ(redraws.count, 0);
    drawer.SetTextColor(CColor(1, 2, 3));
    drawer.SetBackgroundColor(CColor(0, 255, 0));
    EXPECT_EQ(redraws.count, 2);
    EXPECT_EQ(drawer.GetTextColor(), CColor(1, 2, 3));
    EXPECT_EQ(drawer.GetBackgroundColor(), CColor(0, 255, 0));
    EXPECT_TRUE(drawer.HitTest(C2DPoint(-100, 100)));

    // Opaque: the fading is left to the caller and the background stays opaque.
    EXPECT_FALSE(drawer.IsTransparent());
    EXPECT_FALSE(drawer.SetOpacity(0.5));
    SImage image(10, 10);
    CairoDrawSurface surface(image.cairo);
    drawer.Draw(surface);
    EXPECT_EQ(image.Pixel(9, 0), 0xFF00FF00u);

    drawer.SetTransparentBackground(true);
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_TRUE(drawer.SetOpacity(0.5));
}

} // namespace
