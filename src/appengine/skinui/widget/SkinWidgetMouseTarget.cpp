#include "appengine/skinui/widget/SkinWidgetMouseTarget.h"

#include "gui/input/Events.h"

namespace Tovik::AppEngine {

namespace {
// The modifier index of the Control key in mouse events.
constexpr int kControlModifier = 3;
} // namespace

void CSkinWidgetMouseTarget::OnLeftClick(const GUI::IMouseEvent& event) {
    if (event.IsModifierKeyDown(kControlModifier))
        OnRightClick(event);
}

void CSkinWidgetMouseTarget::OnRightClick(const GUI::IMouseEvent&) {
    if (Core::ICommand* action = GetRightClickAction())
        action->Execute();
}

Core::ICommand* CSkinWidgetMouseTarget::GetRightClickAction() const {
    return m_action.Get() ? m_action.Get() : m_fallback.Get();
}

} // namespace Tovik::AppEngine
