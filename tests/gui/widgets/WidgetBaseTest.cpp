/*
 * Checks the base class of the framework's widgets against real windows: stored state, cursor,
 * deferred redraws, message reflection, timers, invalidation and DPI changes. The fixture installs
 * a handler that counts the messages getting through to a window's own procedure, so a test can
 * tell whether the widget answered a message itself or let it pass. Test widgets are created on
 * the stack and given a window by CreateWidgetWindow; the driver pumps messages, advances timers
 * and traces what was posted or sent. Tests destroy their windows before the widgets leave scope.
 */
#include "gui/widgets/WidgetBase.h"

#include "WidgetTestSupport.h"
#include "core/Command.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/ThreadInvokers.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace WidgetTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;

// Counts the messages that reach the windows' own procedure.
class CWidgetBaseTest : public CFixture {
protected:
    CWidgetBaseTest() {
        // Set before the top window is created, so the messages of its creation are counted too.
        CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM, Win::LPARAM,
                                  Win::LRESULT& result) {
            ++reached[{hwnd, message}];
            // Reflected messages are answered with 77, a value a sender can recognise. Anything
            // else returns false and goes on to the default handling.
            if (message >= kReflectedMessageBase && message < kReflectedMessageBase + 0x400) {
                result = 77;
                return true;
            }
            return false;
        };
        top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    }
    // Destroying the window sends messages that the handler counts. The destructor body is early
    // enough for this, because the members, and so the map, are still alive.
    ~CWidgetBaseTest() override { Win::DestroyWindow(top); }

    // Looking up a pair that was never seen inserts it with a count of 0, so messages that did not
    // arrive need no special case.
    int Reached(Win::HWND hwnd, Win::UINT message) { return reached[{hwnd, message}]; }

    std::map<std::pair<Win::HWND, Win::UINT>, int> reached;
    Win::HWND top = nullptr;
};

class CDeletionCountedCommand : public Tovik::Core::ICommand {
public:
    explicit CDeletionCountedCommand(int* deleted = nullptr)
        : m_deleted(deleted) {}
    // Lets a test see that the command was deleted by its owner. Commands on the stack pass no
    // counter.
    ~CDeletionCountedCommand() override {
        if (m_deleted != nullptr)
            ++*m_deleted;
    }
    void Execute() override { ++runs; }
    int runs = 0;

private:
    int* m_deleted;
};

TEST_F(CWidgetBaseTest, KeepsItsStateBeforeAndAfterItsWindow) {
    CTestWidget widget;
    // Opacity is limited to 1, so 1.7 is stored as 1.0.
    widget.SetOpacity(1.7f);
    EXPECT_EQ(widget.GetOpacity(), 1.0f);
    widget.SetSize({40, 30});
    widget.SetPosition({10, 20});
    // Without a window the getters answer from the stored values.
    EXPECT_EQ(widget.GetClientSize(), (C2DSize{40, 30}));
    EXPECT_FALSE(widget.HasFocus());

    CDeletionCountedCommand createdCounter;
    widget.GetCreatedEvent().AddListener(&createdCounter);
    Win::HWND child =
        CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 10, 20, 40, 30, top);
    EXPECT_EQ(createdCounter.runs, 1);
    EXPECT_EQ(widget.GetHandle(), child);
    EXPECT_EQ(GetWidgetBaseOfWindow(child), &widget);
    EXPECT_EQ(widget.GetParentHandle(), top);

    CDeletionCountedCommand sizeChanged;
    widget.GetSizeChangedEvent().AddListener(&sizeChanged);
    widget.SetSize({50, 60});
    EXPECT_EQ(sizeChanged.runs, 1);
    EXPECT_EQ(widget.GetSize(), (C2DSize{50, 60}));
    // Move is relative: {10, 20} plus {5, 5} gives {15, 25}.
    widget.Move({5, 5});
    EXPECT_EQ(widget.GetPosition(), (C2DPoint{15, 25}));

    widget.SetFocus(true);
    EXPECT_TRUE(widget.HasFocus());
    widget.SetFocus(false);
    EXPECT_FALSE(widget.HasFocus());

    Win::DestroyWindow(child);
    EXPECT_EQ(widget.GetHandle(), nullptr);
    EXPECT_EQ(GetWidgetBaseOfWindow(child), nullptr);
    // The size set while the window existed was kept by the widget and outlives the window.
    EXPECT_EQ(widget.GetSize(), (C2DSize{50, 60}));
}

TEST_F(CWidgetBaseTest, SetCursorAnswersTheMessageOnlyWithACursor) {
    CTestWidget widget;
    Win::HWND child =
        CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, top);
    const auto setCursor = [&] {
        // The low word of the last argument is the hit-test result, the high word the mouse
        // message that caused the request.
        return Win::SendMessageW(child, Win::WM_SETCURSOR, reinterpret_cast<Win::WPARAM>(child),
                                 Win::HTCLIENT | (Win::WM_MOUSEMOVE << 16));
    };
    // With no cursor set, the widget lets the message through to the window's procedure.
    setCursor();
    EXPECT_EQ(Reached(child, Win::WM_SETCURSOR), 1);

    CCursor hand(Win::LoadCursorA(nullptr, Win::IDC_HAND));
    widget.SetCursor(&hand);
    ASSERT_NE(widget.GetCursor(), nullptr);
    EXPECT_NE(widget.GetCursor(), &hand); // its own copy
    EXPECT_EQ(setCursor(), 1);
    // Still 1 from the first call: with a cursor set, the widget answers 1 itself and the message
    // stops there.
    EXPECT_EQ(Reached(child, Win::WM_SETCURSOR), 1);
    EXPECT_EQ(Win::GetCursor(), hand.GetNativeCursor());
    widget.SetCursor(nullptr);
    Win::DestroyWindow(child);
}

TEST_F(CWidgetBaseTest, DeferredUpdatePostsOneUpdateUntilItRan) {
    CTestWidget widget;
    Win::HWND child =
        CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, top);
    // Clears the messages left over from creating the window, so that its first paint does not
    // enter the trace.
    driver.Pump();
    widget.SetDeferredUpdate(true);
    driver.Trace(child, {kInvokeMessage, Win::WM_PAINT});
    widget.Redraw({0, 0, 10, 10}, false);
    // Joins the update already posted by the first redraw. Once the pump has run that update, the
    // third redraw has to post a new one, which makes two posts for three redraws.
    widget.Redraw({5, 5, 10, 10}, false);
    driver.Pump();
    widget.Redraw({0, 0, 10, 10}, false);
    driver.Pump();
    int posted = 0;
    int paints = 0;
    for (const auto& entry : driver.TakeTrace()) {
        if (entry.message == kInvokeMessage && entry.kind == Win::STraceEntry::EKind::Posted)
            ++posted;
        // Counts only paints sent straight to the window; one picked up from the queue would mean
        // the update did not paint immediately.
        if (entry.message == Win::WM_PAINT && entry.kind == Win::STraceEntry::EKind::Sent)
            ++paints;
    }
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(paints, 2); // each update painted at once
    Win::DestroyWindow(child);
}

TEST_F(CWidgetBaseTest, ControlColoursAndNotificationsAreReflectedToOtherWidgetsOnly) {
    CTestWidget parent;
    CTestWidget control;
    Win::HWND host =
        CreateWidgetWindow(parent, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 100, 100, top);
    Win::HWND child =
        CreateWidgetWindow(control, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, host);
    const auto send = [&](Win::UINT message, Win::HWND from) {
        // For both messages the last argument carries the handle of the control they come from,
        // which tells the host where to reflect them.
        return Win::SendMessageW(host, message, 0, reinterpret_cast<Win::LPARAM>(from));
    };
    // The answer of the reflected message comes back as the answer to the original one.
    EXPECT_EQ(send(Win::WM_CTLCOLORSTATIC, child), 77);
    EXPECT_EQ(Reached(child, kReflectedMessageBase + Win::WM_CTLCOLORSTATIC), 1);
    EXPECT_EQ(Reached(host, Win::WM_CTLCOLORSTATIC), 0); // stopped

    // When the sender is the host itself, nothing is reflected and the message takes the normal
    // way to its own procedure.
    send(Win::WM_CTLCOLORSTATIC, host);
    EXPECT_EQ(Reached(host, kReflectedMessageBase + Win::WM_CTLCOLORSTATIC), 0);
    EXPECT_EQ(Reached(host, Win::WM_CTLCOLORSTATIC), 1);

    send(Win::WM_COMMAND, child);
    EXPECT_EQ(Reached(child, kReflectedMessageBase + Win::WM_COMMAND), 1);
    EXPECT_EQ(Reached(host, Win::WM_COMMAND), 1); // and processed
    Win::DestroyWindow(host);
}

TEST_F(CWidgetBaseTest, TimersFollowTheWindowAndKeepTheirRecordedPeriod) {
    CTestWidget widget;
    CDeletionCountedCommand command;
    // There is no window yet, so the timer is only recorded, and 200 of running time gives no run.
    widget.GetTimerProvider().AddTimer(50, &command);
    driver.RunFor(200);
    EXPECT_EQ(command.runs, 0);

    Win::HWND child =
        CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, top);
    driver.RunFor(100);
    // The new window starts the recorded timer: 100 / 50 = 2 runs.
    EXPECT_EQ(command.runs, 2);
    widget.GetTimerProvider().AddTimer(20, &command); // the running timer changes
    driver.RunFor(100);
    // The period of 20 adds 100 / 20 = 5 runs to the 2 before.
    EXPECT_EQ(command.runs, 7);
    Win::DestroyWindow(child);

    // A new window starts it with the recorded period again.
    child = CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 40, 30, top);
    driver.RunFor(100);
    // Adds 100 / 50 = 2 runs to 7. The period of 20 applied to the running timer only, while the
    // recorded one stayed at 50.
    EXPECT_EQ(command.runs, 9);
    // Foreign timer ids are ignored.
    Win::SendMessageW(child, Win::WM_TIMER, 12345, 0);
    Win::DestroyWindow(child);

    int deleted = 0;
    auto* owned = new CDeletionCountedCommand(&deleted);
    widget.GetTimerProvider().AddTimer(10, owned);
    // With true the provider deletes the command it was given.
    widget.GetTimerProvider().RemoveTimer(owned, true);
    EXPECT_EQ(deleted, 1);
    // This command lives on the stack, so it must not be deleted, and it has to be removed here
    // because it is destroyed before the widget.
    widget.GetTimerProvider().RemoveTimer(&command, false);
}

TEST_F(CWidgetBaseTest, InvalidationReachesTransparentSiblingsAbove) {
    CTestWidget parent;
    CTestWidget below;
    CTestWidget opaqueAbove;
    CTestWidget transparentAbove;
    CTestWidget transparentApart;
    transparentAbove.transparent = true;
    transparentApart.transparent = true;
    Win::HWND host =
        CreateWidgetWindow(parent, Win::WS_CHILD | Win::WS_VISIBLE, 10, 10, 200, 150, top);
    // Later siblings lie above earlier ones, so below is at the bottom and the other three are
    // above it.
    CreateWidgetWindow(below, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 100, 100, host);
    CreateWidgetWindow(opaqueAbove, Win::WS_CHILD | Win::WS_VISIBLE, 20, 20, 50, 50, host);
    CreateWidgetWindow(transparentAbove, Win::WS_CHILD | Win::WS_VISIBLE, 50, 60, 100, 50, host);
    CreateWidgetWindow(transparentApart, Win::WS_CHILD | Win::WS_VISIBLE, 150, 120, 20, 20, host);

    // Covers x 40 to 60 and y 40 to 70. The transparent sibling starts at (50, 60), so the common
    // part is 10 by 10 and begins at its own origin. The opaque one overlaps as well but does not
    // show what is below it, and the last one lies outside.
    below.Invalidate({40, 40, 20, 30});
    EXPECT_TRUE(opaqueAbove.redraws.empty());
    EXPECT_TRUE(transparentApart.redraws.empty());
    ASSERT_EQ(transparentAbove.redraws.size(), 1u);
    EXPECT_EQ(transparentAbove.redraws[0], (C2DRectangle{0, 0, 10, 10}));

    // The parent's own redraw reaches its transparent children, all of them when asked.
    transparentAbove.redraws.clear();
    parent.Redraw({0, 0, 200, 150}, false);
    EXPECT_EQ(transparentAbove.redraws.size(), 1u);
    EXPECT_TRUE(opaqueAbove.redraws.empty());
    // With true the opaque child is redrawn too, although it needs nothing from its parent.
    parent.Redraw({0, 0, 200, 150}, true);
    EXPECT_EQ(opaqueAbove.redraws.size(), 1u);
    Win::DestroyWindow(host);
}

TEST_F(CWidgetBaseTest, ChildrenOnLegacyAwareThreadsFollowTheirTopLevelsDpi) {
    if (!HasDpiTable())
        GTEST_SKIP() << "needs the per-monitor DPI functions";
    // Monitor rectangles are given as left, top, right and bottom, so the second one stands to the
    // right of the first, at 144 DPI against 96.
    const auto monitors =
        driver.SetMonitors({{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 144, false}});
    struct SCase {
        Win::DPI_AWARENESS_CONTEXT context;
        unsigned storedBefore;
        unsigned storedAfter;
        int physicalWidth;
    };
    // Both cases end with a physical width of 40 * 144 / 96 = 60. Only the first keeps a DPI in
    // the child; in the second it stays 0 throughout.
    const SCase cases[] = {
        {Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, 96, 144, 60},
        {Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, 0, 0, 60},
    };
    for (const SCase& c : cases) {
        // Has to precede the creation, since a window takes over the DPI awareness its thread has
        // at that moment.
        Win::SetThreadDpiAwarenessContext(c.context);
        CTestWidget frame;
        CTestWidget child;
        Win::HWND window =
            CreateWidgetWindow(frame, Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
        Win::HWND inner =
            CreateWidgetWindow(child, Win::WS_CHILD | Win::WS_VISIBLE, 10, 10, 40, 30, window);
        EXPECT_EQ(child.GetStoredDpi(), c.storedBefore);
        driver.Trace(inner, {Win::WM_DPICHANGED_AFTERPARENT});
        // The child must hear of the change exactly once, whichever side sends the message.
        driver.MoveWindowToMonitor(window, monitors[1]);
        // The window system tells only per-monitor-v2 children; the others hear it from the frame.
        EXPECT_EQ(driver.TakeTrace().size(), 1u);
        EXPECT_EQ(child.GetStoredDpi(), c.storedAfter);
        Win::RECT rect{};
        Win::GetWindowRect(inner, &rect);
        EXPECT_EQ(rect.right - rect.left, c.physicalWidth);
        // The logical size is unchanged; only the physical one grew.
        EXPECT_EQ(child.GetSize(), (C2DSize{40, 30}));
        Win::DestroyWindow(window);
    }
}

} // namespace
