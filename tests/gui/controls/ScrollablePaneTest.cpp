#include "gui/controls/ScrollablePane.h"
#include "ControlTestSupport.h"
#include "win/Controls.h"
#include "win/Input.h"

#include <gtest/gtest.h>

namespace {

using namespace ControlTest;
using Tovik::GUI::Widgets::CScrollablePane;

// A pane of 120 x 100 with both bars (a client of 103 x 83) over a content of 400 x 1000.
class ScrollablePanes : public CControlFixture {
protected:
    void SetUp() override {
        MakeParent();
        content = new CChildWidget;
        content->withContent = false;
        content->ownTargets = false;
        content->SetSize({400, 1000});
        content->SetVisible(true);
        pane.SetSize({120, 100});
        pane.ShowHorizontalScrollBar(true);
        pane.ShowVerticalScrollBar(true);
        pane.SetTabStop(true);
        Create(pane, {0, 0});
        ASSERT_TRUE(content->CreateSystemObject(pane));
        pane.SetContent(content, true);
    }

    Win::SCROLLINFO Bar(int bar) const {
        Win::SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = Win::SIF_ALL;
        Win::GetScrollInfo(pane.GetHandle(), bar, &info);
        return info;
    }
    // Where the content's window lies in the pane's client area.
    Win::POINT ContentOffset() const {
        Win::RECT rect{};
        Win::GetWindowRect(content->GetHandle(), &rect);
        Win::POINT point{rect.left, rect.top};
        Win::ScreenToClient(pane.GetHandle(), &point);
        return point;
    }

    CScrollablePane pane;
    CChildWidget* content = nullptr;
};

TEST_F(ScrollablePanes, TheBarsSpanTheContentAndScrollingStopsAtBothEnds) {
    EXPECT_EQ(Bar(Win::SB_VERT).nMax, 999);
    EXPECT_EQ(Bar(Win::SB_VERT).nPage, 83u);
    EXPECT_EQ(Bar(Win::SB_HORZ).nMax, 399);

    pane.SetVerticalStep(7);
    pane.ScrollVertically(10);
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 70);
    EXPECT_EQ(ContentOffset().y, -70);
    EXPECT_EQ(content->GetPosition().y, -70);

    pane.ScrollVertically(-20); // past the top
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 0);
    EXPECT_EQ(ContentOffset().y, 0);
    driver.ScrollBar(pane.GetHandle(), Win::SB_VERT, Win::SB_BOTTOM);
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 1000 - 83);
    EXPECT_EQ(ContentOffset().y, 83 - 1000);
    pane.ScrollVertically(1); // past the bottom: nothing moves
    EXPECT_EQ(ContentOffset().y, 83 - 1000);

    driver.ScrollBar(pane.GetHandle(), Win::SB_HORZ, Win::SB_THUMBTRACK, 50);
    EXPECT_EQ(ContentOffset().x, -50);
    driver.ScrollBar(pane.GetHandle(), Win::SB_HORZ, Win::SB_PAGEUP);
    EXPECT_EQ(ContentOffset().x, 0);
}

TEST_F(ScrollablePanes, KeysAndTheWheelScrollAndAContentNoLargerThanThePaneDoesNot) {
    pane.SetVerticalStep(5);
    pane.SetHorizontalStep(3);
    Focus(pane);
    driver.PressKey(Win::VK_DOWN);
    driver.PressKey(Win::VK_RIGHT);
    driver.PressKey(Win::VK_NEXT); // a page, whatever the step
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 5 + 83);
    EXPECT_EQ(ContentOffset().x, -3);
    driver.Wheel(2 * 120, pane.GetHandle()); // two notches away from the user: up
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 5 + 83 - 10);

    // The content shrinks to the client area: the bars no longer scroll.
    content->SetSize({103, 83});
    driver.Pump();
    pane.ScrollVertically(-100);
    pane.ScrollVertically(1);
    pane.ScrollHorizontally(1);
    EXPECT_EQ(Bar(Win::SB_VERT).nMax, 82);
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 0);
    EXPECT_EQ(Bar(Win::SB_HORZ).nPos, 0);
}

TEST_F(ScrollablePanes, TheSameContentSizeLeavesTheBarsAlone) {
    // A bar range set by hand survives a size notification that changes nothing.
    Win::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = Win::SIF_RANGE;
    info.nMax = 5000;
    Win::SetScrollInfo(pane.GetHandle(), Win::SB_VERT, &info, 1);
    content->SetSize({400, 1000});
    pane.SetContent(content, true); // the same content: the stored size matches
    EXPECT_EQ(Bar(Win::SB_VERT).nMax, 5000);
    content->SetSize({400, 1200});
    EXPECT_EQ(Bar(Win::SB_VERT).nMax, 1199);
}

TEST_F(ScrollablePanes, WithoutAVerticalBarTheWheelAndTheArrowKeysGoOnToTheParentPane) {
    CScrollablePane inner;
    inner.SetSize({100, 100});
    inner.SetVisible(true);
    ASSERT_TRUE(inner.CreateSystemObject(*content));
    inner.ShowVerticalScrollBar(false);
    driver.Wheel(-120, inner.GetHandle());
    driver.Pump();
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 1); // the outer pane scrolled one line

    Focus(inner);
    driver.PressKey(Win::VK_DOWN);
    EXPECT_EQ(Bar(Win::SB_VERT).nPos, 2); // not wanted by the inner pane: the outer one scrolls
}

} // namespace
