#pragma once

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/ButtonUserControl.h"
#include "datamodel/guiwidgets/GUIInvisibleWidget.h"
#include "datamodel/guiwidgets/ToggleSwitchUserControl.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's INVISIBLE_PARAM_BUTTON: a zone that draws nothing where each click moves
// a parameter to its next position (looping, unless switched off), with the input of the image
// param button. Owns its control and user control; borrows the parameter, which must outlive the
// control's connection. GUI thread of its window only, never audio.
class CGUIInvisibleParamButton : public CGUIInvisibleWidget {
public:
    explicit CGUIInvisibleParamButton(ICaptureParam* param = nullptr);

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_userControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_userControl; }

    void SetLoop(bool loop) { m_userControl.SetLoop(loop); }
    bool GetLoop() const { return m_userControl.GetLoop(); }

    Controls::CParamControl& GetParamControl() { return m_control; }
    CButtonUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CButtonUserControl m_userControl;
};

// The widget of a skin's INVISIBLE_PARAM_TOGGLE_SWITCH: a zone that draws nothing and holds a
// two-position parameter at 1 while pressed, with the input of the image toggle switch. Owns its
// control and user control; borrows the parameter, which must outlive the control's connection.
// GUI thread of its window only, never audio.
class CGUIInvisibleParamToggleSwitch : public CGUIInvisibleWidget {
public:
    explicit CGUIInvisibleParamToggleSwitch(ICaptureParam* param = nullptr);

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_userControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_userControl; }

    Controls::CParamControl& GetParamControl() { return m_control; }
    CToggleSwitchUserControl& GetUserControl() { return m_userControl; }

private:
    Controls::CParamControl m_control;
    CToggleSwitchUserControl m_userControl;
};

} // namespace Tovik::DataModel::GUIWidgets
