/*
 * Drives a parameter button that opens a menu of positions, using a scripted agent in place of a
 * user: a test queues a choice or dismissal, clicks, then reads back the menu requests the agent
 * recorded. The fixture hosts the button in a real top-level window through a light-widget
 * adapter, so owner and screen position can be checked too. Later tests use the button without a
 * window, for nested executions, keys, wheel and right click. Throughout, parameter writes are
 * expected inside a gesture that is closed again afterwards, and wheel gestures end through a test
 * clock the tests advance by hand.
 */
#include "datamodel/guiwidgets/GUIImageParamDropDownList.h"

#include "ButtonTestSupport.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/widgets/WidgetTestSupport.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace Keys = Tovik::GUI::Keys;
using KnobInput::CGestures;
using KnobInput::CKey;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::CTestTimers;
using Tovik::DataModel::GUIWidgets::CGUIImageParamDropDownList;
using WidgetInputTest::CButtonDriver;
using WidgetInputTest::CTestImage;
namespace PushableWidget = Tovik::DataModel::GUIWidgets::PushableWidget;
namespace Win = Tovik::Platform::Win;

// A menu button of 40 x 20 at (20, 10) in a light-widget tree, shown by a light-widget adapter at
// (5, 5) in a top-level window at (100, 50); the parameter is real, 0..100, at 50.
class ImageParamMenuButton : public WidgetTest::CFixture {
protected:
    // Builds the tree from the inside out: the images give the button its size, the button joins
    // the root, and the adapter holding the root is then attached to the window. The value
    // listener is added last, so setup itself cannot leave entries in writes.
    ImageParamMenuButton() {
        top = WidgetTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 100, 50, 300, 200);
        for (int i = 0; i < 5; ++i)
            button.GetImageGraphics().SetImage(i, new CTestImage({40, 20}));
        // Gives the button the 40 x 20 of its images; the centre expected by the menu position
        // test depends on it.
        button.GetImageGraphics().FitSizeToImages();
        button.SetPosition({20, 10});
        root->InsertChild(&button, false, nullptr);
        adapter->SetPosition({5, 5});
        adapter->SetVisible(true);
        EXPECT_TRUE(adapter->CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
        param.GetValueChangedEvent().AddListener(&valueListener);
    }
    // Undoes the setup in reverse. The button is a member of the fixture, so it leaves the tree
    // before the adapter goes, and the adapter goes before the window it is attached to.
    ~ImageParamMenuButton() override {
        param.GetValueChangedEvent().RemoveListener(&valueListener);
        root->RemoveChild(&button);
        adapter.reset();
        Win::DestroyWindow(top);
    }

    // Clicks the button; the menu opens on the release.
    void ClickButton() { driver.Click(adapter->GetHandle(), {30, 15}); }
    // Takes the recorded menus out of the agent, so a second call reports just the menus opened
    // since the first.
    std::vector<Win::SAgentRequest> Requests() { return driver.Agent().TakeRequests(); }
    static std::vector<std::string> Labels(const Win::SAgentRequest& request) {
        std::vector<std::string> labels;
        for (const Win::SMenuItemView& item : request.menu.Items())
            labels.push_back(item.label);
        return labels;
    }
    // Index of the first checked entry, or -1 when none is checked.
    static int Checked(const Win::SAgentRequest& request) {
        const auto& items = request.menu.Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].checked)
                return static_cast<int>(i);
        return -1;
    }
    // Each change of the parameter, and whether it came inside a gesture.
    void OnValue() { writes.push_back({param.GetValue(), param.IsCapturing()}); }

    Win::HWND top = nullptr;
    // Starts at 50 in 0..100; the fourth argument is the value a reset returns to.
    CParam param{50, 0, 100, 20};
    CTestTimers timers;
    // Declared after the parameter and the timers it points to, so it is destroyed before them.
    CGUIImageParamDropDownList button{&param, &timers};
    LightWidgetTest::CTestLightWidget* root = new LightWidgetTest::CTestLightWidget({200, 100});
    std::unique_ptr<Tovik::GUI::CLightWidgetAdapter> adapter =
        std::make_unique<Tovik::GUI::CLightWidgetAdapter>(root, true);
    std::vector<std::pair<double, bool>> writes;
    Tovik::Core::TCommand<ImageParamMenuButton> valueListener{this, &ImageParamMenuButton::OnValue};
};

// Five positions over 0..100 lie 100 / 4 = 25 apart, so entry 3 writes 75 and the starting value
// 50 is entry 2.
TEST_F(ImageParamMenuButton, AChoiceWritesItsPositionInOneGestureWhileTheButtonStaysPushed) {
    button.GetParamControl().SetPositionsCount(5);
    CGestures gestures(param);
    LightWidgetTest::CCounter executing(button.GetMenuAction().GetExecutingChangedEvent());
    // Proves the idle callback ran; without it, the expectations inside could be skipped
    // unnoticed.
    bool seen = false;
    driver.OnIdle([&] {
        // The menu is open: nothing is disabled, the button looks pushed, the action runs.
        seen = true;
        EXPECT_TRUE(button.IsEnabled());
        EXPECT_TRUE(Win::IsWindowEnabled(adapter->GetHandle()));
        EXPECT_TRUE(Win::IsWindowEnabled(top));
        EXPECT_EQ(button.GetWidgetState().GetValue(), PushableWidget::kPushed);
        EXPECT_TRUE(button.GetMenuAction().IsExecuting());
        EXPECT_TRUE(param.IsCapturing());
    });
    // Queued before the click, because the click returns only after the menu has closed.
    driver.Agent().QueueMenuPath({3});
    ClickButton();
    EXPECT_TRUE(seen);

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Labels(requests[0]),
              (std::vector<std::string>{"0.00", "25.00", "50.00", "75.00", "100.00"}));
    EXPECT_EQ(Checked(requests[0]), 2);
    EXPECT_EQ(requests[0].owner, adapter->GetHandle());
    // Opened at the button's centre.
    EXPECT_EQ(requests[0].screen.x, 100 + 5 + 20 + 20);
    // From the top: window 50, adapter 5, button 10 and half its height 10 make 75. Across, 100 +
    // 5 + 20 + 20 makes 145.
    EXPECT_EQ(requests[0].screen.y, 50 + 5 + 10 + 10);

    // Exactly one write, made while the parameter was capturing.
    EXPECT_EQ(writes, (std::vector<std::pair<double, bool>>{{75, true}}));
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_EQ(executing.count, 2); // opened and closed
    EXPECT_FALSE(button.GetMenuAction().IsExecuting());
    EXPECT_NE(button.GetWidgetState().GetValue(), PushableWidget::kPushed);

    // A dismissal writes nothing, but still makes a (empty) gesture.
    driver.Agent().QueueMenuDismiss();
    ClickButton();
    // One and not two, since the earlier call already took the first menu.
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_EQ(gestures.begins, 2);
    EXPECT_EQ(gestures.ends, 2);
}

// The connected description supplies the text while the parameter still supplies the values: the
// entry labelled "1" is position 1 of 5, which writes 1 / 4 of 100 = 25 and not 1.
TEST_F(ImageParamMenuButton, LabelsMayComeFromAnotherDescription) {
    button.GetParamControl().SetPositionsCount(5);
    Tovik::DataModel::Objects::CParamInfo steps(1, 0, 4);
    button.GetMenuAction().GetDisplayConfig().Connect(&steps);
    driver.Agent().QueueMenuLabel("1");
    ClickButton();
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Labels(requests[0]), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(param.GetValue(), 25);
    button.GetMenuAction().GetDisplayConfig().Disconnect(); // the description goes first
}

// A whole-number range 0..max has max + 1 positions, so 999 gives the largest menu still shown,
// 1000 entries, and 1000 gives one too many. Without a menu the action still starts and ends, and
// must leave neither an open gesture nor a pushed button.
TEST_F(ImageParamMenuButton, CountsBeyondAMenuOrContinuousShowNoMenu) {
    const struct {
        const char* name;
        double max;
        int type;
        std::size_t menus;
    } cases[] = {
        {"continuous", 100, 2, 0},
        {"1000 positions", 999, 1, 1},
        {"1001 positions", 1000, 1, 0},
        {"ten million positions", 1e7, 1, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        param.m_info.Set(Tovik::DataModel::Objects::CParamInfo(test.type, 0, test.max));
        // Makes the count follow the description just set, instead of one kept from the previous
        // case.
        button.GetParamControl().ResetPositionsCount();
        // Created anew for each case, so the expected 2 is the start and end of this click alone.
        LightWidgetTest::CCounter executing(button.GetMenuAction().GetExecutingChangedEvent());
        // Queued for the cases without a menu as well: should one open against expectation, it is
        // dismissed and then counted.
        driver.Agent().QueueMenuDismiss();
        ClickButton();
        const auto requests = Requests();
        ASSERT_EQ(requests.size(), test.menus);
        if (test.menus == 1) {
            EXPECT_EQ(requests[0].menu.Items().size(), 1000u);
        }
        // Drops a dismissal that no menu used up, which would otherwise remain queued for the next
        // case.
        driver.Agent().Reset();
        EXPECT_EQ(executing.count, 2);
        EXPECT_FALSE(param.IsCapturing());
        EXPECT_NE(button.GetWidgetState().GetValue(), PushableWidget::kPushed);
    }
}

// One position: one entry at position 0, and choosing it writes position 0 (never 0 / 0).
TEST_F(ImageParamMenuButton, ASinglePositionListsOneEntryAtPositionZero) {
    button.GetParamControl().SetPositionsCount(1);
    // Moves the value away from 0, so that the 0 checked at the end must come from the choice.
    param.SetValue(70);
    driver.Agent().QueueMenuPath({0});
    ClickButton();
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Labels(requests[0]), (std::vector<std::string>{"0.00"}));
    EXPECT_EQ(param.GetValue(), 0);
}

TEST_F(ImageParamMenuButton, AValueOutsideTheRangeChecksNoEntry) {
    button.GetParamControl().SetPositionsCount(5);
    // With clipping on, 150 could not be stored in a range that ends at 100.
    param.m_clipValue = false;
    param.SetValue(150);
    driver.Agent().QueueMenuDismiss();
    ClickButton();
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Checked(requests[0]), -1);
    // The dismissed menu leaves the value alone and does not pull it back into the range.
    EXPECT_EQ(param.GetValue(), 150);
}

// Nested executions count once: the event fires when the outermost starts and ends.
TEST(ImageParamMenuButtonUnhosted, NestedExecutionsNotifyOnceAndShowNoMenu) {
    CParam param(0.5);
    // No host is set, so executing the action has no window to open a menu in, yet it still
    // notifies.
    CGUIImageParamDropDownList button(&param);
    auto& action = button.GetMenuAction();
    int notifications = 0;
    std::vector<bool> executing;
    struct CReenter : Tovik::Core::ICommand {
        std::function<void()> run;
        void Execute() override { run(); }
    } reenter;
    reenter.run = [&] {
        ++notifications;
        executing.push_back(action.IsExecuting());
        // Re-enters on the start notification only. Doing so on the end one too would begin a new
        // outermost execution, which notifies again, and so on without end.
        if (notifications == 1)
            action.Execute();
    };
    action.GetExecutingChangedEvent().AddListener(&reenter);
    action.Execute();
    // The listener is a local destroyed before the button, so it must be off the event by then.
    action.GetExecutingChangedEvent().RemoveListener(&reenter);
    EXPECT_EQ(executing, (std::vector<bool>{true, false}));
    EXPECT_TRUE(button.IsEnabled());
    EXPECT_FALSE(param.IsCapturing());
}

// One input and the value it should leave. The parameter starts at 0.5 in 0..1 and resets to 0.2.
struct SMenuKeyCase {
    const char* name;
    int positions; // -1: continuous
    bool reversed;
    std::function<void(CButtonDriver&)> act;
    double expected;
};

TEST(ImageParamMenuButtonInput, KeysWheelAndRightClickStepOrReset) {
    // Five positions lie 0.25 apart, so one step from 0.5 gives 0.75 or 0.25, and a repeat count
    // of 2 gives 0.5 + 2 x 0.25 = 1.
    const SMenuKeyCase cases[] = {
        {"arrow down: next", 5, false, [](auto& d) { d.Key(CKey(Keys::kArrowDown)); }, 0.75},
        {"arrow up: previous", 5, false, [](auto& d) { d.Key(CKey(Keys::kArrowUp)); }, 0.25},
        {"repeat count", 5, false, [](auto& d) { d.Key(CKey(Keys::kArrowRight, 0, 2)); }, 1},
        {"plus", 5, false, [](auto& d) { d.Key(WidgetInputTest::Char('+')); }, 0.75},
        // Reversed, the arrows follow the list; "+" and "-" still raise and lower the value.
        {"arrow down, reversed", 5, true, [](auto& d) { d.Key(CKey(Keys::kArrowDown)); }, 0.25},
        {"plus, reversed", 5, true, [](auto& d) { d.Key(WidgetInputTest::Char('+')); }, 0.75},
        {"minus, reversed", 5, true, [](auto& d) { d.Key(WidgetInputTest::Char('-')); }, 0.25},
        {"continuous: keys do nothing", -1, false, [](auto& d) { d.Key(CKey(Keys::kArrowDown)); },
         0.5},
        {"D resets", 5, false, [](auto& d) { d.Key(WidgetInputTest::Char('d')); }, 0.2},
        {"right click resets", 5, false, [](auto& d) { d.RightClick(); }, 0.2},
        {"wheel notch", 5, false,
         [](auto& d) {
             // The last argument is the number of whole notches; the 0 in the next cases is a
             // movement too small to make one.
             d.Mouse().OnMouseWheel(CMouse({1, 1}, 0, 1));
         },
         0.75},
        {"sub-notch: no step", 5, false,
         [](auto& d) {
             d.Mouse().OnMouseWheel(CMouse({1, 1}, 0, 0));
         },
         0.5},
        // With one position a sub-notch step is 0, as for the knob: the value of position 0.
        {"sub-notch, one position", 1, false,
         [](auto& d) {
             d.Mouse().OnMouseWheel(CMouse({1, 1}, 0, 0));
         },
         0},
        {"other characters do nothing", 5, false,
         [](auto& d) {
             // Shows that the button does take character keys, so the "q" below is ignored for its
             // character and not for its kind.
             EXPECT_TRUE(d.Keys().WantsKey(WidgetInputTest::Char('+')));
             d.Key(WidgetInputTest::Char('q')); // not a key of the menu
         },
         0.5},
    };
    for (const SMenuKeyCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own parameter, timers and button, so no value or wheel gesture
        // carries over.
        CParam param(0.5, 0, 1, 0.2);
        CTestTimers timers;
        CGUIImageParamDropDownList button(&param, &timers);
        auto& control = button.GetParamControl();
        control.SetPositionsCount(test.positions);
        control.SetReverse(test.reversed);
        CButtonDriver driver(button);
        test.act(driver);
        EXPECT_NEAR(param.GetValue(), test.expected, 1e-9);
        timers.Advance(1000); // ends a wheel burst
        EXPECT_FALSE(param.IsCapturing());
    }

    CParam param(0.5);
    CGUIImageParamDropDownList button(&param);
    button.GetParamControl().SetPositionsCount(5);
    CButtonDriver driver(button);
    // With the default keys off, the arrow is neither acted on nor claimed, which leaves it free
    // for others.
    button.GetDropDownControl().GetDefaultKeys().SetEnabled(false);
    driver.Key(CKey(Keys::kArrowDown));
    EXPECT_FALSE(driver.Keys().WantsKey(CKey(Keys::kArrowDown)));
    EXPECT_EQ(param.GetValue(), 0.5);
}

// Eleven positions lie 0.1 apart, so three notches reach 0.3. They are 50 ms apart, too close for
// the idle timer to end the gesture between them.
TEST(ImageParamMenuButtonInput, AWheelBurstIsOneGestureEndedByTheIdleTimer) {
    CParam param(0);
    CTestTimers timers;
    // Held by pointer so that the button can be destroyed in mid-burst while the parameter and
    // timers live on.
    auto button = std::make_unique<CGUIImageParamDropDownList>(&param, &timers);
    button->GetParamControl().SetPositionsCount(11);
    CGestures gestures(param, timers);
    for (int i = 0; i < 3; ++i) {
        button->GetMouseTarget().OnMouseWheel(CMouse({1, 1}, 0, 1));
        timers.Advance(50);
    }
    EXPECT_NEAR(param.GetValue(), 0.3, 1e-9);
    timers.Advance(1000);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    // The notches fall at 0, 50 and 100 ms, so subtracting 100 gives the idle time after the last
    // one, which must lie between 200 and 400 ms.
    EXPECT_GE(gestures.lastEndMs - 100, 200);
    EXPECT_LE(gestures.lastEndMs - 100, 400);

    // Destroyed in the middle of a burst: the gesture ends and the timer stops.
    button->GetMouseTarget().OnMouseWheel(CMouse({1, 1}, 0, 1));
    // The pending timer is what would end the gesture; destroying the button has to do both jobs,
    // stop it and end the capture.
    EXPECT_EQ(timers.Running(), 1u);
    button.reset();
    EXPECT_EQ(timers.Running(), 0u);
    EXPECT_FALSE(param.IsCapturing());
}

} // namespace
