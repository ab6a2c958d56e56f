#pragma once

#include "appengine/skinui/widget/GraphicsWrapper.h"
#include "appengine/skinui/widget/SkinWidgetMouseTarget.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::AppEngine {

// The light widget that shows a skin inside the skin widget's native window. Its content is a
// graphics wrapper, so the skin's content can be replaced while the widget keeps drawing the
// same graphics; the skin's right-click target sits in front of the widget's own mouse handlers.
//
// Ownership: the wrapper's content belongs to whoever installs it (the skin widget). Threads: the
// host window's only.
class CInternalSkinLightWidget : public GUI::CLightWidget {
public:
    CInternalSkinLightWidget();
    ~CInternalSkinLightWidget() override;

    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_skinMouseTarget; }

    GraphicsWrapper& GetGraphicsWrapper() { return m_graphics; }
    CSkinWidgetMouseTarget& GetSkinMouseTarget() { return m_skinMouseTarget; }

private:
    GraphicsWrapper m_graphics;
    CSkinWidgetMouseTarget m_skinMouseTarget;
};

} // namespace Tovik::AppEngine
