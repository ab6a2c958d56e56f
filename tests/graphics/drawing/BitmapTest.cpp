/*
 * Checks bitmaps over GDI sections and cairo surfaces, and the reading and writing of PNG files.
 * Most tests write by one route (a pixel accessor, a draw surface, GDI or raw memory) and read
 * back by another, so an error in row order, padding or channel order shows up. Ownership tests
 * keep the native handle and ask GetObjectW whether it still names a bitmap. For PNGs, an SPngSpec
 * describes an image, WritePng encodes it with libpng, and SLoaded reads it back and deletes the
 * bitmap at the end of its scope.
 */
#include "DrawingTestSupport.h"

#include "core/text/Color.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BitmapOperations.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Image.h"
#include "graphics/drawing/PixelAccess.h"
#include "support/WindowSystemTest.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Tovik::Graphics;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;
namespace W = Tovik::Platform::Win;

using Bitmaps = CWindowSystemTest;

// Wraps GetPixel, which needs a colour from the caller, so that a test can compare a pixel in one
// expression. The result is returned by value, so nothing refers to the local colour afterwards.
CColor Read(IRGBPixelAccess& access, C2DPoint point) {
    CColor colour;
    return access.GetPixel(colour, point);
}

TEST_F(Bitmaps, EmptySizesGiveNoSection) {
    EXPECT_EQ(CreateTopDownDIB({0, 10}, 32), nullptr);
    EXPECT_EQ(CreateTopDownDIB({10, -1}, 32), nullptr);
    CDIBBitmap bitmap({0, 10}, 24);
    EXPECT_EQ(bitmap.GetSize(), (C2DSize{0, 0}));
    EXPECT_EQ(bitmap.GetData(), nullptr);
    // The depth asked for is remembered even though there is no section to take it from.
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
    EXPECT_EQ(bitmap.CreatePixelAccess(), nullptr);
    EXPECT_EQ(bitmap.CreateDrawSurface(), nullptr);
    bitmap.Clear(); // nothing to clear
}

TEST_F(Bitmaps, ADIBBitmapDescribesItsOwnSectionOrTheOneAttachedAndReadsBackWhatGdiDrew) {
    CDIBBitmap bitmap({3, 2}, 24);
    const W::HDC dc = W::CreateCompatibleDC(nullptr);
    const W::HGDIOBJ stock = W::SelectObject(dc, bitmap.GetSystemHandle());
    const W::RECT all{0, 0, 3, 2};
    // GDI colours are laid out as 0x00BBGGRR, so this value is pure blue.
    const W::HBRUSH blue = W::CreateSolidBrush(0xFF0000);
    W::FillRect(dc, &all, blue);
    W::DeleteObject(blue);
    // The stock bitmap goes back into the DC before the DC is deleted, so the section is no longer
    // selected anywhere when its memory is read.
    W::SelectObject(dc, stock);
    W::DeleteDC(dc);
    EXPECT_EQ(bitmap.GetSize(), (C2DSize{3, 2}));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
    const auto* bytes = static_cast<const std::uint8_t*>(bitmap.GetData());
    ASSERT_NE(bytes, nullptr);
    // A row of 3 pixels at 24 bits takes 9 bytes and is padded to 12, so byte 12 starts row 1.
    // Blue is stored first, hence FF 00 00.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes + 12, bytes + 15),
              (std::vector<std::uint8_t>{0xFF, 0, 0}));

    // From here on size and depth come from the attached section; the 24 bits given to the
    // constructor no longer count.
    bitmap.Attach(CreateTopDownDIB({5, 1}, 32));
    EXPECT_EQ(bitmap.GetSize(), (C2DSize{5, 1}));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
    bitmap.SetSize({2, 2}); // a section of its own again, as deep as the attached one
    EXPECT_EQ(bitmap.GetSize(), (C2DSize{2, 2}));
    EXPECT_EQ(GetBitmapBitsPerPixel(bitmap.GetSystemHandle()), 32);
}

TEST_F(Bitmaps, PixelAccessorsConvertEachDepth) {
    // One colour written at one depth. The colour read back differs from the one written wherever
    // the depth cannot hold it.
    struct SCase {
        int depth;
        CColor written;
        CColor read;
        std::vector<std::uint8_t> stored; // bytes of pixel (1, 1)
    };
    // At 16 bits each channel keeps its upper 5 bits: 255 becomes 31 and reads back as 31 * 8 =
    // 248. The colour 0x10, 0x20, 0x40 becomes 2, 4, 8, packed as 2 << 10 | 4 << 5 | 8 = 0x0888
    // and stored low byte first as 88 08. At 8 bits the colour 10, 20, 30 collapses to the single
    // grey level 20.
    const SCase cases[] = {
        {32, {255, 128, 0}, {255, 128, 0}, {0, 128, 255, 255}},
        {24, {1, 2, 3}, {1, 2, 3}, {3, 2, 1}},
        {16, {255, 255, 255}, {248, 248, 248}, {0xFF, 0x7F}},
        {16, {0x10, 0x20, 0x40}, {0x10, 0x20, 0x40}, {0x88, 0x08}},
        {8, {10, 20, 30}, {20, 20, 20}, {20}},
    };
    for (const SCase& c : cases) {
        CDIBBitmap bitmap({3, 3}, c.depth);
        ASSERT_NE(bitmap.GetData(), nullptr);
        std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(dynamic_cast<CPixelAccess*>(access.get()), nullptr) << "direct memory access";
        access->SetPixel({1, 1}, c.written);
        EXPECT_EQ(Read(*access, {1, 1}), c.read) << c.depth;
        // Top-down rows padded to 4 bytes: pixel (1, 1) starts one row and one pixel in.
        const std::size_t bytes = c.stored.size();
        // The number of stored bytes doubles as bytes per pixel. At 24 bits, (72 + 31) / 32 = 3
        // words, so a row is 12 bytes; at 8 bits, (24 + 31) / 32 = 1 word, so it is 4.
        const std::size_t row = ((3 * bytes * 8 + 31) / 32) * 4;
        const auto* memory = static_cast<const std::uint8_t*>(bitmap.GetData()) + row + bytes;
        EXPECT_EQ(std::vector<std::uint8_t>(memory, memory + bytes), c.stored) << c.depth;
    }
}

TEST_F(Bitmaps, SixteenBitRowsFollowTheSectionsOrder) {
    // A bottom-up section (made by someone else): pixel (0, 0) is the first of the last row.
    W::BITMAPINFO info{};
    // The positive height of 2 makes the section bottom-up: its memory begins with the row drawn
    // last.
    info.bmiHeader = {sizeof(W::BITMAPINFOHEADER), 3, 2, 1, 16, W::BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    CBitmapAdapter bottomUp(
        W::CreateDIBSection(nullptr, &info, W::DIB_RGB_COLORS, &bits, nullptr, 0));
    std::unique_ptr<IRGBPixelAccess> access(bottomUp.CreatePixelAccess());
    access->SetPixel({0, 0}, {255, 255, 255});
    const auto* words = static_cast<const std::uint16_t*>(bits);
    EXPECT_EQ(words[4], 0x7FFF); // rows of 3 pixels padded to 4
    // Word 0 belongs to pixel (0, 1), which nothing has written. An accessor that assumed top-down
    // rows would have set this word instead of word 4.
    EXPECT_EQ(words[0], 0);

    // Every section the program makes is top-down: pixel (0, 0) is the first word.
    CDIBBitmap topDown({3, 2}, 16);
    access.reset(topDown.CreatePixelAccess());
    access->SetPixel({0, 0}, {255, 255, 255});
    EXPECT_EQ(static_cast<const std::uint16_t*>(topDown.GetData())[0], 0x7FFF);
}

TEST_F(Bitmaps, AnAlphaMaskKeepsTheRowsOfEitherOrderOfSection) {
    // Row 0 as drawn is a quarter opaque, row 1 three quarters; a section read in place and one
    // copied first give the same levels.
    for (const bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        W::BITMAPINFO info{};
        // The sign of the height alone decides the row order; the rest of the header is the same
        // for both passes.
        info.bmiHeader = {
            sizeof(W::BITMAPINFOHEADER), 3, topDown ? -2 : 2, 1, 32, W::BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        CBitmapAdapter section(
            W::CreateDIBSection(nullptr, &info, W::DIB_RGB_COLORS, &bits, nullptr, 0));
        ASSERT_NE(bits, nullptr);
        auto* pixels = static_cast<std::uint32_t*>(bits);
        for (int x = 0; x < 3; ++x) {
            // At 32 bits a row of 3 pixels needs no padding, so memory row r starts at index 3 *
            // r. Drawn row 0 is memory row 0 in a top-down section and memory row 1 in a bottom-up
            // one. The top byte is the alpha, 0x40 or 0xC0, and the colour bytes stay zero.
            pixels[(topDown ? 0 : 1) * 3 + x] = 0x40000000u;
            pixels[(topDown ? 1 : 0) * 3 + x] = 0xC0000000u;
        }
        const std::unique_ptr<ISharedBitmap> levels(ExtractAlphaMask(section));
        ASSERT_NE(levels, nullptr);
        // The mask holds one level per pixel, the source's alpha, which reads back as a grey: 0x40
        // in all three channels.
        EXPECT_EQ(GetPixel(*levels, {2, 0}), CColor(0x40, 0x40, 0x40));
        EXPECT_EQ(GetPixel(*levels, {2, 1}), CColor(0xC0, 0xC0, 0xC0));
    }
}

TEST_F(Bitmaps, OneBitSectionsGoThroughGdi) {
    CDIBBitmap bitmap({10, 2}, 1);
    ASSERT_NE(bitmap.GetData(), nullptr);
    std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
    ASSERT_NE(dynamic_cast<CSysBitmapPixelAccess*>(access.get()), nullptr);
    EXPECT_EQ(Read(*access, {2, 0}), (CColor{0, 0, 0})); // index 0 is black
    access->SetPixel({2, 0}, {255, 255, 255});
    EXPECT_EQ(Read(*access, {2, 0}), (CColor{255, 255, 255})); // index 1 is white
    access.reset();
    bitmap.Clear(); // leaves 1-bit bitmaps alone
    // Pixel 2 is the third bit from the left, 0x80 >> 2 = 0x20. It is still set after Clear.
    EXPECT_EQ(static_cast<const std::uint8_t*>(bitmap.GetData())[0], 0x20); // leftmost in the MSB
}

TEST_F(Bitmaps, ClearZeroesWholePaddedRows) {
    // The 1-bit depth is left out because Clear does not touch such bitmaps.
    for (int depth : {8, 16, 24, 32}) {
        CDIBBitmap bitmap({3, 3}, depth);
        std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                access->SetPixel({x, y}, {255, 255, 255});
        bitmap.Clear();
        // The last pixel shows whether the row padding was counted. At 24 bits the rows take 3 *
        // 12 = 36 bytes and pixel (2, 2) starts at byte 30; clearing 3 * 9 = 27 bytes would stop
        // short of it.
        EXPECT_EQ(Read(*access, {2, 2}), (CColor{0, 0, 0})) << depth;
        EXPECT_EQ(Read(*access, {0, 0}), (CColor{0, 0, 0})) << depth;
    }
}

TEST_F(Bitmaps, SharesCountHoldersAndTheLastOneDeletes) {
    auto* first = new CDIBBitmap({4, 4}, 32);
    // The raw handle is kept so that the native bitmap can still be queried after its holders are
    // gone.
    const W::HBITMAP handle = first->GetSystemHandle();
    ISharedBitmap* second = first->Share();
    // Both holders report the same count, since they share one record rather than keeping a number
    // each.
    EXPECT_EQ(first->GetShareCount(), 2);
    EXPECT_EQ(second->GetShareCount(), 2);
    EXPECT_EQ(second->GetSystemHandle(), handle);
    delete first;
    EXPECT_EQ(second->GetShareCount(), 1);
    W::BITMAP info{};
    EXPECT_NE(W::GetObjectW(handle, sizeof(info), &info), 0); // still alive
    delete second;
    // GetObjectW returns 0 for a handle that no longer names an object, so the last holder did
    // delete the bitmap.
    EXPECT_EQ(W::GetObjectW(handle, sizeof(info), &info), 0);

    // Counting does not depend on a native bitmap: a holder of a null handle can be shared as well
    // and then reports two.
    CSharedBitmap empty(static_cast<W::HBITMAP>(nullptr));
    std::unique_ptr<ISharedBitmap> share(empty.Share());
    EXPECT_EQ(share->GetShareCount(), 2);
}

// A bitmap's pixels handed out as an image share its record: the image keeps the native bitmap
// alive past the bitmap, and the last holder deletes it.
TEST_F(Bitmaps, SharedImagesHoldTheBitmapsRecord) {
    auto bitmap = std::make_unique<CDIBBitmap>(C2DSize{6, 3}, 24);
    const W::HBITMAP handle = bitmap->GetSystemHandle();
    std::unique_ptr<ISharedImage> image(bitmap->CreateSharedImage());
    ASSERT_NE(image, nullptr);
    // The image uses the bitmap's own native handle, so no pixels were copied.
    EXPECT_EQ(image->GetSystemHandle(), handle);
    EXPECT_EQ(image->GetSize(), (C2DSize{6, 3}));
    EXPECT_EQ(image->GetBitsPerPixel(), 24);
    // The image counts as a holder of the same record as the bitmap, and the count falls to 1 once
    // the bitmap goes.
    EXPECT_EQ(bitmap->GetShareCount(), 2);
    bitmap.reset();
    EXPECT_EQ(image->GetShareCount(), 1);
    W::BITMAP info{};
    EXPECT_NE(W::GetObjectW(handle, sizeof(info), &info), 0);
    image.reset();
    EXPECT_EQ(W::GetObjectW(handle, sizeof(info), &info), 0);

    // A bitmap over a cairo surface has no native handle, so there is nothing a shared image could
    // hold and the result is null.
    DrawingTest::SImage surface(2, 2);
    CCairoBitmap cairoBitmap(surface.surface);
    EXPECT_EQ(cairoBitmap.CreateSharedImage(), nullptr);
}

TEST_F(Bitmaps, AdaptersDetachAndReleaseOwnership) {
    const W::HBITMAP handle = CreateTopDownDIB({2, 2}, 32);
    auto* adapter = new CBitmapAdapter(handle);
    // Detach hands the handle back and leaves the adapter empty, so deleting the adapter does not
    // take the native bitmap with it.
    EXPECT_EQ(adapter->Detach(), handle);
    EXPECT_EQ(adapter->GetSystemHandle(), nullptr);
    delete adapter;
    W::BITMAP info{};
    EXPECT_NE(W::GetObjectW(handle, sizeof(info), &info), 0);

    adapter = new CBitmapAdapter(handle);
    // Unlike Detach, this is a change of duty only: afterwards the adapter's end no longer deletes
    // the native bitmap.
    adapter->ReleaseOwnership();
    delete adapter;
    EXPECT_NE(W::GetObjectW(handle, sizeof(info), &info), 0);
    // With no owner left the test has to delete the bitmap itself. Success also confirms that the
    // handle was still live.
    EXPECT_TRUE(W::DeleteObject(handle));
}

TEST_F(Bitmaps, SetSizeKeepsPixelsOnlyWhenTheSizeStays) {
    CDIBBitmap bitmap({4, 4}, 32);
    static_cast<std::uint32_t*>(bitmap.GetData())[0] = 0xFF123456;
    const W::HBITMAP before = bitmap.GetSystemHandle();
    bitmap.SetSize({4, 4});
    // An unchanged handle shows that asking for the current size makes no new section, which is
    // why the pixel below survives.
    EXPECT_EQ(bitmap.GetSystemHandle(), before);
    EXPECT_EQ(static_cast<std::uint32_t*>(bitmap.GetData())[0], 0xFF123456);
    bitmap.SetSize({5, 3});
    EXPECT_EQ(bitmap.GetSize(), (C2DSize{5, 3}));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
    // An empty size drops the section but keeps the depth, so a later size can again give a 32-bit
    // bitmap.
    bitmap.SetSize({0, 3});
    EXPECT_EQ(bitmap.GetSystemHandle(), nullptr);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
}

TEST_F(Bitmaps, DrawSurfacesDrawIntoEveryDepth) {
    for (int depth : {1, 8, 24, 32}) {
        CDIBBitmap bitmap({8, 4}, depth);
        std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
        ASSERT_NE(surface, nullptr) << depth;
        surface->GetSource().SetRGB(1, 1, 1);
        // The rectangle covers columns 0 and 1 in all four rows and its edges lie on pixel
        // borders, so no pixel is partly covered. Column 1 must be white and column 2 untouched,
        // even in the last row.
        surface->GetPath().Rectangle(0, 0, 2, 4);
        surface->FillPath();
        // The surface is ended before the pixels are read, so no drawing is still pending on the
        // bitmap.
        surface.reset();
        std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
        EXPECT_EQ(Read(*access, {1, 3}), (CColor{255, 255, 255})) << depth;
        EXPECT_EQ(Read(*access, {2, 3}), (CColor{0, 0, 0})) << depth;
    }
}

TEST_F(Bitmaps, CairoBitmapsViewTheirSurface) {
    DrawingTest::SImage image(5, 3);
    CCairoBitmap bitmap(image.surface);
    EXPECT_EQ(bitmap.GetSize(), (C2DSize{5, 3}));
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
    EXPECT_EQ(bitmap.GetSystemHandle(), nullptr);
    std::unique_ptr<IRGBPixelAccess> access(bitmap.CreatePixelAccess());
    access->SetPixel({4, 2}, {1, 2, 3});
    // SetPixel takes no alpha and leaves the pixel opaque, hence the FF on top.
    EXPECT_EQ(image.Pixel(4, 2), 0xFF010203u);
    bitmap.Clear();
    // Clear zeroes the alpha too, leaving the pixel fully transparent rather than opaque black.
    EXPECT_EQ(image.Pixel(4, 2), 0u);

    // RGB24 keeps 4 bytes a pixel in cairo: the accessor must not take it for 3.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
    CCairoBitmap rgbBitmap(rgb);
    // The test drops its own reference at once; the surface lives on through the one the bitmap
    // holds.
    cairo_surface_destroy(rgb);
    EXPECT_EQ(rgbBitmap.GetBitsPerPixel(), 24);
    access.reset(rgbBitmap.CreatePixelAccess());
    access->SetPixel({2, 1}, {9, 8, 7});
    // Three pixels of 4 bytes fill a 12-byte row exactly, so pixel (2, 1) is word 3 + 2. The top
    // byte is unused in this format and is masked off.
    EXPECT_EQ(static_cast<const std::uint32_t*>(rgbBitmap.GetData())[3 + 2] & 0xFFFFFF, 0x090807u);
}

// ---- PNG files

struct SPngSpec {
    int width = 2;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int depth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;            // tRNS of a palette image
    std::vector<std::vector<png_byte>> rows; // packed as the colour type and depth say
    bool headerOnly = false; // writes one row and stops, leaving the image unfinished
};

// Encodes the spec into the test's temporary directory and returns the path. The process id keeps
// concurrent runs apart, but within a run a repeated name overwrites the earlier file. The path is
// returned even after a libpng error, which is recorded as a test failure.
std::string WritePng(const std::string& name, const SPngSpec& spec) {
    const std::string path =
        ::testing::TempDir() + "tovik-drawing-" + std::to_string(getpid()) + "-" + name + ".png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then yields non-zero. This branch
    // releases the write structures and closes the file.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alphas have to be set before png_write_info, which writes the chunks
    // that stand ahead of the image data.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.alphas.empty())
        png_set_tRNS(png, info, spec.alphas.data(), static_cast<int>(spec.alphas.size()), nullptr);
    png_write_info(png, info);
    // One row is handed over and png_write_end is never called, so the file has a proper header, a
    // little image data and no end chunk. The flush pushes out what the compressor is still
    // holding.
    if (spec.headerOnly) {
        std::vector<png_byte> row(png_get_rowbytes(png, info) + 1, 0x5A);
        png_write_row(png, row.data());
        png_write_flush(png);
    } else {
        std::vector<png_bytep> rows;
        for (const auto& row : spec.rows)
            rows.push_back(const_cast<png_bytep>(row.data()));
        // png_write_image makes the seven passes of an interlaced image by itself, so the rows of
        // a spec are given in plain order either way.
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path;
}

// Reads a PNG file and owns the bitmap that results, which is null if the reading failed.
struct SLoaded {
    explicit SLoaded(const std::string& path)
        : bitmap(ReadPNGFile(path.c_str(), &transparent)) {}
    ~SLoaded() {
        if (bitmap != nullptr)
            W::DeleteObject(bitmap);
    }
    // Counts pixels from the top left, row by row; 32-bit rows have no padding, so one index is
    // enough. The bitmap must not be null, hence the assertion each test makes first.
    std::uint32_t Pixel(int i) const {
        return static_cast<const std::uint32_t*>(GetBitmapBits(bitmap))[i];
    }

    // Must stay declared before the bitmap. Members are initialised in this order, so the default
    // is set first and ReadPNGFile then overwrites it; the other way round, the default would wipe
    // out the reader's answer.
    bool transparent = true;
    W::HBITMAP bitmap;
};

TEST_F(Bitmaps, PngsLoadPremultipliedAndTellTransparency) {
    {
        SPngSpec spec;
        spec.rows = {{255, 0, 0, 255, 0, 0, 255, 255}};
        const SLoaded png(WritePng("opaque", spec));
        ASSERT_NE(png.bitmap, nullptr);
        EXPECT_FALSE(png.transparent);
        EXPECT_EQ(GetBitmapBitsPerPixel(png.bitmap), 32);
        // The file holds red, green, blue, alpha in that order, while the loaded word is
        // 0xAARRGGBB.
        EXPECT_EQ(png.Pixel(0), 0xFFFF0000u);
        EXPECT_EQ(png.Pixel(1), 0xFF0000FFu);
    }
    {
        SPngSpec spec;
        spec.rows = {{255, 255, 255, 128, 10, 20, 30, 254}};
        const SLoaded png(WritePng("half", spec));
        ASSERT_NE(png.bitmap, nullptr);
        EXPECT_TRUE(png.transparent);
        EXPECT_EQ(png.Pixel(0), 0x80808080u);
        // Premultiplying rounds to nearest: 10 * 254 / 255 = 9.96 gives 0x0A, where cutting off
        // the fraction would give 9. Likewise 20 and 30 stay 0x14 and 0x1E.
        EXPECT_EQ(png.Pixel(1), 0xFE0A141Eu);
    }
}

TEST_F(Bitmaps, PngsOfEveryKindBecome32BitBitmaps) {
    struct SCase {
        const char* name;
        SPngSpec spec;
        std::vector<std::uint32_t> expected;
        bool transparent;
    };
    SPngSpec grey2;
    grey2.width = 4;
    grey2.colourType = PNG_COLOR_TYPE_GRAY;
    grey2.depth = 2;
    grey2.rows = {{0b00011011}}; // levels 0, 1, 2, 3
    SPngSpec palette;
    palette.width = 3;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}};
    // One alpha per palette entry. The green entry is fully transparent, so premultiplying leaves
    // 0x00000000 with no trace of green, and white at 128 becomes 0x80808080.
    palette.alphas = {255, 0, 128};
    palette.rows = {{0, 1, 2}};
    SPngSpec deep;
    deep.colourType = PNG_COLOR_TYPE_RGB;
    deep.depth = 16;
    // Samples of 16 bits are stored high byte first: red FFFF, green 8000 and blue 0000, then a
    // black pixel. Loading brings them to FF, 80 and 00.
    deep.rows = {{0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    SPngSpec interlaced;
    interlaced.width = 3;
    interlaced.height = 3;
    interlaced.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    interlaced.interlaced = true;
    // Pairs of grey and alpha. The first pixel of the last row has alpha 0, which alone makes the
    // image count as transparent, and its grey of 255 vanishes.
    interlaced.rows = {
        {0, 255, 50, 255, 100, 255}, {150, 255, 200, 255, 250, 255}, {255, 0, 255, 255, 10, 255}};
    // The 2-bit levels are spread over the full range in steps of 255 / 3 = 85, which gives 00,
    // 55, AA and FF.
    const SCase cases[] = {
        {"grey2", grey2, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}, false},
        {"palette", palette, {0xFFFF0000, 0x00000000, 0x80808080}, true},
        {"deep", deep, {0xFFFF8000, 0xFF000000}, false},
        {"interlaced",
         interlaced,
         {0xFF000000, 0xFF323232, 0xFF646464, 0xFF969696, 0xFFC8C8C8, 0xFFFAFAFA, 0, 0xFFFFFFFF,
          0xFF0A0A0A},
         true},
    };
    for (const SCase& c : cases) {
        const SLoaded png(WritePng(c.name, c.spec));
        ASSERT_NE(png.bitmap, nullptr) << c.name;
        EXPECT_EQ(GetBitmapSize(png.bitmap), (C2DSize{c.spec.width, c.spec.height})) << c.name;
        EXPECT_EQ(png.transparent, c.transparent) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(png.Pixel(static_cast<int>(i)), c.expected[i]) << c.name << " pixel " << i;
    }
}

TEST_F(Bitmaps, BrokenAndOversizedPngsGiveNothing) {
    SPngSpec huge;
    huge.width = 20000; // 1.6 GB of pixels: over the bitmap limit, refused before allocating
    huge.height = 20000;
    huge.colourType = PNG_COLOR_TYPE_GRAY;
    huge.headerOnly = true;
    // Starts as true so that the check for false proves the reader sets the flag even when it
    // fails.
    bool transparent = true;
    EXPECT_EQ(ReadPNGFile(WritePng("huge", huge).c_str(), &transparent), nullptr);
    EXPECT_FALSE(transparent);

    SPngSpec cut;
    // These pixels would take just 300 * 300 * 4 = 360,000 bytes, so the failure has to come from
    // the missing rows and not from the size.
    cut.width = 300;
    cut.height = 300;
    cut.headerOnly = true; // image data ends after one row
    transparent = true;
    EXPECT_EQ(ReadPNGFile(WritePng("cut", cut).c_str(), &transparent), nullptr);
    EXPECT_FALSE(transparent);

    const std::string text =
        ::testing::TempDir() + "tovik-drawing-text-" + std::to_string(getpid()) + ".png";
    std::FILE* file = std::fopen(text.c_str(), "wb");
    std::fputs("not an image", file);
    std::fclose(file);
    // The transparency pointer may be null. A file that is no PNG, a missing file and a null path
    // all end in a null bitmap.
    EXPECT_EQ(ReadPNGFile(text.c_str(), nullptr), nullptr);
    EXPECT_EQ(ReadPNGFile((text + ".missing").c_str(), nullptr), nullptr);
    EXPECT_EQ(ReadPNGFile(nullptr, nullptr), nullptr);
}

TEST_F(Bitmaps, SavedPngsReadBack) {
    CDIBBitmap bitmap({3, 2}, 32);
    auto* pixels = static_cast<std::uint32_t*>(bitmap.GetData());
    pixels[0] = 0xFF102030;
    // Index 5 is the last pixel, (2, 1). Its colour is premultiplied: 64 at alpha 128 stands for
    // about 64 * 255 / 128 = 127.5 in the file. Whether that is stored as 127 or 128, multiplying
    // back rounds to 64, so the word survives the trip exactly.
    pixels[5] = 0x80404040;
    const std::string path =
        ::testing::TempDir() + "tovik-drawing-saved-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(SaveBitmapToPNG(bitmap, path.c_str()));
    const SLoaded png(path);
    ASSERT_NE(png.bitmap, nullptr);
    EXPECT_TRUE(png.transparent);
    EXPECT_EQ(png.Pixel(0), 0xFF102030u);
    EXPECT_EQ(png.Pixel(5), 0x80404040u);
    // A bitmap without a native handle has nothing to save, which is reported by the return value.
    EXPECT_FALSE(SaveBitmapToPNG(CBitmap(nullptr), path.c_str()));
}

} // namespace
