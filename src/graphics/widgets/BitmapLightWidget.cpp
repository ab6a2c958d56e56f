/*
 * Ties a widget's graphics connection to its lifetime and sets up its image, draw mode and size
 * from a skin element.
 */
#include "graphics/widgets/BitmapLightWidget.h"

namespace Tovik::GUI::LightWidgets {

CBitmapLightWidget::CBitmapLightWidget() {
    ConnectGraphics();
}

CBitmapLightWidget::~CBitmapLightWidget() {
    DisconnectGraphics();
}

void SetUpImageElement(CBitmapLightWidget& widget, const SImageElement& element, double skinScale) {
    Graphics::CImageGraphics& graphics = widget.GetImageGraphics();
    // SetImage receives the mask along with the image; without an image the mask is deleted here.
    if (element.image != nullptr)
        graphics.SetImage(element.image, element.mask);
    else
        delete element.mask;
    if (element.stretch)
        graphics.SetDrawMode(Graphics::CImageGraphics::kDrawStretch);
    else if (element.repeat)
        graphics.SetDrawMode(Graphics::CImageGraphics::kDrawRepeat);
    graphics.FitSizeToImage();
    Core::C2DSize size = graphics.GetSize();
    // A given side replaces the fitted one, scaled by the skin: 100 at 1.5 becomes 150.
    if (element.width.has_value())
        size.width = Core::RoundToPixel(*element.width * skinScale);
    if (element.height.has_value())
        size.height = Core::RoundToPixel(*element.height * skinScale);
    graphics.SetSize(size);
}

} // namespace Tovik::GUI::LightWidgets
