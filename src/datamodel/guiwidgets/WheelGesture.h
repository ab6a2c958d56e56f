#pragma once

namespace Tovik::Core {
class ICapture;
class ICommand;
} // namespace Tovik::Core
namespace Tovik::System {
class ITimerProvider;
}

namespace Tovik::DataModel::GUIWidgets {

// A burst of mouse-wheel notches as one gesture of a capture: the first notch begins it and
// starts a repeating idle timer; the gesture ends at the first tick that follows a whole period
// without notches (between one and two delays after the last one). Without a timer provider or
// with a delay of 0, every notch is a gesture of its own.
//
// Borrows the capture and the timer provider, which outlive it; owns the running timer command.
// Destroying it ends an open burst and stops its timer. GUI thread of its window only.
class CWheelGesture {
public:
    CWheelGesture(Core::ICapture& capture, System::ITimerProvider* timerProvider);
    ~CWheelGesture();
    CWheelGesture(const CWheelGesture&) = delete;
    CWheelGesture& operator=(const CWheelGesture&) = delete;

    // Milliseconds of the idle timer (200 by default).
    void SetDelay(int delayMs) { m_delay = delayMs; }
    int GetDelay() const { return m_delay; }

    // Before a notch's change: begins the gesture or keeps the open one going.
    void BeginNotch();
    // After the notch's change: ends the gesture at once when no idle timer runs.
    void EndNotch();
    bool IsTimerRunning() const { return m_timer != nullptr; }

private:
    void OnTimer();

    Core::ICapture& m_capture;
    System::ITimerProvider* m_timerProvider;
    int m_delay = 200;
    Core::ICommand* m_timer = nullptr;
    bool m_idle = false;
};

} // namespace Tovik::DataModel::GUIWidgets
