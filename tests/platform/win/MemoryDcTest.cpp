/*
 * Checks GDI regions, the lifetimes of the different kinds of device context, and block copies
 * between windows and memory. Region results are compared with the same operation done in pixman,
 * rectangle by rectangle. The DC tests show that a handle is given back in the way that fits how
 * it was obtained, and that an own-DC window keeps a single one with its state. The copy test
 * draws through several clips at once, then compares the captured window pixel by pixel.
 */
#include "BitmapTestSupport.h"
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Gdi.h"
#include "win/Messages.h"

#include <gtest/gtest.h>

#include <pixman.h>

#include <vector>

using namespace Tovik::Platform::Win;
using namespace WinTest::Colours;
using WinTest::CSectionDc;
using WinTest::MakeWindow;

using MemoryDcs = CWindowSystemTest;

namespace {

// Returns a region's rectangles in the order GetRegionData lists them. The first call, with no
// buffer, asks for the size and the second fills it. The result is a copy, since the data lives in
// the local buffer, and it is empty if the second call does not write the full size.
std::vector<RECT> RectsOf(HRGN rgn) {
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<unsigned char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(rgn, size, data) != size)
        return {};
    // The rectangles follow the header directly, so they start `sizeof(RGNDATAHEADER)` bytes into
    // the buffer.
    const auto* rects = reinterpret_cast<const RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

bool Same(const RECT& a, const pixman_box32_t& b) {
    return a.left == b.x1 && a.top == b.y1 && a.right == b.x2 && a.bottom == b.y2;
}

// Registers a CS_OWNDC window class on the first call. The static initialiser runs once, so later
// calls return the name without registering again.
const char* OwnDcClass() {
    static const char* const name = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.lpszClassName = "TovikOwnDc";
        RegisterClassExA(&windowClass);
        return "TovikOwnDc";
    }();
    return name;
}

} // namespace

TEST_F(MemoryDcs, RegionAlgebraMatchesPixmanAndGetRegionDataListsTheBands) {
    struct SPair {
        RECT a;
        RECT b;
    };
    const SPair pairs[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}},  // overlapping
        {{0, 0, 4, 4}, {10, 0, 14, 4}},    // apart
        {{0, 0, 20, 20}, {5, 5, 10, 10}},  // nested
        {{0, 0, 10, 10}, {3, 3, 3, 8}},    // an empty rectangle
        {{-5, -5, 5, 5}, {-10, 0, 0, 10}}, // negative coordinates
    };
    // Five modes over five pairs make 25 combinations, and each builds its regions anew.
    for (const int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
        for (const SPair& pair : pairs) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " a.left " << pair.a.left
                                            << " b.left " << pair.b.left);
            const HRGN a = CreateRectRgn(pair.a.left, pair.a.top, pair.a.right, pair.a.bottom);
            const HRGN b = CreateRectRgn(pair.b.left, pair.b.top, pair.b.right, pair.b.bottom);
            // CombineRgn writes into an existing region, so the target starts as an empty one.
            const HRGN out = CreateRectRgn(0, 0, 0, 0);
            const int type = CombineRgn(out, a, b, mode);

            pixman_region32_t pa, pb, expected, both;
            // pixman takes a width and height where CreateRectRgn takes the right and bottom
            // edges.
            pixman_region32_init_rect(&pa, pair.a.left, pair.a.top, pair.a.right - pair.a.left,
                                      pair.a.bottom - pair.a.top);
            pixman_region32_init(&pb);
            // A rectangle without area stays the empty region set up above. {3, 3, 3, 8} has width
            // 0 and takes this path.
            if (pair.b.right > pair.b.left && pair.b.bottom > pair.b.top)
                pixman_region32_init_rect(&pb, pair.b.left, pair.b.top, pair.b.right - pair.b.left,
                                          pair.b.bottom - pair.b.top);
            pixman_region32_init(&expected);
            pixman_region32_init(&both);
            switch (mode) {
            case RGN_AND:
                pixman_region32_intersect(&expected, &pa, &pb);
                break;
            case RGN_OR:
                pixman_region32_union(&expected, &pa, &pb);
                break;
            // The exclusive-or is built from other operations: the union of both minus their
            // intersection.
            case RGN_XOR:
                pixman_region32_union(&expected, &pa, &pb);
                pixman_region32_intersect(&both, &pa, &pb);
                pixman_region32_subtract(&expected, &expected, &both);
                break;
            case RGN_DIFF:
                pixman_region32_subtract(&expected, &pa, &pb);
                break;
            // RGN_COPY lands here. The result is the first region alone, and the second is
            // ignored.
            default:
                pixman_region32_copy(&expected, &pa);
            }
            int count = 0;
            const pixman_box32_t* boxes = pixman_region32_rectangles(&expected, &count);
            // The return value depends on the number of rectangles. Joining the overlapping pair
            // gives three bands (y 0 to 5, 5 to 10 and 10 to 15), so that is COMPLEXREGION.
            EXPECT_EQ(type, count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION);
            const std::vector<RECT> rects = RectsOf(out);
            // Must stop the test on a mismatch, because the loop below indexes both lists up to
            // `count`.
            ASSERT_EQ(rects.size(), static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(Same(rects[i], boxes[i])) << i;
            for (pixman_region32_t* each : {&pa, &pb, &expected, &both})
                pixman_region32_fini(each);
            for (const HRGN each : {a, b, out})
                DeleteObject(each);
        }
    }

    const HRGN two = CreateRectRgn(0, 0, 2, 2);
    const HRGN other = CreateRectRgn(4, 4, 6, 6);
    // The target is also the first source, so the result must not depend on the two being
    // different handles.
    CombineRgn(two, two, other, RGN_OR);
    const DWORD size = GetRegionData(two, 0, nullptr);
    // Two rectangles that do not touch: a 32-byte header plus 2 * 16 gives 64 bytes. The call
    // below with 63 has to fail.
    EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    std::vector<unsigned char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(two, size - 1, data), 0u); // too small: nothing
    ASSERT_EQ(GetRegionData(two, size, data), size);
    EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.nCount, 2u);
    // The bounds span both squares, so their right edge is that of the second one.
    EXPECT_EQ(data->rdh.rcBound.right, 6);
    DeleteObject(two);
    DeleteObject(other);
}

TEST_F(MemoryDcs, ScreenAndDisplayDcsDrawNothingAndGoBackTheirOwnWay) {
    const HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const RECT rect{0, 0, 10, 10};
    // Filling the screen DC is accepted but draws nothing, so there is no pixel to read back.
    FillRect(screen, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetPixel(screen, 1, 1), CLR_INVALID);
    EXPECT_EQ(WindowFromDC(screen), nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    const HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    // The bitmap takes its format from the display DC but does not depend on it afterwards. It is
    // deleted after the DC.
    const HBITMAP bitmap = CreateCompatibleBitmap(display, 2, 2);
    BITMAP description{};
    GetObjectW(bitmap, sizeof description, &description);
    EXPECT_EQ(description.bmBitsPixel, 32);
    EXPECT_TRUE(DeleteDC(display));
    // The handle is dead after the first DeleteDC, so the second fails.
    EXPECT_FALSE(DeleteDC(display));
    EXPECT_EQ(CreateDCA("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
    DeleteObject(bitmap);

    // Each kind goes back only its own way.
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HDC window = GetDC(hwnd);
    const HDC memory = CreateCompatibleDC(window);
    // The two wrong ways come first. They must fail and leave both DCs alive, because the right
    // calls after them succeed.
    EXPECT_FALSE(DeleteDC(window));
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0);
    EXPECT_EQ(ReleaseDC(hwnd, window), 1);
    EXPECT_TRUE(DeleteDC(memory));
    DestroyWindow(hwnd);
}

TEST_F(MemoryDcs, AnOwnDcWindowKeepsOneDcAndItsStateForItsLife) {
    const HWND hwnd = CreateWindowExA(0, OwnDcClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30,
                                      nullptr, nullptr, nullptr, nullptr);
    const HDC first = GetDC(hwnd);
    // Changes the DC's state before the release. An ordinary DC would not promise to keep it.
    SetViewportOrgEx(first, 3, 4, nullptr);
    EXPECT_EQ(ReleaseDC(hwnd, first), 1);
    const HDC second = GetDC(hwnd);
    EXPECT_EQ(second, first);
    POINT origin{};
    GetViewportOrgEx(second, &origin);
    EXPECT_EQ(origin.x, 3); // kept across ReleaseDC
    ReleaseDC(hwnd, second);
    PAINTSTRUCT paint{};
    // Marks the whole window for painting, so that BeginPaint has an area to clip to.
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(BeginPaint(hwnd, &paint), first);
    RECT box{};
    GetClipBox(first, &box);
    // The area is 40 device pixels wide. The origin of 3 is still in force, so device x 40 is
    // logical x 37.
    EXPECT_EQ(box.right, 40 - 3); // the paint area, in logical units
    EndPaint(hwnd, &paint);
    DestroyWindow(hwnd);
    RECT after{};
    EXPECT_EQ(GetClipBox(first, &after), RGN_ERROR); // gone with the window
}

TEST_F(MemoryDcs, BitBltBetweenWindowsAndMemoryHonoursOriginsClipsAndTheStore) {
    const HWND parent =
        MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, {0, 0, 40, 30});
    // A child scrolled partly above and left of its parent, and one past its right and bottom.
    const HWND above = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {-10, -10, 10, 10});
    // Starts at (30, 20) and reaches far beyond the 40 x 30 parent, so just its top left 10 x 10
    // can show.
    const HWND past = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {30, 20, 90, 90});
    // Lets pending messages run, then the validations clear the remaining update areas. Otherwise
    // a later paint could draw over the copied pixels.
    driver.Pump();
    ValidateRect(parent, nullptr);
    ValidateRect(above, nullptr);
    ValidateRect(past, nullptr);

    CSectionDc red(100, 100);
    const HBRUSH brush = CreateSolidBrush(kRed);
    const RECT all{0, 0, 100, 100};
    FillRect(red.dc, &all, brush);
    // Both copies offer 100 x 100 pixels, more than either child holds. The edges of child and
    // parent have to cut them down to one 10 x 10 corner each.
    for (const HWND child : {above, past}) {
        const HDC hdc = GetDC(child);
        EXPECT_TRUE(BitBlt(hdc, 0, 0, 100, 100, red.dc, 0, 0, SRCCOPY));
        ReleaseDC(child, hdc);
    }
    // Into the parent at a viewport origin, clipped to a device rectangle and by the children.
    const HDC hdc = GetDC(parent);
    // The origin must be set before the clip, because IntersectClipRect takes logical coordinates.
    // In the opposite order, 0 to 15 would mean device x 0 to 15.
    SetViewportOrgEx(hdc, 10, 0, nullptr);
    IntersectClipRect(hdc, 0, 0, 15, 30); // device x 10 to 25
    CSectionDc blue(5, 5);
    const HBRUSH blueBrush = CreateSolidBrush(kBlue);
    // The rectangle is far larger than this 5 x 5 bitmap, so the fill is cut to the bitmap's size.
    FillRect(blue.dc, &all, blueBrush);
    EXPECT_TRUE(BitBlt(hdc, 0, 0, 40, 30, blue.dc, 0, 0, SRCCOPY)); // only 5 x 5 to copy from
    ReleaseDC(parent, hdc);

    const CImage image = driver.CaptureWindow(parent);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Repeats the geometry in parent coordinates: the visible corners of the two children,
            // then the 5 x 5 blue square at the viewport origin.
            const bool inChild = (x < 10 && y < 10) || (x >= 30 && y >= 20);
            const bool inBlue = x >= 10 && x < 15 && y < 5;
            // No copy reaches (39, 0), so it serves as the untouched background. Captured pixels
            // are in the order alpha, red, green, blue.
            const std::uint32_t expected = inChild  ? 0xFFFF0000u
                                           : inBlue ? 0xFF0000FFu
                                                    : image.GetPixel(39, 0);
            EXPECT_EQ(image.GetPixel(x, y), expected) << x << ", " << y;
        }
    }

    // Back from the window into memory, at a source offset, and pixels read the same.
    CSectionDc copy(8, 8);
    const HDC from = GetDC(parent);
    // Reading from the parent's DC sees the child's pixels too, although WS_CLIPCHILDREN keeps
    // drawing out of them. The source offset of 6 puts parent x 10 at x 4 of the copy.
    EXPECT_TRUE(BitBlt(copy.dc, 0, 0, 8, 8, from, 6, 0, SRCCOPY));
    ReleaseDC(parent, from);
    EXPECT_EQ(GetPixel(copy.dc, 0, 0), kRed);  // the child's pixel at parent (6, 0)
    EXPECT_EQ(GetPixel(copy.dc, 4, 0), kBlue); // parent (10, 0)
    DeleteObject(brush);
    DeleteObject(blueBrush);
    // Destroying the parent also destroys its two children.
    DestroyWindow(parent);
}
