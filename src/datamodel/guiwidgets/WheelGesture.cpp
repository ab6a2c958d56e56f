/*
 * Spreads one capture over a run of wheel notches. While a timer exists EndNotch leaves the
 * capture open and OnTimer closes it, using m_idle to tell whether a notch came since the last
 * tick.
 */
#include "datamodel/guiwidgets/WheelGesture.h"

#include "datamodel/capture/Capture.h"
#include "gui/TimerCommand.h"

namespace Tovik::DataModel::GUIWidgets {

CWheelGesture::CWheelGesture(Core::ICapture& capture, System::ITimerProvider* timerProvider)
    : m_capture(capture)
    , m_timerProvider(timerProvider) {}

CWheelGesture::~CWheelGesture() {
    if (m_timer != nullptr) {
        // Makes OnTimer take its closing branch without waiting for a quiet period.
        m_idle = true;
        OnTimer();
    }
}

void CWheelGesture::BeginNotch() {
    m_capture.BeginCapture();
    if (m_delay != 0 && m_timerProvider != nullptr && m_timer == nullptr) {
        m_timer = GUI::AddTimerCommand(m_timerProvider, m_delay, this, &CWheelGesture::OnTimer);
        // The timer starts with this notch, so its first period can already count as quiet. With a
        // delay of 200, a lone notch ends at 200; another at 100 clears the flag, the tick at 200
        // sets it, and the tick at 400 ends the gesture.
        m_idle = true;
    } else {
        m_idle = false;
    }
}

void CWheelGesture::EndNotch() {
    if (m_timer == nullptr)
        m_capture.EndCapture();
}

void CWheelGesture::OnTimer() {
    // A whole period without notches ends the burst's gesture.
    if (m_idle && m_timer != nullptr) {
        if (m_timerProvider != nullptr)
            m_timerProvider->RemoveTimer(m_timer, true);
        else
            delete m_timer;
        m_timer = nullptr;
        m_capture.EndCapture();
    }
    m_idle = true;
}

} // namespace Tovik::DataModel::GUIWidgets
