#pragma once

#include "datamodel/controls/ParamViewer.h"
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's IMAGE_PARAM_METER: shows a parameter (typically an output level) as
// one frame of a film strip, in its normal or disabled strip, and takes no input; clicks pass
// through to what lies below. Owns its viewer, state and graphics; borrows the parameter, which
// must outlive the viewer's connection. GUI thread of its window only, never the audio thread.
class CGUIImageParamMeter : public GUI::CLightWidget {
public:
    explicit CGUIImageParamMeter(IConstCaptureParam* param = nullptr);
    ~CGUIImageParamMeter() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }

    Controls::CParamViewer& GetViewer() { return m_viewer; }
    CInactiveWidgetState& GetWidgetState() { return m_state; }
    CGUIImageParamMeterGraphics& GetMeterGraphics() { return m_graphics; }

private:
    Controls::CParamViewer m_viewer;
    CInactiveWidgetState m_state;
    CGUIImageParamMeterGraphics m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
