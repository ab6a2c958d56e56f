#pragma once

#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/ScratchPadControls.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The invisible pad of a skin's XYZ_PARAM_SCRATCH_PAD: edits up to three parameters at once, x
// and y by a relative drag, z by the wheel, all three by keys and reset clicks. Takes the focus
// when pointed at.
//
// Owns its param controls, state, empty graphics and input controls; borrows the parameters
// (which must outlive the controls' connections; any may be null and connected later) and the
// timer provider of its window (may be none). GUI thread of its window only, never audio.
class CParamScratchPad : public GUI::CLightWidget {
public:
    CParamScratchPad(ICaptureParam* xParam = nullptr, ICaptureParam* yParam = nullptr,
                     ICaptureParam* zParam = nullptr,
                     System::ITimerProvider* timerProvider = nullptr);
    ~CParamScratchPad() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    void SetFineEditDialogEnabled(bool enabled);
    // The drag's pixels (for z: the wheel's) and the keys' step range of one axis together.
    void SetXPixelRange(int pixels);
    void SetYPixelRange(int pixels);
    void SetZPixelRange(int pixels);
    int GetXPixelRange() const;
    int GetYPixelRange() const;
    int GetZPixelRange() const;

    Controls::CParamControl& GetXParamControl() { return m_x; }
    Controls::CParamControl& GetYParamControl() { return m_y; }
    Controls::CParamControl& GetZParamControl() { return m_z; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CScratchPadMouseControl& GetMouseControl() { return m_mouseControl; }
    CScratchPadKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_x;
    Controls::CParamControl m_y;
    Controls::CParamControl m_z;
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
    CScratchPadMouseControl m_mouseControl;
    CScratchPadKeyboardControl m_keyboardControl;
};

} // namespace Tovik::DataModel::GUIWidgets
