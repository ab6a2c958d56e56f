#pragma once

#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawingTestSupport.h"
#include "graphics/drawing/Graphics2D.h"

#include <cstdint>

namespace Tovik::DataModel::GUIWidgets {

// One paint of a colour map or colour scale, given its size, on a cleared image.
struct SColorMapPicture {
    SColorMapPicture(Graphics::I2DGraphics& graphics, Core::C2DSize size)
        : image(size.width, size.height)
        , surface(image.cairo) {
        graphics.SetSize(size);
        graphics.Draw(surface);
    }
    std::uint32_t Pixel(int x, int y) const { return image.Pixel(x, y); }
    // The grey level of an opaque grey pixel, -1 for any other pixel.
    int Grey(int x, int y) const {
        const std::uint32_t p = Pixel(x, y);
        const std::uint32_t level = p & 0xFF;
        return p == (0xFF000000u | level << 16 | level << 8 | level) ? static_cast<int>(level) : -1;
    }

    DrawingTest::SImage image;
    Graphics::CairoDrawSurface surface;
};

} // namespace Tovik::DataModel::GUIWidgets
