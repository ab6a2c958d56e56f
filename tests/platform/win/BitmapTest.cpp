/*
 * Draws a known colour pattern into GDI bitmaps through memory DCs and checks what comes back,
 * both through GDI calls and in the raw memory of DIB sections. Most of the sections are described
 * by MakeInfo, and CSectionDc keeps one selected into its own DC while a test uses it. The later
 * tests turn to ownership: a bitmap selected into a DC, or held by a saved level of one, can be
 * neither deleted nor selected elsewhere. That is why their selects, restores and deletes come in
 * a strict order, and why moving one changes what the next call answers.
 */
#include "BitmapTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/GdiCairo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using namespace Tovik::Platform::Win;
using namespace WinTest::Colours;
using WinTest::CSectionDc;
using WinTest::MakeInfo;
using WinTest::SBitmapInfo;

using Bitmaps = CWindowSystemTest;

namespace {

// One pixel format for the round trip. The sign of the height follows topDown, and masks565
// switches the header from BI_RGB to BI_BITFIELDS.
struct SDepthCase {
    const char* name;
    int bitCount;
    bool topDown;
    bool masks565;
    // The bytes of pixel (1, 0), the top row's second pixel, at its place in memory.
    std::vector<unsigned char> secondPixel;
};

} // namespace

TEST_F(Bitmaps, EveryDepthRoundTripsThroughBitBltAndKeepsWindowsMemoryLayout) {
    const std::vector<SDepthCase> cases = {
        {"1 bit top-down", 1, true, false, {0x40}}, // white = index 1, second bit from the top
        {"1 bit bottom-up", 1, false, false, {0x40}},
        {"4 bits", 4, false, false, {0x01}}, // red = index 1 in the low nibble
        {"8 bits", 8, true, false, {0x01}},
        {"16 bits 5-5-5", 16, false, false, {0x00, 0x7C}},
        {"16 bits 5-6-5", 16, true, true, {0x00, 0xF8}},
        {"24 bits", 24, false, false, {0x00, 0x00, 0xFF}},
        {"32 bits top-down", 32, true, false, {0x00, 0x00, 0xFF, 0xFF}},
        {"32 bits bottom-up", 32, false, false, {0x00, 0x00, 0xFF, 0xFF}},
    };
    constexpr int kWidth = 5; // odd, so that rows need padding
    constexpr int kHeight = 3;
    for (const SDepthCase& each : cases) {
        SCOPED_TRACE(each.name);
        // The order matches the palettes given to MakeInfo below, so a position in this list is
        // also the pixel value stored at 1, 4 and 8 bits. One bit can tell only two colours apart,
        // hence the shorter list.
        const std::vector<COLORREF> colours =
            each.bitCount == 1 ? std::vector<COLORREF>{kBlack, kWhite}
                               : std::vector<COLORREF>{kBlack, kRed, kGreen, kBlue, kWhite};
        // Pixel (1, 0) takes entry 1: white at 1 bit, red otherwise, which is what secondPixel
        // expects. With five colours each row starts two entries further on (0, 2, 4), so rows
        // stored upside down or swapped would show.
        const auto colourAt = [&](int x, int y) {
            return colours[(x + 2 * y) % colours.size()];
        };

        // The negative height makes this 32-bit source top-down. SetPixel answers the colour it
        // really stored, so the assertion proves that the pattern is exact before anything is
        // copied from it.
        CSectionDc source(kWidth, -kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(SetPixel(source.dc, x, y, colourAt(x, y)), colourAt(x, y));
        }
        SBitmapInfo info;
        // Up to 8 bits a pixel is an index and means nothing without a colour table. Deeper
        // formats hold the colour itself and get no palette.
        if (each.bitCount <= 8) {
            info = each.bitCount == 1
                       ? MakeInfo(kWidth, 0, 1, {kBlack, kWhite})
                       : MakeInfo(kWidth, 0, each.bitCount, {kBlack, kRed, kGreen, kBlue, kWhite});
        } else {
            info = MakeInfo(kWidth, 0, each.bitCount);
        }
        info.header.biHeight = each.topDown ? -kHeight : kHeight;
        // The three masks take the place of the first colour table entries, right behind the
        // header. Without them a 16-bit BI_RGB bitmap is read as 5-5-5, where red is 0x7C00
        // instead of 0xF800.
        if (each.masks565) {
            const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
            info.header.biCompression = BI_BITFIELDS;
            std::memcpy(info.colours, masks, sizeof masks);
        }
        CSectionDc section(info);
        ASSERT_NE(section.bitmap, nullptr);
        ASSERT_TRUE(BitBlt(section.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY));
        // Copying back to 32 bits tests the read direction of BitBlt apart from GetPixel, which
        // could be right on its own.
        CSectionDc back(kWidth, -kHeight);
        ASSERT_TRUE(BitBlt(back.dc, 0, 0, kWidth, kHeight, section.dc, 0, 0, SRCCOPY));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                EXPECT_EQ(GetPixel(section.dc, x, y), colourAt(x, y)) << x << ", " << y;
                EXPECT_EQ(GetPixel(back.dc, x, y), colourAt(x, y)) << x << ", " << y;
            }
        }

        // GDI's own drawing lands the same way (through the palette, or a shadow).
        ASSERT_NE(colourAt(3, 2), kBlack);
        // The right and bottom edges of a RECT are excluded, so this covers the single pixel (3,
        // 2). It starts out as entry 7 % 5 = 2, green, or as 7 % 2 = 1, white, at 1 bit, so black
        // is a visible change.
        const RECT one{3, 2, 4, 3};
        const HBRUSH brush = CreateSolidBrush(kBlack);
        FillRect(section.dc, &one, brush);
        DeleteObject(brush);
        EXPECT_EQ(GetPixel(section.dc, 3, 2), kBlack);
        EXPECT_EQ(GetPixel(section.dc, 4, 2), colourAt(4, 2));

        DIBSECTION description{};
        ASSERT_EQ(GetObjectW(section.bitmap, sizeof description, &description),
                  static_cast<int>(sizeof description));
        EXPECT_EQ(description.dsBm.bmWidthBytes, section.stride); // rows padded to 4 bytes
        // bmHeight is the plain number of rows, while biHeight keeps the sign that tells the row
        // order.
        EXPECT_EQ(description.dsBm.bmHeight, kHeight);
        EXPECT_EQ(description.dsBmih.biHeight, info.header.biHeight);
        EXPECT_EQ(description.dsBm.bmBits, section.bits);
        const int topRow = each.topDown ? 0 : kHeight - 1; // bottom-up memory starts at the bottom
        // Steps one whole pixel into the top row. At 24 bits bottom-up the stride is 16, so the
        // pixel starts at 2 * 16 + 3 = 35. Below 8 bits the second pixel shares the row's first
        // byte, so nothing is added.
        const unsigned char* pixel =
            section.bits + topRow * section.stride + (each.bitCount >= 8 ? each.bitCount / 8 : 0);
        const std::vector<unsigned char> stored(pixel, pixel + each.secondPixel.size());
        // The first byte also holds neighbouring pixels at these depths, so all but the second
        // pixel's bits are masked off. From 8 bits up the pixel has its bytes to itself and they
        // are compared whole.
        if (each.bitCount == 1)
            EXPECT_EQ(stored[0] & 0x40, each.secondPixel[0]);
        else if (each.bitCount == 4)
            EXPECT_EQ(stored[0] & 0x0F, each.secondPixel[0]);
        else
            EXPECT_EQ(stored, each.secondPixel);
    }
}

TEST_F(Bitmaps, SizesBeyondTheCapsAndMalformedRequestsFailBeforeAllocating) {
    struct SCase {
        const char* name;
        LONG width;
        LONG height;
        int bitCount;
    };
    // Each case is meant to break one limit alone. The sides beyond 32768 use 1 bit, so their
    // memory stays tiny: 32769 pixels need 4100 bytes. In the 1 GiB case a row takes 32768 * 4 =
    // 131072 bytes; 8192 rows would be exactly 1 GiB and 8193 are one too many. INT_MIN has no
    // positive counterpart in an int, so its height cannot simply be negated.
    const SCase cases[] = {
        {"zero width", 0, 10, 32},
        {"zero height", 10, 0, 32},
        {"a side beyond 32768", 32769, 1, 1},
        {"a top-down side beyond 32768", 1, -32769, 1},
        {"the lowest height", 1, INT_MIN, 32},
        {"more than 1 GiB", 32768, 8193, 32},
        {"the widest row overflowing 32 bits", INT_MAX, 1, 32},
        {"an unknown depth", 10, 10, 2},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        const SBitmapInfo info = MakeInfo(each.width, each.height, each.bitCount);
        // Starting from a non-null value shows that the failing call itself writes the null.
        void* bits = reinterpret_cast<void*>(1);
        SetLastError(0);
        EXPECT_EQ(CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0),
                  nullptr);
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The masks do not overlap and each is unbroken, yet four bits per channel is refused as a
    // layout.
    SBitmapInfo odd = MakeInfo(4, 4, 16);
    odd.header.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF000, 0x0F00, 0x00F0};
    std::memcpy(odd.colours, masks, sizeof masks);
    EXPECT_EQ(CreateDIBSection(nullptr, odd.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    const SBitmapInfo fine = MakeInfo(4, 4, 32);
    EXPECT_EQ(CreateDIBSection(nullptr, fine.Info(), 1 /* palette indices */, nullptr, nullptr, 0),
              nullptr);
    // The limit on a side holds for compatible bitmaps as well, not just for sections.
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 40000, 10), nullptr);

    // The largest allowed side still works.
    const SBitmapInfo largest = MakeInfo(32768, -1, 32);
    const HBITMAP bitmap =
        CreateDIBSection(nullptr, largest.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    EXPECT_NE(bitmap, nullptr);
    DeleteObject(bitmap);

    // An 8-bit section whose ARGB32 shadow would pass the cap has none: cairo cannot draw on
    // it, GDI's pixel access still can.
    const CSectionDc large(MakeInfo(16385, 16385, 8, {kBlack, kRed}));
    ASSERT_NE(large.bitmap, nullptr);
    EXPECT_EQ(CreateCairoSurfaceForDC(large.dc), nullptr);
    const RECT rect{0, 0, 10, 10};
    EXPECT_EQ(FillRect(large.dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
    EXPECT_EQ(SetPixel(large.dc, 16384, 0, kRed), kRed);
    EXPECT_EQ(GetPixel(large.dc, 16384, 0), kRed);
    EXPECT_EQ(large.bits[std::size_t{16384} * large.stride + 16384], 1); // top row: last in memory
}

TEST_F(Bitmaps, CompatibleBitmapsFollowASelectedDibSectionElseAre32BitDeviceBitmaps) {
    // The mid grey is in the palette so that the SetPixel check below can be answered exactly. A
    // new bitmap that had lost this colour table could not give the same grey back.
    const SBitmapInfo grey = MakeInfo(4, 4, 8, {kBlack, 0x808080, kWhite});
    struct SCase {
        const char* name;
        SBitmapInfo info;
    };
    const SCase cases[] = {
        {"32 bits top-down", MakeInfo(4, -4, 32)},
        {"32 bits bottom-up", MakeInfo(4, 4, 32)},
        {"8 bits with a palette", grey},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        const CSectionDc section(each.info);
        const HBITMAP made = CreateCompatibleBitmap(section.dc, 7, 3);
        DIBSECTION description{};
        // The full DIBSECTION size as answer shows that the new bitmap is a section too. Depth,
        // row order and colour count come from the selected section, while the 7 x 3 size comes
        // from the call.
        ASSERT_EQ(GetObjectW(made, sizeof description, &description),
                  static_cast<int>(sizeof description));
        EXPECT_EQ(description.dsBm.bmBitsPixel, each.info.header.biBitCount);
        EXPECT_NE(description.dsBm.bmBits, nullptr);
        EXPECT_EQ(description.dsBmih.biHeight, each.info.header.biHeight < 0 ? -3 : 3);
        EXPECT_EQ(description.dsBmih.biClrUsed, each.info.header.biClrUsed);
        // Drawn through a DC, it answers in the same colours as the section (the palette came).
        const HDC dc = CreateCompatibleDC(section.dc);
        const HGDIOBJ previous = SelectObject(dc, made);
        EXPECT_EQ(SetPixel(dc, 1, 1, 0x808080), 0x808080u);
        // The bitmap has to leave the DC before DeleteObject, which refuses a selected one.
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(made);
    }

    // A plain memory DC (holding its 1 x 1 monochrome bitmap) and the screen give 32 bits.
    const HDC memory = CreateCompatibleDC(nullptr);
    const HDC screen = GetDC(nullptr);
    for (const HDC dc : {memory, screen}) {
        const HBITMAP made = CreateCompatibleBitmap(dc, 5, 6);
        // dsBm is the first member of DIBSECTION, so a shorter answer of just a BITMAP still lands
        // in the right fields.
        DIBSECTION description{};
        EXPECT_EQ(GetObjectW(made, sizeof description, &description),
                  static_cast<int>(sizeof(BITMAP))); // no DIBSECTION for a device bitmap
        EXPECT_EQ(description.dsBm.bmBitsPixel, 32);
        EXPECT_EQ(description.dsBm.bmWidth, 5);
        EXPECT_EQ(description.dsBm.bmHeight, 6);
        EXPECT_EQ(description.dsBm.bmBits, nullptr);
        DeleteObject(made);
    }
    ReleaseDC(nullptr, screen);
    DeleteDC(memory);
}

TEST_F(Bitmaps, SelectionAnswersThePreviousObjectAndGetCurrentObjectFollowsIt) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ initial = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP description{};
    ASSERT_EQ(GetObjectW(initial, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmWidth, 1); // the 1 x 1 monochrome bitmap
    EXPECT_EQ(description.bmBitsPixel, 1);

    const SBitmapInfo info = MakeInfo(3, -3, 32);
    const HBITMAP first = CreateDIBSection(dc, info.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    // The DC still holds its initial bitmap here, as the section made above is not selected yet.
    // This one is therefore a device bitmap and not a second section.
    const HBITMAP second = CreateCompatibleBitmap(dc, 2, 2);
    EXPECT_EQ(SelectObject(dc, first), initial);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), first);
    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), second);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_REGION), nullptr);
    const HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(dc, brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);

    // A bitmap lives in one DC at a time, and while there it cannot be deleted.
    const HDC other = CreateCompatibleDC(dc);
    SetLastError(0);
    EXPECT_EQ(SelectObject(other, second), nullptr);
    EXPECT_FALSE(DeleteObject(second));
    EXPECT_EQ(GetObjectW(second, sizeof description, &description),
              static_cast<int>(sizeof description)); // still valid
    // Putting the initial bitmap back releases the second one, so the same DeleteObject that
    // failed above now succeeds and the handle goes dead.
    EXPECT_EQ(SelectObject(dc, initial), second);
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_EQ(GetObjectW(second, sizeof description, &description), 0);

    // DeleteDC leaves its bitmap alive, free to be deleted.
    SelectObject(other, first);
    EXPECT_FALSE(DeleteObject(first));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(first));
    // Deleting the stock bitmap answers success without doing anything, which the next check
    // shows: the DC still has it selected.
    EXPECT_TRUE(DeleteObject(initial)); // the stock bitmap is never deleted
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), initial);
    // A stock brush takes the red one's place first, so that the red brush is no longer selected
    // when it is deleted.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    DeleteDC(dc);
}

TEST_F(Bitmaps, SaveAndRestoreCoverTheSelectedBitmap) {
    const SBitmapInfo info = MakeInfo(2, -2, 32);
    void* firstBits = nullptr;
    const HBITMAP first =
        CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &firstBits, nullptr, 0);
    const HBITMAP second =
        CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ initial = SelectObject(dc, first);
    // SaveDC answers the depth of the saved stack, so the first level is 1. That level now refers
    // to the first bitmap and keeps it in use after another is selected.
    EXPECT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(SelectObject(dc, second), first);
    EXPECT_FALSE(DeleteObject(first)); // a saved level holds it
    const HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, first), nullptr);

    // -1 means the level saved last. Restoring it selects the first bitmap again and lets go of
    // the second.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), first);
    SetPixel(dc, 1, 0, kRed); // drawing lands in the restored bitmap
    // The section is top-down and two pixels wide, so pixel (1, 0) is the second 32-bit value in
    // memory. Red is 0x0000FF as a COLORREF but 0xFFFF0000 here, with opaque alpha on top.
    EXPECT_EQ(static_cast<const std::uint32_t*>(firstBits)[1], 0xFFFF0000u);
    EXPECT_NE(SelectObject(other, second), nullptr); // no level holds it any more
    SelectObject(dc, initial);
    EXPECT_TRUE(DeleteObject(first));
    DeleteDC(other); // DeleteDC lets go of what it holds
    EXPECT_TRUE(DeleteObject(second));
    DeleteDC(dc);
}
