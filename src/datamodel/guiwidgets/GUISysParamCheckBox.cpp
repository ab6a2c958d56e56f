#include "datamodel/guiwidgets/GUISysParamCheckBox.h"

namespace Tovik::DataModel::GUIWidgets {

CGUISysParamCheckBox::CGUISysParamCheckBox(ICaptureParam* param)
    : m_control(param)
    , m_updateCommand(this, &CGUISysParamCheckBox::InvalidateAll)
    , m_eventsHandler(*this) {
    m_control.GetPositionChangedEvent().AppendListener(&m_updateCommand);
}

CGUISysParamCheckBox::~CGUISysParamCheckBox() {
    // The window goes while the handler and the control still take its last notifications.
    DestroySystemObject();
    m_control.GetPositionChangedEvent().RemoveListener(&m_updateCommand);
}

bool CGUISysParamCheckBox::CreateSystemObject(GUI::IWidget& parent) {
    if (!CCheckBoxBase::CreateSystemObject(parent))
        return false;
    InvalidateAll();
    return true;
}

void CGUISysParamCheckBox::InvalidateAll() {
    if (IsCreated()) {
        const bool ticked = m_control.GetPosition() > 0.5;
        if (ticked != IsChecked())
            SetChecked(ticked);
    }
    CCheckBoxBase::InvalidateAll();
}

void CGUISysParamCheckBox::CGUISysParamCheckBoxEventsHandler::OnClicked() {
    Controls::CParamControl& control = m_box.m_control;
    control.BeginCapture();
    control.SetPosition(control.GetPosition());
    control.SetPosition(m_box.IsChecked() ? 1.0 : 0.0);
    control.EndCapture();
    // The box shows what the parameter took: without a parameter, or with a disabled control,
    // the click changed nothing and the tick goes back.
    m_box.InvalidateAll();
}

} // namespace Tovik::DataModel::GUIWidgets
