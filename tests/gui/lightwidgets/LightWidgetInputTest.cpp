/*
 * Feeds hand-made mouse and key events straight into a light widget's input targets and checks its
 * state, its focus and the order in which its handlers run. The fixture hangs one widget on a fake
 * native window and a fake input manager, and the tests read the results from those fakes, from
 * the widget itself and from its log. The widget's target chains write to the same log as the
 * listeners, so one vector shows the order of both. Tests that need an active window or a screen
 * position create real native windows and lend their handle to the fake host.
 */
#include "../GuiTestSupport.h"
#include "LightWidgetTestSupport.h"

#include "gui/widgets/KeyEventsManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LightWidgetTest;
using GUI::IWidgetBase;
namespace W = Tovik::Platform::Win;

// Turns a lambda into a listener for an event with one argument. The event is given the listener's
// address, so a listener on the stack has to be removed before it goes out of scope if the widget
// lives longer.
template <class A>
class TListener : public Core::TIArgCommand<A> {
public:
    explicit TListener(std::function<void(A)> run)
        : m_run(std::move(run)) {}
    void Execute(A argument) override { m_run(argument); }

private:
    std::function<void(A)> m_run;
};

// A key event in which the virtual key is the sole thing that varies: no character, no text, no
// modifiers, one press. GetNativeEvent comes from CPlainEvent.
class CKeyEvent : public virtual GUI::IKeyEvent, public CPlainEvent {
public:
    explicit CKeyEvent(GUI::Keys::EVirtualKey key)
        : m_key(key) {}
    GUI::Keys::EVirtualKey GetKey() const override { return m_key; }
    char GetChar() const override { return 0; }
    const char* GetText() const override { return nullptr; }
    bool IsModifierKeyDown(int) const override { return false; }
    unsigned short GetRepeatCount() const override { return 1; }

private:
    GUI::Keys::EVirtualKey m_key;
};

class CSpaceOnly : public GUI::IKeyEventFilter {
public:
    bool Accepts(const GUI::IKeyEvent& event) override {
        return event.GetKey() == GUI::Keys::kSpace;
    }
};

// A widget whose chains are handlers that log what reaches them.
class CChainedWidget : public CTestLightWidget {
public:
    class CMouseChain : public GUI::CMouseTarget {
    public:
        explicit CMouseChain(std::vector<std::string>& log)
            : m_log(log) {}
        void OnLeftButtonDown(const GUI::IMouseEvent&) override { m_log.push_back("chain"); }
        // Leaves no entry in the log, so the test sees the drag only through the answer passed
        // back.
        bool OnMouseDrag(const GUI::IMouseEvent&) override { return dragAnswer; }
        bool dragAnswer = false;

    private:
        std::vector<std::string>& m_log;
    };
    class CKeyChain : public GUI::CKeyboardTarget {
    public:
        explicit CKeyChain(std::vector<std::string>& log)
            : m_log(log) {}
        void OnKeyDown(const GUI::IKeyEvent&) override { m_log.push_back("chain"); }

    private:
        std::vector<std::string>& m_log;
    };

    GUI::CMouseTarget& GetMouseTargetChain() override { return mouse; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return keys; }

    // Declared before the two chains because they keep a reference to it: it is built first and
    // destroyed last.
    std::vector<std::string> log;
    CMouseChain mouse{log};
    CKeyChain keys{log};
};

// One hosted widget with the tree's fake input manager.
class LightWidgetInput : public GuiTest::CFixture {
protected:
    LightWidgetInput() { widget.SetHost(&hostWidget, &host); }
    // Unhooks the widget while both fakes still exist. After this body the members go in reverse
    // order, so the widget is destroyed before the fakes it was attached to.
    ~LightWidgetInput() override { widget.SetHost(nullptr, nullptr); }

    IWidgetBase::EWidgetState State() { return widget.GetState().GetValue(); }

    CFakeHostWidget hostWidget;
    CFakeInputManager host;
    CChainedWidget widget;
    CMouseEvent mouse{{2, 3}};
    CPlainEvent plain;
};

TEST_F(LightWidgetInput, TheStateFollowsEnablingHoverAndFocus) {
    CCounter changes(widget.GetState().GetValueChangedEvent());
    GUI::IMouseTarget& target = widget.GetMouseTarget();
    EXPECT_EQ(State(), IWidgetBase::kStateNormal);
    target.OnMouseEnter(mouse);
    EXPECT_EQ(State(), IWidgetBase::kStateMouseOver);
    target.OnMouseHover(mouse);
    target.OnMouseLeave(plain);
    EXPECT_EQ(State(), IWidgetBase::kStateNormal);
    widget.SetFocus(true);
    EXPECT_EQ(State(), IWidgetBase::kStateFocused);
    // Hover outranks focus, and disabled outranks both: the focused widget goes to mouse over here
    // and to disabled on the next line.
    target.OnMouseEnter(mouse);
    widget.SetEnabled(false);
    EXPECT_EQ(State(), IWidgetBase::kStateDisabled);
    target.OnMouseLeave(plain);
    target.OnLeftButtonDown(mouse);
    EXPECT_EQ(State(), IWidgetBase::kStateDisabled);
    // The hover has to be gone before the widget is enabled again, otherwise it would come back as
    // mouse over instead of focused.
    target.OnMouseLeave(plain);
    widget.SetEnabled(true);
    EXPECT_EQ(State(), IWidgetBase::kStateFocused);
    widget.SetFocus(false);
    EXPECT_EQ(State(), IWidgetBase::kStateNormal);
    EXPECT_EQ(changes.count, 7); // 3 1 2 3 0 2 1: what changed nothing was not told
}

TEST_F(LightWidgetInput, AButtonPressFocusesOnlyAWidgetThatAcceptsTheFocus) {
    widget.SetAcceptFocus(false);
    widget.GetMouseTarget().OnRightButtonDown(mouse);
    EXPECT_EQ(host.focused, nullptr);
    // The press arrived without an OnMouseEnter before it and still counts as the mouse being over
    // the widget.
    EXPECT_TRUE(widget.IsMouseOver());
    widget.SetAcceptFocus(true);
    widget.GetMouseTarget().OnLeftButtonDown(mouse);
    EXPECT_EQ(host.focused, &widget);
    EXPECT_TRUE(widget.HasFocus());
}

// Mouse and keyboard differ in where the input event comes. A button press tells input, then the
// chain, then the button event; a key press runs the chain first, then input, then the filtered
// key event.
TEST_F(LightWidgetInput, HandlersRunInTheChainBeforeTheWidgetsEvents) {
    widget.SetAcceptFocus(false); // no focus events in between
    TListener<const GUI::IEvent&> input([&](const GUI::IEvent&) { widget.log.push_back("input"); });
    TListener<const GUI::IMouseEvent&> button(
        [&](const GUI::IMouseEvent&) { widget.log.push_back("button"); });
    widget.GetInputEvent().AddListener(&input);
    widget.GetMouseButtonEvent().AddListener(&button);
    widget.GetMouseTarget().OnLeftButtonDown(mouse);
    EXPECT_EQ(widget.log, (std::vector<std::string>{"input", "chain", "button"}));

    widget.log.clear();
    EXPECT_FALSE(widget.GetMouseTarget().OnMouseDrag(mouse));
    widget.mouse.dragAnswer = true;
    EXPECT_TRUE(widget.GetMouseTarget().OnMouseDrag(mouse));
    // One input entry for each of the two drags, whatever the chain answered.
    EXPECT_EQ(widget.log, (std::vector<std::string>{"input", "input"}));

    widget.log.clear();
    CSpaceOnly spaceOnly;
    TListener<const GUI::IKeyEvent&> space(
        [&](const GUI::IKeyEvent&) { widget.log.push_back("space"); });
    const CKeyEvent spaceKey(GUI::Keys::kSpace);
    // The key next to space will do, since the filter accepts space and nothing else.
    const CKeyEvent otherKey(static_cast<GUI::Keys::EVirtualKey>(GUI::Keys::kSpace + 1));
    GUI::IKeyboardTarget& keys = widget.GetKeyboardTarget();
    EXPECT_FALSE(keys.WantsKey(spaceKey)); // nobody listens, the input event is told anyway
    widget.GetKeyPressedEvent(&spaceOnly)->AddListener(&space);
    EXPECT_TRUE(keys.WantsKey(spaceKey));
    EXPECT_FALSE(keys.WantsKey(otherKey));
    keys.OnKeyDown(otherKey);
    keys.OnKeyDown(spaceKey);
    // The first three entries come from the three WantsKey calls. The other key then adds chain
    // and input, and the space key adds chain, input and space, because the filter lets just that
    // one through to the listener.
    EXPECT_EQ(widget.log, (std::vector<std::string>{"input", "input", "input", "chain", "input",
                                                    "chain", "input", "space"}));
    // The same filter pointer is passed as when the listener was added, to reach the same event.
    // The listeners live on this stack frame while the widget belongs to the fixture, so they must
    // go now.
    widget.GetKeyPressedEvent(&spaceOnly)->RemoveListener(&space);
    widget.GetInputEvent().RemoveListener(&input);
    widget.GetMouseButtonEvent().RemoveListener(&button);
}

TEST_F(LightWidgetInput, AutoFocusTakesTheFocusOnlyInTheActiveWindowAndWithoutCapture) {
    const W::HWND window = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 50, 50);
    const W::HWND other = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 60, 0, 50, 50);
    hostWidget.handle = window;
    struct SCase {
        const char* name;
        bool autoFocus;
        W::HWND active;
        bool hostCapture;
        bool focused;
    };
    // The first row meets all conditions; each later row breaks exactly one of them, so a failure
    // names the condition that was ignored.
    const SCase cases[] = {
        {"active", true, window, false, true},
        {"another window active", true, other, false, false},
        {"host holds the mouse", true, window, true, false},
        {"no auto focus", false, window, false, false},
    };
    for (const SCase& c : cases) {
        driver.Activate(c.active);
        hostWidget.capture = c.hostCapture;
        // Set while the mouse is not over the widget, so it is the OnMouseEnter below that has to
        // take the focus.
        widget.SetAutoFocus(c.autoFocus);
        widget.GetMouseTarget().OnMouseEnter(mouse);
        EXPECT_EQ(host.focused == &widget, c.focused) << c.name;
        // Puts the widget back for the next row. With the hover left on, SetAutoFocus(true) would
        // take the focus at once, and a focus left over would make the rows that expect none fail.
        widget.GetMouseTarget().OnMouseLeave(plain);
        widget.SetFocus(false);
        widget.SetAutoFocus(false);
    }
    W::DestroyWindow(other);
    W::DestroyWindow(window);
}

// The fake host has no native handle here, and the focus is still taken.
TEST_F(LightWidgetInput, SwitchingAutoFocusOnWhileTheMouseIsOverFocusesAtOnce) {
    widget.GetMouseTarget().OnMouseEnter(mouse);
    EXPECT_EQ(host.focused, nullptr);
    widget.SetAutoFocus(true);
    EXPECT_EQ(host.focused, &widget);
    EXPECT_TRUE(widget.IsAutoFocus());
}

TEST_F(LightWidgetInput, AWidgetsScreenPositionAddsItsAncestorsAndItsHostWindow) {
    // A popup without border or caption has its client area at the window's own origin, so (100,
    // 50) goes into the sum unchanged.
    const W::HWND window = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 100, 50, 80, 60);
    hostWidget.handle = window;
    auto* child = new CTestLightWidget();
    child->SetPosition({4, 6});
    widget.SetPosition({10, 20});
    widget.InsertChild(child, true, nullptr);
    // Window, parent and child add up: 100 + 10 + 4 = 114 and 50 + 20 + 6 = 76.
    EXPECT_EQ(child->GetScreenPosition(), (C2DPoint{114, 76}));
    W::DestroyWindow(window);
}

} // namespace
