#pragma once

#include "datamodel/capture/CaptureText.h"
#include "graphics/drawing/TextDrawer.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::GUI::LightWidgets {

// The system colour of a kind (0 the window text, 3 the window background) as a drawing colour.
Core::CColor GetSystemDrawColor(int kind);
// The look of text on a window: the window background behind the window text colour.
void ApplySystemTextColors(Graphics::CTextDrawer& drawer);

// A windowless widget that shows one line of text: the skin's TEXT element and the labels of
// dialogs. It owns its text value and a text drawer bound to it; the owner sets the text and the
// drawer's format, colours, font and fitting through the two accessors. A change of the text
// redraws the widget and, when the drawer sizes itself, resizes it.
//
// Threads: the host window's only, as every light widget; never the audio thread.
class CTextLightWidget : public CLightWidget {
public:
    CTextLightWidget(bool transparentBackground, bool autoSize);
    ~CTextLightWidget() override;

    DataModel::CCaptureText& GetText() { return m_text; }
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }

    Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }

private:
    DataModel::CCaptureText m_text;
    Graphics::CTextDrawer m_drawer;
};

} // namespace Tovik::GUI::LightWidgets
