/*
 * Tests how the manager moves the default mark between buttons, both when a button is set directly
 * and when a registered button's focus changes. The fake buttons write each SetDefault call into
 * one shared log, as the name followed by + or -, so a test can compare the exact order of calls
 * across buttons. ChangeFocus raises a button's focus event by hand, and this has an effect only
 * while the manager has that button registered, through SetDefaultButton or AddButton.
 */
#include "gui/DefaultButtonManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Core::CEventProvider;
using Tovik::Core::IEventProvider;
template <class A>
using Arg = Tovik::Core::TArgEventProvider<A>;

// A push button with no window: it records SetDefault calls and owns a real focus event.
class CFakeButton : public IButton {
public:
    // The log is not owned and must outlive the button.
    explicit CFakeButton(std::string name, std::vector<std::string>* log)
        : m_name(std::move(name))
        , m_log(log) {}

    // For button a, SetDefault(true) appends "a+" and SetDefault(false) appends "a-".
    void SetDefault(bool isDefault) override { m_log->push_back(m_name + (isDefault ? "+" : "-")); }
    void Click() override {}
    // Raises the event only: HasFocus goes on answering false, so what the tests see does not
    // depend on it.
    void ChangeFocus() { m_focus.Notify(); }

    // Kept apart from m_other, which the other plain events share, so that a listener on one of
    // those is not told of a focus change.
    IEventProvider& GetFocusChangedEvent() override { return m_focus; }

    // Everything else is inert.
    bool IsEnabled() const override { return true; }
    IEventProvider& GetEnabledChangedEvent() const override { return m_other; }
    void SetEnabled(bool) override {}
    C2DSize GetSize() const override { return {}; }
    IEventProvider& GetSizeChangedEvent() override { return m_other; }
    void SetSize(const C2DSize&) override {}
    Tovik::Platform::Win::HWND GetParentHandle() const override { return nullptr; }
    void SetVisible(bool) override {}
    bool IsVisible() const override { return false; }
    bool IsShown() const override { return false; }
    IEventProvider& GetVisibleChangedEvent() override { return m_other; }
    void SetPosition(const C2DPoint&) override {}
    void Move(const C2DPoint&) override {}
    C2DPoint GetPosition() const override { return {}; }
    void BringToFront() override {}
    bool IsTransparent() const override { return false; }
    void SetFocus(bool) override {}
    bool HasFocus() const override { return false; }
    void SetOpacity(float) override {}
    float GetOpacity() const override { return 1.0f; }
    IEventProvider& GetOpacityChangedEvent() override { return m_other; }
    Tovik::Core::TIArgEventProvider<const IEvent&>& GetInputEvent() override { return m_input; }
    void DestroySystemObject() override {}
    IEventProvider& GetCreatedEvent() override { return m_other; }
    IEventProvider& GetDestroyedEvent() override { return m_other; }
    bool IsCreated() const override { return false; }
    C2DSize GetClientSize() const override { return {}; }
    C2DRectangle GetClientRect() const override { return {}; }
    // There is no object to return a reference to, so a call ends the test program at once instead
    // of going on with something invalid.
    Tovik::System::ITimerProvider& GetTimerProvider() override { std::abort(); }
    Tovik::System::IThreadInvoker& GetThreadInvoker() override { std::abort(); }
    double GetScaleFactor() const override { return 1.0; }
    void SendNativeEvent(INativeEvent&) override {}
    void SetAcceptFocus(bool) override {}
    bool AcceptsFocus() const override { return true; }
    void SetAutoFocus(bool) override {}
    bool IsAutoFocus() const override { return false; }
    bool IsMouseOver() const override { return false; }
    bool HasMouseCapture() const override { return false; }
    bool HitTest(const C2DPoint&) const override { return true; }
    Tovik::Core::TIArgEventProvider<const C2DPoint&>& GetMouseHoverEvent() override {
        return m_point;
    }
    IEventProvider& GetMouseOverChangedEvent() override { return m_other; }
    Tovik::Core::TIArgEventProvider<const C2DPoint&>& GetMouseMoveEvent() override {
        return m_point;
    }
    Tovik::Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() override {
        return m_mouse;
    }
    Tovik::Core::TIArgEventProvider<const IMouseEvent&>& GetMouseDoubleClickEvent() override {
        return m_mouse;
    }
    Tovik::Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() override {
        return m_wheel;
    }
    void SetMouseSensitive(bool) override {}
    bool IsMouseSensitive() const override { return true; }
    // The filter is ignored: presses and releases share one event, whatever keys are asked for.
    Tovik::Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyPressedEvent(const IKeyEventFilter*) override {
        return &m_key;
    }
    Tovik::Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyReleasedEvent(const IKeyEventFilter*) override {
        return &m_key;
    }
    bool AddDragSource(IDragDropSource*) override { return false; }
    bool RemoveDragSource(IDragDropSource*) override { return false; }
    bool AddDropTarget(IDragDropTarget*) override { return false; }
    bool RemoveDropTarget(IDragDropTarget*) override { return false; }
    void Invalidate(const C2DRectangle&) override {}
    void InvalidateAll() override {}
    void SetCursor(const ICursor*) override {}
    const ICursor* GetCursor() const override { return nullptr; }
    IWidget* GetHostWidget() const override { return nullptr; }
    C2DPoint GetPositionInHost() const override { return {}; }
    IEventProvider& GetPositionInHostChangedEvent() override { return m_other; }
    Tovik::Platform::Win::HWND GetHandle() const override { return nullptr; }
    void Redraw(const C2DRectangle&, bool) override {}
    void SetParent(IObject&) override {}
    Tovik::Containers::IIterator<IWidget>* CreateChildrenIterator(int) override { return nullptr; }
    void PlaceInFrontOf(IWidget&) override {}
    void SendToBack() override {}
    void PlaceBehind(IWidget&) override {}
    bool IsTabStop() const override { return false; }
    void SetTabStop(bool) override {}
    C2DPoint GetScreenPosition() const override { return {}; }
    IEventProvider& GetParentChangedEvent() override { return m_other; }
    void SetWidgetFlag(bool) override {}
    void SetDoubleBuffered(int) override {}
    void SetDeferredUpdate(bool) override {}
    Tovik::Graphics::I2DDrawer& GetRecursiveDrawer() override { std::abort(); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    CEventProvider m_focus;
    // Mutable because GetEnabledChangedEvent is const but hands out a non-const reference.
    mutable CEventProvider m_other;
    Arg<const IEvent&> m_input;
    Arg<const C2DPoint&> m_point;
    Arg<const IMouseEvent&> m_mouse;
    Arg<const IMouseWheelEvent&> m_wheel;
    Arg<const IKeyEvent&> m_key;
};

// The order of the members matters. The log comes first because the buttons take its address; the
// manager comes last, so it is destroyed first, while the buttons and their events still exist.
struct DefaultButtonManager : ::testing::Test {
    std::vector<std::string> log;
    CFakeButton a{"a", &log};
    CFakeButton b{"b", &log};
    CDefaultButtonManager manager;
};

// Setting a button takes the mark from the current default first, even if it is the same button:
// "a+" from the first call, then "a-" and "a+" from the second.
TEST_F(DefaultButtonManager, SettingTheSameButtonTwiceRegistersItOnce) {
    manager.SetDefaultButton(&a);
    manager.SetDefaultButton(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "a+"}));
    // Leaves only the focus change in the log. With two registrations the pair "a-", "a+" would
    // appear twice.
    log.clear();
    a.ChangeFocus(); // one registration: one focus command
    EXPECT_EQ(log, (std::vector<std::string>{"a-", "a+"}));
}

// Adding a button registers it without making it the default, so nothing is logged until b's focus
// changes. When a follows, b loses the mark before a gets it.
TEST_F(DefaultButtonManager, TheDefaultFollowsTheFocusOfRegisteredButtons) {
    manager.AddButton(&a);
    manager.AddButton(&b);
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    b.ChangeFocus();
    EXPECT_EQ(manager.GetDefaultButton(), &b);
    a.ChangeFocus();
    EXPECT_EQ(manager.GetDefaultButton(), &a);
    EXPECT_EQ(log, (std::vector<std::string>{"b+", "b-", "a+"}));
}

// No "a-" is logged for the null, and none when b is set afterwards, because the manager no longer
// has a previous default to unmark.
TEST_F(DefaultButtonManager, NullForgetsTheDefaultWithoutTouchingIt) {
    manager.SetDefaultButton(&a);
    manager.SetDefaultButton(nullptr);
    EXPECT_EQ(manager.GetDefaultButton(), nullptr);
    manager.SetDefaultButton(&b);
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "b+"}));
}

// Clear ends the registrations but keeps the current default: b's focus change does not reach the
// manager, and a remains the default with no further call.
TEST_F(DefaultButtonManager, AfterClearFocusChangesNoLongerCount) {
    manager.SetDefaultButton(&a);
    manager.AddButton(&b);
    manager.Clear();
    b.ChangeFocus();
    EXPECT_EQ(manager.GetDefaultButton(), &a);
    EXPECT_EQ(log, (std::vector<std::string>{"a+"}));
}

} // namespace
