#pragma once

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

#include <cstdint>
#include <memory>

namespace WidgetTest {

// A light widget painted with its children onto a cleared 32-bit target at the origin; pixels
// read as premultiplied 0xAARRGGBB.
class CPainted {
public:
    CPainted(Tovik::GUI::ILightWidget& widget, Tovik::Core::C2DSize size)
        : m_target(size, 32)
        , m_width(size.width) {
        m_target.Clear();
        std::unique_ptr<Tovik::Graphics::IDrawSurface> surface(m_target.CreateDrawSurface());
        widget.GetRecursiveGraphics().Draw(*surface);
        surface->Flush();
    }
    std::uint32_t Pixel(int x, int y) const {
        return static_cast<const std::uint32_t*>(m_target.GetData())[y * m_width + x];
    }

private:
    Tovik::Graphics::CDIBBitmap m_target;
    int m_width;
};

} // namespace WidgetTest
