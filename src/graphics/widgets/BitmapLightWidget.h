#pragma once

#include "graphics/drawing/ImageGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

#include <optional>

namespace Tovik::GUI::LightWidgets {

// The windowless widget of the skin's IMAGE element: it shows its image graphics, which decide
// drawing, transparency, opacity and hit testing (on the image or its mouse mask); its owner sets
// the image, mode and size on the graphics directly. Owns the graphics.
//
// Threads: the host window's only, as every light widget; never the audio thread.
class CBitmapLightWidget : public CLightWidget {
public:
    CBitmapLightWidget();
    ~CBitmapLightWidget() override;

    Graphics::CImageGraphics& GetImageGraphics() { return m_graphics; }
    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }

private:
    Graphics::CImageGraphics m_graphics;
};

// What an IMAGE element of a skin says about its picture.
struct SImageElement {
    // The resource named by "image" with its mouse mask, both handed over; null when the
    // resource was not found.
    Graphics::ISharedImageResource* image = nullptr;
    Graphics::I2DDrawer* mask = nullptr;
    bool repeat = false;
    bool stretch = false;
    // "width" and "height" in skin units, when given.
    std::optional<double> width;
    std::optional<double> height;
};

// Sets the widget up as the IMAGE element asks: the image when found, "stretch" over "repeat",
// the image's own size, then the given sides times the skin scale. The common widget attributes
// are the caller's to apply afterwards.
void SetUpImageElement(CBitmapLightWidget& widget, const SImageElement& element, double skinScale);

} // namespace Tovik::GUI::LightWidgets
