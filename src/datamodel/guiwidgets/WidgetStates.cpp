#include "datamodel/guiwidgets/WidgetStates.h"

#include "gui/lightwidgets/LightWidgetInterfaces.h"

namespace Tovik::DataModel::GUIWidgets {

CPushableWidgetState::CPushableWidgetState(GUI::ILightWidget& widget)
    : CPushableWidgetStateValue(PushableWidget::kNormal)
    , m_updateCommand(this, &CPushableWidgetState::RunUpdate)
    , m_widget(widget) {
    m_widget.GetState().GetValueChangedEvent().AppendListener(&m_updateCommand);
    Update();
}

CPushableWidgetState::~CPushableWidgetState() {
    m_widget.GetState().GetValueChangedEvent().RemoveListener(&m_updateCommand);
}

bool CPushableWidgetState::Update() {
    PushableWidget::EStateValue state = PushableWidget::kNormal;
    if (!m_widget.IsEnabled())
        state = PushableWidget::kDisabled;
    else if (m_pushed)
        state = PushableWidget::kPushed;
    else if (m_widget.IsMouseOver())
        state = PushableWidget::kHover;
    else if (m_widget.HasFocus())
        state = PushableWidget::kFocused;
    SetValue(state);
    return true;
}

void CPushableWidgetState::SetPushed(bool pushed) {
    if (m_pushed == pushed)
        return;
    m_pushed = pushed;
    Update();
    m_pushedChangedEvent.Notify();
}

CInactiveWidgetState::CInactiveWidgetState(GUI::ILightWidget& widget)
    : m_updateCommand(this, &CInactiveWidgetState::RunUpdate)
    , m_widget(widget) {
    // Nobody listens yet: this only stores the first state.
    TValue::SetValue(InactiveWidget::kNormal);
    m_widget.GetState().GetValueChangedEvent().AppendListener(&m_updateCommand);
    Update();
}

CInactiveWidgetState::~CInactiveWidgetState() {
    m_widget.GetState().GetValueChangedEvent().RemoveListener(&m_updateCommand);
}

bool CInactiveWidgetState::Update() {
    SetValue(m_widget.IsEnabled() ? InactiveWidget::kNormal : InactiveWidget::kDisabled);
    return true;
}

} // namespace Tovik::DataModel::GUIWidgets
