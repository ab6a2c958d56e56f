/*
 * Runs the timer that ticks the colour-map drawer, which reads the curve viewer built before it.
 * Changing the period swaps the command held in m_timerCommand, and destruction removes it while
 * the drawer still exists.
 */
#include "datamodel/guiwidgets/GUICurveOverTimeColorMap.h"

#include "gui/TimerCommand.h"

namespace Tovik::DataModel::GUIWidgets {

CGUICurveOverTimeColorMap::CGUICurveOverTimeColorMap(System::ITimerProvider* timerProvider)
    : m_drawer(m_viewer)
    , m_timerProvider(timerProvider) {
    m_drawer.SetShowingWidget(this);
    SetMouseSensitive(false);
    ConnectGraphics();
    // m_refreshPeriod starts at 0, so 50 passes the equality check and adds the first timer.
    SetRefreshPeriod(kDefaultRefreshPeriod);
}

CGUICurveOverTimeColorMap::~CGUICurveOverTimeColorMap() {
    DisconnectGraphics();
    RemoveTimer();
}

void CGUICurveOverTimeColorMap::SetRefreshPeriod(int milliseconds) {
    if (milliseconds == m_refreshPeriod)
        return;
    m_refreshPeriod = milliseconds;
    // The old command must go first, as its pointer is overwritten below.
    RemoveTimer();
    if (milliseconds > 0)
        m_timerCommand = GUI::AddTimerCommand(m_timerProvider, milliseconds, &m_drawer,
                                              &CGUICurveOverTimeColorMapDrawer::Tick);
}

void CGUICurveOverTimeColorMap::RemoveTimer() {
    if (!m_timerCommand)
        return;
    m_timerProvider->RemoveTimer(m_timerCommand, true);
    m_timerCommand = nullptr;
}

} // namespace Tovik::DataModel::GUIWidgets
