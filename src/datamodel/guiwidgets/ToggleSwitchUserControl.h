#pragma once

#include "core/Enable.h"
#include "gui/input/ForwardingTargets.h"

namespace Tovik::GUI {
class IWidgetBase;
}
namespace Tovik::DataModel::Controls {
class IParamControl;
}

namespace Tovik::DataModel::GUIWidgets {

class CPushableWidgetState;

// The mouse and keyboard input of a momentary switch: while the left button or a button key
// (Enter, an arrow, a page key) holds it, the parameter sits at position 1, and it returns to 0
// when released or when the mouse leaves the widget (coming back with the button held pushes it
// again). Each hold is one gesture of the param control; mouse and keys share the one hold.
// The right button, the wheel and drags pass through untouched.
// Borrows the widget, control and state, which outlive it. GUI thread of its window only.
class CToggleSwitchUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget {
public:
    CToggleSwitchUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeyboard,
                             GUI::IWidgetBase& widget, Controls::IParamControl& control,
                             CPushableWidgetState& state);
    CToggleSwitchUserControl(const CToggleSwitchUserControl&) = delete;
    CToggleSwitchUserControl& operator=(const CToggleSwitchUserControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    // The switch of the keyboard handling ("default_keys_enabled").
    Core::CEnable& GetDefaultKeys() { return m_defaultKeys; }
    bool IsPressed() const { return m_pressed; }

    // Holds the parameter at 1 in a new gesture, or lets it back to 0 and ends the gesture;
    // nothing when already so.
    void Press(bool on);

private:
    Core::CEnable m_defaultKeys{true};
    GUI::IWidgetBase& m_widget;
    bool m_pressed = false;
    bool m_pressedWhenLeft = false;
    Controls::IParamControl& m_control;
    CPushableWidgetState& m_state;
};

} // namespace Tovik::DataModel::GUIWidgets
