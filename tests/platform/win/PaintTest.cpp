/*
 * Checks how the Win32 layer gathers update areas, sends WM_PAINT and WM_ERASEBKGND, clips device
 * contexts and combines regions. A test about a later change first pumps once, so that the paints
 * due from showing the windows are gone and cannot hide its effect. It then makes the change and
 * looks at the update box, the traced messages or the captured pixels. PaintedByPump itself
 * delivers what is pending, so a box must be read before it, and an empty second result shows that
 * the areas were validated. Destroying a parent also destroys its children, which therefore need
 * no clean-up of their own.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Gdi.h"
#include "win/GdiCairo.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace Tovik::Platform::Win;
using WinTest::Calls;
using WinTest::Handler;
using WinTest::MakeWindow;

using Painting = CWindowSystemTest;

namespace {

using Call = std::pair<HWND, UINT>;

// The rectangle starts at -1, so a call that writes nothing cannot pass for an empty or expected
// box. FALSE asks without erasing, which leaves the pending paint as it was.
RECT Box(HWND hwnd) {
    RECT rect{-1, -1, -1, -1};
    GetUpdateRect(hwnd, &rect, FALSE);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The WM_PAINT messages delivered by one pump.
std::vector<HWND> PaintedByPump(CTestDriver& driver) {
    // A null window traces the messages of all windows, so a paint that nobody expected shows up
    // in the result too.
    driver.Trace(nullptr, {WM_PAINT});
    driver.Pump();
    driver.StopTrace();
    std::vector<HWND> painted;
    // The record outlives the end of the trace, and its order is kept: callers compare the result
    // with the expected painting order.
    for (const Call& call : Calls(driver.TakeTrace()))
        painted.push_back(call.first);
    return painted;
}

// A window class whose background is the system highlight colour, erased by the default
// procedure.
const char* HighlightClass() {
    // The static initialiser runs once in the process, because registering the same class name a
    // second time would fail.
    static const char* const name = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &DefWindowProcW;
        // Win32 reads a small value here as a system colour index plus one; the offset keeps index
        // 0 apart from a null brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
        windowClass.lpszClassName = "TovikPaintHighlight";
        RegisterClassExA(&windowClass);
        return "TovikPaintHighlight";
    }();
    return name;
}

// A COLORREF has red in its low byte and blue in its third, while image pixels are 0xAARRGGBB, so
// the two trade places: 0x0000FF (red) becomes 0xFFFF0000.
std::uint32_t OpaquePixel(COLORREF colour) {
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

} // namespace

TEST_F(Painting, ShownWindowsPaintParentsFirstThenChildrenBottomFirstUntilValidated) {
    const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 100});
    const HWND bottom = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {0, 0, 50, 50});
    const HWND top = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {60, 0, 110, 50});
    // The child created later lies on top and so comes last. Comparing whole vectors checks the
    // order as well as who painted.
    EXPECT_EQ(PaintedByPump(driver), (std::vector<HWND>{parent, bottom, top}));
    EXPECT_TRUE(PaintedByPump(driver).empty()); // the default procedure validated each
    DestroyWindow(parent);
}

// Overlapping siblings without clip styles both paint the overlap: the top one must paint last,
// whether the paints come from retrieval or from RDW_UPDATENOW.
TEST_F(Painting, TheTopSiblingsPixelsEndOnTopOfAnOverlap) {
    // The classes keep their brushes for the life of the process.
    static const char* const redClass =
        WinTest::RegisterScriptedClass("TovikPaintOverlapRed", CreateSolidBrush(0x0000FF));
    // Blue is the high byte of a COLORREF, so 0xFF0000 is blue here and 0x0000FF above is red.
    static const char* const blueClass =
        WinTest::RegisterScriptedClass("TovikPaintOverlapBlue", CreateSolidBrush(0xFF0000));
    for (const bool updateNow : {false, true}) {
        const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 120, 120});
        MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {0, 0, 60, 60}, 0, "", redClass);
        MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {30, 30, 90, 90}, 0, "", blueClass);
        // RDW_UPDATENOW paints before RedrawWindow returns, so this branch needs no pump; the
        // other leaves the paints due from showing to message retrieval.
        if (updateNow)
            RedrawWindow(parent, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        else
            driver.Pump();
        const CImage image = driver.CaptureWindow(parent);
        // Pixel (45, 45) lies in both children, (0, 0)-(60, 60) and (30, 30)-(90, 90), so the
        // later, blue one must win there.
        EXPECT_EQ(image.GetPixel(45, 45), OpaquePixel(COLORREF{0xFF0000})) << updateNow;
        // Only the red child covers (15, 15); this shows that it painted as well and was not
        // merely skipped.
        EXPECT_EQ(image.GetPixel(15, 15), OpaquePixel(COLORREF{0x0000FF})) << updateNow;
        DestroyWindow(parent);
    }
}

// An internal paint follows the child rules of invalidation; it has no area of its own.
TEST_F(Painting, AnInternalPaintReachesTheChildrenTheChildFlagsSelect) {
    struct SCase {
        DWORD parentStyle;
        UINT childFlags;
        bool childPainted;
    };
    // With no child flag the parent's style decides: a WS_CLIPCHILDREN parent keeps the request to
    // itself. RDW_ALLCHILDREN overrides that style, and RDW_NOCHILDREN stops even a parent that
    // does not clip.
    const SCase cases[] = {{0, 0, true},
                           {WS_CLIPCHILDREN, 0, false},
                           {WS_CLIPCHILDREN, RDW_ALLCHILDREN, true},
                           {0, RDW_NOCHILDREN, false}};
    for (const SCase& each : cases) {
        const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | each.parentStyle);
        const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {10, 10, 60, 60});
        driver.Pump();
        // Nothing is invalid after the pump, so the paints seen below can come only from this
        // request.
        RedrawWindow(parent, nullptr, nullptr, RDW_INTERNALPAINT | each.childFlags);
        const std::vector<HWND> expected =
            each.childPainted ? std::vector<HWND>{parent, child} : std::vector<HWND>{parent};
        EXPECT_EQ(PaintedByPump(driver), expected) << each.parentStyle << " " << each.childFlags;
        DestroyWindow(parent);
    }
}

// Asking for the update area with erase erases at once; the area itself stays for WM_PAINT.
TEST_F(Painting, UpdateQueriesWithEraseEraseAtOnce) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    // GetUpdateRgn writes into a region that already exists; the test owns it and deletes it at
    // the end.
    const HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    driver.Pump();
    const std::function<void()> queries[] = {[&] {
                                                 RECT box{};
                                                 EXPECT_TRUE(GetUpdateRect(hwnd, &box, TRUE));
                                             },
                                             [&] {
                                                 EXPECT_EQ(GetUpdateRgn(hwnd, rgn, TRUE),
                                                           SIMPLEREGION);
                                             }};
    for (const auto& query : queries) {
        // TRUE marks the area as needing an erase; without it the query would find nothing to
        // erase.
        InvalidateRect(hwnd, nullptr, TRUE);
        driver.Trace(hwnd, {WM_ERASEBKGND, WM_PAINT});
        query();
        // Taking the trace empties it while tracing goes on, so the next take holds only what the
        // pump delivers.
        EXPECT_EQ(Calls(driver.TakeTrace()), (std::vector<Call>{{hwnd, WM_ERASEBKGND}}));
        // With a null rectangle GetUpdateRect only tells whether an update area exists, here that
        // the erase did not validate it.
        EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
        driver.Pump(); // painted once, not erased again
        EXPECT_EQ(Calls(driver.TakeTrace()), (std::vector<Call>{{hwnd, WM_PAINT}}));
        driver.StopTrace();
    }
    DeleteObject(rgn);
    DestroyWindow(hwnd);
}

// RDW_INVALIDATE goes from a window to its children unless that window has WS_CLIPCHILDREN.
// RDW_ALLCHILDREN passes through clipping windows, and RDW_NOCHILDREN stops at the window named in
// the call.
TEST_F(Painting, InvalidationReachesChildrenDownToTheFirstClippingWindow) {
    struct SCase {
        DWORD parentStyle;
        UINT flags;
        bool childPainted;
        bool grandchildPainted;
    };
    const SCase cases[] = {
        {0, RDW_INVALIDATE, true, true},
        {WS_CLIPCHILDREN, RDW_INVALIDATE, false, false},
        {WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true, true},
        {0, RDW_INVALIDATE | RDW_NOCHILDREN, false, false},
    };
    for (const SCase& test : cases) {
        const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | test.parentStyle);
        // The child clips its own children: plain invalidation stops below it.
        const HWND child =
            MakeWindow(nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, parent, {10, 10, 110, 60});
        const HWND grandchild = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, child, {0, 0, 20, 20});
        driver.Pump();
        RedrawWindow(parent, nullptr, nullptr, test.flags);
        const std::vector<HWND> painted = PaintedByPump(driver);
        // Only presence is tested here, not order, so each level of the tree can be checked on its
        // own.
        auto has = [&](HWND hwnd) {
            return std::find(painted.begin(), painted.end(), hwnd) != painted.end();
        };
        EXPECT_TRUE(has(parent));
        EXPECT_EQ(has(child), test.childPainted) << test.flags;
        // A grandchild follows only with RDW_ALLCHILDREN, its parent clipping it.
        EXPECT_EQ(has(grandchild), test.childPainted && (test.flags & RDW_ALLCHILDREN) != 0)
            << test.flags;
        DestroyWindow(parent);
    }
}

TEST_F(Painting, BeginPaintErasesReportsTheBoxAndValidates) {
    struct SCase {
        BOOL erase;
        bool erasedByHandler;
        bool eraseSent;
        BOOL fErase;
    };
    // Without an erase request no WM_ERASEBKGND is sent. With one, the handler's answer decides
    // fErase: 0 leaves it TRUE, telling the painter that the background is still to be drawn, and
    // 1 clears it.
    const SCase cases[] = {
        {FALSE, false, false, FALSE}, {TRUE, false, true, TRUE}, {TRUE, true, true, FALSE}};
    for (const SCase& test : cases) {
        PAINTSTRUCT seen{};
        int erases = 0;
        // The handler is passed by address and writes to seen and erases by reference, so all
        // three must outlive the window, which is destroyed at the end of the pass.
        Handler handler = [&](HWND hwnd, UINT message, WPARAM wParam,
                              LPARAM) -> std::optional<LRESULT> {
            if (message == WM_ERASEBKGND) {
                ++erases;
                // The wParam of WM_ERASEBKGND is the device context to erase with, so it may not
                // be null.
                EXPECT_NE(wParam, 0u);
                return test.erasedByHandler ? 1 : 0;
            }
            if (message == WM_PAINT) {
                EXPECT_NE(BeginPaint(hwnd, &seen), nullptr);
                // BeginPaint validates, not EndPaint: an invalidation made while painting would
                // therefore stay pending for another WM_PAINT.
                EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)); // validated at once
                EndPaint(hwnd, &seen);
                return 0;
            }
            return std::nullopt;
        };
        const HWND hwnd = MakeWindow(&handler, WS_POPUP | WS_VISIBLE);
        driver.Pump();
        // Drops any erase from the first showing, so that only the invalidations below are
        // counted.
        erases = 0;
        const RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
        InvalidateRect(hwnd, &a, test.erase);
        // FALSE must not take back the erase that the first call asked for: the cases with TRUE
        // still expect one.
        InvalidateRect(hwnd, &b, FALSE);
        // The box spans both rectangles: left is the smaller of 10 and 30, top of 10 and 5, right
        // the larger of 20 and 40, bottom of 20 and 15.
        EXPECT_TRUE(SameRect(Box(hwnd), RECT{10, 5, 40, 20}));
        driver.Pump();
        EXPECT_EQ(erases, test.eraseSent ? 1 : 0);
        EXPECT_EQ(seen.fErase, test.fErase);
        EXPECT_TRUE(SameRect(seen.rcPaint, RECT{10, 5, 40, 20}));
        EXPECT_TRUE(PaintedByPump(driver).empty());
        DestroyWindow(hwnd);
    }
}

TEST_F(Painting, ValidationAndDroppedInvalidation) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HWND hidden = MakeWindow(nullptr, WS_POPUP);
    driver.Pump();

    const RECT whole{0, 0, 200, 100}, left{0, 0, 100, 100};
    InvalidateRect(hwnd, nullptr, TRUE);
    // Validation subtracts: the 200 x 100 client area less its left half leaves (100, 0)-(200,
    // 100), a single rectangle and hence a SIMPLEREGION.
    ValidateRect(hwnd, &left);
    EXPECT_TRUE(SameRect(Box(hwnd), RECT{100, 0, 200, 100}));
    const HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(hwnd, rgn, FALSE), SIMPLEREGION);
    // A null region validates the whole client area, which leaves no reason for a WM_PAINT.
    ValidateRgn(hwnd, nullptr);
    EXPECT_EQ(GetUpdateRgn(hwnd, rgn, FALSE), NULLREGION);
    EXPECT_TRUE(PaintedByPump(driver).empty());

    InvalidateRect(hidden, nullptr, TRUE); // hidden: dropped
    // Invalidation while redraw is off is lost, not postponed: turning it on again must not bring
    // the area back.
    SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(hwnd, &whole, TRUE); // redraw off: dropped
    SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    EXPECT_FALSE(GetUpdateRect(hidden, nullptr, FALSE));
    EXPECT_TRUE(PaintedByPump(driver).empty());

    RedrawWindow(hwnd, nullptr, nullptr, RDW_INTERNALPAINT); // WM_PAINT with nothing to update
    EXPECT_EQ(PaintedByPump(driver), std::vector<HWND>{hwnd});
    DeleteObject(rgn);
    DestroyWindow(hwnd);
    // This is a top-level window of its own, so destroying the other one does not remove it.
    DestroyWindow(hidden);
}

TEST_F(Painting, UpdateWindowPaintsTheWindowAndItsChildrenAtOnce) {
    const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {10, 10, 60, 60});
    driver.Pump();
    // Only the child becomes invalid. UpdateWindow is called on the parent, which has no update
    // area, and must still reach the child.
    InvalidateRect(child, nullptr, TRUE);
    driver.Trace(nullptr, {WM_PAINT, WM_ERASEBKGND});
    EXPECT_TRUE(UpdateWindow(parent));
    driver.StopTrace();
    // The erase comes second because it is sent from within the handling of WM_PAINT. The parent
    // must not appear at all.
    EXPECT_EQ(Calls(driver.TakeTrace()),
              (std::vector<Call>{{child, WM_PAINT}, {child, WM_ERASEBKGND}}));
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
    DestroyWindow(parent);
}

TEST_F(Painting, AMovedOrHiddenChildUncoversItsParent) {
    const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, {10, 10, 30, 30});
    driver.Pump();
    MoveWindow(child, 50, 10, 20, 20, TRUE);
    EXPECT_TRUE(SameRect(Box(parent), RECT{10, 10, 70, 30})); // old and new places
    // Each box is in its own window's client coordinates, so the child's whole area starts at (0,
    // 0) wherever the child stands.
    EXPECT_TRUE(SameRect(Box(child), RECT{0, 0, 20, 20}));
    driver.Pump();
    ShowWindow(child, SW_HIDE);
    // The pump cleared the earlier area, so only the place the child held when it was hidden, (50,
    // 10)-(70, 30), is uncovered.
    EXPECT_TRUE(SameRect(Box(parent), RECT{50, 10, 70, 30}));
    EXPECT_EQ(PaintedByPump(driver), std::vector<HWND>{parent});
    DestroyWindow(parent);
}

// A shown window re-parented is painted whole in its new parent and uncovers its old place, as
// Win32 redraws it; a hidden one paints nothing.
TEST_F(Painting, AShownWindowReparentedIsPaintedInItsNewParent) {
    const HWND from = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND to = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, from, {10, 10, 30, 30});
    const HWND hidden = MakeWindow(nullptr, WS_CHILD, from, {40, 10, 60, 30});
    driver.Pump();
    SetParent(child, to);
    EXPECT_TRUE(SameRect(Box(child), RECT{0, 0, 20, 20}));
    EXPECT_TRUE(SameRect(Box(from), RECT{10, 10, 30, 30}));
    // The new parent clips its children, and the arriving child covers its own place, so there is
    // nothing for that parent to repaint.
    EXPECT_FALSE(GetUpdateRect(to, nullptr, FALSE));
    std::vector<HWND> painted = PaintedByPump(driver);
    // The two painted windows belong to different top-levels, whose order is not under test, so
    // both lists are sorted before they are compared.
    std::sort(painted.begin(), painted.end());
    std::vector<HWND> expected{from, child};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(painted, expected);

    SetParent(hidden, to);
    EXPECT_FALSE(GetUpdateRect(from, nullptr, FALSE));
    EXPECT_FALSE(GetUpdateRect(hidden, nullptr, FALSE));
    EXPECT_TRUE(PaintedByPump(driver).empty());
    DestroyWindow(from);
    // By now both children belong to this window and go with it, not with the old parent.
    DestroyWindow(to);
}

TEST_F(Painting, ADestroyedChildUncoversItsParentAndTheSiblingsBeneath) {
    const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    const HWND sibling =
        MakeWindow(nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent, {0, 0, 40, 40});
    const HWND child =
        MakeWindow(nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent, {20, 20, 60, 60});
    const HWND hidden = MakeWindow(nullptr, WS_CHILD, parent, {70, 70, 90, 90});
    driver.Pump();
    DestroyWindow(child);
    RECT box = Box(parent);
    // The parent's box is the child's whole place. Cutting out the sibling's corner would leave an
    // L shape with this same box.
    EXPECT_TRUE(SameRect(box, RECT{20, 20, 60, 60}))
        << box.left << " " << box.top << " " << box.right << " " << box.bottom;
    box = Box(sibling);
    // Only the overlap of (0, 0)-(40, 40) and (20, 20)-(60, 60) is uncovered. The sibling stands
    // at the parent's origin, so its coordinates equal the parent's.
    EXPECT_TRUE(SameRect(box, RECT{20, 20, 40, 40}))
        << box.left << " " << box.top << " " << box.right << " " << box.bottom;
    // Clears both areas, so that destroying the hidden child is judged alone.
    driver.Pump();
    // A hidden child covered nothing.
    DestroyWindow(hidden);
    EXPECT_FALSE(GetUpdateRect(parent, nullptr, FALSE));
    DestroyWindow(parent);
}

TEST_F(Painting, PaintClipIsTheVisibleRegionWithTheClipStyles) {
    struct SCase {
        DWORD parentStyle;
        DWORD childStyle;
        RECT parentClip; // client box of the parent's paint DC
        RECT lowerClip;  // of the lower child's, overlapped on its right by the upper one
    };
    // The lower child starts at x = 10 and the upper one at x = 50, so with WS_CLIPSIBLINGS the
    // lower keeps 50 - 10 = 40 of its 60 columns. The parent's box stays whole under
    // WS_CLIPCHILDREN, since holes inside a region do not shrink its bounding box.
    const SCase cases[] = {
        {0, 0, {0, 0, 200, 100}, {0, 0, 60, 40}},
        {WS_CLIPCHILDREN, 0, {0, 0, 200, 100}, {0, 0, 60, 40}},
        {0, WS_CLIPSIBLINGS, {0, 0, 200, 100}, {0, 0, 40, 40}},
    };
    for (const SCase& test : cases) {
        RECT clip{};
        Handler painter = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT paint;
            GetClipBox(BeginPaint(hwnd, &paint), &clip);
            EndPaint(hwnd, &paint);
            return 0;
        };
        const HWND parent = MakeWindow(&painter, WS_POPUP | WS_VISIBLE | test.parentStyle);
        const HWND lower =
            MakeWindow(&painter, WS_CHILD | WS_VISIBLE | test.childStyle, parent, {10, 10, 70, 50});
        MakeWindow(nullptr, WS_CHILD | WS_VISIBLE | test.childStyle, parent, {50, 10, 90, 50});
        driver.Pump();
        UpdateWindow(parent); // nothing pending
        // The whole client area is invalidated because a paint DC is also clipped to the update
        // region. RDW_NOCHILDREN keeps the lower child, which shares the painter, from overwriting
        // clip.
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(SameRect(clip, test.parentClip));
        HDC hdc = GetDC(parent);
        RECT box{};
        // The box cannot show the holes that WS_CLIPCHILDREN cuts, but the region type can:
        // several rectangles instead of one.
        EXPECT_EQ(GetClipBox(hdc, &box),
                  test.parentStyle & WS_CLIPCHILDREN ? COMPLEXREGION : SIMPLEREGION);
        ReleaseDC(parent, hdc);
        RedrawWindow(lower, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_TRUE(SameRect(clip, test.lowerClip))
            << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
        DestroyWindow(parent);
    }
}

TEST_F(Painting, DeviceContextsOfAnotherThreadsWindowAreRefused) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    // Starts as a non-null value, so the null expected below must have come from GetDC.
    HDC fromOther = reinterpret_cast<HDC>(1);
    // Joined at once, so the refusals have happened and fromOther can be read without a race.
    std::thread([&] {
        PAINTSTRUCT paint;
        fromOther = GetDC(hwnd);
        EXPECT_EQ(BeginPaint(hwnd, &paint), nullptr);
    }).join();
    EXPECT_EQ(fromOther, nullptr);
    HDC own = GetDC(hwnd);
    EXPECT_NE(own, nullptr);
    EXPECT_EQ(WindowFromDC(own), hwnd);
    EXPECT_EQ(ReleaseDC(hwnd, own), 1);
    // Once released, the handle no longer leads to the window.
    EXPECT_EQ(WindowFromDC(own), nullptr);
    DestroyWindow(hwnd);
}

// A child partly outside its top-level's store, erased through its window DC: only its visible
// pixels change, and nothing outside the store is touched (AddressSanitizer watches).
TEST_F(Painting, AChildOutsideTheStoreErasesOnlyItsVisiblePart) {
    struct SCase {
        RECT child; // in the parent's client area (100 x 80)
    };
    // Of the 100 x 80 store, the first child covers 40 x 50 pixels at the top left, the second 40
    // x 30 at the bottom right, and the third none.
    const SCase cases[] = {{{-30, -20, 40, 50}}, {{60, 50, 260, 190}}, {{-50, -50, -10, -10}}};
    const std::uint32_t highlight = OpaquePixel(GetSysColor(COLOR_HIGHLIGHT));
    for (const SCase& test : cases) {
        const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 80});
        MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, test.child, 0, "", HighlightClass());
        const CImage image = driver.CaptureWindow(parent);
        ASSERT_EQ(image.Width(), 100);
        ASSERT_EQ(image.Height(), 80);
        long long changed = 0, expected = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                // Right and bottom are exclusive, as in every Win32 RECT.
                const bool inside = x >= test.child.left && x < test.child.right &&
                                    y >= test.child.top && y < test.child.bottom;
                expected += inside;
                changed += image.GetPixel(x, y) == highlight;
                EXPECT_EQ(image.GetPixel(x, y) == highlight, inside) << x << "," << y;
                // After a failure each row ends at its first checked pixel, which keeps the report
                // to about a line per row instead of thousands.
                if (::testing::Test::HasFailure())
                    break;
            }
        }
        EXPECT_EQ(changed, expected);
        DestroyWindow(parent);
    }
}

TEST_F(Painting, RegionAlgebraAndItsTypes) {
    struct SCase {
        int mode;
        int type;
        RECT box;
    };
    // a = (0,0)-(20,20), b = (10,10)-(30,30)
    const SCase cases[] = {
        {RGN_AND, SIMPLEREGION, {10, 10, 20, 20}}, {RGN_OR, COMPLEXREGION, {0, 0, 30, 30}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 30, 30}},  {RGN_DIFF, COMPLEXREGION, {0, 0, 20, 20}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 20, 20}},
    };
    for (const SCase& test : cases) {
        const HRGN a = CreateRectRgn(0, 0, 20, 20);
        const HRGN b = CreateRectRgn(10, 10, 30, 30);
        // CombineRgn replaces the contents of an existing region, so the destination is created
        // first, empty.
        const HRGN out = CreateRectRgn(0, 0, 0, 0);
        // AND leaves one square. OR lacks two corners of its box, XOR also lacks the overlap, and
        // DIFF is an L shape that still spans a's box; these three are complex. COPY ignores b.
        EXPECT_EQ(CombineRgn(out, a, b, test.mode), test.type) << test.mode;
        RECT box{};
        EXPECT_EQ(GetRgnBox(out, &box), test.type);
        EXPECT_TRUE(SameRect(box, test.box)) << test.mode;
        // Moving keeps the shape and so the type; the AND box (10, 10)-(20, 20) becomes (15,
        // 5)-(25, 15).
        EXPECT_EQ(OffsetRgn(out, 5, -5), test.type);
        GetRgnBox(out, &box);
        EXPECT_TRUE(SameRect(box, RECT{test.box.left + 5, test.box.top - 5, test.box.right + 5,
                                       test.box.bottom - 5}));
        for (HRGN each : {a, b, out})
            EXPECT_TRUE(DeleteObject(each));
        EXPECT_FALSE(DeleteObject(a)); // stale
    }
    // Left equals right, so the region is empty in spite of its height of 30.
    const HRGN empty = CreateRectRgn(10, 10, 10, 40);
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    // 99 is no combining mode, so the call must report an error.
    EXPECT_EQ(CombineRgn(empty, empty, nullptr, 99), RGN_ERROR);
    DeleteObject(empty);
}

// Filled entirely through the bridge with no clip, a child partly outside its top-level's store
// changes exactly its pixels inside the store: the surface covers only the visible part
// (AddressSanitizer watches every write), and user (0, 0) stays at the client origin.
TEST_F(Painting, TheBridgeSurfaceOfAWindowDcStaysInsideTheStore) {
    struct SCase {
        RECT child; // in the parent's client area (100 x 80)
        int width, height;
    };
    // The sizes are those of the visible part: the second child keeps 100 - 60 = 40 columns and 80
    // - 50 = 30 rows. A child wholly outside still gets a surface, of size 0 x 0.
    const SCase cases[] = {{{-30, -20, 40, 50}, 40, 50},
                           {{60, 50, 260, 190}, 40, 30},
                           {{20, 10, 50, 30}, 30, 20},
                           {{-50, -50, -10, -10}, 0, 0}};
    for (const SCase& test : cases) {
        const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 80});
        const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent, test.child);
        driver.Pump();
        const HDC hdc = GetDC(child);
        cairo_surface_t* surface = CreateCairoSurfaceForDC(hdc);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(cairo_surface_get_type(surface), CAIRO_SURFACE_TYPE_IMAGE);
        EXPECT_EQ(cairo_image_surface_get_width(surface), test.width);
        EXPECT_EQ(cairo_image_surface_get_height(surface), test.height);
        EXPECT_EQ(GetDCOfCairoSurface(surface), hdc);
        cairo_t* cairo = cairo_create(surface);
        cairo_set_source_rgb(cairo, 1, 0, 0);
        // With no clip set this fills the whole surface, so a surface larger than the visible part
        // would colour pixels outside the child.
        cairo_paint(cairo);
        // The client origin, when it is inside the store, gets a blue pixel.
        cairo_rectangle(cairo, 0, 0, 1, 1);
        cairo_set_source_rgb(cairo, 0, 0, 1);
        // For the first child user (0, 0) is (-30, -20) in the store, so this fill changes nothing
        // there; for the second it is pixel (60, 50).
        cairo_fill(cairo);
        // The context holds its own reference to the surface, so both are given up, and only then
        // is the DC behind them released.
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        ReleaseDC(child, hdc);
        EXPECT_EQ(GetDCOfCairoSurface(nullptr), nullptr);

        const CImage image = driver.CaptureWindow(parent);
        long long red = 0, expected = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                const bool inside = x >= test.child.left && x < test.child.right &&
                                    y >= test.child.top && y < test.child.bottom;
                const bool origin = x == test.child.left && y == test.child.top;
                // The blue origin pixel is left out when it is visible: the third child expects 30
                // x 20 - 1 = 599 red pixels, the first all 2000.
                expected += inside && !origin;
                red += image.GetPixel(x, y) == 0xFFFF0000u;
                if (origin) {
                    EXPECT_EQ(image.GetPixel(x, y), 0xFF0000FFu);
                }
            }
        }
        // Red is counted over the whole store, so red pixels spilled outside the child raise the
        // sum.
        EXPECT_EQ(red, expected);
        DestroyWindow(parent);
    }
}
