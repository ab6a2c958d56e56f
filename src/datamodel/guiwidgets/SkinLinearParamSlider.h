#pragma once

#include "core/Command.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"
#include "datamodel/guiwidgets/ParamSliderMouseTarget.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The slider's picture: bar and thumb images for each of the light widget's own states
// (disabled, normal, focused, hover).
class CSkinParamLinearSliderGraphics : public CParamSliderMouseTarget::CSliderGraphics {
public:
    CSkinParamLinearSliderGraphics(Controls::IParamViewer& viewer,
                                   const Core::TIConstValue<GUI::IWidgetBase::EWidgetState>& state);

    int StateToImageIndex(GUI::IWidgetBase::EWidgetState state) const override;
};

// The widget of a skin's IMAGE_PARAM_SLIDER: a bar with a thumb that edits one parameter with
// the knob's input (drag, wheel, keys, reset, fine-edit dialog, one gesture per edit), the drag
// along the bar, and a press on the track that jumps to the pressed point. The drag and key
// ranges follow the track length (the bar less its margins) whenever the bar is resized. Owns
// its control, state, graphics and user controls; borrows the parameter (which must outlive the
// control's connection) and the timer provider of its window (may be none). GUI thread of its
// window only, never the audio thread.
class CSkinLinearParamSlider : public GUI::CLightWidget {
public:
    explicit CSkinLinearParamSlider(ICaptureParam* param = nullptr,
                                    System::ITimerProvider* timerProvider = nullptr);
    ~CSkinLinearParamSlider() override;

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseTarget; }
    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }

    // The bar's orientation and the direction of drags.
    void SetHorizontal(bool horizontal);
    // The drag and key range of the whole position span, in pixels.
    void SetPixelRange(int pixels);
    // Both ranges become the track length (never below 0).
    void UpdatePixelRange();

    Controls::CParamControl& GetParamControl() { return m_control; }
    CPushableWidgetState& GetWidgetState() { return m_state; }
    CSkinParamLinearSliderGraphics& GetSliderGraphics() { return m_graphics; }
    CParamSliderMouseTarget& GetMouseControl() { return m_mouseTarget; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

protected:
    virtual void OnBarSizeChanged();

private:
    Controls::CParamControl m_control;
    CPushableWidgetState m_state;
    CSkinParamLinearSliderGraphics m_graphics;
    CParamSliderMouseTarget m_mouseTarget;
    CParamKnobKeyboardControl m_keyboardControl;
    Core::TCommand<CSkinLinearParamSlider> m_barSizeCommand;
};

} // namespace Tovik::DataModel::GUIWidgets
