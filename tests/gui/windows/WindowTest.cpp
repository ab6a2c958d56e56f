/*
 * Acts on frame windows through their own methods or the fixture's driver, then compares what the
 * window object reports with what Win32 reports for the same handle. A recorder attached to the
 * window's events shows which notifications came and in what order. The modal tests add an owner
 * window and an action that runs once the loop waits, since RunModal blocks the test until
 * something ends the loop. Changes handed to the window's thread reach the native window only when
 * the driver pumps messages.
 */
#include "gui/windows/FrameWindow.h"

#include "../widgets/WidgetTestSupport.h"
#include "gui/input/Win32Events.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DSize;

// Records, in order, the names of the events it listens to.
class CRecorder {
public:
    class CEntry : public Tovik::Core::ICommand {
    public:
        CEntry(std::vector<std::string>& log, std::string name)
            : m_log(&log)
            , m_name(std::move(name)) {}
        void Execute() override { m_log->push_back(m_name); }

    private:
        std::vector<std::string>* m_log;
        std::string m_name;
    };

    // The provider receives a raw pointer, so each entry has its own heap allocation and keeps its
    // address when m_entries grows. All entries write to the same log, which makes the order
    // across several events visible.
    void Listen(Tovik::Core::IEventProvider& provider, const char* name) {
        m_entries.push_back(std::make_unique<CEntry>(log, name));
        provider.AddListener(m_entries.back().get());
    }

    std::vector<std::string> log;

private:
    std::vector<std::unique_ptr<CEntry>> m_entries;
};

// GetWindowRect answers in screen coordinates, so the size is the difference of the edges.
Win::SIZE OuterSize(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

Win::SIZE ClientSize(Win::HWND window) {
    Win::RECT rect{};
    Win::GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

class CWindowTest : public CFixture {};

TEST_F(CWindowTest, StoredStateIsAppliedWhenTheWindowIsCreatedAndKeptForTheNextOne) {
    CFrameWindow window;
    CRecorder events;
    events.Listen(window.GetCreatedEvent(), "created");
    events.Listen(window.GetDestroyedEvent(), "destroyed");
    window.SetSize({300, 200});
    window.SetPosition({40, 30});
    window.SetTitle("Wah");
    // The stored size is not reported before there is a window.
    EXPECT_EQ(window.GetSize(), (C2DSize{0, 0}));
    EXPECT_EQ(window.GetClientSize(), (C2DSize{0, 0}));

    // The second round sets nothing again, so it passes only if size, position and title outlive
    // the native window.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(window.Create(nullptr));
        Win::HWND handle = window.GetHandle();
        EXPECT_EQ(OuterSize(handle).cx, 300);
        EXPECT_EQ(OuterSize(handle).cy, 200);
        EXPECT_EQ(window.GetSize(), (C2DSize{300, 200}));
        EXPECT_EQ(window.GetPosition(), (C2DPoint{40, 30}));
        EXPECT_STREQ(window.GetTitle(), "Wah");
        EXPECT_TRUE(Win::IsWindowVisible(handle));
        EXPECT_EQ(window.GetContentWidget()->GetHandle(), handle);
        window.DestroySystemObject();
        EXPECT_FALSE(window.IsCreated());
        // The window's own widget went with it.
        EXPECT_EQ(window.GetContentWidget(), nullptr);
    }
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"created", "destroyed", "created", "destroyed"}));
}

// The window's own widget measures the client area, as a child window's widget measures its
// whole window: its size and its client area are the same, frame left out.
TEST_F(CWindowTest, TheWindowsOwnWidgetReportsTheClientAreaAsItsSizeAndClient) {
    CFrameWindow window;
    window.SetSize({300, 200});
    ASSERT_TRUE(window.Create(nullptr));
    IWidget* content = window.GetContentWidget();
    ASSERT_NE(content, nullptr);
    const Win::SIZE client = ClientSize(window.GetHandle());
    // If the frame took nothing, outer and client size would be equal and the checks below could
    // not tell them apart.
    ASSERT_LT(client.cx, 300); // the frame takes some
    EXPECT_EQ(content->GetSize(), (C2DSize{client.cx, client.cy}));
    EXPECT_EQ(content->GetClientSize(), (C2DSize{client.cx, client.cy}));
    const Tovik::Core::C2DRectangle rect = content->GetClientRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, client.cx);
    EXPECT_EQ(rect.height, client.cy);
    // Sizing the widget sizes the client area.
    content->SetSize({250, 150});
    EXPECT_EQ(ClientSize(window.GetHandle()).cx, 250);
    EXPECT_EQ(ClientSize(window.GetHandle()).cy, 150);
    EXPECT_EQ(content->GetClientSize(), (C2DSize{250, 150}));
}

TEST_F(CWindowTest, OpacityDecidesTheLayeredStyleAndAlpha) {
    CFrameWindow window;
    window.SetSize({200, 100});
    ASSERT_TRUE(window.Create(nullptr));
    CRecorder events;
    events.Listen(window.GetOpacityChangedEvent(), "opacity");
    window.SetOpacity(0.5f);
    EXPECT_TRUE(window.IsTransparent());
    // Half of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(driver.GetLayeredAlpha(window.GetHandle()), 127);
    window.SetOpacity(0.5f); // unchanged: nothing
    window.SetOpacity(3.0f); // clamped to opaque
    EXPECT_FLOAT_EQ(window.GetOpacity(), 1.0f);
    EXPECT_FALSE(window.IsTransparent());
    EXPECT_EQ(events.log.size(), 2u);
}

TEST_F(CWindowTest, SetFocusFalseLeavesAnotherWindowsFocusAlone) {
    CFrameWindow window;
    CFrameWindow other;
    window.SetSize({200, 100});
    other.SetSize({200, 100});
    ASSERT_TRUE(window.Create(nullptr));
    ASSERT_TRUE(other.Create(nullptr));
    other.SetFocus(true);
    ASSERT_TRUE(other.HasFocus());
    // The window does not hold the focus here, so giving it up must do nothing; clearing the
    // thread's focus regardless would take it from the other window.
    window.SetFocus(false);
    EXPECT_TRUE(other.HasFocus());
    window.SetFocus(true);
    EXPECT_TRUE(window.HasFocus());
    window.SetFocus(false);
    EXPECT_EQ(Win::GetFocus(), nullptr);
}

TEST_F(CWindowTest, AnotherThreadHidesAndDisablesTheWindowThroughItsThread) {
    CFrameWindow window;
    window.SetSize({200, 100});
    ASSERT_TRUE(window.Create(nullptr));
    CRecorder events;
    events.Listen(window.GetVisibleChangedEvent(), "visible");
    events.Listen(window.GetEnabledChangedEvent(), "enabled");
    // Both calls must return without waiting for the window's thread: that thread sits in join and
    // reads no messages, so a call that waited for it would never finish.
    std::thread other([&] {
        window.SetVisible(false);
        window.SetEnabled(false);
    });
    other.join();
    // The flags and notifications changed at once; the window changes on its own thread.
    EXPECT_FALSE(window.IsVisible());
    EXPECT_FALSE(window.IsEnabled());
    EXPECT_EQ(events.log, (std::vector<std::string>{"visible", "enabled"}));
    // Win32 still shows the window although IsVisible already answers false, because the native
    // change is queued until this thread pumps.
    EXPECT_TRUE(Win::IsWindowVisible(window.GetHandle()));
    driver.Pump();
    EXPECT_FALSE(Win::IsWindowVisible(window.GetHandle()));
    EXPECT_FALSE(Win::IsWindowEnabled(window.GetHandle()));
    // The window's own disabling comes back as a message that changes nothing more.
    EXPECT_EQ(events.log.size(), 2u);
    window.DestroySystemObject();
}

TEST_F(CWindowTest, EscapeClosesOnlyWhenAskedAndTellsTheUserClosedItFirst) {
    for (const bool closeOnEscape : {false, true}) {
        CFrameWindow window;
        window.SetSize({200, 100});
        window.SetCloseOnEscape(closeOnEscape);
        CRecorder events;
        events.Listen(window.GetClosedByUserEvent(), "closed by user");
        events.Listen(window.GetDestroyedEvent(), "destroyed");
        ASSERT_TRUE(window.Create(nullptr));
        window.SetFocus(true);
        driver.PressKey(Win::VK_ESCAPE);
        EXPECT_EQ(window.IsCreated(), !closeOnEscape);
        const std::vector<std::string> expected =
            closeOnEscape ? std::vector<std::string>{"closed by user", "destroyed"}
                          : std::vector<std::string>{};
        EXPECT_EQ(events.log, expected);
        // A destruction the user did not ask for is not reported as closed by the user.
        window.DestroySystemObject();
        // When Escape did nothing, the destruction above has just logged an entry; clearing lets
        // both rounds start the second part alike.
        events.log.clear();
        ASSERT_TRUE(window.Create(nullptr));
        window.DestroySystemObject();
        // In the round where Escape closed the window, this also shows that the user's close is
        // not carried over into the next creation.
        EXPECT_EQ(events.log, std::vector<std::string>{"destroyed"});
    }
}

// An owner test window that records the clicks it receives.
class CModalTest : public CWindowTest {
protected:
    CModalTest() {
        // While CreateTestWindow runs, owner is still null, so messages sent during creation match
        // no handle. The handler only counts: it returns false for clicks too and leaves the
        // result alone.
        CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM, Win::LPARAM,
                                  Win::LRESULT&) {
            if (hwnd == owner && message == Win::WM_LBUTTONDOWN)
                ++ownerClicks;
            return false;
        };
        owner = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
        window.SetSize({200, 100});
        window.SetPosition({500, 0});
    }
    ~CModalTest() override { Win::DestroyWindow(owner); }

    // Runs the action when the loop waits, then wakes the loop, as any message would.
    void OnIdle(std::function<void()> action) {
        // The action is copied because the parameter is gone by the time the loop waits. What the
        // action captures by reference is still valid then, as the test is inside RunModal.
        driver.OnIdle([this, action] {
            action();
            // A loop waiting for a message would not notice what the action changed; WM_NULL does
            // nothing except end the wait. It goes to the owner because the action may have
            // destroyed the window.
            Win::PostMessageW(owner, Win::WM_NULL, 0, 0);
        });
    }

    Win::HWND owner = nullptr;
    int ownerClicks = 0;
    CFrameWindow window;
};

TEST_F(CModalTest, TheOwnerIsDisabledWhileTheLoopRunsAndEnabledAndFocusedAfter) {
    ASSERT_TRUE(window.Create(owner));
    ASSERT_EQ(window.GetParentHandle(), owner);
    // Starts as true so that the test fails if the idle action never runs.
    bool enabledDuringLoop = true;
    OnIdle([&] {
        enabledDuringLoop = Win::IsWindowEnabled(owner) != Win::FALSE;
        // Win32 gives a disabled window no mouse input, so this click must not reach the counter.
        driver.Click(owner, {10, 10});
        window.EndModal();
    });
    window.RunModal(true);
    EXPECT_FALSE(enabledDuringLoop);
    EXPECT_EQ(ownerClicks, 0);
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
    EXPECT_EQ(Win::GetFocus(), owner);
    EXPECT_TRUE(window.IsCreated());
}

TEST_F(CModalTest, ClosingAHidingWindowEndsTheLoopAndKeepsTheWindow) {
    window.SetHideOnClose(true);
    ASSERT_TRUE(window.Create(owner));
    // Here the owner is disabled before the loop and RunModal is given false, yet the owner must
    // be enabled once the loop is over.
    window.SetOwnerDisabled(true);
    OnIdle([&] { driver.CloseByUser(window.GetHandle()); });
    window.RunModal(false);
    EXPECT_TRUE(window.IsCreated());
    EXPECT_FALSE(window.IsVisible());
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
    // The window hides through its invoker, once its thread reads its messages.
    driver.Pump();
    EXPECT_FALSE(Win::IsWindowVisible(window.GetHandle()));
}

TEST_F(CModalTest, AQuitRequestEndsTheLoopAndIsPostedAgain) {
    ASSERT_TRUE(window.Create(owner));
    // The loop retrieves the quit request itself, so this uses the driver directly and needs no
    // extra message to wake it.
    driver.OnIdle([] { Win::PostQuitMessage(7); });
    window.RunModal(true);
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
    Win::MSG message{};
    // The modal loop has consumed the quit request by now. Unless it is in the queue again, an
    // outer message loop would never see it and would run on.
    ASSERT_TRUE(Win::PeekMessageW(&message, nullptr, Win::WM_QUIT, Win::WM_QUIT, Win::PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(CModalTest, AWindowWithoutOwnerDisablesNothingAndMovesNoFocus) {
    ASSERT_TRUE(window.Create(nullptr));
    // This window was created without a parent, so the fixture's owner is unrelated to it. It gets
    // the focus after the creation, so that a change found later comes from the modal run.
    Win::SetFocus(owner);
    OnIdle([&] { window.EndModal(); });
    window.RunModal(true);
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
    EXPECT_EQ(Win::GetFocus(), owner);
}

TEST_F(CModalTest, DestroyingTheWindowEndsTheLoop) {
    ASSERT_TRUE(window.Create(owner));
    OnIdle([&] { window.DestroySystemObject(); });
    // Nothing calls EndModal here: the destruction alone must end the loop, or this call would not
    // return.
    window.RunModal(true);
    EXPECT_FALSE(window.IsCreated());
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
}

TEST_F(CWindowTest, TheClientAreaFollowsAContentWidgetAndTheContentWidgetTheClientArea) {
    CFrameWindow window;
    window.SetSize({300, 200});
    ASSERT_TRUE(window.Create(nullptr));
    // A content widget that outlives its native window, as the framework's widgets do.
    WidgetTest::CTestWidget widget;
    CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 120, 90, window.GetHandle());
    IWidget* content = &widget;
    window.SetContentWidget(content, false);
    EXPECT_EQ(ClientSize(window.GetHandle()).cx, 120);
    EXPECT_EQ(ClientSize(window.GetHandle()).cy, 90);
    content->SetSize({150, 100});
    EXPECT_EQ(ClientSize(window.GetHandle()).cx, 150);
    EXPECT_EQ(ClientSize(window.GetHandle()).cy, 100);
    // Sizing the window sizes the content widget to the client area.
    window.SetSize({260, 180});
    // The 260 by 180 include the frame, so the widget gets the smaller client size.
    EXPECT_EQ(content->GetSize(), window.GetClientSize());
    // Locals go in reverse order, the widget before the window. Destroying the native window now
    // takes its child window with it, before either destructor runs.
    window.DestroySystemObject();
}

TEST_F(CWindowTest, APerMonitorV2WindowKeepsItsLogicalClientSizeOnADpiChange) {
    if (!HasDpiTable())
        GTEST_SKIP() << "needs the per-monitor DPI functions";
    const auto monitors =
        driver.SetMonitors({{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 144, false}});
    // Must come before Create, because a window takes the DPI awareness its thread has at
    // creation.
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CFrameWindow window;
    window.SetSize({300, 200});
    window.SetPosition({100, 100});
    ASSERT_TRUE(window.Create(nullptr));
    // The object reports logical units, Win32 physical pixels. From 96 to 144 DPI the factor is
    // 144 / 96 = 1.5, so the first size must stay and the second must grow.
    const C2DSize logicalClient = window.GetClientSize();
    const Win::SIZE physicalBefore = ClientSize(window.GetHandle());
    driver.MoveWindowToMonitor(window.GetHandle(), monitors[1]);
    EXPECT_DOUBLE_EQ(window.GetScaleFactor(), 1.5);
    EXPECT_EQ(window.GetClientSize(), logicalClient);
    // Rounds to the nearest pixel, halves away from zero: a width of 285 would give 427.5 and then
    // 428.
    EXPECT_EQ(ClientSize(window.GetHandle()).cx, std::lround(physicalBefore.cx * 1.5));
    EXPECT_EQ(ClientSize(window.GetHandle()).cy, std::lround(physicalBefore.cy * 1.5));
    window.DestroySystemObject();
}

} // namespace
