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

// The mouse input of pads that edit up to three parameters: a left drag moves x with horizontal
// and y with vertical motion (upward is more), measured in screen pixels from where the drag
// started; the wheel moves z in bursts closed by an idle timer; the right button or a left click
// with the reset modifier resets all three; a double click opens the fine-edit dialog of z.
//
// Borrows the widget, the three param controls, the state (may be null) and the timer provider
// (may be null: each notch is then a gesture of its own), which all outlive it; owns its dialog
// and its running wheel timer, and ends an open wheel gesture when destroyed. GUI thread only.
class CScratchPadMouseControl : public GUI::CMouseTarget {
public:
    CScratchPadMouseControl(GUI::IMouseTarget* next, GUI::ILightWidget& widget,
                            Controls::IParamControl& x, Controls::IParamControl& y,
                            Controls::IParamControl& z, CPushableWidgetState* state,
                            System::ITimerProvider* timerProvider);
    ~CScratchPadMouseControl() override;
    CScratchPadMouseControl(const CScratchPadMouseControl&) = delete;
    CScratchPadMouseControl& operator=(const CScratchPadMouseControl&) = delete;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

    void SetFineEditDialogEnabled(bool enabled) { m_fineEditDialogEnabled = enabled; }
    void SetReverseMouseWheel(bool reverse) { m_reverseMouseWheel = reverse; }
    // Numbered as the events' modifier keys: 0 Alt, 1 Shift, 3 Control.
    void SetResetModifierKey(int key) { m_resetModifierKey = key; }
    int GetResetModifierKey() const { return m_resetModifierKey; }
    // Milliseconds without notches that end a wheel gesture; 0 ends it at each notch.
    void SetWheelEndCaptureDelay(int delayMs) { m_wheel.SetDelay(delayMs); }
    // Pixels of motion (for z: notches times this) that cover the whole range; 0 freezes the axis.
    void SetXPixelRange(int pixels) { m_xPixelRange = pixels; }
    void SetYPixelRange(int pixels) { m_yPixelRange = pixels; }
    void SetZPixelRange(int pixels) { m_zPixelRange = pixels; }
    double GetXPixelRange() const { return m_xPixelRange; }
    double GetYPixelRange() const { return m_yPixelRange; }
    double GetZPixelRange() const { return m_zPixelRange; }

    CGUISysParamFineEditDialog* GetFineEditDialog() const { return m_dialog.get(); }

protected:
    GUI::ILightWidget& GetWidget() const { return m_widget; }
    Controls::IParamControl& GetX() const { return m_x; }
    Controls::IParamControl& GetY() const { return m_y; }
    bool IsResetClick(const GUI::IMouseEvent& event) const {
        return event.IsModifierKeyDown(m_resetModifierKey);
    }

private:
    void SetDragFineMode(const GUI::IMouseEvent& event);

    GUI::ILightWidget& m_widget;
    Controls::IParamControl& m_x;
    Controls::IParamControl& m_y;
    Controls::IParamControl& m_z;
    CPushableWidgetState* m_state;
    bool m_dragging = false;
    bool m_lastFineMode = false;
    int m_resetModifierKey = 0;
    bool m_reverseMouseWheel = false;
    Core::C2DPoint m_dragOrigin;
    Core::C2DPoint m_lastPoint;
    double m_xOriginPosition = 0;
    double m_yOriginPosition = 0;
    double m_xPixelRange = 40.0;
    double m_yPixelRange = 40.0;
    double m_zPixelRange = 40.0;
    bool m_fineEditDialogEnabled = true;
    std::unique_ptr<CGUISysParamFineEditDialog> m_dialog;
    CWheelGesture m_wheel;
};

// The scratch pad's mouse input that first jumps x and y to the pressed point (left edge 0,
// right edge 1, bottom 0, top 1) and then drags from there: the click pad's. Same ownership and
// thread as its base.
class CParamPadMouseTarget : public CScratchPadMouseControl {
public:
    using CScratchPadMouseControl::CScratchPadMouseControl;

    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
};

// The keyboard input of the pads: arrows step x and y, page keys page y, "+" and "-" step z, "D"
// resets all three, "E" opens the fine-edit dialog of z. A held key is one gesture of every
// param control it touched, up to the release of a key the pad wants or the focus loss. While
// disabled every key goes to the next target untouched.
//
// Borrows the widget and the param controls; owns its dialog. GUI thread only.
class CScratchPadKeyboardControl : public GUI::CKeyboardTarget, public Core::CEnable {
public:
    CScratchPadKeyboardControl(GUI::IKeyboardTarget* next, GUI::ILightWidget& widget,
                               Controls::IParamControl& x, Controls::IParamControl& y,
                               Controls::IParamControl& z);
    ~CScratchPadKeyboardControl() override;
    CScratchPadKeyboardControl(const CScratchPadKeyboardControl&) = delete;
    CScratchPadKeyboardControl& operator=(const CScratchPadKeyboardControl&) = delete;

    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

    void SetFineEditDialogEnabled(bool enabled) { m_fineEditDialogEnabled = enabled; }
    // Pixels whose inverse is one key step of a continuous axis; 0: keys do not move it.
    void SetXPixelRange(int pixels) { m_xPixelRange = pixels; }
    void SetYPixelRange(int pixels) { m_yPixelRange = pixels; }
    void SetZPixelRange(int pixels) { m_zPixelRange = pixels; }

    CGUISysParamFineEditDialog* GetFineEditDialog() const { return m_dialog.get(); }

private:
    void SetFineMode(const GUI::IKeyEvent& event);
    void EndCaptures();

    GUI::ILightWidget& m_widget;
    Controls::IParamControl& m_x;
    Controls::IParamControl& m_y;
    Controls::IParamControl& m_z;
    double m_xPixelRange = 40.0;
    double m_yPixelRange = 40.0;
    double m_zPixelRange = 40.0;
    bool m_fineEditDialogEnabled = true;
    std::unique_ptr<CGUISysParamFineEditDialog> m_dialog;
};

} // namespace Tovik::DataModel::GUIWidgets
