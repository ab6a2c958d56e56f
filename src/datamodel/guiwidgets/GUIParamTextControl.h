#pragma once

#include "datamodel/controls/ParamControl.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"
#include "datamodel/guiwidgets/TextControlGraphics.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's PARAM_TEXT_CONTROL and of the settings dialogs' numeric fields: a
// parameter's value as text, changed like a knob's (drag, wheel, keys, reset, the fine-edit
// dialog), one gesture per edit, the text coloured by the widget's state. Owns its control,
// viewer, state, graphics and user controls; borrows the parameter (which must outlive both
// connections) and the timer provider of its window (may be none: each wheel notch is then a
// gesture of its own). GUI thread of its window only, never audio.
class CGUIParamTextControl : public GUI::CLightWidget {
public:
    CGUIParamTextControl(ICaptureParam* param = nullptr,
                         System::ITimerProvider* timerProvider = nullptr,
                         bool transparentBackground = true, bool autoSize = false);
    ~CGUIParamTextControl() override;

    // Binds the parameter to both the control and the viewer (null unbinds).
    void Connect(ICaptureParam* param);
    // The travel of a whole range, for both the drag and the continuous keyboard step.
    void SetPixelRange(int pixels);
    void SetHorizontal(bool horizontal);

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    Controls::CParamControl& GetParamControl() { return m_control; }
    Controls::CParamTextViewer& GetViewer() { return m_viewer; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CTextControlGraphics& GetTextGraphics() { return m_graphics; }
    CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_control;
    Controls::CParamTextViewer m_viewer;
    CPushableWidgetState m_state;
    CTextControlGraphics m_graphics;
    CParamKnobMouseControl m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
};

} // namespace Tovik::DataModel::GUIWidgets
