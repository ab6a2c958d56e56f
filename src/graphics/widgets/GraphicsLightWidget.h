#pragma once

#include "core/Ownership.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::GUI::LightWidgets {

// A windowless widget that shows any graphics object: the skin's WIDGET and CANVAS elements,
// script canvases, pictures and spacers of dialogs. The content decides what is drawn, whether
// the widget is transparent and its size; an owned content is deleted with the widget, a
// borrowed one must outlive it.
//
// Threads: the host window's only, as every light widget; never the audio thread.
class CGraphicsLightWidget : public CLightWidget {
public:
    // The content must not be null.
    CGraphicsLightWidget(Graphics::I2DGraphics* content, bool owned);
    ~CGraphicsLightWidget() override;

    Graphics::I2DGraphics& GetGraphics() override { return *m_content.Get(); }

private:
    Core::TOwnership<Graphics::I2DGraphics> m_content;
};

} // namespace Tovik::GUI::LightWidgets
