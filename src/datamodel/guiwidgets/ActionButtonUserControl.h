#pragma once

#include "datamodel/guiwidgets/PushUserControlBase.h"

namespace Tovik::DataModel::Controls {
class CActionControl;
}

namespace Tovik::DataModel::GUIWidgets {

// The mouse and keyboard input of an action button: a left click or Enter runs the main action,
// a right click the right-click action, on the release over the widget (or on the press, when
// switched so). A button is not pushed for an action it does not have.
// Leaving the widget with a button held cancels the click; coming back pushes again. Each press is
// a gesture of both action controls, from the press to the release or the leave; the state's pushed
// flag follows it.
//
// A release ends the gesture of its press whatever the widget's state became meanwhile (the
// state's own pushed flag is read, not its value, which is "disabled" on a disabled widget).
// Actions run synchronously inside the handlers. Borrows the widget, both controls and the
// state, which outlive it. GUI thread of its window only.
class CActionButtonUserControl : public CPushUserControlBase {
public:
    enum EWhich : int { kMainAction = 0, kRightClickAction = 1 };

    CActionButtonUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeyboard,
                             GUI::IWidgetBase& widget, Controls::CActionControl& action,
                             Controls::CActionControl& rightClickAction,
                             CPushableWidgetState& state);

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;

    // Whether either action can run: the button's widget is enabled while one can.
    bool HasEnabledAction() const;

    void SetExecuteOnMouseDown(bool onDown) { m_executeOnMouseDown = onDown; }
    bool GetExecuteOnMouseDown() const { return m_executeOnMouseDown; }

    // Pushes or releases the button for the action which (kMainAction or kRightClickAction;
    // anything else does nothing), running that action at the press or the release as set when
    // execute is true; nothing when the button already is as asked.
    void Press(bool down, bool execute, int which);

private:
    Controls::CActionControl* ControlOf(int which) const;
    void BeginBoth();
    void EndBoth();
    void ButtonDown(int which);
    void ButtonUp(int which);

    bool m_executeOnMouseDown = false;
    Controls::CActionControl& m_action;
    Controls::CActionControl& m_rightClickAction;
};

} // namespace Tovik::DataModel::GUIWidgets
