/*
 * Hands the content and its ownership flag to the holder, and connects the graphics for the
 * widget's lifetime.
 */
#include "graphics/widgets/GraphicsLightWidget.h"

namespace Tovik::GUI::LightWidgets {

CGraphicsLightWidget::CGraphicsLightWidget(Graphics::I2DGraphics* content, bool owned)
    : m_content(content, owned) {
    ConnectGraphics();
}

CGraphicsLightWidget::~CGraphicsLightWidget() {
    DisconnectGraphics();
}

} // namespace Tovik::GUI::LightWidgets
