#pragma once

#include "core/Holder.h"
#include "datamodel/guiwidgets/DropDownListButtonAction.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/SkinParamDropDownUserControl.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's IMAGE_PARAM_MENU_BUTTON: an image action button whose action pops up a
// menu of a parameter's positions and sets the chosen one; the wheel, arrows, "+"/"-", "d" and a
// right click change or reset the parameter directly. Input meets the menu control first, then
// the action button's control, then the widget's own targets. Owns its action (held before the
// button that executes it), controls, state and graphics; borrows the parameter, which must
// outlive the connection, and the timer provider of its window (may be none: each wheel notch
// is then a gesture of its own). GUI thread of its window only, never audio.
class CGUIImageParamDropDownList : public Core::THolder<CDropDownListButtonAction, 0>,
                                   public CGUIImageActionButton {
public:
    explicit CGUIImageParamDropDownList(ICaptureParam* param = nullptr,
                                        System::ITimerProvider* timerProvider = nullptr);
    ~CGUIImageParamDropDownList() override;

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_dropDownControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_dropDownControl; }

    CDropDownListButtonAction& GetMenuAction() { return m_held; }
    Controls::CParamControl& GetParamControl() { return m_held.GetParamControl(); }
    CSkinParamDropDownUserControl& GetDropDownControl() { return m_dropDownControl; }

private:
    CSkinParamDropDownUserControl m_dropDownControl;
};

} // namespace Tovik::DataModel::GUIWidgets
