/*
 * Checks the bridge between Windows device contexts and cairo by drawing on one side and reading
 * the result on the other. Most tests put a DIB section in a memory DC, wrap the DC in a cairo
 * context or an adapted surface, draw, and then compare raw pixel values, clip boxes or viewport
 * origins. The window tests draw through a real window's DC and look at a capture of the top-level
 * window. The last one paints the same scene twice, through the surface interface in a paint
 * handler and with plain cairo calls on an image, and compares the two. The order of teardown
 * matters throughout: a cairo context or surface goes first, then the DC, then the bitmap or
 * window beneath it.
 */
#include "DrawingTestSupport.h"
#include "platform/win/WinTestSupport.h"

#include "core/text/Color.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DeviceContext.h"
#include "support/WindowSystemTest.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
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

using DeviceContexts = CWindowSystemTest;

// A memory DC holding a new DIB section: top-down for a negative height, as the program makes
// them, bottom-up for a positive one.
struct SSectionDC {
    SSectionDC(int width, int height, int depth) {
        W::BITMAPINFO info{};
        info.bmiHeader = {sizeof(W::BITMAPINFOHEADER),
                          width,
                          height,
                          1,
                          static_cast<W::WORD>(depth),
                          W::BI_RGB,
                          0,
                          0,
                          0,
                          0,
                          0};
        // The call also stores the address of the pixel memory in bits. That memory belongs to the
        // bitmap and lasts only until the bitmap is deleted.
        bitmap = W::CreateDIBSection(nullptr, &info, W::DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = W::CreateCompatibleDC(nullptr);
        previous = W::SelectObject(dc, bitmap);
    }
    ~SSectionDC() {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // in first. A test that swaps the bitmap has to keep both fields up to date for this to
        // work.
        W::SelectObject(dc, previous);
        W::DeleteDC(dc);
        W::DeleteObject(bitmap);
    }
    // Holds only for top-down 32-bit sections, whose rows have no padding. The width must be the
    // section's own, because the struct does not store it: (2, 1) in a section 4 wide is element 1
    // * 4 + 2 = 6.
    std::uint32_t Pixel32(int x, int y, int width) const {
        // GDI may batch its drawing calls, so they are flushed before the memory is read directly.
        W::GdiFlush();
        return static_cast<const std::uint32_t*>(bits)[y * width + x];
    }

    W::HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    W::HDC dc = nullptr;
    W::HGDIOBJ previous = nullptr;
};

// Gives the bounding box of the application's clip region in device coordinates. GetClipRgn
// returns 1 only when such a region exists; without one the box stays all zeros, so a right edge
// of 0 can stand for "no clip".
W::RECT ClipBox(W::HDC hdc) {
    W::HRGN region = W::CreateRectRgn(0, 0, 0, 0);
    W::RECT box{};
    if (W::GetClipRgn(hdc, region) == 1)
        W::GetRgnBox(region, &box);
    W::DeleteObject(region);
    return box;
}

// Works in the context's current user space and leaves its colour behind as the source.
void Fill(cairo_t* cairo, double x, double y, double w, double h, double r, double g, double b) {
    cairo_set_source_rgb(cairo, r, g, b);
    cairo_rectangle(cairo, x, y, w, h);
    cairo_fill(cairo);
}

TEST_F(DeviceContexts, ThirtyTwoBitSectionsAreDrawnInPlace) {
    SSectionDC section(8, -8, 32);
    cairo_t* cairo = CreateCairoContextForDC(section.dc);
    ASSERT_NE(cairo, nullptr);
    // Equal addresses prove that cairo writes straight into the section's memory, with no copy to
    // bring back later.
    EXPECT_EQ(cairo_image_surface_get_data(cairo_get_target(cairo)),
              static_cast<unsigned char*>(section.bits));
    EXPECT_EQ(GetCairoTargetDC(cairo), section.dc);
    Fill(cairo, 0, 0, 2, 2, 1, 0, 0);
    cairo_surface_flush(cairo_get_target(cairo));
    // Index 9 is pixel (1, 1) in rows of 8, the far corner of the 2 x 2 square.
    EXPECT_EQ(static_cast<const std::uint32_t*>(section.bits)[9], 0xFFFF0000u);

    IBitmap* target = CreateBitmapForCairoTarget(cairo);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetSystemHandle(), section.bitmap);
    delete target; // the section belongs to whoever selected it
    W::BITMAP info{};
    // The handle still answers after the wrapper is deleted, so the wrapper did not delete the
    // section.
    EXPECT_NE(W::GetObjectW(section.bitmap, sizeof(info), &info), 0);
    cairo_destroy(cairo);
    EXPECT_EQ(GetCairoTargetDC(nullptr), nullptr);
}

TEST_F(DeviceContexts, OtherDepthsAndBottomUpSectionsDrawRightSideUp) {
    for (int height : {4, -4}) {
        for (int depth : {24, 32}) {
            SSectionDC section(4, height, depth);
            cairo_t* cairo = CreateCairoContextForDC(section.dc);
            ASSERT_NE(cairo, nullptr);
            Fill(cairo, 0, 0, 4, 1, 0, 0, 1); // the top row
            // cairo has no packed 24-bit format, so these sections cannot all be drawn in place.
            // The bytes are therefore examined only after the context is gone.
            cairo_destroy(cairo);
            W::GdiFlush();
            // Bytes per row: 4 pixels of 3 bytes make 12, already a multiple of 4 and so without
            // padding; 4 pixels of 4 bytes make 16.
            const std::size_t row = depth == 24 ? 12 : 16;
            const auto* bytes = static_cast<const std::uint8_t*>(section.bits);
            // A bottom-up section stores its top row last, so with four rows it starts at byte 3 *
            // row. A top-down one starts with it.
            const std::uint8_t* top = height > 0 ? bytes + 3 * row : bytes;
            const std::uint8_t* bottom = height > 0 ? bytes : bytes + 3 * row;
            EXPECT_EQ(top[0], 255) << depth << " " << height; // blue byte
            EXPECT_EQ(bottom[0], 0) << depth << " " << height;
        }
    }
}

TEST_F(DeviceContexts, ViewportOriginAndApplicationClipCarryOver) {
    SSectionDC section(60, -60, 32);
    W::SetViewportOrgEx(section.dc, 10, 20, nullptr);
    W::HRGN clip = W::CreateRectRgn(10, 20, 20, 30);
    W::HRGN second = W::CreateRectRgn(30, 35, 40, 45);
    // Two separate rectangles make a clip that its bounding box cannot describe, which the pixel
    // between them tests below.
    W::CombineRgn(clip, clip, second, W::RGN_OR);
    W::SelectClipRgn(section.dc, clip);
    // SelectClipRgn works on a copy of the region, so both handles can be deleted while the clip
    // stays in force.
    W::DeleteObject(clip);
    W::DeleteObject(second);

    cairo_t* cairo = CreateCairoContextForDC(section.dc);
    ASSERT_NE(cairo, nullptr);
    // The origin has moved into the cairo context and the DC's own is back at zero. If both kept
    // it, the offset would count twice.
    EXPECT_EQ(GetViewportOrigin(section.dc), (C2DPoint{0, 0}));
    cairo_set_source_rgb(cairo, 1, 0, 0);
    cairo_paint(cairo);
    Fill(cairo, 0, 0, 1, 1, 0, 0, 1); // user origin: device (10, 20)
    cairo_destroy(cairo);
    EXPECT_EQ(section.Pixel32(10, 20, 60), 0xFF0000FFu);
    // Region edges on the right and bottom are exclusive, so (19, 29) is the last pixel inside the
    // first rectangle.
    EXPECT_EQ(section.Pixel32(19, 29, 60), 0xFFFF0000u);
    EXPECT_EQ(section.Pixel32(35, 40, 60), 0xFFFF0000u);
    EXPECT_EQ(section.Pixel32(25, 30, 60), 0u); // between the rectangles
    EXPECT_EQ(section.Pixel32(5, 5, 60), 0u);
}

TEST_F(DeviceContexts, CairoClipsAndOriginsReachTheDC) {
    SSectionDC section(20, -20, 32);
    cairo_t* cairo = CreateCairoContextForDC(section.dc);
    cairo_scale(cairo, 2, 2);
    cairo_rectangle(cairo, 1.5, 1.5, 2, 2);
    cairo_clip(cairo);
    ApplyCairoClipToDC(cairo, section.dc);
    const W::RECT box = ClipBox(section.dc);
    // The clip arrives in device pixels: 1.5 * 2 = 3 on the near sides and (1.5 + 2) * 2 = 7 on
    // the far ones.
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 7);
    EXPECT_EQ(box.bottom, 7);

    cairo_identity_matrix(cairo);
    cairo_translate(cairo, 2.5, -3.5);
    OffsetDCToCairoOrigin(cairo, section.dc);
    EXPECT_EQ(GetViewportOrigin(section.dc), (C2DPoint{3, -4})); // halves away from zero

    // Nothing for nulls; an empty clip changes nothing.
    ApplyCairoClipToDC(nullptr, section.dc);
    OffsetDCToCairoOrigin(cairo, nullptr);
    cairo_reset_clip(cairo);
    cairo_rectangle(cairo, 0, 0, 0, 0);
    cairo_clip(cairo);
    ApplyCairoClipToDC(cairo, section.dc);
    // The box from the first clip is still there. The origin set in between does not shift it,
    // since clip regions are kept in device coordinates.
    EXPECT_EQ(ClipBox(section.dc).right, 7);
    cairo_destroy(cairo);
}

TEST_F(DeviceContexts, RegionsClipCairo) {
    DrawingTest::SImage image(20, 20);
    W::HRGN empty = W::CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(IsRegionEmpty(empty));
    // An empty region is ignored here; it does not clip everything away.
    ClipCairoToRegion(empty, image.cairo);
    double x1, y1, x2, y2;
    cairo_clip_extents(image.cairo, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2, 20); // unchanged
    W::HRGN region = W::CreateRectRgn(2, 3, 8, 9);
    EXPECT_FALSE(IsRegionEmpty(region));
    ClipCairoToRegion(region, image.cairo);
    cairo_clip_extents(image.cairo, &x1, &y1, &x2, &y2);
    // The far edges are exclusive, so the region's right and bottom values, 8 and 9, become
    // cairo's extents unchanged.
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(y2, 9);
    DeleteGdiObject(region);
    DeleteGdiObject(empty);
    DeleteGdiObject(nullptr);
}

TEST_F(DeviceContexts, AdaptedSurfacesGiveTheirDCBackOnce) {
    SSectionDC section(4, -4, 32);
    EXPECT_EQ(CreateAdaptedDrawSurface(nullptr), nullptr);
    IAdaptedDrawSurface* surface = CreateAdaptedDrawSurface(section.dc);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetInterface(kDeviceContextInterfaceID), section.dc);
    surface->GetSource().SetRGB(0, 1, 0);
    surface->Paint();
    // Detach hands the DC back to the caller and the surface forgets it, so a second call returns
    // null. Deleting the surface afterwards leaves the DC usable, and the section's destructor
    // still needs it.
    EXPECT_EQ(surface->Detach(), section.dc);
    EXPECT_EQ(surface->Detach(), nullptr);
    EXPECT_EQ(surface->GetDeviceScale().x, 0); // no context after Detach
    delete surface;
    EXPECT_EQ(section.Pixel32(3, 3, 4), 0xFF00FF00u);
}

TEST_F(DeviceContexts, OneBitMasksDrawnByCairoHitTest) {
    CDIBBitmap mask({16, 2}, 1);
    std::unique_ptr<IDrawSurface> surface(mask.CreateDrawSurface());
    ASSERT_NE(surface, nullptr);
    surface->GetSource().SetRGB(1, 1, 1);
    surface->GetPath().Rectangle(3, 0, 1, 2);
    surface->FillPath();
    // The surface is destroyed before the mask's bytes are read, so that its drawing is finished.
    surface.reset();
    W::GdiFlush();
    // Windows order: the leftmost pixel in the most significant bit.
    EXPECT_EQ(static_cast<const std::uint8_t*>(mask.GetData())[0], 0x10);
    std::unique_ptr<IRGBPixelAccess> access(mask.CreatePixelAccess());
    CColor colour;
    EXPECT_EQ(access->GetPixel(colour, {3, 1}), (CColor{255, 255, 255}));
    EXPECT_EQ(access->GetPixel(colour, {4, 1}), (CColor{0, 0, 0}));
    access.reset();

    // cairo reads the mask back the same way round.
    DrawingTest::SImage image(16, 2);
    CairoDrawSurface onImage(image.cairo);
    onImage.GetSource().SetRGB(1, 0, 0);
    onImage.GetMask().SetBitmap(&mask, 0, 0, 0, 3);
    onImage.PaintWithMask();
    EXPECT_EQ(image.Pixel(3, 0), 0xFFFF0000u);
    // Pixels 4 and 12 are where pixel 3 would land if the bits were reversed within their byte (7
    // - 3) or across the whole row (15 - 3).
    EXPECT_EQ(image.Pixel(4, 0), 0u);
    EXPECT_EQ(image.Pixel(12, 0), 0u);
}

// ---- BMP files

std::string WriteBmp(const std::string& name, int depth, const std::vector<std::uint8_t>& pixels,
                     int width, int height) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // each other's files.
    const std::string path =
        ::testing::TempDir() + "tovik-drawing-" + std::to_string(getpid()) + "-" + name + ".bmp";
    // The pixels follow a 14-byte file header and a 40-byte info header, so they start at byte 54.
    // Header fields not set below stay zero.
    const std::uint32_t offset = 14 + 40;
    const std::uint32_t size = offset + static_cast<std::uint32_t>(pixels.size());
    std::vector<std::uint8_t> file(offset, 0);
    // Writes the low byte first, whatever the byte order of the machine: 54 becomes 36 00 00 00 in
    // hex.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A positive height means the rows are stored bottom-up, so callers pass the bottom row first
    // and add the row padding themselves.
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<std::uint8_t>(depth);
    file.insert(file.end(), pixels.begin(), pixels.end());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return path;
}

struct SLoadedBmp {
    explicit SLoadedBmp(const std::string& path)
        : bitmap(LoadBitmapFile(path.c_str(), &transparent)) {}
    // The handle is null when loading failed, which DeleteGdiObject accepts.
    ~SLoadedBmp() { DeleteGdiObject(bitmap); }
    std::uint32_t Pixel(int i) const {
        return static_cast<const std::uint32_t*>(GetBitmapBits(bitmap))[i];
    }
    // Must stay declared before bitmap. Members are initialised in declaration order, so the other
    // way round this default would overwrite the flag that LoadBitmapFile has just set.
    bool transparent = false;
    W::HBITMAP bitmap;
};

TEST_F(DeviceContexts, BitmapFilesLoadAs32BitPremultiplied) {
    {
        // 24 bits, 1 x 2 bottom-up: rows padded to 4 bytes.
        const SLoadedBmp bmp(WriteBmp("rgb", 24, {10, 20, 30, 0, 40, 50, 60, 0}, 1, 2));
        ASSERT_NE(bmp.bitmap, nullptr);
        EXPECT_EQ(GetBitmapBitsPerPixel(bmp.bitmap), 32);
        EXPECT_FALSE(bmp.transparent);
        EXPECT_EQ(bmp.Pixel(0), 0xFF3C3228u); // the file's last row is the top one
        // The file's bytes run blue, green, red: 10, 20, 30 become 0A, 14, 1E in the low three
        // bytes, and the missing alpha is filled in as FF.
        EXPECT_EQ(bmp.Pixel(1), 0xFF1E140Au);
    }
    {
        const SLoadedBmp bmp(WriteBmp("argb", 32, {50, 100, 200, 128, 0, 0, 0, 255}, 2, 1));
        ASSERT_NE(bmp.bitmap, nullptr);
        EXPECT_TRUE(bmp.transparent);
        EXPECT_EQ(bmp.Pixel(0), 0x80643219u); // (200, 100, 50) at alpha 128: (100, 50, 25)
    }
    {
        // Alpha bytes all 0: an image without alpha, loaded opaque, not made transparent.
        const SLoadedBmp bmp(WriteBmp("noalpha", 32, {50, 100, 200, 0, 1, 2, 3, 0}, 2, 1));
        ASSERT_NE(bmp.bitmap, nullptr);
        // The colour is kept as stored, 200, 100, 50. Premultiplying by the stored alpha of 0
        // would have turned it black.
        EXPECT_EQ(bmp.Pixel(0), 0xFFC86432u);
    }
    bool transparent = true;
    EXPECT_EQ(LoadBitmapFile("", &transparent), nullptr);
    EXPECT_EQ(LoadBitmapFile(nullptr, nullptr), nullptr);
    // A file that does not exist gives a null bitmap.
    EXPECT_EQ(LoadBitmapFile((::testing::TempDir() + "none.bmp").c_str(), &transparent), nullptr);
}

TEST_F(DeviceContexts, BlitsAndConversions) {
    SSectionDC source(4, -4, 24);
    static_cast<std::uint8_t*>(source.bits)[0] = 0x7F; // blue of (0, 0)
    // ConvertTo32BitDIB deletes the bitmap it replaces, and GDI cannot do that while the bitmap is
    // selected into a DC.
    W::SelectObject(source.dc, source.previous);
    const W::HBITMAP converted = ConvertTo32BitDIB(source.bitmap);
    // The section's destructor deletes whatever bitmap holds, so a small replacement takes the
    // place of the handle that is gone.
    source.bitmap = CreateTopDownDIB({1, 1}, 24); // the original was deleted
    source.previous = W::SelectObject(source.dc, source.bitmap);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(GetBitmapBitsPerPixel(converted), 32);
    EXPECT_EQ(static_cast<const std::uint32_t*>(GetBitmapBits(converted))[0], 0xFF00007Fu);

    SSectionDC target(4, -4, 32);
    BlitBitmap(target.dc, converted, {0, 0}, {2, 1}, {2, 2});
    // Source pixel (0, 0) lands at (2, 1), so the first point is the position in the source and
    // the second the one in the target.
    EXPECT_EQ(target.Pixel32(2, 1, 4), 0xFF00007Fu);
    EXPECT_EQ(target.Pixel32(0, 0, 4), 0u);
    // The same handle comes back, so there is still only one bitmap to delete.
    EXPECT_EQ(ConvertTo32BitDIB(converted), converted); // already 32 bits
    DeleteGdiObject(converted);

    SaveDCState(target.dc);
    IntersectClipRectangle(target.dc, {1, 1, 2, 2});
    OffsetViewportOrigin(target.dc, 3, 4);
    // The rectangle is a position and a size, so its right edge is 1 + 2 = 3. Moving the origin
    // after clipping leaves that edge alone.
    EXPECT_EQ(ClipBox(target.dc).right, 3);
    RestoreLastSavedDC(target.dc);
    EXPECT_EQ(GetViewportOrigin(target.dc), (C2DPoint{0, 0}));
    // Restoring removes the clip altogether, and ClipBox then returns its zero box.
    EXPECT_EQ(ClipBox(target.dc).right, 0);
    EXPECT_TRUE(IsWindows7OrLater());
}

// ---- windows

TEST_F(DeviceContexts, AChildPartlyOutsideItsTopLevelSeesOnlyItsVisiblePart) {
    const W::HWND top =
        WinTest::MakeWindow(nullptr, W::WS_POPUP | W::WS_VISIBLE, nullptr, {0, 0, 100, 80});
    // The last four numbers are edges here, so the child is 60 x 50 and starts 30 to the left of
    // and 20 above its parent's corner. Only its lower right 30 x 30 pixels can be seen.
    const W::HWND child =
        WinTest::MakeWindow(nullptr, W::WS_CHILD | W::WS_VISIBLE, top, {-30, -20, 30, 30});
    driver.CaptureWindow(top); // runs the first paints

    const W::HDC hdc = W::GetDC(child);
    cairo_t* cairo = CreateCairoContextForDC(hdc);
    ASSERT_NE(cairo, nullptr);
    std::unique_ptr<IBitmap> visible(CreateBitmapForCairoTarget(cairo));
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->GetSize(), (C2DSize{30, 30})); // client (30, 20) to (60, 50)
    {
        // The scope ends the pixel access before cairo is used on the same memory again.
        std::unique_ptr<IRGBPixelAccess> access(visible->CreatePixelAccess());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                access->SetPixel({x, y}, {0, 0x80, 0}); // every pixel, none outside the store
    }
    // cairo must be told that its surface was changed behind its back, or it may go on using what
    // it remembers of the old pixels.
    cairo_surface_mark_dirty(cairo_get_target(cairo));

    // Native content painted at the cairo origin lands where cairo draws.
    cairo_translate(cairo, 32, 22);
    // The shift below is meant for the native fill only; restoring the state afterwards takes it
    // away again.
    SaveDCState(hdc);
    OffsetDCToCairoOrigin(cairo, hdc);
    EXPECT_EQ(GetViewportOrigin(hdc), (C2DPoint{32, 22}));
    const W::RECT square{0, 0, 2, 2};
    // A COLORREF holds blue in its high byte, so this value is pure blue, unlike the red-first
    // pixel values compared below.
    const W::HBRUSH blue = W::CreateSolidBrush(0xFF0000);
    W::FillRect(hdc, &square, blue);
    W::DeleteObject(blue);
    RestoreLastSavedDC(hdc);
    // Two units right of the translated origin, so this red square sits directly beside the blue
    // one.
    Fill(cairo, 2, 0, 2, 2, 1, 0, 0);
    cairo_destroy(cairo);
    ReleaseOrDeleteDC(hdc);

    const W::CImage captured = driver.CaptureWindow(top);
    EXPECT_EQ(captured.GetPixel(0, 0), 0xFF008000u);
    EXPECT_EQ(captured.GetPixel(29, 29), 0xFF008000u);
    // Client (30, 20) of the child is (0, 0) of the parent, so client (32, 22) shows up at (2, 2).
    EXPECT_EQ(captured.GetPixel(2, 2), 0xFF0000FFu); // client (32, 22)
    EXPECT_EQ(captured.GetPixel(4, 3), 0xFFFF0000u); // client (34, 23)
    // The first pixel past the child's lower right corner, which the green must not reach.
    EXPECT_NE(captured.GetPixel(30, 30), 0xFF008000u);
    W::DestroyWindow(top);
}

TEST_F(DeviceContexts, AWindowsTargetBitmapViewsItsClientArea) {
    const W::HWND top =
        WinTest::MakeWindow(nullptr, W::WS_POPUP | W::WS_VISIBLE, nullptr, {0, 0, 40, 30});
    driver.CaptureWindow(top);
    const W::HDC hdc = W::GetDC(top);
    std::unique_ptr<IAdaptedDrawSurface> surface(CreateAdaptedDrawSurface(hdc));
    ASSERT_NE(surface, nullptr);
    // GetInterface returns an untyped pointer, so the cast must match the ID asked for. The test
    // does not delete this bitmap, unlike those from CreateBitmapForCairoTarget.
    auto* bitmap = static_cast<IBitmap*>(surface->GetInterface(kTargetBitmapInterfaceID));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetSize(), (C2DSize{40, 30}));
    EXPECT_EQ(surface->GetInterface(kDeviceContextInterfaceID), hdc);
    // Taking the DC back before the surface is destroyed leaves the test to release it exactly
    // once.
    EXPECT_EQ(surface->Detach(), hdc);
    surface.reset();
    ReleaseOrDeleteDC(hdc);
    W::DestroyWindow(top);
}

// The same scene through a surface and on bare cairo, with the DC's origin and clip.
void DrawScene(IDrawSurface& surface, const IBitmap& bitmap) {
    // The surface keeps its path after filling, so one rectangle is both filled and stroked here.
    // Each step therefore clears the path before the next, or old shapes would be drawn again.
    IDrawPath& path = surface.GetPath();
    path.Rectangle(5, 5, 30, 20);
    surface.GetSource().SetRGB(0.2, 0.4, 0.8);
    surface.FillPath();
    surface.GetSettings().SetLineWidth(3);
    surface.GetSource().SetRGB(0.9, 0.1, 0.1);
    surface.StrokePath();
    path.Clear();

    std::unique_ptr<IGradientDrawPattern> gradient(
        surface.GetPatterns().NewLinearGradient(0, 40, 60, 40));
    gradient->AddColorStopRGB(0, 1, 0, 0);
    gradient->AddColorStopRGB(1, 0, 0, 1);
    gradient->SelectAsSource();
    path.Rectangle(0, 35, 60, 15);
    surface.FillPath();
    path.Clear();

    surface.SaveState();
    surface.ClipToRectangle({40, 0, 30, 30});
    // The offsets have the opposite sign to cairo's: -45, -5 puts the bitmap's corner at (45, 5).
    // Padding then spreads its edge pixels over the rest of the 30 x 30 clip.
    surface.GetSource().SetBitmap(&bitmap, -45, -5, kExtendPad, kFilterNearest);
    surface.Paint();
    surface.RestoreState();
    path.Clear();

    surface.SaveState();
    surface.GetTransform().Translate(80, 50);
    // Degrees here, whereas cairo_rotate takes radians.
    surface.GetTransform().Rotate(30);
    path.Rectangle(-10, -5, 20, 10);
    surface.GetSource().SetRGB(0, 0.6, 0);
    surface.FillPath();
    surface.RestoreState();
    path.Clear();

    surface.SaveState();
    surface.ClipToRectangle({0, 55, 100, 20});
    surface.GetSource().SetRGB(1, 1, 0);
    surface.PaintWithAlpha(0.5);
    surface.RestoreState();
    path.Clear();
}

// Has to match DrawScene step for step, in the same order and with the same numbers; a change to
// one needs the same change in the other.
void DrawSceneOnCairo(cairo_t* cairo, cairo_surface_t* bitmap) {
    cairo_rectangle(cairo, 5, 5, 30, 20);
    cairo_set_source_rgb(cairo, 0.2, 0.4, 0.8);
    // Keeps the path for the stroke below, which then uses it up.
    cairo_fill_preserve(cairo);
    cairo_set_line_width(cairo, 3);
    cairo_set_source_rgb(cairo, 0.9, 0.1, 0.1);
    cairo_stroke(cairo);

    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 40, 60, 40);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
    cairo_set_source(cairo, gradient);
    // The context holds its own reference to the pattern, so this one can be dropped at once.
    cairo_pattern_destroy(gradient);
    cairo_rectangle(cairo, 0, 35, 60, 15);
    cairo_fill(cairo);

    cairo_save(cairo);
    cairo_rectangle(cairo, 40, 0, 30, 30);
    cairo_clip(cairo);
    cairo_set_source_surface(cairo, bitmap, 45, 5);
    // Filter and extend belong to the pattern that cairo_set_source_surface has just created, so
    // they have to be set after that call.
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_paint(cairo);
    cairo_restore(cairo);

    cairo_save(cairo);
    cairo_translate(cairo, 80, 50);
    cairo_rotate(cairo, 30 * M_PI / 180);
    cairo_rectangle(cairo, -10, -5, 20, 10);
    cairo_set_source_rgb(cairo, 0, 0.6, 0);
    cairo_fill(cairo);
    cairo_restore(cairo);

    cairo_save(cairo);
    cairo_rectangle(cairo, 0, 55, 100, 20);
    cairo_clip(cairo);
    cairo_set_source_rgb(cairo, 1, 1, 0);
    cairo_paint_with_alpha(cairo, 0.5);
    cairo_restore(cairo);
}

TEST_F(DeviceContexts, ASceneOnAWindowMatchesBareCairo) {
    CDIBBitmap bitmap({4, 4}, 32);
    auto* pixels = static_cast<std::uint32_t*>(bitmap.GetData());
    // No channel overflows into the next: the largest value, at i = 15, is 0xFFE1A569. With full
    // alpha, premultiplied and plain colours are the same.
    for (std::uint32_t i = 0; i < 16; ++i)
        pixels[i] = 0xFF000000 | (i * 0x0F0B07);
    constexpr int kWidth = 120;
    constexpr int kHeight = 100;
    const W::RECT clip{5, 10, 100, 90}; // device coordinates

    const WinTest::Handler painter = [&](W::HWND hwnd, W::UINT message, W::WPARAM,
                                         W::LPARAM) -> std::optional<W::LRESULT> {
        if (message != W::WM_PAINT)
            return std::nullopt;
        W::PAINTSTRUCT paint;
        const W::HDC hdc = W::BeginPaint(hwnd, &paint);
        const W::RECT all{0, 0, kWidth, kHeight};
        const W::HBRUSH white = W::CreateSolidBrush(0xFFFFFF);
        // Filled before the origin and clip are set, so the whole window turns white, including
        // what the scene may not touch.
        W::FillRect(hdc, &all, white);
        W::DeleteObject(white);
        W::SetViewportOrgEx(hdc, 10, 20, nullptr);
        W::HRGN region = W::CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
        W::SelectClipRgn(hdc, region);
        W::DeleteObject(region);
        IAdaptedDrawSurface* surface = CreateAdaptedDrawSurface(hdc);
        DrawScene(*surface, bitmap);
        // The surface lets go of the DC before EndPaint, after which the DC is no longer valid.
        surface->Detach();
        delete surface;
        W::EndPaint(hwnd, &paint);
        return 0;
    };
    // The window is given the address of painter, which itself refers to bitmap and clip, so all
    // three must outlive the window.
    const W::HWND window = WinTest::MakeWindow(&painter, W::WS_POPUP | W::WS_VISIBLE, nullptr,
                                               {0, 0, kWidth, kHeight});
    const W::CImage captured = driver.CaptureWindow(window);
    W::DestroyWindow(window);

    DrawingTest::SImage image(kWidth, kHeight);
    cairo_set_source_rgb(image.cairo, 1, 1, 1);
    cairo_paint(image.cairo);
    cairo_rectangle(image.cairo, clip.left, clip.top, clip.right - clip.left,
                    clip.bottom - clip.top);
    // Clipping before translating keeps the rectangle in device coordinates, as the DC's clip
    // region is. The other way round it would move by (10, 20).
    cairo_clip(image.cairo);
    cairo_translate(image.cairo, 10, 20);
    // Wraps the bitmap's own memory, with rows of 4 * 4 = 16 bytes, so both drawings use the same
    // pixels. The bitmap must outlive this surface.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, 4, 4, 16);
    DrawSceneOnCairo(image.cairo, source);
    cairo_surface_destroy(source);

    ASSERT_EQ(captured.Width(), kWidth);
    W::CImage expected(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            expected.SetPixel(x, y, image.Pixel(x, y));
    const W::SImageDifference difference = W::Compare(captured, expected, 1);
    EXPECT_LE(difference.largest, 1);
    EXPECT_EQ(difference.pixelsOverTolerance, 0);
    // Two blank pictures would also match. Window pixel (30, 40) is (20, 20) in the scene, inside
    // the first filled rectangle.
    EXPECT_NE(captured.GetPixel(30, 40), 0xFFFFFFFFu); // the scene was drawn at all
    // Both pictures are saved only on a mismatch, and the added failure prints where to find them.
    if (difference.pixelsOverTolerance != 0) {
        const std::string base =
            ::testing::TempDir() + "tovik-drawing-scene-" + std::to_string(getpid()) + "-";
        captured.SavePng(base + "captured.png");
        expected.SavePng(base + "expected.png");
        ADD_FAILURE() << "see " << base << "captured.png and " << base << "expected.png";
    }
}

} // namespace
