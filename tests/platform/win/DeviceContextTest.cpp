/*
 * Checks what a device context remembers and how it maps drawing: saved levels, viewport origin,
 * clip region, selected brushes and pens, scrolling and lines. Clips are kept in device units
 * while drawing calls take logical ones, so the expected numbers are shifted by the viewport
 * origin. Window tests draw through GetDC, release the DC and then read a captured image; the line
 * test draws into a memory section and reads it back with GetPixel. Objects have to be deselected
 * before they can be deleted, which sets the order of the cleanup steps.
 */
#include "BitmapTestSupport.h"
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Bitmaps.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Messages.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace Tovik::Platform::Win;
using WinTest::MakeWindow;

using DeviceContexts = CWindowSystemTest;

namespace {

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT ClipBox(HDC hdc) {
    // Starts from values that no test expects, so a GetClipBox call that writes nothing cannot
    // pass as a match.
    RECT box{-1, -1, -1, -1};
    GetClipBox(hdc, &box);
    return box;
}

} // namespace

TEST_F(DeviceContexts, SaveAndRestoreCoverOriginAndClipAndRefuseMissingLevels) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 100});
    driver.Pump();
    const HDC hdc = GetDC(hwnd);
    // SaveDC returns the number of the level it has just stored, counted from 1, and RestoreDC
    // accepts that number later.
    EXPECT_EQ(SaveDC(hdc), 1);
    SetViewportOrgEx(hdc, 10, 20, nullptr);
    IntersectClipRect(hdc, 0, 0, 50, 30); // logical: device (10, 20)-(60, 50)
    EXPECT_EQ(SaveDC(hdc), 2);
    OffsetViewportOrgEx(hdc, 5, 5, nullptr);
    // GetClipRgn copies into an existing region, so an empty one is made first. It answers 1 when
    // a clip is set and 0 when there is none.
    const HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(hdc, rgn), 1);
    RECT box{};
    GetRgnBox(rgn, &box);
    EXPECT_TRUE(Same(box, RECT{10, 20, 60, 50}));          // the clip stays in device units
    // The origin is now (15, 25), so the device box (10, 20)-(60, 50) reads as 10 - 15 = -5 to 60
    // - 15 = 45 across and 20 - 25 = -5 to 50 - 25 = 25 down.
    EXPECT_TRUE(Same(ClipBox(hdc), RECT{-5, -5, 45, 25})); // the clip box is logical

    // Two levels are saved, so 0, 3 and -3 name none of them. A refused restore must leave both
    // the origin and the saved levels alone, as the restores below rely on them.
    for (int bad : {0, 3, -3}) {
        EXPECT_FALSE(RestoreDC(hdc, bad)) << bad;
        POINT origin{};
        GetViewportOrgEx(hdc, &origin);
        EXPECT_EQ(origin.x, 15) << bad; // nothing changed
    }
    // A negative number counts back from the newest level: -1 undoes the second save and brings
    // back the origin (10, 20).
    EXPECT_TRUE(RestoreDC(hdc, -1));
    POINT origin{};
    GetViewportOrgEx(hdc, &origin);
    EXPECT_EQ(origin.x, 10);
    // A positive number names the level itself. Level 1 was saved before the origin and the clip
    // were set, so both are gone afterwards and the stack is empty.
    EXPECT_TRUE(RestoreDC(hdc, 1));
    GetViewportOrgEx(hdc, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(GetClipRgn(hdc, rgn), 0);
    EXPECT_FALSE(RestoreDC(hdc, -1)); // nothing saved any more
    DeleteObject(rgn);
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}

TEST_F(DeviceContexts, FillsLandAtTheViewportOriginInsideTheDeviceClip) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 40, 30});
    driver.Pump();
    const HDC hdc = GetDC(hwnd);
    const HRGN clip = CreateRectRgn(0, 0, 20, 30); // device: the left half
    SelectClipRgn(hdc, clip);
    SetViewportOrgEx(hdc, 5, 4, nullptr);
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    const RECT rect{0, 0, 30, 10}; // device (5, 4)-(35, 14), clipped to x < 20
    EXPECT_EQ(FillRect(hdc, &rect, red), 1);
    const RECT hollow{0, 0, 40, 30};
    // Filling with the null brush paints nothing, so the red from the first fill must survive it.
    FillRect(hdc, &hollow, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    ReleaseDC(hwnd, hdc);
    const CImage image = driver.CaptureWindow(hwnd);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool filled = x >= 5 && x < 20 && y >= 4 && y < 14;
            // 0xFFFF0000 is opaque red as a captured pixel holds it, the same colour as the
            // COLORREF 0x0000FF. It may appear just in columns 5 to 19 and rows 4 to 13.
            EXPECT_EQ(image.GetPixel(x, y) == 0xFFFF0000u, filled) << x << "," << y;
        }
    }
    DeleteObject(red);
    DeleteObject(clip);
    DestroyWindow(hwnd);
}

TEST_F(DeviceContexts, ASelectedBrushCannotBeDeleted) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HDC hdc = GetDC(hwnd);
    const HBRUSH brush = CreateSolidBrush(0x123456);
    const HGDIOBJ previous = SelectObject(hdc, brush);
    EXPECT_EQ(previous, GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteObject(brush));
    const RECT rect{0, 0, 1, 1};
    EXPECT_EQ(FillRect(hdc, &rect, brush), 1); // still valid
    // The saved level records the brush as selected, so putting the old brush back in the current
    // state is not enough to free it.
    SaveDC(hdc);
    SelectObject(hdc, previous);
    EXPECT_FALSE(DeleteObject(brush)); // a saved level still holds it
    // Restoring selects the brush again, so it must be deselected once more before DeleteObject
    // can succeed.
    RestoreDC(hdc, -1);
    SelectObject(hdc, previous);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))); // stock: a no-op
    // The stock brush can still be selected, which shows that deleting it did nothing.
    EXPECT_NE(SelectObject(hdc, GetStockObject(WHITE_BRUSH)), nullptr);
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}

TEST_F(DeviceContexts, ScrollWindowMovesPixelsChildrenAndThePendingUpdate) {
    const HWND hwnd =
        MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, {0, 0, 40, 30});
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, hwnd, {20, 0, 30, 5});
    driver.Pump();
    const HDC hdc = GetDC(hwnd);
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    // Scrolling by (5, 10) takes this band from (0, 10)-(10, 15) to (5, 20)-(15, 25), where the
    // pixel loop looks for it.
    const RECT band{0, 10, 10, 15};
    FillRect(hdc, &band, red);
    ReleaseDC(hwnd, hdc);
    const RECT pending{0, 0, 2, 2};
    InvalidateRect(hwnd, &pending, FALSE);

    driver.Trace(child, {WM_MOVE});
    EXPECT_TRUE(ScrollWindow(hwnd, 5, 10, nullptr, nullptr));
    driver.StopTrace();
    const std::vector<STraceEntry> trace = driver.TakeTrace();
    ASSERT_EQ(trace.size(), 1u);
    // The child moves from (20, 0) to (25, 10); WM_MOVE packs x in the low word and y in the high
    // word. The size check above also proves that it is sent once.
    EXPECT_EQ(trace[0].lParam, MakeLParam(25, 10));

    const HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd, update, FALSE);
    // The uncovered strips (top 10 rows, left 5 columns) and the pending (5, 10)-(7, 12).
    for (const auto& [x, y, inside] :
         {std::tuple{0, 29, true}, std::tuple{39, 9, true}, std::tuple{6, 11, true},
          std::tuple{8, 13, false}, std::tuple{39, 29, false}}) {
        // A one-pixel region cut with the update region: NULLREGION means that the pixel is not
        // waiting to be painted.
        const HRGN point = CreateRectRgn(x, y, x + 1, y + 1);
        EXPECT_EQ(CombineRgn(point, point, update, RGN_AND) != NULLREGION, inside) << x << "," << y;
        DeleteObject(point);
    }
    ValidateRect(hwnd, nullptr); // the store is read as scrolled, not repainted
    const CImage image = driver.CaptureWindow(hwnd);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The skipped block holds both the old place of the child, (20, 0)-(30, 5), and the
            // new one, (25, 10)-(35, 15).
            if ((x >= 20 && x < 35 && y < 15) || x < 5 || y < 10)
                continue; // the child's places, and the uncovered strips left for repainting
            const bool red = x >= 5 && x < 15 && y >= 20 && y < 25;
            EXPECT_EQ(image.GetPixel(x, y) == 0xFFFF0000u, red) << x << "," << y;
        }
    }
    RECT rect{};
    // GetWindowRect answers in screen coordinates, which equal client ones here because the
    // borderless parent stands at (0, 0).
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 25);
    EXPECT_EQ(rect.top, 10);
    DeleteObject(update);
    DeleteObject(red);
    DestroyWindow(hwnd);
}

// Lines cover whole pixels from the current position up to, not including, the end point, in
// either direction, at the viewport origin and with the pen's width; a null pen only moves.
TEST_F(DeviceContexts, LinesDrawWithTheSelectedPenUpToTheEndPoint) {
    struct SCase {
        const char* name;
        int style;
        int width;
        POINT from, to, viewport;
        RECT drawn; // the pixels of the pen's colour; everything else stays white
    };
    // Going backwards from 8 to 2 paints columns 3 to 8, since the start is included and the end
    // is not. A width of 0 still draws one pixel, and a width of 3 at row 4 covers rows 3 to 5.
    const SCase cases[] = {
        {"across", PS_SOLID, 1, {2, 3}, {8, 3}, {0, 0}, {2, 3, 8, 4}},
        {"down", PS_SOLID, 0, {5, 1}, {5, 6}, {0, 0}, {5, 1, 6, 6}},
        {"backwards", PS_SOLID, 1, {8, 0}, {2, 0}, {0, 0}, {3, 0, 9, 1}},
        {"at the viewport origin", PS_SOLID, 1, {0, 0}, {3, 0}, {4, 2}, {4, 2, 7, 3}},
        {"three wide", PS_SOLID, 3, {1, 4}, {9, 4}, {0, 0}, {1, 3, 9, 6}},
        {"null pen", PS_NULL, 1, {1, 1}, {9, 1}, {0, 0}, {0, 0, 0, 0}},
    };
    for (const SCase& each : cases) {
        WinTest::CSectionDc target(12, 8);
        const RECT all{0, 0, 12, 8};
        FillRect(target.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const HPEN pen = CreatePen(each.style, each.width, 0x0000FF);
        ASSERT_NE(pen, nullptr) << each.name;
        const HGDIOBJ previous = SelectObject(target.dc, pen);
        EXPECT_EQ(previous, GetStockObject(BLACK_PEN)) << each.name;
        SetViewportOrgEx(target.dc, each.viewport.x, each.viewport.y, nullptr);
        MoveToEx(target.dc, each.from.x, each.from.y, nullptr);
        EXPECT_TRUE(LineTo(target.dc, each.to.x, each.to.y)) << each.name;
        POINT position{};
        // MoveToEx hands back the position it replaces, which is how the test learns where LineTo
        // stopped, with the null pen too.
        MoveToEx(target.dc, 0, 0, &position);
        EXPECT_EQ(position.x, each.to.x) << each.name;
        EXPECT_EQ(position.y, each.to.y) << each.name;
        SetViewportOrgEx(target.dc, 0, 0, nullptr);
        int wrong = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= each.drawn.left && x < each.drawn.right &&
                                    y >= each.drawn.top && y < each.drawn.bottom;
                // Wrong pixels are counted, so a failing case gives one message instead of up to
                // 96.
                wrong += GetPixel(target.dc, x, y) != (inside ? 0x0000FFu : 0xFFFFFFu);
            }
        EXPECT_EQ(wrong, 0) << each.name;
        EXPECT_FALSE(DeleteObject(pen)) << each.name; // selected
        SelectObject(target.dc, previous);
        EXPECT_TRUE(DeleteObject(pen)) << each.name;
    }
    EXPECT_EQ(CreatePen(2, 1, 0), nullptr); // dashed pens are not made
}
