/*
 * Builds tiny BMP files byte by byte, loads them through LoadImageA and LoadImageW, and checks
 * which ones yield a bitmap and with what pixels; a last test draws stock icons and inspects a
 * window capture. An SBmp describes one file, Build turns it into bytes with Put and Encode,
 * WriteFile stores them, and Load hands the path to the image loader. The valid and the malformed
 * cases share this path, so a change to Build affects both tests. The caller owns a loaded bitmap
 * and deletes it.
 */
#include "BitmapTestSupport.h"
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Gdi.h"
#include "win/Images.h"
#include "win/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Tovik::Platform::Win;
using namespace WinTest::Colours;
using WinTest::MakeWindow;

using Images = CWindowSystemTest;

namespace {

// COLORREF values: red in the low byte.
constexpr COLORREF kYellow = 0x00FFFF;
// 3 x 2 pixels, top row first; every channel 0 or 255 so that each depth keeps the colours.
using Grid = std::array<COLORREF, 6>;
// Six different colours, so a palette built from this grid has six entries and needs at least 4
// bits per pixel.
constexpr Grid kColours = {kRed, kGreen, kBlue, kWhite, kBlack, kYellow};
// White comes first, so it gets palette index 0 and black gets 1, which fits the 1-bit case.
constexpr Grid kTwoColours = {kWhite, kBlack, kBlack, kBlack, kWhite, kWhite};

// A BMP file made field by field, so that a case can make any field lie.
struct SBmp {
    int headerSize = 40;
    int width = 3;
    int height = 2; // bottom-up unless negative
    int planes = 1;
    int bits = 24;
    std::uint32_t compression = 0;
    // Written from offset 54 whatever the header size: just behind a 40-byte header, which ends at
    // 14 + 40 = 54.
    std::vector<std::uint32_t> masks{}; // bit fields: after a 40-byte header, else in it
    int paletteEntries = -1;            // -1: the colours of the grid
    std::uint32_t coloursUsed = 0;
    std::uint32_t alpha = 0xFF; // of 32-bit pixels
    // Changes only the offset recorded in the file; the pixels themselves stay right after the
    // palette.
    long long offset = -1;      // -1: right after the palette
    std::uint32_t sizeImage = 0;
    std::size_t cut = 0; // bytes cut off the end
    bool withPixels = true;
    Grid grid = kColours;
};

// Stores the low bytes of the value in little-endian order and grows the buffer with zeros when it
// is too short, so fields can be written with gaps between them. For example, the value 40 in 4
// bytes becomes 28 00 00 00 in hex.
void Put(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value, int bytes) {
    if (out.size() < at + static_cast<std::size_t>(bytes))
        out.resize(at + static_cast<std::size_t>(bytes));
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t Channel(COLORREF colour, int shift) {
    return (colour >> shift) & 0xFF;
}

// The pixel as the file stores it at its depth.
std::uint32_t Encode(const SBmp& bmp, COLORREF colour, const std::vector<COLORREF>& palette) {
    const std::uint32_t r = Channel(colour, 0), g = Channel(colour, 8), b = Channel(colour, 16);
    // The stored value is the palette index. The search finds a match because Build collects the
    // palette from the same grid.
    if (bmp.bits <= 8)
        return static_cast<std::uint32_t>(std::find(palette.begin(), palette.end(), colour) -
                                          palette.begin());
    // Keeps the top 5, 6 and 5 bits of the channels: full red gives 31 << 11 = 0xF800 and full
    // green 63 << 5 = 0x07E0, matching the masks the valid case passes.
    if (bmp.bits == 16 && bmp.compression == 3) // 5-6-5
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    // Without bit fields green has only 5 bits and the top bit stays clear, so white is 0x7FFF.
    if (bmp.bits == 16)
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    if (bmp.bits == 32 && bmp.compression == 3) // R, G, B, A from the low byte up
        return r | (g << 8) | (b << 16) | (bmp.alpha << 24);
    // Uncompressed 24-bit and 32-bit pixels have blue in the lowest byte, the reverse of a
    // COLORREF, so red and blue change places.
    return b | (g << 8) | (r << 16) | (bmp.bits == 32 ? bmp.alpha << 24 : 0);
}

std::vector<unsigned char> Build(const SBmp& bmp) {
    // Collects the distinct colours in order of first appearance; that order defines the indices
    // Encode writes.
    std::vector<COLORREF> palette;
    for (COLORREF colour : bmp.grid) {
        if (std::find(palette.begin(), palette.end(), colour) == palette.end())
            palette.push_back(colour);
    }
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    // The gap up to offset 14 is filled with zeros here; the file size at 2 and the pixel offset
    // at 10 are set further down, once they are known.
    Put(out, 14, static_cast<std::uint32_t>(bmp.headerSize), 4);
    Put(out, 18, static_cast<std::uint32_t>(bmp.width), 4);
    Put(out, 22, static_cast<std::uint32_t>(bmp.height), 4);
    Put(out, 26, static_cast<std::uint32_t>(bmp.planes), 2);
    Put(out, 28, static_cast<std::uint32_t>(bmp.bits), 2);
    Put(out, 30, bmp.compression, 4);
    Put(out, 34, bmp.sizeImage, 4);
    Put(out, 46, bmp.coloursUsed, 4);
    // Pads the header to its claimed size, or cuts it: with a size of 12 the buffer shrinks to 26
    // bytes and the fields written beyond that are lost.
    out.resize(14 + static_cast<std::size_t>(bmp.headerSize));
    // Behind a 40-byte header the masks make the file longer; in a 124-byte header, which ends at
    // 138, they overwrite zeros inside it.
    for (std::size_t i = 0; i < bmp.masks.size(); ++i)
        Put(out, 54 + 4 * i, bmp.masks[i], 4);
    // An explicit count wins; otherwise only depths of up to 8 bits get a table, sized by the
    // colours in use.
    const int entries = bmp.paletteEntries >= 0 ? bmp.paletteEntries
                        : bmp.bits <= 8         ? static_cast<int>(palette.size())
                                                : 0;
    const std::size_t tableAt = out.size();
    for (int i = 0; i < entries; ++i) {
        // Entries beyond the colours in use are black, as in the 4-bit case with 16 entries, where
        // ten are filler.
        const COLORREF colour = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        Put(out, tableAt + 4 * static_cast<std::size_t>(i),
            Channel(colour, 16) | (Channel(colour, 8) << 8) | (Channel(colour, 0) << 16), 4);
    }
    const std::size_t pixelsAt = out.size();
    Put(out, 10, static_cast<std::uint32_t>(bmp.offset >= 0 ? bmp.offset : pixelsAt), 4);
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 *
    // 4 gives 12 bytes.
    const std::size_t stride = (static_cast<std::size_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
    const int rows = bmp.withPixels ? std::abs(bmp.height) : 0;
    // The new bytes are zero, which the OR in the sub-byte branch relies on and which also clears
    // the row padding.
    out.resize(pixelsAt + stride * static_cast<std::size_t>(rows));
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
        // In a bottom-up file the first stored row is the lowest one, so with two rows file row 0
        // holds y = 1.
        const int y = bmp.height < 0 ? fileRow : rows - 1 - fileRow;
        unsigned char* row = out.data() + pixelsAt + stride * static_cast<std::size_t>(fileRow);
        for (int x = 0; x < bmp.width; ++x) {
            const COLORREF colour = bmp.grid[static_cast<std::size_t>((y % 2) * 3 + x % 3)];
            const std::uint32_t value = Encode(bmp, colour, palette);
            if (bmp.bits < 8) {
                const int bit = x * bmp.bits;
                // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 shifts
                // by 4 and x = 1 by 0; at 1 bit, x = 2 shifts by 5.
                row[bit / 8] |= static_cast<unsigned char>(value << (8 - bmp.bits - bit % 8));
            } else {
                for (int i = 0; i < bmp.bits / 8; ++i)
                    row[static_cast<std::size_t>(x * bmp.bits / 8 + i)] =
                        static_cast<unsigned char>(value >> (8 * i));
            }
        }
    }
    // The cut comes before the size field is written, so that field gives the shortened length and
    // the header still describes the full image.
    out.resize(out.size() - std::min(bmp.cut, out.size()));
    Put(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    return out;
}

// The process id keeps test processes running side by side apart, but calls within one process
// reuse the same path and overwrite it. The temporary stream is closed at the end of its
// statement, so the bytes are on disk before the path is returned.
std::string WriteFile(const std::vector<unsigned char>& bytes) {
    const std::string path =
        ::testing::TempDir() + "tovik-image-test-" + std::to_string(getpid()) + ".bmp";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Removes the file before returning, so the checks on the bitmap run without it. The result is
// null when the loader refuses the file.
HBITMAP Load(const SBmp& bmp) {
    const std::string path = WriteFile(Build(bmp));
    const auto bitmap =
        static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_CREATEDIBSECTION | LR_DEFAULTSIZE | LR_LOADFROMFILE));
    std::remove(path.c_str());
    return bitmap;
}

} // namespace

TEST_F(Images, ValidBmpFilesLoadAsTopDownSectionsOfTheirDepth) {
    struct SCase {
        const char* name;
        SBmp bmp;
        int alphaAfter; // of the first pixel for 32-bit files
    };
    // The 32-bit cases differ in alpha: a channel that is 0 throughout is expected to come out
    // opaque, while 0x80 and 0x40 are kept. The 5-6-5 case has its masks behind the header, the V5
    // case inside it.
    const SCase cases[] = {
        {"24-bit bottom-up", SBmp{}, -1},
        {"24-bit top-down", SBmp{.height = -2}, -1},
        {"8-bit, short palette", SBmp{.bits = 8, .coloursUsed = 6}, -1},
        {"4-bit", SBmp{.bits = 4, .paletteEntries = 16}, -1},
        {"1-bit", SBmp{.bits = 1, .grid = kTwoColours}, -1},
        {"16-bit 5-5-5", SBmp{.bits = 16}, -1},
        {"16-bit 5-6-5 bit fields",
         SBmp{.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x1F}}, -1},
        {"32-bit, alpha all 0", SBmp{.bits = 32, .alpha = 0}, 255},
        {"32-bit, alpha kept", SBmp{.bits = 32, .alpha = 0x80}, 0x80},
        {"32-bit V5 bit fields with alpha",
         SBmp{.headerSize = 124,
              .bits = 32,
              .compression = 3,
              .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
              .alpha = 0x40},
         0x40},
    };
    const HDC memory = CreateCompatibleDC(nullptr);
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        const HBITMAP bitmap = Load(test.bmp);
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION section{};
        // Getting the full DIBSECTION size back shows that the bitmap is a section and not a plain
        // bitmap, for which only a BITMAP would be filled in.
        ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
        // Expected for bottom-up files too, so the loader has to reverse their rows.
        EXPECT_EQ(section.dsBmih.biHeight, -2); // top-down
        EXPECT_EQ(section.dsBm.bmBitsPixel, test.bmp.bits);
        if (test.alphaAfter >= 0) {
            // Byte 3 is the high byte of the top-left pixel, where 32-bit sections keep alpha.
            EXPECT_EQ(static_cast<const unsigned char*>(section.dsBm.bmBits)[3], test.alphaAfter);
        }
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(GetPixel(memory, x, y),
                          test.bmp.grid[static_cast<std::size_t>(y * 3 + x)])
                    << x << ", " << y;
        }
        // The bitmap has to leave the device context before DeleteObject, since a selected bitmap
        // can't be deleted properly.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
}

TEST_F(Images, MalformedBmpFilesGiveNull) {
    // Each case lies in one field; under AddressSanitizer a read past the file fails the test.
    struct SCase {
        const char* name;
        SBmp bmp;
    };
    // The plain 24-bit file has 54 header bytes and 24 pixel bytes, so an offset of 55 leaves 23
    // bytes and an image size of 12 covers one row of two. With 8 bits the six-entry palette fills
    // 54 to 77, so offset 62 falls inside it. Mask 0xFC00 shares bit 10 with 0x07E0, 0x05E0 has a
    // hole at bit 9, and 0x1F800 reaches bit 16. The 32768 x 32768 image needs 2^32 bytes, which
    // would wrap to 0 in 32-bit arithmetic.
    const SCase cases[] = {
        {"truncated by one byte", SBmp{.cut = 1}},
        {"truncated inside the header", SBmp{.cut = 40}},
        {"pixel offset past the end", SBmp{.offset = 1 << 20}},
        {"pixel offset into the header", SBmp{.offset = 20}},
        {"pixel offset into the palette", SBmp{.bits = 8, .coloursUsed = 6, .offset = 54 + 8}},
        {"pixel offset just short of the pixels", SBmp{.offset = 54 + 1}},
        {"more colours than the depth holds", SBmp{.bits = 4, .coloursUsed = 17}},
        {"palette past the end", SBmp{.bits = 8, .coloursUsed = 256}},
        {"unknown header size", SBmp{.headerSize = 12}},
        {"zero width", SBmp{.width = 0}},
        {"zero height", SBmp{.height = 0}},
        {"two planes", SBmp{.planes = 2}},
        {"unknown depth", SBmp{.bits = 2}},
        {"run-length compression", SBmp{.bits = 8, .compression = 1}},
        {"bit fields at 24 bits", SBmp{.compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}},
        {"overlapping masks", SBmp{.bits = 16, .compression = 3, .masks = {0xFC00, 0x07E0, 0x1F}}},
        {"broken mask", SBmp{.bits = 16, .compression = 3, .masks = {0xF800, 0x05E0, 0x1F}}},
        {"mask wider than the pixel",
         SBmp{.bits = 16, .compression = 3, .masks = {0x1F800, 0x07E0, 0x1F}}},
        {"image size smaller than the rows", SBmp{.sizeImage = 12}},
        // Headers claiming huge images, with no pixels: refused before anything is allocated.
        {"wider than the cap", SBmp{.width = 40000, .withPixels = false}},
        {"larger than 1 GiB",
         SBmp{.width = 32768, .height = 32768, .bits = 32, .withPixels = false}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        const HBITMAP bitmap = Load(test.bmp);
        EXPECT_EQ(bitmap, nullptr);
        if (bitmap)
            DeleteObject(bitmap);
    }
    // A 40-byte header with bit fields, cut where the masks would be.
    std::vector<unsigned char> masksCut =
        Build(SBmp{.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x1F}});
    // Leaves the first 4-byte mask whole and the second one half present.
    masksCut.resize(54 + 6);
    const std::string cutPath = WriteFile(masksCut);
    EXPECT_EQ(LoadImageA(nullptr, cutPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    std::remove(cutPath.c_str());
    // Neither a missing file, a module resource nor a stretched size is offered.
    EXPECT_EQ(LoadImageA(nullptr, "/nonexistent/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);
    // This file serves the three loads below, so it is removed only after the last one.
    const std::string path = WriteFile(Build(SBmp{}));
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 6, 4, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr);
    const std::u16string widePath(path.begin(), path.end()); // an ASCII path
    const HANDLE exact = LoadImageW(nullptr, widePath.c_str(), IMAGE_BITMAP, 3, 2, LR_LOADFROMFILE);
    EXPECT_NE(exact, nullptr); // the image's own size is accepted
    DeleteObject(static_cast<HGDIOBJ>(exact));
    std::remove(path.c_str());
}

TEST_F(Images, DrawIconDrawsTheGlyphAtItsPlaceWithinTheClip) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 60});
    driver.Pump();
    const HDC hdc = GetDC(hwnd);
    const RECT all{0, 0, 100, 60};
    FillRect(hdc, &all, GetSysColorBrush(COLOR_WINDOW));
    // The clip is set while the origin is still 0, so it stays at device x 0 to 59. Set after the
    // origin moved, it would cover 10 to 69.
    IntersectClipRect(hdc, 0, 0, 60, 60);
    // Moves both icons by (10, 5): the first lands at x = 10 and the second at x = 50, ten columns
    // short of the clip edge.
    SetViewportOrgEx(hdc, 10, 5, nullptr);
    EXPECT_TRUE(DrawIcon(hdc, 0, 0, LoadIconA(nullptr, IDI_ERROR)));
    EXPECT_TRUE(DrawIcon(hdc, 40, 0, LoadIconA(nullptr, IDI_WARNING))); // clipped at x = 60
    EXPECT_FALSE(DrawIcon(hdc, 0, 0, nullptr));
    ReleaseDC(hwnd, hdc);
    const CImage image = driver.CaptureWindow(hwnd);
    // Captured pixels are compared as alpha, red, green, blue from the high byte down, unlike a
    // COLORREF.
    const std::uint32_t white = 0xFFFFFFFF;
    // One pixel diagonally outside the first icon's corner at (10, 5).
    EXPECT_EQ(image.GetPixel(9, 4), white);
    EXPECT_EQ(image.GetPixel(10, 5), 0xFF000000u);  // the outline
    EXPECT_EQ(image.GetPixel(12, 7), 0xFFD00000u);  // error red
    // The icon is 32 pixels square, so its last column and row are 10 + 31 = 41 and 5 + 31 = 36.
    EXPECT_EQ(image.GetPixel(41, 36), 0xFF000000u); // the bottom outline
    EXPECT_EQ(image.GetPixel(55, 10), 0xFFF0C800u); // warning yellow
    EXPECT_EQ(image.GetPixel(60, 10), white);       // beyond the clip
    DestroyWindow(hwnd);
}
