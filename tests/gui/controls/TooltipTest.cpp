/*
 * Moves and presses a simulated mouse over child areas of a parent window and reads back whether
 * the tip window is shown and with which text. The fixture creates the areas first, then the tip
 * window, and then registers each area with it, so a test only has to move the mouse and ask
 * Shown() and Text(). The last test sets up a bare tooltip of its own on one of the areas.
 */
#include "gui/controls/Tooltip.h"
#include "ControlTestSupport.h"
#include "datamodel/capture/CaptureText.h"
#include "win/Controls.h"

#include <gtest/gtest.h>

namespace {

using namespace ControlTest;
using Tovik::DataModel::CCaptureText;
using Tovik::GUI::Widgets::CTooltip;
using Tovik::GUI::Widgets::CTooltipBase;

// Two areas in the parent: a with its own text, b with the tooltip's default text.
class Tooltips : public CControlFixture {
protected:
    void SetUp() override {
        MakeParent();
        for (CChildWidget* each : {&a, &b}) {
            each->withContent = false;
            each->ownTargets = false;
            each->SetSize({50, 50});
        }
        Create(a, {0, 0});
        Create(b, {100, 0});
        tooltip.GetDefaultText().SetValue("Default");
        ASSERT_TRUE(tooltip.CreateSystemObject(parent));
        tooltip.AddTool(a, &textA, false);
        tooltip.AddTool(b, nullptr, false);
    }
    void TearDown() override {
        // The tip window goes while the areas and the text registered with it are still alive.
        tooltip.DestroySystemObject();
        CControlFixture::TearDown();
    }
    bool Shown() const { return driver.IsTooltipShown(tooltip.GetHandle()); }
    std::string Text() const { return driver.GetTooltipText(tooltip.GetHandle()); }

    // Declaration order matters: members are destroyed in reverse, so the tooltip goes before the
    // areas and the text it was given by address.
    CChildWidget a;
    CChildWidget b;
    CCaptureText textA{"Text of a"};
    CTooltip tooltip{CTooltipBase::kStandard};
};

TEST_F(Tooltips, TheTipFollowsTheAreaUnderTheMouseAndItsLiveText) {
    driver.MoveTo(a.GetHandle(), {10, 10});
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Text(), "Text of a");
    textA.SetValue("Changed");
    // The mouse has not moved since the change, so the new text must have reached the visible tip
    // through the text object alone.
    EXPECT_EQ(Text(), "Changed");

    driver.MoveTo(b.GetHandle(), {10, 10});
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Text(), "Default");
    textA.SetValue("Not shown"); // the mouse is elsewhere
    EXPECT_EQ(Text(), "Default");
}

TEST_F(Tooltips, APressHidesTheTipUnlessItShowsOnClick) {
    driver.MoveTo(a.GetHandle(), {10, 10});
    driver.Press();
    EXPECT_FALSE(Shown());
    driver.Release();
    // A small move within the same area is enough to bring the tip back after a press.
    driver.MoveTo(a.GetHandle(), {12, 12});
    EXPECT_TRUE(Shown());

    tooltip.SetShowOnClick(true);
    driver.Press();
    EXPECT_TRUE(Shown());
    driver.Release();
    EXPECT_TRUE(Shown());
}

TEST_F(Tooltips, ReCreatingTheWindowReconnectsEachAreaOnce) {
    // SetUp already created the window, so this is the second creation with both areas registered.
    ASSERT_TRUE(tooltip.CreateSystemObject(parent));
    driver.MoveTo(a.GetHandle(), {10, 10});
    // Tracing starts after the tip is up, so only the next text change and the next move are
    // counted. An area still connected from the first creation would give two of a message instead
    // of one.
    driver.Trace(tooltip.GetHandle(), {Win::TTM_UPDATETIPTEXTW, Win::TTM_RELAYEVENT});
    textA.SetValue("Once");
    driver.MoveTo(a.GetHandle(), {11, 11});
    const auto trace = driver.TakeTrace();
    EXPECT_EQ(CountSent(trace, tooltip.GetHandle(), Win::TTM_UPDATETIPTEXTW), 1);
    EXPECT_EQ(CountSent(trace, tooltip.GetHandle(), Win::TTM_RELAYEVENT), 1);
    EXPECT_EQ(Text(), "Once");
}

TEST_F(Tooltips, WithoutAnyTextTheTipSaysNoText) {
    CTooltipBase bare(nullptr, CTooltipBase::kBalloon, false);
    ASSERT_TRUE(bare.CreateSystemObject(b));
    driver.MoveTo(b.GetHandle(), {5, 5});
    // The fixture's tooltip covers b as well, so the checks ask for the handle of the bare one.
    EXPECT_TRUE(driver.IsTooltipShown(bare.GetHandle()));
    EXPECT_EQ(driver.GetTooltipText(bare.GetHandle()), "No text");
    EXPECT_TRUE(Win::GetWindowLongW(bare.GetHandle(), Win::GWL_STYLE) & Win::TTS_BALLOON);
    bare.DestroySystemObject();
}

} // namespace
