#pragma once

#include "appengine/skinui/handler/SkinUIElementsHandler.h"

namespace Tovik::Graphics {
class I2DGraphics;
} // namespace Tovik::Graphics

namespace Tovik::AppEngine {

// The content of a WIDGET element (and of the container a TIML_WIDGET builds its sub-skin in):
// transparent and mouse sensitive, or, with a "background_color", a colour drawer filled with it
// whose colour is published as "<id>.background_color" when the skin refers to it. The caller
// owns the content; result is false when the publication failed. GUI thread of the skin.
Graphics::I2DGraphics* CreateWidgetContent(CSkinUIElementsHandler& handler,
                                           const CSkinUIElementsHandler::Attributes& attributes,
                                           bool& result);

} // namespace Tovik::AppEngine
