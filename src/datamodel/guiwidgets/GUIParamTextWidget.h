#pragma once

#include "datamodel/controls/ParamTextViewer.h"
#include "graphics/drawing/TextDrawer.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's PARAM_TEXT: a parameter's current value as text, through the viewer's
// template and number format, redrawn (and resized when auto-sized) whenever the text changes.
// It only shows: it is mouse-insensitive and never writes the parameter. Owns its viewer and
// drawer, which its creator configures through the accessors; borrows the parameter, which must
// outlive the viewer's connection. GUI thread of its window only, never audio.
class CGUIParamTextWidget : public GUI::CLightWidget {
public:
    explicit CGUIParamTextWidget(IConstCaptureParam* param = nullptr, bool autoSize = false);
    ~CGUIParamTextWidget() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_drawer; }

    Controls::CParamTextViewer& GetViewer() { return m_viewer; }
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }

private:
    Controls::CParamTextViewer m_viewer;
    Graphics::CTextDrawer m_drawer;
};

} // namespace Tovik::DataModel::GUIWidgets
