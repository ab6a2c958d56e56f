/*
 * Passes a widget's size, move, enable, reserved and destroy notifications to
 * CallDefaultWindowProcFor, each with the unchanged event and the owner, whose pointer is the
 * handler's only state.
 */
#include "gui/widgets/NativeWidgetEventsHandler.h"

#include "gui/windows/NativeTargets.h"

namespace Tovik::GUI {

void CNativeWidgetEventsHandler::OnSize(const ISizeEvent& event) {
    CallDefaultWindowProcFor(*m_owner, event);
}

void CNativeWidgetEventsHandler::OnMove(const IPositionEvent& event) {
    CallDefaultWindowProcFor(*m_owner, event);
}

void CNativeWidgetEventsHandler::OnEnable(const IEnableEvent& event) {
    CallDefaultWindowProcFor(*m_owner, event);
}

void CNativeWidgetEventsHandler::OnReserved(const IEvent& event) {
    CallDefaultWindowProcFor(*m_owner, event);
}

void CNativeWidgetEventsHandler::OnDestroy(const IEvent& event) {
    CallDefaultWindowProcFor(*m_owner, event);
}

} // namespace Tovik::GUI
