#include "OleTestObjects.h"
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Input.h"
#include "win/Messaging.h"
#include "win/Ole.h"

#include <gtest/gtest.h>

using namespace Tovik::Platform::Win;
using WinTest::CTestDataObject;
using WinTest::CTestDropSource;
using WinTest::CTestDropTarget;
using WinTest::Handler;
using WinTest::MakeWindow;
using ECall = CTestDropTarget::ECall;

namespace WinTest {

std::ostream& operator<<(std::ostream& out, const CTestDropTarget::SCall& call) {
    static const char* const names[] = {"enter", "over", "leave", "drop"};
    return out << names[static_cast<int>(call.call)] << " (" << call.point.x << ", " << call.point.y
               << ") keys " << call.keys;
}

} // namespace WinTest

namespace {

// Three top-level windows in a row on the screen: the source A at x 0-200, the target B at
// 300-500 with an unregistered child C over its left half, and D at 600-800 with no target.
// A's first move with the left button down starts a drag of COPY | MOVE.
class DragDrop : public CWindowSystemTest {
protected:
    void SetUp() override {
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        source = new CTestDropSource();
        data = new CTestDataObject();
        target = new CTestDropTarget(DROPEFFECT_COPY);
        a = MakeWindow(&sourceHandler, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 100});
        b = MakeWindow(&targetHandler, WS_POPUP | WS_VISIBLE, nullptr, {300, 0, 500, 100});
        c = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, b, {0, 0, 100, 50});
        d = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {600, 0, 800, 100});
        ASSERT_EQ(RegisterDragDrop(b, target), S_OK);
        EXPECT_EQ(target->References(), 2u);
    }
    void TearDown() override {
        EXPECT_EQ(RevokeDragDrop(b), S_OK);
        EXPECT_EQ(target->References(), 1u); // the loop kept no reference
        EXPECT_EQ(data->References(), 1u);
        EXPECT_EQ(source->References(), 1u);
        target->Release();
        data->Release();
        source->Release();
        EXPECT_EQ(WinTest::Live(), 0);
        for (HWND hwnd : {d, b, a})
            DestroyWindow(hwnd);
        OleUninitialize();
    }

    CTestDropSource* source = nullptr;
    CTestDataObject* data = nullptr;
    CTestDropTarget* target = nullptr;
    HWND a = nullptr, b = nullptr, c = nullptr, d = nullptr;
    bool started = false;
    HRESULT result = 0;
    DWORD effect = 0xFF;
    bool postServedDuringDrag = false;

    Handler sourceHandler = [this](HWND, UINT message, WPARAM wParam,
                                   LPARAM) -> std::optional<LRESULT> {
        if (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) && !started) {
            started = true;
            PostMessageW(b, WM_APP, 0, 0); // served by the loop's dispatching
            result = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
            started = false;
        }
        return std::nullopt;
    };
    Handler targetHandler = [this](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_APP)
            postServedDuringDrag = started;
        return std::nullopt;
    };
};

} // namespace

TEST_F(DragDrop, ADragFromOneWindowToAnotherEntersMovesOverAndDrops) {
    // Moves at (110, 17) (starts the loop), (210, 25) over no window, (310, 32) over C, whose
    // parent B has the target, (410, 40) over B; the release drops there.
    driver.Drag(a, {10, 10}, {410, 40}, 4);
    EXPECT_EQ(result, DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    const DWORD button = static_cast<DWORD>(MK_LBUTTON);
    EXPECT_EQ(target->calls, (std::vector<CTestDropTarget::SCall>{{ECall::Enter, {310, 32}, button},
                                                                  {ECall::Over, {410, 40}, button},
                                                                  {ECall::Drop, {410, 40}, 0}}));
    // Asked first, then at the release only; feedback after each position.
    ASSERT_EQ(source->questions.size(), 2u);
    EXPECT_EQ(source->questions[0].keys, button);
    EXPECT_EQ(source->questions[1].keys, 0u);
    EXPECT_EQ(source->feedback, (std::vector<DWORD>{DROPEFFECT_NONE, DROPEFFECT_NONE,
                                                    DROPEFFECT_COPY, DROPEFFECT_COPY}));
    EXPECT_TRUE(postServedDuringDrag);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDrop, DroppingOnAWindowWithoutATargetLeavesTheLastTarget) {
    // Moves at (185, 17), (360, 25) over C, (535, 32) between windows, (710, 40) over D.
    driver.Drag(a, {10, 10}, {710, 40}, 4);
    EXPECT_EQ(result, DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    ASSERT_EQ(target->calls.size(), 2u);
    EXPECT_EQ(target->calls[0].call, ECall::Enter);
    EXPECT_EQ(target->calls[1].call, ECall::Leave);
}

TEST_F(DragDrop, EscapeCancelsAndTheTargetIsLeft) {
    driver.Activate(a);
    driver.MoveTo(a, {10, 10});
    driver.Press();
    // Run by the loop when it waits: the driver's actions only inject while it runs.
    driver.OnIdle([&] { driver.MoveTo(a, {410, 40}); });
    driver.OnIdle([&] { driver.KeyDown(VK_ESCAPE); });
    driver.MoveTo(a, {20, 10});
    EXPECT_EQ(result, DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    ASSERT_EQ(target->calls.size(), 2u);
    EXPECT_EQ(target->calls[0].call, ECall::Enter);
    EXPECT_EQ(target->calls[1].call, ECall::Leave);
    ASSERT_FALSE(source->questions.empty());
    EXPECT_TRUE(source->questions.back().escape);
    driver.KeyUp(VK_ESCAPE);
    driver.Release();
}

TEST_F(DragDrop, ADragWithoutAPressedButtonEndsAtOnceByTheSourcesAnswer) {
    DWORD dropped = 0xFF;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &dropped), DRAGDROP_S_DROP);
    EXPECT_EQ(dropped, DROPEFFECT_NONE);
    ASSERT_EQ(source->questions.size(), 1u);
    EXPECT_EQ(source->questions[0].keys, 0u);
    EXPECT_TRUE(source->feedback.empty());
    EXPECT_TRUE(target->calls.empty());
}

TEST_F(DragDrop, ASecondLoopOnTheSameThreadAndBadArgumentsAreRefused) {
    source->tryNested = true;
    DWORD dropped = 0;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &dropped), DRAGDROP_S_DROP);
    EXPECT_EQ(source->nestedResult, E_UNEXPECTED);

    EXPECT_EQ(DoDragDrop(nullptr, source, DROPEFFECT_COPY, &dropped), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(data, nullptr, DROPEFFECT_COPY, &dropped), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, nullptr), E_INVALIDARG);
    OleUninitialize();
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &dropped), CO_E_NOTINITIALIZED);
    OleInitialize(nullptr);
}

// An unaware thread on one monitor at 1.5 and at 2 times 96 DPI sees logical points in the three
// places that take the mouse's position: the hit test's screen point (in the window's own space,
// as its other messages), a retrieved message's point and the drop target's points (the
// caller's space, as GetCursorPos). The default hit test reads the window in that space too.
using LogicalPoints = CWindowSystemTest;

TEST_F(LogicalPoints, HitTestsRetrievedMessagesAndDragsCarryTheCallersPoints) {
    struct SCase {
        UINT dpi;
        POINTL enter; // the third move's point, rounded from physical pixels
    } const cases[] = {{144, {310, 32}}, {192, {310, 33}}};
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.dpi);
        driver.SetMonitors({{{0, 0, 3840, 2160}, c.dpi, true}});
        auto* source = new CTestDropSource();
        auto* data = new CTestDataObject();
        auto* target = new CTestDropTarget(DROPEFFECT_COPY);
        std::vector<LPARAM> hitTests;
        bool started = false;
        const Handler sourceHandler = [&](HWND, UINT message, WPARAM wParam,
                                          LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_NCHITTEST)
                hitTests.push_back(lParam);
            if (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) && !started) {
                started = true;
                DWORD effect = 0;
                DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
            }
            return std::nullopt;
        };
        const HWND a = MakeWindow(&sourceHandler, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 100});
        const HWND b = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {300, 0, 500, 100});
        const HWND framed =
            MakeWindow(nullptr, WS_POPUP | WS_CAPTION, nullptr, {1000, 500, 1200, 600});
        ASSERT_EQ(RegisterDragDrop(b, target), S_OK);

        driver.MoveTo(a, {30, 40});
        ASSERT_FALSE(hitTests.empty());
        EXPECT_EQ(hitTests.back(), MakeLParam(30, 40));
        POINT cursor{};
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, 30);
        PostMessageW(a, WM_APP, 0, 0);
        MSG msg{};
        ASSERT_TRUE(PeekMessageW(&msg, a, WM_APP, WM_APP, PM_REMOVE));
        EXPECT_EQ(msg.pt.x, 30);
        EXPECT_EQ(msg.pt.y, 40);
        // Just inside the client area, and just above it in the caption.
        POINT origin{0, 0};
        ClientToScreen(framed, &origin);
        const auto hitAt = [&](int dx, int dy) {
            return SendMessageW(
                framed, WM_NCHITTEST, 0,
                MakeLParam(static_cast<WORD>(origin.x + dx), static_cast<WORD>(origin.y + dy)));
        };
        EXPECT_EQ(hitAt(1, 1), HTCLIENT);
        EXPECT_EQ(hitAt(1, -3), HTCAPTION);

        driver.Drag(a, {10, 10}, {410, 40}, 4);
        const DWORD button = static_cast<DWORD>(MK_LBUTTON);
        EXPECT_EQ(target->calls,
                  (std::vector<CTestDropTarget::SCall>{{ECall::Enter, c.enter, button},
                                                       {ECall::Over, {410, 40}, button},
                                                       {ECall::Drop, {410, 40}, 0}}));
        EXPECT_EQ(RevokeDragDrop(b), S_OK);
        for (HWND hwnd : {framed, b, a})
            DestroyWindow(hwnd);
        target->Release();
        data->Release();
        source->Release();
    }
    OleUninitialize();
}
