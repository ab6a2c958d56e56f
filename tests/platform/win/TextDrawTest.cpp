/*
 * Measures and draws text through a window's DC and checks the results against bare cairo, against
 * the font's metrics and against pixels captured from the window. The fixture's window, DC, font
 * and metrics are shared by the helpers and the tests, and most tests paint the client area white
 * again before drawing, so that earlier text is not counted. Extent is first compared with cairo's
 * advances and then serves as the yardstick for the rectangle and alignment tests. A test that
 * selects another font must select the fixture's again before deleting its own.
 */
#include "FontTestSupport.h"
#include "WinTestSupport.h"

#include "support/HeapBytes.h"
#include "support/WindowSystemTest.h"
#include "win/Gdi.h"
#include "win/Styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace Tovik::Platform::Win;
using FontTest::CCairoReference;
using FontTest::MakeFont;
using WinTest::MakeWindow;

namespace {

// A shown window with a white client area and a DC on it with a 14-pixel DejaVu Sans selected.
class TextDrawing : public CWindowSystemTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 48;

    void SetUp() override {
        hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, kWidth, kHeight});
        driver.Pump(); // painted before the test draws
        hdc = GetDC(hwnd);
        const RECT all{0, 0, kWidth, kHeight};
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(hdc, font);
        // The metrics describe whichever font is selected, so they are read after SelectObject.
        // The tests use them as the line height and baseline of the 14-pixel font.
        GetTextMetricsW(hdc, &tm);
    }
    void TearDown() override {
        // A stock font takes the place of the fixture's font first, so that the font is no longer
        // selected in a DC when it is deleted at the end.
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        ReleaseDC(hwnd, hdc);
        DestroyWindow(hwnd);
        DeleteObject(font);
    }

    LONG Extent(const std::string& text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &size));
        return size.cx;
    }
    RECT CalcRect(const char* text, UINT format, LONG width = kWidth) {
        // The rectangle starts away from the origin and with no height, so the result shows both
        // that the corner stays at (5, 7) and that the height was really calculated. With
        // DT_CALCRECT nothing is drawn.
        RECT rect{5, 7, 5 + width, 7};
        EXPECT_GT(DrawTextA(hdc, text, -1, &rect, format | DT_CALCRECT), 0) << text;
        return rect;
    }
    // Pixels darker than mid-grey in rows [top, bottom) of the client area.
    int DarkPixels(int top, int bottom) {
        const CImage image = driver.CaptureWindow(hwnd);
        int dark = 0;
        for (int y = top; y < bottom; ++y) {
            // The low byte is blue, which is enough for black or dark red text on white. A pure
            // green background also has blue 0 and would count as dark, so this helper is of use
            // only over a white ground.
            for (int x = 0; x < image.Width(); ++x)
                dark += (image.GetPixel(x, y) & 0xFF) < 0x80;
        }
        return dark;
    }

    // A negative height asks for the character height rather than the cell height, which makes it
    // comparable with the size 14 given to cairo. The line height is a separate value,
    // tm.tmHeight.
    HFONT font = MakeFont(-14);
    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    TEXTMETRICW tm{};
};

} // namespace

TEST_F(TextDrawing, ExtentsAreCairosAdvancesOfTheSameFace) {
    const CCairoReference cairo(font, 14.0);
    for (const char* text : {"x", "Hello, world", "Wah & filter", "\xC3\x84\xC3\x96 \xC3\x9F",
                             "iiiiiiiiii", "WWWWWWWWWW"}) {
        const std::string utf8 = text;
        // Cairo's advance is fractional while an extent is whole pixels, so the total for the
        // string is rounded once, not glyph by glyph.
        EXPECT_EQ(Extent(utf8), std::lround(cairo.Advance(utf8))) << text;
        // The wide form measures the same text alike, and both answer the font's height.
        const std::u16string wide(utf8.begin(), utf8.end()); // ASCII, or checked below
        SIZE size{};
        // Widening byte by byte is right for ASCII only: the two UTF-8 bytes of one accented
        // letter would become two separate characters. That string is measured from a UTF-16
        // literal after the loop.
        if (utf8.find('\xC3') == std::string::npos) {
            ASSERT_TRUE(
                GetTextExtentPoint32W(hdc, wide.c_str(), static_cast<int>(wide.size()), &size));
            EXPECT_EQ(size.cx, Extent(utf8));
            EXPECT_EQ(size.cy, tm.tmHeight);
        }
    }
    SIZE size{};
    // The count is in UTF-16 units, 4 here, while the same text is 7 bytes in the narrow form;
    // both must give one width.
    EXPECT_TRUE(GetTextExtentPoint32W(hdc, u"\u00C4\u00D6 \u00DF", 4, &size));
    EXPECT_EQ(size.cx, Extent("\xC3\x84\xC3\x96 \xC3\x9F"));
    EXPECT_TRUE(GetTextExtentPoint32W(hdc, u"", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_LT(Extent("iii"), Extent("iiii")); // widths grow with the text
    // A negative count is refused here, whereas DrawTextA takes -1 to mean text up to its
    // terminator.
    EXPECT_FALSE(GetTextExtentPoint32W(hdc, u"x", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"x", 1, &size));
}

TEST_F(TextDrawing, CalcRectBoundsLinesWrappedAtWords) {
    const LONG line = tm.tmHeight;
    const LONG twoWords = Extent("one two");
    struct SCase {
        const char* text;
        UINT format;
        LONG width;
        int lines;
        LONG textWidth;
    };
    // In the first case "one two" fits the box with 2 pixels to spare, so "three" moves to a
    // second line and the wider line sets the width. "\r\n" counts as one break and a lone "\n" or
    // "\r" as one each, which makes four lines of the fifth text. With DT_SINGLELINE the newline
    // breaks nothing, and empty text still takes one line of height.
    const SCase cases[] = {
        {"one two three", DT_WORDBREAK, twoWords + 2, 2, std::max(twoWords, Extent("three"))},
        {"one two three", DT_WORDBREAK, 1000, 1, Extent("one two three")},
        {"one two three", 0, 10, 1, Extent("one two three")}, // no breaking without the flag
        // A word wider than the box keeps a line of its own and widens the rectangle.
        {"a incomprehensibilities b", DT_WORDBREAK, 20, 3, Extent("incomprehensibilities")},
        {"one\r\ntwo\nthree\rfour", 0, 1000, 4, Extent("three")},
        {"one\n\nthree", DT_WORDBREAK, 1000, 3, Extent("three")},
        {"one\ntwo", DT_SINGLELINE, 1000, 1, Extent("one\ntwo")},
        {"", 0, 1000, 1, 0},
    };
    for (const SCase& test : cases) {
        const RECT rect = CalcRect(test.text, test.format, test.width);
        EXPECT_EQ(rect.left, 5) << test.text;
        EXPECT_EQ(rect.top, 7) << test.text;
        EXPECT_EQ(rect.bottom - rect.top, test.lines * line) << test.text;
        EXPECT_EQ(rect.right - rect.left, test.textWidth) << test.text;
    }
    // Tab stops fall every eight average character widths.
    const RECT tabbed = CalcRect("a\tb", DT_EXPANDTABS | DT_SINGLELINE);
    // "a" ends before the first stop, so "b" starts exactly 8 average widths from the left edge
    // and adds just its own width.
    EXPECT_EQ(tabbed.right - tabbed.left, 8 * tm.tmAveCharWidth + Extent("b"));
}

TEST_F(TextDrawing, PrefixesShowOneAmpersandAndUnderlineTheNextCharacter) {
    struct SCase {
        const char* text;
        UINT format;
        const char* shown;
        bool underlined;
    };
    // Each row pairs a text with what should be visible: a single ampersand vanishes and
    // underlines its successor, a doubled one shows as one without an underline, and DT_NOPREFIX
    // leaves both as written.
    const SCase cases[] = {
        {"&xox", 0, "xox", true},
        {"x&&ox", 0, "x&ox", false},
        {"&xox", DT_NOPREFIX, "&xox", false},
        {"x&&ox", DT_NOPREFIX, "x&&ox", false},
        {"xox", 0, "xox", false},
    };
    // Rows below the baseline: "x", "o" and "&" have no descender, so only an underline lands
    // there.
    const int below = 10 + tm.tmAscent + 1;
    for (const SCase& test : cases) {
        const RECT calc = CalcRect(test.text, test.format | DT_SINGLELINE);
        // The measured width has to be that of the visible text, so a removed ampersand may take
        // up no room.
        EXPECT_EQ(calc.right - calc.left, Extent(test.shown)) << test.text;

        const RECT all{0, 0, kWidth, kHeight};
        // Without clearing, the underline of one case would still be found below the baseline in
        // the next.
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT rect{10, 10, kWidth, kHeight};
        EXPECT_EQ(DrawTextA(hdc, test.text, -1, &rect, test.format | DT_SINGLELINE), tm.tmHeight);
        EXPECT_GT(DarkPixels(10, below), 0) << test.text;
        // Comparing the two truth values checks both directions: an underline where one is due and
        // empty rows where none is.
        EXPECT_EQ(DarkPixels(below, 10 + tm.tmHeight) > 0, test.underlined) << test.text;
    }
}

// Text drawn through the DC lands exactly where bare cairo draws the same face: the viewport
// origin, the baseline and the colours are right.
TEST_F(TextDrawing, TextOutDrawsWhatCairoDrawsAtTheSamePlace) {
    SetBkMode(hdc, TRANSPARENT);
    // The low byte is red, so 0x000080 is red 128, the same as the 128 / 255.0 given to cairo
    // below.
    SetTextColor(hdc, 0x000080); // dark red
    SetViewportOrgEx(hdc, 5, 3, nullptr);
    ASSERT_TRUE(TextOutW(hdc, 10, 8, u"Wah wah", 7));
    const CImage drawn = driver.CaptureWindow(hwnd);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_font_face_t* face = CreateCairoFontFace(font);
    cairo_set_font_face(cairo, face);
    // The cairo context holds its own reference to the face, so the local one can be released at
    // once.
    cairo_font_face_destroy(face);
    cairo_set_font_size(cairo, 14);
    cairo_set_source_rgb(cairo, 128 / 255.0, 0, 0);
    // The viewport origin (5, 3) moves the text position (10, 8) to (15, 11). TextOutW takes the
    // top of the text there while cairo takes the baseline, hence the added ascent.
    cairo_move_to(cairo, 15, 11 + tm.tmAscent);
    cairo_show_text(cairo, "Wah wah");
    cairo_surface_flush(surface);
    CImage expected(kWidth, kHeight);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            expected.SetPixel(x, y, reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);

    const SImageDifference difference = Compare(drawn, expected, 0);
    EXPECT_EQ(difference.pixelsOverTolerance, 0) << "largest " << difference.largest;
    // Two blank images would also be equal, so this makes sure that some text was drawn at all.
    EXPECT_GT(DarkPixels(0, kHeight), 0);
}

TEST_F(TextDrawing, DrawTextAlignsClipsAndFillsAnOpaqueBackground) {
    const LONG width = Extent("wah");
    const std::uint32_t green = 0xFF00FF00u;
    // The background box is what gets located, as its edges are exact where glyph edges are not.
    // Green sits in the middle byte, so the COLORREF and the captured pixel agree on it although
    // their red and blue are swapped.
    SetBkColor(hdc, 0x00FF00);
    SetBkMode(hdc, OPAQUE);
    struct SCase {
        UINT format;
        LONG left; // where the background of "wah" starts
        LONG top;
    };
    const LONG centreTop = (kHeight - tm.tmHeight) / 2;
    const SCase cases[] = {
        {DT_LEFT, 0, 0},
        {DT_RIGHT, kWidth - width, 0},
        {DT_CENTER, (kWidth - width) / 2, 0},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, (kWidth - width) / 2, centreTop},
    };
    for (const SCase& test : cases) {
        const RECT all{0, 0, kWidth, kHeight};
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT rect = all;
        // The result counts from the top of the rectangle to the bottom of the text, so vertical
        // centring adds its offset: centreTop + tmHeight instead of tmHeight alone.
        const int height = DrawTextA(hdc, "wah", 3, &rect, test.format);
        EXPECT_EQ(height, test.top + tm.tmHeight) << test.format;
        const CImage image = driver.CaptureWindow(hwnd);
        EXPECT_EQ(image.GetPixel(test.left, test.top), green) << test.format;
        // The box is half-open: its last column is left + width - 1 and its last row top +
        // tmHeight - 1. The checks after this one look just beyond it.
        EXPECT_EQ(image.GetPixel(test.left + width - 1, test.top + tm.tmHeight - 1), green)
            << test.format;
        EXPECT_NE(image.GetPixel(test.left - 1, test.top), green) << test.format;
        EXPECT_NE(image.GetPixel(test.left + width, test.top), green) << test.format;
        EXPECT_NE(image.GetPixel(test.left, test.top + tm.tmHeight), green) << test.format;
    }
    // Nothing lands outside the rectangle.
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The rectangle is smaller than the text in both directions. Pixel (9, 4) is the last one
    // inside and gets the background, while column 10 and row 5 are the first ones outside and
    // must stay white.
    RECT small{0, 0, 10, 5};
    DrawTextA(hdc, "wah wah wah", -1, &small, DT_LEFT);
    const CImage image = driver.CaptureWindow(hwnd);
    EXPECT_EQ(image.GetPixel(9, 4), green);
    EXPECT_EQ(image.GetPixel(10, 2), 0xFFFFFFFFu);
    EXPECT_EQ(image.GetPixel(2, 5), 0xFFFFFFFFu);
    EXPECT_EQ(DrawTextA(nullptr, "wah", 3, &small, 0), 0);
    EXPECT_EQ(DrawTextA(hdc, "wah", 3, nullptr, 0), 0);
}

// The font's own quality and decorations: no antialiasing leaves only the two colours, an
// underlined font marks the rows below the baseline and a struck-out one the middle of "x"'s
// height.
TEST_F(TextDrawing, TheFontsQualityAndDecorationsShowInWhatIsDrawn) {
    struct SCase {
        BYTE quality;
        bool underline;
        bool strikeOut;
    };
    const SCase cases[] = {{DEFAULT_QUALITY, false, false},
                           {NONANTIALIASED_QUALITY, false, false},
                           {DEFAULT_QUALITY, true, false},
                           {DEFAULT_QUALITY, false, true}};
    SetBkMode(hdc, TRANSPARENT);
    for (const SCase& test : cases) {
        LOGFONTA given{};
        // Height and face are those of the fixture's font, so the ascent and height in tm also
        // place the baseline for these variants.
        given.lfHeight = -14;
        given.lfQuality = test.quality;
        given.lfUnderline = test.underline;
        given.lfStrikeOut = test.strikeOut;
        std::strcpy(given.lfFaceName, "DejaVu Sans");
        const HFONT decorated = CreateFontIndirectA(&given);
        SelectObject(hdc, decorated);
        const RECT all{0, 0, kWidth, kHeight};
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Spaces between the letters: only a line through them darkens their middle column.
        RECT rect = all;
        DrawTextA(hdc, "x      x", -1, &rect, DT_SINGLELINE);
        const CImage image = driver.CaptureWindow(hwnd);
        int grey = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t blue = image.GetPixel(x, y) & 0xFF;
                // The text is black on white, so a blue value other than 0 or 255 can only come
                // from a partly covered pixel.
                grey += blue != 0 && blue != 0xFF;
            }
        }
        // This works both ways: the one case without antialiasing must have no grey pixel, and
        // each other case must have some.
        EXPECT_EQ(grey == 0, test.quality == NONANTIALIASED_QUALITY) << grey;
        EXPECT_EQ(DarkPixels(tm.tmAscent + 1, tm.tmHeight) > 0, test.underline);
        // The letter and three of the six spaces lead to the middle of the gap, where neither "x"
        // leaves ink. The rows searched end above the baseline, so an underline is not mistaken
        // for a strike-out.
        const int gap = Extent("x   ");
        int middle = 0;
        for (int y = 0; y < tm.tmAscent; ++y)
            middle += (image.GetPixel(gap, y) & 0xFF) < 0x80;
        EXPECT_EQ(middle > 0, static_cast<bool>(test.strikeOut));
        // The fixture's font goes back in before the decorated one is deleted, which also leaves
        // TearDown with the selection it expects.
        SelectObject(hdc, font);
        DeleteObject(decorated);
    }
}

TEST_F(TextDrawing, HugeTextIsFilledFromItsOutlinesWithoutKeepingGlyphMasks) {
    const HFONT huge = MakeFont(-2000);
    SelectObject(hdc, huge);
    const long long before = Tovik::Testing::LiveHeapBytes();
    // The range covers 58 characters, the six signs between "Z" and "a" included. Each is a
    // different glyph, so a cache of masks would grow with every turn.
    for (char16_t c = u'A'; c <= u'z'; ++c) {
        const char16_t text[2] = {c, 0};
        TextOutW(hdc, -200, -1200, text, 1);
    }
    // The limit is 32 MiB. For scale, 58 masks of 1000 x 1500 one-byte pixels would take about 87
    // million bytes, so keeping them all would go well past it.
    EXPECT_LT(Tovik::Testing::LiveHeapBytes() - before, 32ll << 20);
    // A full block over the whole client area: drawn all the same.
    TextOutW(hdc, -100, -1000, u"\u2588", 1);
    // The block covers the client area completely, so all 160 * 48 = 7680 pixels must be dark.
    EXPECT_EQ(DarkPixels(0, kHeight), kWidth * kHeight);
    SelectObject(hdc, font);
    DeleteObject(huge);
}
