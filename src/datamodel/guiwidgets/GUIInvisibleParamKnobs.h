#pragma once

#include "core/Command.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/GUIInvisibleWidget.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"
#include "datamodel/guiwidgets/ParamSliderMouseTarget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's INVISIBLE_PARAM_KNOB: a zone that draws nothing and edits a parameter
// with the knob's input (drag, wheel, keys, reset, fine-edit dialog, one gesture per edit). Its
// drag and key range is 60 pixels until set, whatever the zone's size. Owns its control and user
// controls; borrows the parameter (which must outlive the control's connection) and the timer
// provider of its window (may be none: each wheel notch is then a gesture of its own). GUI thread
// of its window only, never audio.
class CGUIInvisibleParamKnob : public CGUIInvisibleWidget {
public:
    explicit CGUIInvisibleParamKnob(ICaptureParam* param = nullptr,
                                    System::ITimerProvider* timerProvider = nullptr);

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    // The drag and key range of the whole position span, in pixels.
    void SetPixelRange(int pixels);
    // Drags along x when true, along y (the default) when false.
    void SetHorizontal(bool horizontal) { m_mouseControl.SetHorizontal(horizontal); }

    Controls::CParamControl& GetParamControl() { return m_control; }
    CParamKnobMouseControl& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    Controls::CParamControl m_control;
    CParamKnobMouseControl m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
};

// The widget of a skin's INVISIBLE_PARAM_SLIDER: a zone that draws nothing and edits a parameter
// as a slider whose track is the whole zone: a press jumps to the pressed point and drags on from
// there, the drag and key range is the zone's length along the slider, taken again whenever the
// zone is resized (a range the skin sets holds until then). Same ownership and thread as the
// invisible knob.
class CGUIInvisibleParamLinearSlider : public CGUIInvisibleWidget {
public:
    explicit CGUIInvisibleParamLinearSlider(ICaptureParam* param = nullptr,
                                            System::ITimerProvider* timerProvider = nullptr);
    ~CGUIInvisibleParamLinearSlider() override;

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keyboardControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseControl; }

    // The drag and key range of the whole position span, in pixels, until the next resize.
    void SetPixelRange(int pixels);
    // Along x when true, along y (the default) when false. A range that follows the size follows
    // the new length at once; one the skin set is kept.
    void SetHorizontal(bool horizontal);
    // Both ranges become the zone's length along the slider.
    void UpdatePixelRange();

    Controls::CParamControl& GetParamControl() { return m_control; }
    CParamSliderMouseTarget& GetMouseControl() { return m_mouseControl; }
    CParamKnobKeyboardControl& GetKeyboardControl() { return m_keyboardControl; }

private:
    void SetBothRanges(int pixels);

    Controls::CParamControl m_control;
    CParamSliderMouseTarget m_mouseControl;
    CParamKnobKeyboardControl m_keyboardControl;
    Core::TCommand<CGUIInvisibleParamLinearSlider> m_sizeCommand;
    bool m_rangeFollowsSize = true;
};

} // namespace Tovik::DataModel::GUIWidgets
