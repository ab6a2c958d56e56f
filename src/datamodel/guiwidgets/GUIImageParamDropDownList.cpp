/*
 * Turns the image action button into a menu button: its main action is m_held, whose parameter
 * control the menu control in front also uses.
 */
#include "datamodel/guiwidgets/GUIImageParamDropDownList.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIImageParamDropDownList::CGUIImageParamDropDownList(ICaptureParam* param,
                                                       System::ITimerProvider* timerProvider)
    : CGUIImageActionButton(&m_held, nullptr)
    , m_dropDownControl(&CGUIImageActionButton::GetUserControl(),
                        &CGUIImageActionButton::GetUserControl(), m_held.GetParamControl(),
                        timerProvider) {
    // The holder base is default-constructed, so the action gets its parameter and widget only
    // here.
    m_held.GetParamControl().Connect(param);
    m_held.SetWidget(this);
}

CGUIImageParamDropDownList::~CGUIImageParamDropDownList() = default;

} // namespace Tovik::DataModel::GUIWidgets
