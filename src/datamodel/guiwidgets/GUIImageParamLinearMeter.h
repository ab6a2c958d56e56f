#pragma once

#include "datamodel/controls/ParamViewer.h"
#include "datamodel/guiwidgets/GUISkinParamLinearMeterGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The linear meter's picture: the normal images, or the disabled ones while the widget is
// disabled.
class CGUIImageParamLinearMeterGraphics
    : public TGUISkinParamLinearMeterGraphics<InactiveWidget::EStateValue, 2,
                                              GUI::IWidgetBase::EWidgetState> {
public:
    CGUIImageParamLinearMeterGraphics(
        Controls::IParamViewer& viewer,
        const Core::TIConstValue<GUI::IWidgetBase::EWidgetState>& state);

    int StateToImageIndex(GUI::IWidgetBase::EWidgetState state) const override;
};

// The widget of a skin's IMAGE_PARAM_LINEAR_METER: a bar filled from its start in proportion to
// a parameter's position, with an optional thumb on the fill edge. It takes no input; clicks
// pass through to what lies below. Owns its viewer and graphics; borrows the parameter, which
// must outlive the viewer's connection. GUI thread of its window only, never the audio thread.
class CGUIImageParamLinearMeter : public GUI::CLightWidget {
public:
    explicit CGUIImageParamLinearMeter(IConstCaptureParam* param = nullptr);
    ~CGUIImageParamLinearMeter() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }

    Controls::CParamViewer& GetViewer() { return m_viewer; }
    CGUIImageParamLinearMeterGraphics& GetMeterGraphics() { return m_graphics; }

private:
    Controls::CParamViewer m_viewer;
    CGUIImageParamLinearMeterGraphics m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
