#pragma once

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageResources.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace Tovik::DataModel::GUIWidgets {

// An opaque image whose every pixel tells where it came from: red is its x, green its y, blue the
// image's tag, so a drawing shows which image and which source pixel landed where.
inline Graphics::ISharedImageResource* TaggedImage(int width, int height, std::uint8_t tag) {
    auto* bitmap = new Graphics::CDIBBitmap(Core::C2DSize(width, height), 32);
    auto* pixels = static_cast<std::uint32_t*>(bitmap->GetData());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = 0xFF000000u | (std::uint32_t(x & 0xFF) << 16) |
                                    (std::uint32_t(y & 0xFF) << 8) | tag;
    return new Graphics::CSharedBitmapResource(bitmap, 1.0, false, nullptr, "tagged");
}

// A graphics drawn on a transparent ARGB32 image of that many device pixels, at a device scale.
class CRendered {
public:
    CRendered(Graphics::I2DGraphics& graphics, Core::C2DSize size, double scale = 1.0)
        : m_width(size.width)
        , m_height(size.height)
        , m_pixels(static_cast<std::size_t>(size.width * size.height)) {
        cairo_surface_t* image =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
        cairo_surface_set_device_scale(image, scale, scale);
        cairo_t* cairo = cairo_create(image);
        {
            Graphics::CairoDrawSurface surface(cairo);
            graphics.Draw(surface);
        }
        cairo_destroy(cairo);
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                m_pixels[static_cast<std::size_t>(y * m_width + x)] =
                    reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        cairo_surface_destroy(image);
    }

    std::uint32_t At(int x, int y) const {
        return m_pixels[static_cast<std::size_t>(y * m_width + x)];
    }
    // 0 where nothing was drawn.
    int TagAt(int x, int y) const { return (At(x, y) >> 24) == 0 ? 0 : At(x, y) & 0xFF; }
    int SourceXAt(int x, int y) const { return (At(x, y) >> 16) & 0xFF; }
    int SourceYAt(int x, int y) const { return (At(x, y) >> 8) & 0xFF; }

private:
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
};

// Records the redraw requests of a graphics.
struct CRedrawLog : Core::TIArgCommand<const Core::C2DRectangle&> {
    explicit CRedrawLog(Graphics::I2DGraphics& graphics)
        : m_graphics(graphics) {
        m_graphics.GetInvalidateEvent().AppendListener(this);
    }
    ~CRedrawLog() override { m_graphics.GetInvalidateEvent().RemoveListener(this); }
    void Execute(const Core::C2DRectangle& rect) override { rects.push_back(rect); }
    std::vector<Core::C2DRectangle> rects;

private:
    Graphics::I2DGraphics& m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
