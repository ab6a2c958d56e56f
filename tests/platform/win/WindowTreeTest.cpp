/*
 * Checks where windows sit: their order among siblings, their outer and client rectangles, their
 * parents and owners, and what showing, enabling, closing and hit testing do. The tests build
 * small trees with `MakeWindow`, change them through the Win32-style calls, then read them back
 * with query calls or compare the messages recorded by the fixture's `driver`. Expected numbers in
 * several tests follow from the frame widths tabulated in the client-area test, so a change to
 * those metrics shifts them too. The last test repeats ordering and painting with 12,000 windows
 * and limits the processor time.
 */
#include "WinTestSupport.h"

#include "support/ThreadTime.h"
#include "support/WindowSystemTest.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

using namespace Tovik::Platform::Win;
using WinTest::Calls;
using WinTest::MakeWindow;

using WindowTree = CWindowSystemTest;

namespace {

// Walks from the topmost child downwards, since GW_CHILD gives the top one and GW_HWNDNEXT the
// next below. A childless window gives an empty list.
std::vector<HWND> ChildrenTopFirst(HWND parent) {
    std::vector<HWND> children;
    for (HWND each = GetWindow(parent, GW_CHILD); each; each = GetWindow(each, GW_HWNDNEXT))
        children.push_back(each);
    return children;
}

} // namespace

namespace Tovik::Platform::Win {
// Has to be in the namespace of `RECT`: the comparison is made inside gtest's templates, which
// find it by argument-dependent lookup.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace Tovik::Platform::Win

TEST_F(WindowTree, ZOrderFollowsInsertAfter) {
    const HWND parent = MakeWindow(nullptr, WS_POPUP);
    const HWND a = MakeWindow(nullptr, WS_CHILD, parent);
    const HWND b = MakeWindow(nullptr, WS_CHILD, parent);
    const HWND c = MakeWindow(nullptr, WS_CHILD, parent);
    EXPECT_EQ(ChildrenTopFirst(parent), (std::vector<HWND>{c, b, a})); // new windows go on top

    const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep);
    EXPECT_EQ(ChildrenTopFirst(parent), (std::vector<HWND>{a, c, b}));
    // A window handle as second argument means "directly below this one", so b follows a: {a, c,
    // b} becomes {a, b, c}.
    SetWindowPos(b, a, 0, 0, 0, 0, keep);
    EXPECT_EQ(ChildrenTopFirst(parent), (std::vector<HWND>{a, b, c}));
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, keep);
    EXPECT_EQ(ChildrenTopFirst(parent), (std::vector<HWND>{b, c, a}));
    // SWP_NOZORDER wins over HWND_TOP, so the order stays {b, c, a}; the sibling queries below
    // read that same order.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep | SWP_NOZORDER);
    EXPECT_EQ(ChildrenTopFirst(parent), (std::vector<HWND>{b, c, a}));
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), b);
    DestroyWindow(parent);
}

TEST_F(WindowTree, TopmostWindowsStayAboveTheOthers) {
    const HWND topmost = MakeWindow(nullptr, WS_POPUP, nullptr, {0, 0, 1, 1}, WS_EX_TOPMOST);
    const HWND plain = MakeWindow(nullptr, WS_POPUP);
    // Walks down from the window below `upper`, so it is true only for windows strictly lower in
    // the same sibling list.
    auto above = [](HWND upper, HWND lower) {
        for (HWND each = GetWindow(upper, GW_HWNDNEXT); each; each = GetWindow(each, GW_HWNDNEXT)) {
            if (each == lower)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(above(topmost, plain));
    SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(above(topmost, plain));
    // HWND_TOPMOST moves the window into the upper band, on top of that band, and sets
    // WS_EX_TOPMOST; the HWND_TOP just before could not cross the band's edge.
    SetWindowPos(plain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(above(plain, topmost));
    EXPECT_TRUE(GetWindowLongW(plain, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(plain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(above(topmost, plain));
    DestroyWindow(topmost);
    DestroyWindow(plain);
}

TEST_F(WindowTree, ClientAreasFollowTheNonClientMetrics) {
    // WS_BORDER takes 1 from each side and WS_EX_CLIENTEDGE 2 more. WS_CAPTION has a frame of 3
    // and 23 more at the top, making 26; WS_OVERLAPPEDWINDOW has a frame of 4 with the same 23,
    // making 27. The two scroll bars take 17 from the right and the bottom.
    const struct {
        DWORD style;
        DWORD exStyle;
        RECT client; // in window coordinates: left, top, right, bottom insets applied to 200x100
    } cases[] = {
        {WS_POPUP, 0, {0, 0, 200, 100}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
        {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 197, 97}},
        {WS_POPUP, WS_EX_DLGMODALFRAME, {3, 3, 197, 97}},
        {WS_CAPTION, 0, {3, 26, 197, 97}},
        {WS_OVERLAPPEDWINDOW, 0, {4, 27, 196, 96}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 183, 83}},
    };
    for (const auto& each : cases) {
        const HWND hwnd =
            MakeWindow(nullptr, each.style, nullptr, {50, 60, 250, 160}, each.exStyle);
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, each.client.right - each.client.left) << std::hex << each.style;
        EXPECT_EQ(client.bottom, each.client.bottom - each.client.top) << std::hex << each.style;
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        EXPECT_EQ(origin.x, 50 + each.client.left);
        EXPECT_EQ(origin.y, 60 + each.client.top);
        // AdjustWindowRectEx gives back the outer size from the client size (scroll bars aside).
        if (!(each.style & (WS_VSCROLL | WS_HSCROLL))) {
            // Only the size can be compared, as the result is relative to the client origin: for
            // WS_CAPTION {0, 0, 194, 71} grows to {-3, -26, 197, 74}, which is 200 by 100 again.
            RECT outer = client;
            AdjustWindowRectEx(&outer, each.style, FALSE, each.exStyle);
            EXPECT_EQ(outer.right - outer.left, 200);
            EXPECT_EQ(outer.bottom - outer.top, 100);
        }
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowTree, ChildGeometryIsRelativeToTheParentsClientArea) {
    const HWND parent = MakeWindow(nullptr, WS_CAPTION, nullptr, {100, 50, 400, 300});
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_BORDER, parent, {10, 20, 60, 50});
    RECT rect{};
    GetWindowRect(child, &rect);
    // The parent's client area begins at 100 + 3, 50 + 26, which is 103, 76. The child's offset of
    // 10, 20 makes 113, 96, and its size of 50 by 30 gives 163, 126. Its own border of 1 then puts
    // its client origin at 114, 97.
    EXPECT_EQ(rect, (RECT{113, 96, 163, 126}));
    POINT point{0, 0};
    ClientToScreen(child, &point);
    EXPECT_EQ(point.x, 114);
    EXPECT_EQ(point.y, 97);
    ScreenToClient(child, &point);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);

    // Moving the parent carries the child.
    MoveWindow(parent, 0, 0, 300, 250, TRUE);
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect, (RECT{13, 46, 63, 76}));

    // CW_USEDEFAULT puts a top-level window at the origin with only its frame.
    const HWND defaulted =
        CreateWindowExA(0, WinTest::ScriptedClass(), "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 7,
                        CW_USEDEFAULT, 9, nullptr, nullptr, nullptr, nullptr);
    GetWindowRect(defaulted, &rect);
    EXPECT_EQ(rect, (RECT{0, 0, 8, 31}));
    DestroyWindow(defaulted);
    DestroyWindow(parent);
}

TEST_F(WindowTree, SetWindowPosSendsMoveAndSizeOnlyForWhatChanged) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_BORDER, nullptr, {10, 10, 110, 60});
    // The cases build on each other: each starts from the place and size the previous one left, so
    // their order matters. The fourth repeats the third to show that an unchanged placement sends
    // nothing.
    const struct {
        int x, y, width, height;
        UINT flags;
        // Both messages describe the client area inside the border of 1: position 20, 30 gives
        // WM_MOVE with 21, 31, and size 50 by 40 gives WM_SIZE with 48, 38. A width of -5 ends as
        // a client width of 0, not as a negative number.
        std::vector<std::pair<UINT, LPARAM>> expected;
    } cases[] = {
        {20, 30, 0, 0, SWP_NOSIZE, {{WM_MOVE, MakeLParam(21, 31)}}},
        {0, 0, 50, 40, SWP_NOMOVE, {{WM_SIZE, MakeLParam(48, 38)}}},
        {5, 6, 60, 30, 0, {{WM_MOVE, MakeLParam(6, 7)}, {WM_SIZE, MakeLParam(58, 28)}}},
        {5, 6, 60, 30, 0, {}},
        {99, 99, 99, 99, SWP_NOMOVE | SWP_NOSIZE, {}},
        {5, 6, -5, 30, SWP_NOMOVE, {{WM_SIZE, MakeLParam(0, 28)}}},
    };
    for (const auto& each : cases) {
        driver.Trace(hwnd);
        EXPECT_TRUE(SetWindowPos(hwnd, nullptr, each.x, each.y, each.width, each.height,
                                 each.flags | SWP_NOZORDER));
        std::vector<std::pair<UINT, LPARAM>> seen;
        for (const STraceEntry& entry : driver.TakeTrace())
            seen.emplace_back(entry.message, entry.lParam);
        EXPECT_EQ(seen, each.expected) << each.x << "," << each.y << " flags " << each.flags;
    }
    DestroyWindow(hwnd);
}

// Placements at the ends of int saturate instead of overflowing an edge, for creation and moves
// of top-level and child windows alike.
TEST_F(WindowTree, PlacementsSaturateToTheCoordinateRange) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min() + 1; // CW_USEDEFAULT is the minimum
    constexpr int kLimit = WINDOW_COORDINATE_LIMIT;
    const HWND parent = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    // Positions are held to plus or minus kLimit and sizes to 0 through kLimit, each on its own.
    // In the first case x and the width both become kLimit, so the right edge is 2 * kLimit; y
    // becomes -kLimit and the height of 50 is kept. In the last, both negative sizes become 0.
    const struct {
        int x, y, width, height;
        RECT expected; // in the parent's client coordinates for the child
    } cases[] = {
        {kMax - 10, kMin, kMax, 50, {kLimit, -kLimit, 2 * kLimit, -kLimit + 50}},
        {kMin, kMax, 20, kMax, {-kLimit, kLimit, -kLimit + 20, 2 * kLimit}},
        {5, 6, kMin, -1, {5, 6, 5, 6}},
    };
    for (const auto& each : cases) {
        const HWND top =
            MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr,
                       {each.x, each.y, each.x, each.y}); // created at the far point, size 0
        RECT created{};
        GetWindowRect(top, &created);
        EXPECT_EQ(created.left, each.expected.left);
        EXPECT_EQ(created.top, each.expected.top);
        const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent);
        for (const HWND hwnd : {top, child}) {
            EXPECT_TRUE(SetWindowPos(hwnd, nullptr, each.x, each.y, each.width, each.height,
                                     SWP_NOZORDER | SWP_NOACTIVATE));
            RECT rect{};
            GetWindowRect(hwnd, &rect);
            if (hwnd == child) {
                // `GetWindowRect` answers in screen coordinates; taking off the parent's client
                // origin makes the child's result comparable with the same table row.
                POINT origin{0, 0};
                ClientToScreen(parent, &origin);
                rect = {rect.left - origin.x, rect.top - origin.y, rect.right - origin.x,
                        rect.bottom - origin.y};
            }
            EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
                      std::vector<LONG>({each.expected.left, each.expected.top, each.expected.right,
                                         each.expected.bottom}))
                << each.x << "," << each.y << (hwnd == child ? " child" : " top-level");
        }
        DestroyWindow(top);
        DestroyWindow(child);
    }
    DestroyWindow(parent);
}

TEST_F(WindowTree, ShowAndEnableSendTheirMessagesOnChange) {
    const HWND parent = MakeWindow(nullptr, WS_POPUP);
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent);
    EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
    driver.Trace(parent, {WM_SHOWWINDOW});
    // `ShowWindow` returns the former visibility, not success: hidden, then shown, then shown. Of
    // the three calls only the first and the last change anything, hence two messages.
    EXPECT_FALSE(ShowWindow(parent, SW_SHOWNA));
    EXPECT_TRUE(ShowWindow(parent, SW_SHOW)); // already shown: nothing sent
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(parent, SW_HIDE));
    const auto shows = driver.TakeTrace();
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0].message, WM_SHOWWINDOW);
    EXPECT_EQ(shows[0].wParam, WPARAM{TRUE});
    EXPECT_EQ(shows[1].wParam, WPARAM{FALSE});

    // Disabling always cancels modes; WM_ENABLE comes only with a change.
    driver.Trace(parent, {WM_CANCELMODE, WM_ENABLE});
    // `EnableWindow` returns whether the window was disabled before. The four calls send, in turn,
    // WM_CANCELMODE and WM_ENABLE, WM_CANCELMODE alone, WM_ENABLE alone, and nothing.
    EXPECT_FALSE(EnableWindow(parent, FALSE));
    EXPECT_TRUE(EnableWindow(parent, FALSE));
    EXPECT_TRUE(EnableWindow(parent, TRUE));
    EXPECT_FALSE(EnableWindow(parent, TRUE));
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const STraceEntry& entry : driver.TakeTrace())
        seen.emplace_back(entry.message, entry.wParam);
    EXPECT_EQ(seen,
              (std::vector<std::pair<UINT, WPARAM>>{
                  {WM_CANCELMODE, 0}, {WM_ENABLE, FALSE}, {WM_CANCELMODE, 0}, {WM_ENABLE, TRUE}}));
    EXPECT_TRUE(IsWindowEnabled(parent));
    DestroyWindow(parent);
}

TEST_F(WindowTree, ParentsOwnersAndReparenting) {
    const HWND owner = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
    const HWND overlapped = MakeWindow(nullptr, WS_OVERLAPPED, owner);
    const HWND child = MakeWindow(nullptr, WS_CHILD, owner);
    const HWND grandchild = MakeWindow(nullptr, WS_CHILD, child);
    EXPECT_EQ(GetParent(child), owner);
    EXPECT_EQ(GetParent(overlapped), nullptr); // owned, but not a pop-up
    EXPECT_EQ(GetWindow(overlapped, GW_OWNER), owner);
    // `IsChild` follows parent links over several levels but does not count ownership.
    EXPECT_TRUE(IsChild(owner, grandchild));
    EXPECT_FALSE(IsChild(grandchild, owner));
    EXPECT_FALSE(IsChild(owner, overlapped));

    const HWND other = MakeWindow(nullptr, WS_POPUP);
    EXPECT_EQ(SetParent(grandchild, other), child);
    EXPECT_TRUE(IsChild(other, grandchild));
    EXPECT_FALSE(IsChild(owner, grandchild));
    SetLastError(0);
    EXPECT_EQ(SetParent(owner, child), nullptr); // a window cannot go under its own descendant
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Destroying the new parent must take the moved window with it, although its former parent
    // lives on.
    DestroyWindow(other);
    EXPECT_FALSE(IsWindow(grandchild));
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(overlapped));
}

TEST_F(WindowTree, LayeredAlphaIsKeptOnlyForLayeredWindows) {
    const HWND plain = MakeWindow(nullptr, WS_POPUP);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
    const HWND layered = MakeWindow(nullptr, WS_POPUP, nullptr, {0, 0, 5, 5}, WS_EX_LAYERED);
    // Having no alpha yet is a state of its own, distinct from any alpha value.
    EXPECT_FALSE(driver.GetLayeredAlpha(layered));
    EXPECT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
    EXPECT_EQ(driver.GetLayeredAlpha(layered), BYTE{128});
    SetWindowLongW(layered, GWL_EXSTYLE, 0);
    SetWindowLongW(layered, GWL_EXSTYLE, static_cast<LONG>(WS_EX_LAYERED));
    EXPECT_FALSE(driver.GetLayeredAlpha(layered)); // removing the style forgot it
    DestroyWindow(plain);
    DestroyWindow(layered);
}

TEST_F(WindowTree, DefaultProcedureClosesAndHitTests) {
    WNDCLASSEXA noClose{};
    noClose.cbSize = sizeof noClose;
    noClose.style = CS_NOCLOSE;
    noClose.lpfnWndProc = &DefWindowProcW;
    noClose.lpszClassName = "Tovik.NoClose";
    // Static, so the class is registered once per process; running the test again in the same
    // process would otherwise fail on the duplicate name.
    static const ATOM registered = RegisterClassExA(&noClose);
    ASSERT_NE(registered, 0);
    const HWND kept = CreateWindowExA(0, "Tovik.NoClose", "", WS_POPUP, 0, 0, 5, 5, nullptr,
                                      nullptr, nullptr, nullptr);
    SendMessageW(kept, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(kept));
    DestroyWindow(kept);

    const HWND closed = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
    SendMessageW(closed, WM_SYSKEYDOWN, VK_F4, 1 << 29); // Alt+F4
    EXPECT_FALSE(IsWindow(closed));

    const HWND hwnd = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW, nullptr, {100, 100, 300, 200});
    // The window covers 100 to 300 by 100 to 200 and its frame is 4 wide with 27 at the top, so
    // the client area is 104 to 296 by 127 to 196. Thus y = 110 is in the caption, x = 101 and y =
    // 198 are in the frame, and x = 300 is already outside because right edges are exclusive.
    const struct {
        int x, y;
        LRESULT hit;
    } hits[] = {{150, 150, HTCLIENT}, {150, 110, HTCAPTION}, {101, 150, HTBORDER},
                {150, 198, HTBORDER}, {99, 150, HTNOWHERE},  {300, 150, HTNOWHERE}};
    for (const auto& each : hits) {
        EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0,
                               MakeLParam(static_cast<WORD>(each.x), static_cast<WORD>(each.y))),
                  each.hit)
            << each.x << "," << each.y;
    }
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

// A skin may declare thousands of windows: linking one into its band, finding the one window to
// paint among them and unlinking one each cost the same however many there are.
TEST_F(WindowTree, ThousandsOfWindowsKeepTheirOrderAndEachStepStaysCheap) {
    constexpr int kCount = 12000;
    const auto start = Tovik::Testing::ThreadTime();
    const HWND owner = MakeWindow(nullptr, WS_POPUP);
    const HWND topmost = MakeWindow(nullptr, WS_POPUP, nullptr, {0, 0, 1, 1}, WS_EX_TOPMOST);
    std::vector<HWND> windows;
    for (int i = 0; i < kCount; ++i)
        windows.push_back(MakeWindow(nullptr, WS_POPUP, owner));
    int paints = 0;
    // `BeginPaint` clears the update region. Without it the window would still need painting after
    // each WM_PAINT, and the count below would not match the number of invalidations.
    const WinTest::Handler counting = [&paints](HWND hwnd, UINT message, WPARAM,
                                                LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT)
            return std::nullopt;
        ++paints;
        PAINTSTRUCT paint{};
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    };
    const HWND shown = MakeWindow(&counting, WS_POPUP | WS_VISIBLE, owner);

    // New windows go on top of the plain band, under the topmost one; an insertion after a
    // sibling lands right below it, one after a window of the other band at the band's edge.
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), shown);
    // Later windows lie higher: the order is topmost, shown, windows[11999] down to windows[0],
    // then owner.
    EXPECT_EQ(GetWindow(shown, GW_HWNDNEXT), windows.back());
    EXPECT_EQ(GetWindow(windows[5], GW_HWNDPREV), windows[6]);
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(windows[0], windows[6000], 0, 0, 0, 0, keep);
    EXPECT_EQ(GetWindow(windows[6000], GW_HWNDNEXT), windows[0]);
    EXPECT_EQ(GetWindow(windows[0], GW_HWNDNEXT), windows[5999]);
    SetWindowPos(windows[1], topmost, 0, 0, 0, 0, keep);
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), windows[1]);
    // With windows[0] and windows[1] moved away from the bottom, windows[2] is the one just above
    // `owner`.
    EXPECT_EQ(GetWindow(windows[2], GW_HWNDNEXT), owner); // made first, at the bottom

    // Every pump looks for a window to paint: only the invalidated one is found.
    for (int i = 0; i < 2000; ++i) {
        // No pump has run since `shown` was created, so any paint pending from its creation merges
        // with the first invalidation and the count comes to exactly 2000.
        InvalidateRect(shown, nullptr, FALSE);
        driver.Pump();
    }
    EXPECT_EQ(paints, 2000);

    // Destroyed from the oldest (the bottom) and by the owner, which takes the rest along.
    for (int i = 0; i < kCount / 2; ++i)
        EXPECT_TRUE(DestroyWindow(windows[i]));
    EXPECT_TRUE(DestroyWindow(owner));
    EXPECT_FALSE(IsWindow(windows.back()));
    EXPECT_FALSE(IsWindow(shown));
    // Nothing may stay linked below `topmost`: a window that was destroyed but not unlinked would
    // show up here.
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), nullptr);
    DestroyWindow(topmost);
    const std::chrono::duration<double> took = Tovik::Testing::ThreadTime() - start;
    // The thread's processor time, which other programs do not stretch: far above what the steps
    // take under the sanitizers (about a second here); walking every window at each step takes
    // half a minute.
    EXPECT_LT(took.count(), 8.0);
    std::printf("%.3f s for %d windows\n", took.count(), kCount);
}
