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
