/*
 * Checks drawing that mixes GDI with cairo on one bitmap: cairo surfaces are made over DIB
 * sections, drawn on in turn with GDI calls, and the result is read back with GetPixel or straight
 * from the section's bytes. Top-down 32-bit memory is shared with the surface, while the other
 * layouts go through a separate shadow that reaches the section's memory only at certain
 * write-back points. A test that looks at raw bytes therefore first has to pass such a point, for
 * instance by destroying the surface, calling GdiFlush or calling GetObjectW. Row order matters
 * too: in a bottom-up section the top row is the last one in memory.
 */
#include "BitmapTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Gdi.h"
#include "win/GdiCairo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Tovik::Platform::Win;
using namespace WinTest::Colours;
using WinTest::CSectionDc;
using WinTest::MakeInfo;
using WinTest::SBitmapInfo;

using BitmapBridge = CWindowSystemTest;

namespace {

// Fills a rectangle in whole pixels, so no edge is blended and tests can compare exact colours.
// The cairo context takes its own reference and drops it here; the surface stays the caller's to
// destroy, which matters because losing the last reference is itself a write-back point.
void FillWithCairo(cairo_surface_t* surface, double x, double y, double width, double height,
                   COLORREF colour = kWhite) {
    cairo_t* cairo = cairo_create(surface);
    // A COLORREF keeps red in its lowest byte, so 0x0000FF becomes 1, 0, 0.
    cairo_set_source_rgb(cairo, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
    cairo_rectangle(cairo, x, y, width, height);
    cairo_fill(cairo);
    cairo_destroy(cairo);
}

// The B, G, R bytes of a pixel of a 24-bit section, as a COLORREF.
COLORREF Pixel24(const CSectionDc& section, int x, int row) {
    // The row counts from the start of the memory, not from the top of the picture; for a
    // bottom-up section of height 8 the caller passes 7 - y. The stride is used because rows are
    // padded to four bytes.
    const unsigned char* at = section.bits + row * section.stride + x * 3;
    return static_cast<COLORREF>(at[2] | (at[1] << 8) | (at[0] << 16));
}

} // namespace

// The pattern has no symmetry, so a vertical flip, a mirrored row or reversed bits within a byte
// would each move a pixel that is checked. The four cases cross both row directions with both ways
// of making a surface.
TEST_F(BitmapBridge, AnAsymmetricPatternDrawnByCairoOnA1BitSectionReadsBackInWindowsBitOrder) {
    struct SCase {
        const char* name;
        bool topDown;
        bool throughDc; // CreateCairoSurfaceForDC, else CreateCairoSurfaceForBitmapBits
    };
    const SCase cases[] = {
        {"top-down through its DC", true, true},
        {"bottom-up through its DC", false, true},
        {"top-down without a DC", true, false},
        {"bottom-up without a DC", false, false},
    };
    // Ten pixels spill into a second byte, so the bit order is checked across a byte boundary as
    // well.
    constexpr int kWidth = 10;
    constexpr int kHeight = 6;
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        // A negative height makes the section top-down. With black at index 0 and white at index
        // 1, a set bit reads as white.
        CSectionDc section(
            MakeInfo(kWidth, each.topDown ? -kHeight : kHeight, 1, {kBlack, kWhite}));
        cairo_surface_t* surface = each.throughDc ? CreateCairoSurfaceForDC(section.dc)
                                                  : CreateCairoSurfaceForBitmapBits(section.bitmap);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_A1);
        EXPECT_NE(cairo_image_surface_get_data(surface), section.bits); // never the memory itself
        FillWithCairo(surface, 1, 0, 2, 2); // top left, but not the corner
        FillWithCairo(surface, 8, 5, 1, 1); // one pixel near the bottom right
        cairo_surface_destroy(surface);     // writes back

        const auto drawn = [](int x, int y) {
            return (x >= 1 && x < 3 && y < 2) || (x == 8 && y == 5);
        };
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(GetPixel(section.dc, x, y), drawn(x, y) ? kWhite : kBlack)
                    << x << ", " << y;
        }
        // Picture row 0 is memory row 5 when the section is bottom-up, and picture row 5 is then
        // memory row 0.
        const int top = each.topDown ? 0 : kHeight - 1;
        // Only the first byte of the row is looked at: pixels 1 and 2 give 01100000.
        EXPECT_EQ(section.bits[top * section.stride],
                  0x60); // pixels 1 and 2: most significant first
        const int bottom = each.topDown ? kHeight - 1 : 0;
        EXPECT_EQ(section.bits[bottom * section.stride + 1], 0x80); // pixel 8

        // The other way: a pixel GDI sets shows in cairo's order in a new shadow.
        SetPixel(section.dc, 0, 5, kWhite);
        surface = CreateCairoSurfaceForBitmapBits(section.bitmap);
        // cairo asks for a flush before a surface's data is read directly.
        cairo_surface_flush(surface);
        // The shadow's rows run from the top whichever way the section runs, so picture row 5 is
        // at index 5 in all four cases.
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + 5 * cairo_image_surface_get_stride(surface);
        // Pixel 0 is the lowest bit in cairo's order on a little-endian machine, where the section
        // itself holds 0x80. The second byte still shows pixel 8 from the first drawing.
        EXPECT_EQ(row[0], 0x01);
        EXPECT_EQ(row[1], 0x01);
        cairo_surface_destroy(surface);
    }
}

// Cairo and GDI take turns here with no flush between them, so both must work on the same pixels:
// neither may overwrite the other's drawing with an older copy when the surface goes away.
TEST_F(BitmapBridge, ABottomUp32BitSectionIsDrawnThroughARowReversingShadow) {
    constexpr int kWidth = 6;
    constexpr int kHeight = 4;
    CSectionDc section(kWidth, kHeight); // bottom-up
    // The section's own memory cannot serve as a surface here because its rows run from the bottom
    // up.
    EXPECT_EQ(GetDIBSectionSurface(section.bitmap), nullptr);
    cairo_surface_t* surface = CreateCairoSurfaceForDC(section.dc);
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(cairo_image_surface_get_data(surface), section.bits);
    EXPECT_EQ(GetDCOfCairoSurface(surface), section.dc);
    FillWithCairo(surface, 0, 0, 1, 1, kRed); // top left
    // The right and bottom edges of a RECT are exclusive, so this covers the single pixel 5, 3.
    const RECT corner{5, 3, 6, 4};            // bottom right
    const HBRUSH green = CreateSolidBrush(kGreen);
    FillRect(section.dc, &corner, green);
    SetPixel(section.dc, 2, 1, kBlue);
    FillWithCairo(surface, 4, 0, 1, 1, kBlue); // drawn after the GDI calls, still kept
    cairo_surface_destroy(surface);

    EXPECT_EQ(GetPixel(section.dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(section.dc, 5, 3), kGreen);
    EXPECT_EQ(GetPixel(section.dc, 2, 1), kBlue);
    EXPECT_EQ(GetPixel(section.dc, 4, 0), kBlue);
    EXPECT_EQ(GetPixel(section.dc, 0, 3), kBlack);
    // Reads a raw pixel as ARGB, with row counted from the start of the memory. Red is 0xFFFF0000
    // in this form, while a COLORREF has red in the low byte.
    const auto memory = [&](int x, int row) {
        std::uint32_t value;
        std::memcpy(&value, section.bits + row * section.stride + x * 4, 4);
        return value;
    };
    EXPECT_EQ(memory(0, kHeight - 1), 0xFFFF0000u); // the top row is the last in memory
    // Picture row 3 of 4 is memory row 0. Pixels drawn by GDI are expected to carry full alpha,
    // just like those from cairo.
    EXPECT_EQ(memory(5, 0), 0xFF00FF00u);
    EXPECT_EQ(memory(2, kHeight - 2), 0xFF0000FFu);

    // Without a DC: the same shadow rows.
    surface = CreateCairoSurfaceForBitmapBits(section.bitmap);
    FillWithCairo(surface, 0, 3, 1, 1, kGreen); // bottom left
    cairo_surface_destroy(surface);
    EXPECT_EQ(memory(0, 0), 0xFF00FF00u);
    DeleteObject(green);
}

// Follows the one layout whose memory a surface uses directly, then deletes the DC and the bitmap
// while two surfaces still point into that memory.
TEST_F(BitmapBridge, TopDown32BitMemoryIsSharedAndKeptAliveByItsSurfaces) {
    const SBitmapInfo info = MakeInfo(4, -2, 32);
    void* bits = nullptr;
    const HBITMAP bitmap =
        CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    cairo_surface_t* shared = GetDIBSectionSurface(bitmap);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(cairo_image_surface_get_data(shared), bits);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    cairo_surface_t* throughDc = CreateCairoSurfaceForDC(dc);
    EXPECT_EQ(cairo_image_surface_get_data(throughDc), bits);
    EXPECT_EQ(GetDCOfCairoSurface(throughDc), dc);
    // The bitmap has to leave the DC first, since GDI does not delete a bitmap that is still
    // selected.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    // The surface lives longer than its DC, so the lookup must give null and not a handle that is
    // already deleted.
    EXPECT_EQ(GetDCOfCairoSurface(throughDc), nullptr);
    FillWithCairo(throughDc, 0, 0, 4, 2, kRed); // the memory outlives the handle
    // Both fills cover all 4 by 2 pixels after DeleteObject, so each surface must keep the memory
    // alive for itself. Releasing one before the other must not matter.
    FillWithCairo(shared, 0, 0, 4, 2, kRed);
    cairo_surface_destroy(throughDc);
    cairo_surface_destroy(shared);
    const SBitmapInfo other = MakeInfo(4, 2, 24);
    const HBITMAP section =
        CreateDIBSection(nullptr, other.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    // Neither function that takes a bitmap alone gives a surface for 24 bits; the tests below
    // reach such sections through CreateCairoSurfaceForDC.
    EXPECT_EQ(GetDIBSectionSurface(section), nullptr);
    EXPECT_EQ(CreateCairoSurfaceForBitmapBits(section), nullptr); // only 1 and 32 bits
    DeleteObject(section);
}

// Each case draws a red quarter through cairo, triggers one write-back point and then reads the
// section's bytes directly. GetPixel would not do for the check, as it is a write-back point
// itself and would hide one that failed.
TEST_F(BitmapBridge, EachWriteBackPointWritesWhatCairoDrewIntoTheShadow) {
    struct SCase {
        const char* name;
        // The surface is passed by reference so that a case which destroys it can set it to null
        // and keep the loop from destroying it again.
        std::function<void(CSectionDc&, cairo_surface_t*&)> point;
    };
    // Wraps an action that needs only the section. The action is captured by value because the
    // returned case outlives this call.
    const auto flushed = [](const char* name, std::function<void(CSectionDc&)> point) {
        return SCase{name, [point](CSectionDc& section, cairo_surface_t*&) {
                         point(section);
                     }};
    };
    const std::vector<SCase> cases = {
        {"the surface's last reference",
         [](CSectionDc&, cairo_surface_t*& surface) {
             cairo_surface_destroy(surface);
             surface = nullptr;
         }},
        flushed("SelectObject taking it out",
                [](CSectionDc& section) {
                    const HDC dc = CreateCompatibleDC(nullptr);
                    // A fresh memory DC holds the stock bitmap; selecting that here pushes the
                    // section out of its own DC.
                    SelectObject(section.dc, GetCurrentObject(dc, OBJ_BITMAP));
                    DeleteDC(dc);
                }),
        flushed("DeleteDC",
                [](CSectionDc& section) {
                    DeleteDC(section.dc);
                    // Gives the section a live DC again in place of the deleted one.
                    section.dc = CreateCompatibleDC(nullptr);
                }),
        flushed("BitBlt from it",
                [](CSectionDc& section) {
                    CSectionDc other(8, 8);
                    BitBlt(other.dc, 0, 0, 8, 8, section.dc, 0, 0, SRCCOPY);
                }),
        flushed("BitBlt onto it",
                [](CSectionDc& section) {
                    CSectionDc other(8, 8);
                    // The blit touches only pixels 6 and 7 in each direction, away from the pixels
                    // checked below, so the red found there must come from the shadow.
                    BitBlt(section.dc, 6, 6, 2, 2, other.dc, 0, 0, SRCCOPY);
                }),
        flushed("GetPixel", [](CSectionDc& section) { GetPixel(section.dc, 7, 7); }),
        flushed("GetObject",
                [](CSectionDc& section) {
                    BITMAP description{};
                    GetObjectW(section.bitmap, sizeof description, &description);
                }),
        flushed("GdiFlush", [](CSectionDc&) { GdiFlush(); }),
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        for (const int bitCount : {24, 16, 8}) {
            SCOPED_TRACE(std::to_string(bitCount) + " bits");
            // Red is at palette index 1, which is the byte value the 8-bit check looks for.
            CSectionDc section(bitCount == 8 ? MakeInfo(8, 8, 8, {kBlack, kRed, kBlue})
                                             : MakeInfo(8, 8, bitCount));
            cairo_surface_t* surface = CreateCairoSurfaceForDC(section.dc);
            FillWithCairo(surface, 0, 0, 4, 4, kRed);
            each.point(section, surface);
            // Bottom-up memory: the top-left quarter is in the last rows.
            const auto at = [&](int x, int y) {
                const unsigned char* row = section.bits + (7 - y) * section.stride;
                switch (bitCount) {
                case 24:
                    return Pixel24(section, x, 7 - y);
                case 16:
                    // Red in the 5-5-5 layout is 0x7C00, and its high byte is stored second.
                    return row[x * 2 + 1] == 0x7C ? kRed : kBlack;
                default:
                    return row[x] == 1 ? kRed : kBlack;
                }
            };
            EXPECT_EQ(at(1, 1), kRed);
            EXPECT_EQ(at(3, 3), kRed);
            // The first pixel diagonally outside the quarter shows that the write-back did not
            // spread the red too far.
            EXPECT_EQ(at(4, 4), kBlack);
            if (surface)
                cairo_surface_destroy(surface);
        }
    }
}

// Write-back must cover the area of every clip the DC had during the surface's life. Using just
// the current clip, or just the first, would lose one of the three fills.
TEST_F(BitmapBridge, DrawingUnderEveryClipASurfaceSawIsWrittenBack) {
    CSectionDc section(8, 8, 24);
    const HRGN left = CreateRectRgn(0, 0, 4, 8);
    SelectClipRgn(section.dc, left);
    cairo_surface_t* surface = CreateCairoSurfaceForDC(section.dc);
    FillWithCairo(surface, 0, 0, 4, 4, kRed);
    GdiFlush();
    // The clip moves while the surface lives; what it now allows is drawn and kept too, and what
    // was drawn before the flush is not lost by a later one.
    const HRGN right = CreateRectRgn(4, 0, 8, 8);
    SelectClipRgn(section.dc, right);
    FillWithCairo(surface, 4, 4, 4, 4, kBlue);
    GdiFlush();
    // This lies outside the DC's present clip, which starts at x = 4, yet it is expected in
    // memory.
    FillWithCairo(surface, 0, 5, 2, 2, kGreen); // inside the first clip, after a flush
    cairo_surface_destroy(surface);
    // The section is bottom-up, so memory row 6 is picture row 1; the blue and green checks use
    // memory row 1, which is picture row 6.
    EXPECT_EQ(Pixel24(section, 1, 6), kRed);
    EXPECT_EQ(Pixel24(section, 6, 1), kBlue);
    EXPECT_EQ(Pixel24(section, 1, 1), kGreen);
    DeleteObject(left);
    DeleteObject(right);
}

// Memory DCs start out with the same 1 by 1 stock bitmap, so a pixel drawn through one must show
// in the other, in both directions: first cairo to GDI, then GDI to GDI after the surface is gone.
TEST_F(BitmapBridge, FreshMemoryDcsShareTheStockBitmapWhateverTheirSurfacesDo) {
    const HDC first = CreateCompatibleDC(nullptr);
    const HDC second = CreateCompatibleDC(nullptr);
    cairo_surface_t* surface = CreateCairoSurfaceForDC(first);
    FillWithCairo(surface, 0, 0, 1, 1);
    cairo_surface_destroy(surface); // the shadow stays for the DCs still drawing on it
    EXPECT_EQ(GetPixel(second, 0, 0), kWhite);
    const RECT pixel{0, 0, 1, 1};
    const HBRUSH black = CreateSolidBrush(kBlack);
    FillRect(second, &pixel, black);
    EXPECT_EQ(GetPixel(first, 0, 0), kBlack);
    DeleteObject(black);
    DeleteDC(first);
    DeleteDC(second);
}

TEST_F(BitmapBridge, TextDrawnOnAShadowedSectionReachesItsMemory) {
    // A 1-bit section's shadow holds palette indices: text in the colour of index 0 must clear
    // bits, not draw nothing.
    struct SCase {
        int bitCount;
        COLORREF background;
        COLORREF text;
    };
    for (const SCase& c :
         {SCase{24, kWhite, kBlack}, SCase{1, kWhite, kBlack}, SCase{1, kBlack, kWhite}}) {
        for (const bool drawText : {true, false}) {
            SCOPED_TRACE(std::to_string(c.bitCount) + (drawText ? " DrawTextW" : " TextOutW") +
                         (c.text == kBlack ? " black on white" : " white on black"));
            CSectionDc section(MakeInfo(40, 16, c.bitCount, {kBlack, kWhite}));
            const RECT all{0, 0, 40, 16};
            const HBRUSH background = CreateSolidBrush(c.background);
            FillRect(section.dc, &all, background);
            DeleteObject(background);
            SetTextColor(section.dc, c.text);
            SetBkMode(section.dc, TRANSPARENT);
            if (drawText) {
                // DrawTextW takes a pointer to a RECT it may change, so it gets a copy.
                RECT rect = all;
                DrawTextW(section.dc, u"Hi", -1, &rect, 0);
            } else {
                TextOutW(section.dc, 2, 0, u"Hi", 2);
                GdiFlush(); // text waits in the shadow until a write-back point
            }
            int inked = 0;
            // Only pixels of exactly the text colour count; blended glyph edges do not. The limit
            // is low because the exact number depends on the font.
            for (int row = 0; row < 16; ++row) {
                for (int x = 0; x < 40; ++x)
                    inked += GetPixel(section.dc, x, row) == c.text;
            }
            EXPECT_GT(inked, 10);
        }
    }
}

TEST_F(BitmapBridge, A24BitSectionWhoseMemoryNobodyHoldsShowsWhatWasDrawnToEachReader) {
    // Drawn through cairo and GDI in one DC, then read in another: the memory lags behind the
    // shadow until a reader needs it, and a 24-bit section has no alpha to carry between DCs.
    struct SCase {
        const char* name;
        // One signature serves all the readers: some go through the DC, the last needs only the
        // bitmap.
        std::function<COLORREF(HDC dc, HBITMAP bitmap, int x, int y)> read;
    };
    const std::vector<SCase> cases = {
        {"BitBlt from it",
         [](HDC dc, HBITMAP, int x, int y) {
             // The target is top-down with 32 bits, so y is its memory row directly. The return
             // value swaps red and blue to turn ARGB into a COLORREF.
             CSectionDc target(8, -8);
             BitBlt(target.dc, 0, 0, 8, 8, dc, 0, 0, SRCCOPY);
             std::uint32_t argb;
             std::memcpy(&argb, target.bits + y * target.stride + x * 4, 4);
             return static_cast<COLORREF>(((argb >> 16) & 0xFF) | (argb & 0xFF00) |
                                          ((argb & 0xFF) << 16));
         }},
        {"GetPixel",
         [](HDC dc, HBITMAP, int x, int y) {
             return GetPixel(dc, x, y);
         }},
        {"its memory from GetObject",
         [](HDC, HBITMAP bitmap, int x, int y) {
             BITMAP description{};
             GetObjectW(bitmap, sizeof description, &description);
             const auto* row = static_cast<const unsigned char*>(description.bmBits) +
                               (7 - y) * description.bmWidthBytes; // bottom-up
             return static_cast<COLORREF>(row[x * 3 + 2] | (row[x * 3 + 1] << 8) |
                                          (row[x * 3] << 16));
         }},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        const SBitmapInfo info = MakeInfo(8, 8, 24);
        // The null in place of a bits pointer means the test never receives the memory's address,
        // so no one outside can look at it until GetObjectW gives it out.
        const HBITMAP bitmap =
            CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
        const HDC first = CreateCompatibleDC(nullptr);
        HGDIOBJ stock = SelectObject(first, bitmap);
        cairo_surface_t* surface = CreateCairoSurfaceForDC(first);
        FillWithCairo(surface, 0, 0, 4, 4, kRed);
        cairo_t* cairo = cairo_create(surface);
        // CLEAR leaves zero alpha in a surface that has alpha. A 24-bit section cannot store that,
        // so the area must count as opaque black.
        cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
        cairo_rectangle(cairo, 4, 0, 4, 4);
        cairo_fill(cairo);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        const RECT corner{4, 4, 8, 8};
        const HBRUSH green = CreateSolidBrush(kGreen);
        FillRect(first, &corner, green);
        DeleteObject(green);
        // A bitmap can be selected into only one DC at a time, so it has to leave this one before
        // the second DC can take it.
        SelectObject(first, stock);
        DeleteDC(first);

        const HDC second = CreateCompatibleDC(nullptr);
        stock = SelectObject(second, bitmap);
        // Under what is cleared lies opaque black: drawing behind it shows nothing.
        surface = CreateCairoSurfaceForDC(second);
        cairo = cairo_create(surface);
        // DEST_OVER paints only where the destination is not opaque. Had the cleared area kept
        // zero alpha, pixel 6, 1 would turn white here.
        cairo_set_operator(cairo, CAIRO_OPERATOR_DEST_OVER);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        // A blit onto it lands between what was drawn.
        CSectionDc blue(1, 1);
        const RECT pixel{0, 0, 1, 1};
        const HBRUSH brush = CreateSolidBrush(kBlue);
        FillRect(blue.dc, &pixel, brush);
        DeleteObject(brush);
        // Pixel 0, 7 is the bottom left corner, clear of the red, cleared and green quarters.
        BitBlt(second, 0, 7, 1, 1, blue.dc, 0, 0, SRCCOPY);

        EXPECT_EQ(each.read(second, bitmap, 1, 1), kRed);
        EXPECT_EQ(each.read(second, bitmap, 6, 1), kBlack);
        EXPECT_EQ(each.read(second, bitmap, 6, 6), kGreen);
        EXPECT_EQ(each.read(second, bitmap, 0, 7), kBlue);
        SelectObject(second, stock);
        DeleteDC(second);
        DeleteObject(bitmap);
    }
}

// Once the address is out, a caller can write to the memory with no GDI call to announce it. From
// then on the section must take in such changes and also keep its own drawing current there.
TEST_F(BitmapBridge, A24BitSectionFollowsItsMemoryOnceGetObjectHandsItOut) {
    const SBitmapInfo info = MakeInfo(4, -4, 24);
    const HBITMAP bitmap =
        CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ stock = SelectObject(dc, bitmap);
    cairo_surface_t* surface = CreateCairoSurfaceForDC(dc);
    FillWithCairo(surface, 0, 0, 4, 4, kRed);
    cairo_surface_destroy(surface);
    SelectObject(dc, stock);

    BITMAP description{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof description, &description),
              static_cast<int>(sizeof description));
    auto* memory = static_cast<unsigned char*>(description.bmBits);
    EXPECT_EQ(memory[2], 0xFF); // red, drawn before the address went out
    // Bytes lie in the order B, G, R, so setting byte 0 of a red pixel adds full blue.
    memory[0] = 0xFF;           // the first pixel turns magenta in memory alone
    SelectObject(dc, bitmap);
    // Reading red alone here would mean that the shadow from before the change was used again.
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed | kBlue);
    // Drawing now reaches the memory at each write-back point, without a reader asking.
    surface = CreateCairoSurfaceForDC(dc);
    FillWithCairo(surface, 3, 3, 1, 1, kGreen);
    cairo_surface_destroy(surface);
    // Pixel 3, 3 of a top-down section: with 12 bytes to a row this is byte 36 + 9 = 45. It is
    // read through the pointer, so no GDI call can trigger the write-back.
    const unsigned char* last = memory + 3 * description.bmWidthBytes + 3 * 3;
    EXPECT_EQ(last[0] | (last[1] << 8) | (last[2] << 16), 0x00FF00);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed | kBlue); // the write-back kept the memory's own change
    SelectObject(dc, stock);
    DeleteDC(dc);
    DeleteObject(bitmap);
}
