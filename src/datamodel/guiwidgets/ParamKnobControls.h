#pragma once

#include "core/Enable.h"
#include "datamodel/guiwidgets/WheelGesture.h"
#include "gui/input/ForwardingTargets.h"

#include <memory>

namespace Tovik::GUI {
class ILightWidget;
}
namespace Tovik::DataModel::Controls {
class IParamControl;
}

namespace Tovik::DataModel::GUIWidgets {

class CGUISysParamFineEditDialog;
class CPushableWidgetState;

// The modifier key that switches the param controls of knobs and pads into fine mode.
constexpr int kShiftModifierKey = 1;

// 1, or the fine ratio's fraction while the control's fine mode is on.
double ParamFineFactor(const Controls::IParamControl& control);
// The position step of an amount of notches or key presses: one position per unit on a discrete
// configuration, else the amount over the pixel range (0 for a range of 0), finer in fine mode.
double ParamStepOf(const Controls::IParamControl& control, double amount, double pixelRange);
// One wheel event on a control: its notches (turned round when reversed) step the position
// within the wheel's gesture; fine mode ends with it.
void StepParamByWheel(Controls::IParamControl& control, CWheelGesture& wheel, int notches,
                      bool reverse, double pixelRange);
// The keys that edit a parameter: arrows, page keys and the characters "+", "-", "D" and "E"
// (either case).
bool IsParamEditKey(const GUI::IKeyEvent& event);
// A point of the widget in screen coordinates.
Core::C2DPoint WidgetToScreen(const GUI::ILightWidget& widget, const Core::C2DPoint& point);

// Opens the fine-edit dialog of a param control at a screen point, replacing the one held.
void OpenParamFineEditDialog(std::unique_ptr<CGUISysParamFineEditDialog>& dialog,
                             GUI::ILightWidget& widget, Controls::IParamControl& control,
                             const Core::C2DPoint& screenPoint);

// The mouse input of knobs and sliders: anchored vertical or horizontal drags, wheel bursts
// closed by an idle timer, reset clicks and the fine-edit dialog on double click; every edit is
// one gesture of the param control. Borrows the widget, state, control and timer provider, which
// outlive it; owns its dialog and its running timer, and ends an open wheel gesture when
// destroyed. GUI thread of its window only.
class CParamKnobMouseControl : public GUI::CMouseTarget {
public:
    CParamKnobMouseControl(GUI::IMouseTarget* next, GUI::ILightWidget& widget,
                           CPushableWidgetState& state, Controls::IParamControl& control,
                           System::ITimerProvider* timerProvider);
    ~CParamKnobMouseControl() override;
    CParamKnobMouseControl(const CParamKnobMouseControl&) = delete;
    CParamKnobMouseControl& operator=(const CParamKnobMouseControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    void SetFineEditDialogEnabled(bool enabled) { m_fineEditDialogEnabled = enabled; }
    void SetWheelEndCaptureDelay(int delayMs) { m_wheel.SetDelay(delayMs); }
    // Numbered as the events' modifier keys: 0 Alt, 1 Shift, 3 Control.
    void SetResetModifierKey(int key) { m_resetModifierKey = key; }
    int GetResetModifierKey() const { return m_resetModifierKey; }
    void SetReverseMouseWheel(bool reverse) { m_reverseMouseWheel = reverse; }
    bool IsMouseWheelReversed() const { return m_reverseMouseWheel; }
    void SetPixelRange(int pixels) { m_pixelRange = pixels; }
    int GetPixelRange() const { return static_cast<int>(m_pixelRange); }
    int GetWheelEndCaptureDelay() const { return m_wheel.GetDelay(); }
    bool IsFineEditDialogEnabled() const { return m_fineEditDialogEnabled; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool IsHorizontal() const { return m_horizontal; }

    CGUISysParamFineEditDialog* GetFineEditDialog() const { return m_dialog.get(); }

private:
    double GetFineFactor() const;

    bool m_fineEditDialogEnabled = true;
    GUI::ILightWidget& m_widget;
    Controls::IParamControl& m_control;
    CPushableWidgetState& m_state;
    bool m_dragging = false;
    bool m_lastFineMode = false;
    int m_resetModifierKey = 0;
    bool m_reverseMouseWheel = false;
    Core::C2DPoint m_anchorPoint;
    Core::C2DPoint m_lastPoint;
    double m_anchorPosition = 0;
    double m_pixelRange = 60;
    bool m_horizontal = false;
    std::unique_ptr<CGUISysParamFineEditDialog> m_dialog;
    CWheelGesture m_wheel;
};

// The keyboard input of knobs and sliders: arrows and "+"/"-" step, page keys step by pages,
// "D" resets, "E" opens the fine-edit dialog; a held key is one gesture up to its release or
// the focus loss. Borrows the widget and control; owns its dialog. GUI thread only.
class CParamKnobKeyboardControl : public GUI::CKeyboardTarget, public Core::CEnable {
public:
    CParamKnobKeyboardControl(GUI::IKeyboardTarget* next, GUI::ILightWidget& widget,
                              Controls::IParamControl& control);
    ~CParamKnobKeyboardControl() override;
    CParamKnobKeyboardControl(const CParamKnobKeyboardControl&) = delete;
    CParamKnobKeyboardControl& operator=(const CParamKnobKeyboardControl&) = delete;

    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

    void SetFineEditDialogEnabled(bool enabled) { m_fineEditDialogEnabled = enabled; }
    void SetPixelRange(int pixels) { m_pixelRange = pixels; }

    double GetStepSize() const;
    void StepParam(int steps);
    void PageStepParam(int pages);

    CGUISysParamFineEditDialog* GetFineEditDialog() const { return m_dialog.get(); }

private:
    bool IsOwnKey(const GUI::IKeyEvent& event) const;

    bool m_fineEditDialogEnabled = true;
    double m_pixelRange = 60;
    GUI::ILightWidget& m_widget;
    Controls::IParamControl& m_control;
    std::unique_ptr<CGUISysParamFineEditDialog> m_dialog;
};

} // namespace Tovik::DataModel::GUIWidgets
