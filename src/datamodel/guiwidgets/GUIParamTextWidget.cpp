/*
 * Feeds a text drawer from a parameter viewer and attaches it to a mouse-insensitive widget, after
 * giving it the system text colours that a caller may replace.
 */
#include "datamodel/guiwidgets/GUIParamTextWidget.h"

#include "graphics/widgets/TextLightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIParamTextWidget::CGUIParamTextWidget(IConstCaptureParam* param, bool autoSize)
    : m_viewer(param)
    , m_drawer(m_viewer, autoSize) {
    GUI::LightWidgets::ApplySystemTextColors(m_drawer);
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIParamTextWidget::~CGUIParamTextWidget() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
