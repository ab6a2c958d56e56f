#pragma once

#include "core/Enable.h"
#include "datamodel/guiwidgets/WheelGesture.h"
#include "gui/input/ForwardingTargets.h"

namespace Tovik::DataModel::Controls {
class IParamControl;
}

namespace Tovik::DataModel::GUIWidgets {

// The input of a param menu button besides its click: the wheel, the arrows and "+"/"-" step the
// parameter by one position, a right click or "d" resets it. A wheel burst is one gesture (ended
// by an idle timer), a held key is one gesture up to its release or the focus loss. Every event
// first goes on to the next targets (the action button's control, which opens the menu).
// Borrows the param control and the timer provider, which outlive it; ends an open wheel gesture
// when destroyed. GUI thread of its window only.
class CSkinParamDropDownUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget {
public:
    CSkinParamDropDownUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeyboard,
                                  Controls::IParamControl& control,
                                  System::ITimerProvider* timerProvider);
    CSkinParamDropDownUserControl(const CSkinParamDropDownUserControl&) = delete;
    CSkinParamDropDownUserControl& operator=(const CSkinParamDropDownUserControl&) = delete;

    void OnRightClick(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

    // The switch of the keyboard handling ("default_keys_enabled").
    Core::CEnable& GetDefaultKeys() { return m_defaultKeys; }
    // "mouse_wheel_end_capture_delay_ms"
    void SetWheelEndCaptureDelay(int delayMs) { m_wheel.SetDelay(delayMs); }
    void SetReverseMouseWheel(bool reverse) { m_reverseMouseWheel = reverse; }

    // Begins a gesture and moves by steps positions of the parameter's count (none when it has
    // fewer than two).
    void Step(int steps);

private:
    bool IsOwnKey(const GUI::IKeyEvent& event) const;

    Core::CEnable m_defaultKeys{true};
    Controls::IParamControl& m_control;
    bool m_reverseMouseWheel = false;
    CWheelGesture m_wheel;
};

} // namespace Tovik::DataModel::GUIWidgets
