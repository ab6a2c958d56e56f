#pragma once

#include "datamodel/guiwidgets/PushUserControlBase.h"

namespace Tovik::DataModel::Controls {
class IParamControl;
}

namespace Tovik::DataModel::GUIWidgets {

// The mouse and keyboard input of a momentary switch: while the left button or a button key
// (Enter, an arrow, a page key) holds it, the parameter sits at position 1, and it returns to 0
// when released or when the mouse leaves the widget (coming back with the button held pushes it
// again). Each hold is one gesture of the param control; mouse and keys share the one hold.
// The right button, the wheel and drags pass through untouched.
// Borrows the widget, control and state, which outlive it. GUI thread of its window only.
class CToggleSwitchUserControl : public CPushUserControlBase {
public:
    CToggleSwitchUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeyboard,
                             GUI::IWidgetBase& widget, Controls::IParamControl& control,
                             CPushableWidgetState& state);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    bool IsPressed() const { return m_pressed; }

    // Holds the parameter at 1 in a new gesture, or lets it back to 0 and ends the gesture;
    // nothing when already so.
    void Press(bool on);

private:
    bool m_pressed = false;
    Controls::IParamControl& m_control;
};

} // namespace Tovik::DataModel::GUIWidgets
