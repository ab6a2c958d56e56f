/*
 * Plays mouse and key input on an image button and checks which of its two actions ran, from a log
 * the actions write themselves. A driver sends the input, the button's two controls open and close
 * gestures around it, and each action notes whether the button looked pushed at that moment. The
 * tests also check that no gesture stays open and that the button's enabled state follows its
 * actions, even when an action is disabled while the button is held.
 */
#include "datamodel/guiwidgets/GUIImageActionButton.h"

#include "ButtonTestSupport.h"
#include "datamodel/info/Action.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace Keys = Tovik::GUI::Keys;
using KnobInput::CGestures;
using KnobInput::CKey;
using KnobInput::CMouse;
using Tovik::DataModel::GUIWidgets::CGUIImageActionButton;
using Tovik::DataModel::Objects::CAction;
using WidgetInputTest::CButtonDriver;
namespace PushableWidget = Tovik::DataModel::GUIWidgets::PushableWidget;
using Log = std::vector<std::string>;

// An action that logs its name and the button's look when it runs.
class CLoggingAction {
public:
    // The button is taken as a reference to a pointer because it needs the actions in its
    // constructor and so is built after them. The test sets the pointer once the button exists.
    CLoggingAction(Log& log, std::string name, CGUIImageActionButton* const& button)
        : m_log(log)
        , m_name(std::move(name))
        , m_button(button) {}
    void Run() {
        // Without a button the entry is the bare name; the null check lets a test leave the
        // pointer unset.
        const bool pushed =
            m_button != nullptr && m_button->GetWidgetState().GetValue() == PushableWidget::kPushed;
        m_log.push_back(m_name + (pushed ? " (pushed)" : ""));
    }
    // The command calls back into this object through its address, so the object has to stay where
    // it is while the action can run.
    CAction action{new Tovik::Core::TCommand<CLoggingAction>(this, &CLoggingAction::Run), true};

private:
    Log& m_log;
    std::string m_name;
    CGUIImageActionButton* const& m_button;
};

struct SActionCase {
    const char* name;
    // Chooses whether the main action runs at the press or, when false, at the release over the
    // button.
    bool onPress;
    std::function<void(CButtonDriver&)> act;
    Log expected;
};

TEST(ImageActionButton, RunsTheActionOfTheButtonReleasedOverIt) {
    const SActionCase cases[] = {
        {"click", false, [](auto& d) { d.Click(); }, {"main (pushed)"}},
        // Run at the press, then cancelled by the leave: nothing more at the release.
        {"on press",
         true,
         [](auto& d) {
             // The press logs the first entry and the click at the end the second. A third entry
             // would mean that the release after the leave had run the action again.
             d.Press();
             d.Leave();
             d.Release();
             d.Click();
         },
         {"main (pushed)", "main (pushed)"}},
        {"released outside",
         false,
         [](auto& d) {
             d.Press();
             d.Leave();
             d.Release();
         },
         {}},
        {"leave and come back",
         false,
         [](auto& d) {
             // Coming back before the release pushes the button again, so the action runs once, at
             // the release.
             d.Press();
             d.Leave();
             d.Enter();
             d.Release();
         },
         {"main (pushed)"}},
        {"right click", false, [](auto& d) { d.RightClick(); }, {"right (pushed)"}},
        {"double click",
         false,
         [](auto& d) {
             d.Click();
             // The double click stands for the second press, so it needs its own release to run
             // the action a second time.
             d.Mouse().OnLeftDoubleClick(CMouse({1, 1}));
             d.Release();
         },
         {"main (pushed)", "main (pushed)"}},
        {"Enter", false, [](auto& d) { d.Key(CKey(Keys::kEnter)); }, {"main (pushed)"}},
        {"space and arrows",
         false,
         [](auto& d) {
             d.Key(CKey(Keys::kSpace));
             d.Key(CKey(Keys::kArrowDown));
             // The button does not ask for Space, which leaves the key to others, but it does ask
             // for Enter.
             EXPECT_FALSE(d.Keys().WantsKey(CKey(Keys::kSpace)));
             EXPECT_TRUE(d.Keys().WantsKey(CKey(Keys::kEnter)));
         },
         {}},
    };
    for (const SActionCase& test : cases) {
        SCOPED_TRACE(test.name);
        Log log;
        // Each case gets its own log, actions and button. The actions are declared before the
        // button that holds their addresses, so they outlive it.
        CGUIImageActionButton* seen = nullptr;
        CLoggingAction main(log, "main", seen);
        CLoggingAction right(log, "right", seen);
        CGUIImageActionButton button(&main.action, &right.action);
        seen = &button;
        button.GetUserControl().SetExecuteOnMouseDown(test.onPress);
        CButtonDriver driver(button);
        // Both gesture counters listen before the input starts, so they see each begin and end of
        // the case.
        CGestures mainGestures(button.GetActionControl());
        CGestures rightGestures(button.GetRightClickActionControl());
        test.act(driver);
        EXPECT_EQ(log, test.expected);
        // Whatever the case did, both controls must have let go, including after a release
        // outside.
        EXPECT_FALSE(button.GetActionControl().IsCapturing());
        EXPECT_FALSE(button.GetRightClickActionControl().IsCapturing());
        // The counts match although at most one of the two actions runs for an input.
        EXPECT_EQ(mainGestures.begins, rightGestures.begins); // both open and close together
        EXPECT_EQ(mainGestures.ends, mainGestures.begins);
        EXPECT_NE(button.GetWidgetState().GetValue(), PushableWidget::kPushed);
    }
}

TEST(ImageActionButton, FollowsItsActionsEnabledStateAndKeysSwitchedOff) {
    Log log;
    CGUIImageActionButton* seen = nullptr;
    CLoggingAction main(log, "main", seen);
    CGUIImageActionButton button(&main.action);
    CButtonDriver driver(button);
    EXPECT_TRUE(button.IsEnabled());
    // The button is not touched directly: its enabled state and its image change through the
    // action alone.
    main.action.SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_EQ(button.GetImageGraphics().GetDrawer().GetCurrentImage(), PushableWidget::kDisabled);
    main.action.SetEnabled(true);
    EXPECT_TRUE(button.IsEnabled());

    // Right click without a right-click action: pushes and releases, runs nothing.
    driver.RightClick();
    // With the default keys off the button neither runs on Enter nor asks for it.
    button.GetUserControl().GetDefaultKeys().SetEnabled(false);
    driver.Key(CKey(Keys::kEnter));
    EXPECT_FALSE(driver.Keys().WantsKey(CKey(Keys::kEnter)));
    EXPECT_TRUE(log.empty());

    // With no action at all there is nothing to run, so the button starts disabled.
    CGUIImageActionButton none;
    EXPECT_FALSE(none.IsEnabled());
}

// A button with a right-click action alone is enabled while that action is, and a right click
// runs it; a left click or Enter pushes nothing, as there is nothing for them to run.
TEST(ImageActionButton, AButtonWithOnlyARightClickActionRunsItOnARightClick) {
    Log log;
    CGUIImageActionButton* seen = nullptr;
    CLoggingAction right(log, "right", seen);
    CGUIImageActionButton button(nullptr, &right.action);
    seen = &button;
    CButtonDriver driver(button);
    EXPECT_TRUE(button.IsEnabled());
    driver.Click();
    driver.Key(CKey(Keys::kEnter));
    // Neither input may leave the button down, or the right click below would start from a pushed
    // state.
    EXPECT_FALSE(button.GetWidgetState().GetPushed());
    EXPECT_TRUE(log.empty());
    driver.RightClick();
    // The whole log is compared, so this also shows that the right click ran the action once.
    EXPECT_EQ(log, Log{"right (pushed)"});
    right.action.SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled());
    right.action.SetEnabled(true);
    EXPECT_TRUE(button.IsEnabled());
}

// The state's value reads "disabled" while the widget is disabled: a release still ends the
// gestures of its press.
TEST(ImageActionButton, APressOnADisabledButtonOrOneDisabledWhileHeldEndsItsGestures) {
    // The first pass disables the action before the key goes down, the second while it is held.
    // Both must end in the same state.
    for (const bool disableFirst : {true, false}) {
        SCOPED_TRACE(disableFirst);
        Log log;
        CGUIImageActionButton* seen = nullptr;
        CLoggingAction main(log, "main", seen);
        CGUIImageActionButton button(&main.action);
        CButtonDriver driver(button);
        if (disableFirst)
            main.action.SetEnabled(false);
        driver.Keys().OnKeyDown(CKey(Keys::kEnter));
        // The gesture opens even on a disabled button, so the key's release has something to close
        // in both passes.
        EXPECT_TRUE(button.GetActionControl().IsCapturing());
        main.action.SetEnabled(false);
        // The value hides the pushed state here, which is why the release cannot rely on it and
        // the pushed flag is checked separately below.
        EXPECT_EQ(button.GetWidgetState().GetValue(), PushableWidget::kDisabled);
        driver.Keys().OnKeyUp(CKey(Keys::kEnter));
        EXPECT_FALSE(button.GetActionControl().IsCapturing());
        EXPECT_FALSE(button.GetRightClickActionControl().IsCapturing());
        EXPECT_FALSE(button.GetWidgetState().GetPushed());
        EXPECT_TRUE(log.empty()); // a disabled action does not run
    }
}

} // namespace
