#pragma once

#include "datamodel/guiwidgets/PushUserControlBase.h"

namespace Tovik::DataModel::Controls {
class IParamControl;
}

namespace Tovik::DataModel::GUIWidgets {

// The mouse and keyboard input of a param button: a click (or Enter, an arrow or a page key
// pressed and released) moves the parameter to its next position, looping back to the first
// unless looping is off; a click with the reset modifier, a right press or "d" resets it. Each
// press is one gesture of the param control, from the press to the release, the mouse leaving
// the widget or a reset; the state's pushed flag follows the press.
//
// A release ends the gesture of its press whatever the widget's state became meanwhile (the
// state's own pushed flag is read, not its value, which is "disabled" on a disabled widget).
// Borrows the widget, control and state, which outlive it. Every event then goes on to the next
// targets. GUI thread of its window only.
class CButtonUserControl : public CPushUserControlBase {
public:
    CButtonUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeyboard,
                       GUI::IWidgetBase& widget, Controls::IParamControl& control,
                       CPushableWidgetState& state);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    void SetLoop(bool loop) { m_loop = loop; }
    bool GetLoop() const { return m_loop; }
    // Numbered as the events' modifier keys: 0 Alt, 1 Shift, 3 Control.
    void SetResetModifierKey(int key) { m_resetModifierKey = key; }

    // Pushes (beginning the gesture) or releases (ending it, after a step when click is set);
    // nothing when the button already is as asked.
    void Press(bool down, bool click);

private:
    void Step();
    void Reset();

    Controls::IParamControl& m_control;
    bool m_loop = true;
    int m_resetModifierKey = 0;
};

} // namespace Tovik::DataModel::GUIWidgets
