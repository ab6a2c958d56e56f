#pragma once

#include "KnobInputCases.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/SharedImageResource.h"

#include <cairo.h>

// What the tests of buttons and switches add to the knob's events, timers and gesture log: key
// shorthands, a counting image and a one-off drawing.
namespace WidgetInputTest {

using namespace KnobInput;

// A character key.
inline CKey Char(char c, unsigned short repeat = 1) {
    return CKey(Keys::kCharacter, c, repeat);
}

// An image of a given size that counts its drawings; hit anywhere.
class CTestImage : public Tovik::Graphics::ISharedImageResource {
public:
    explicit CTestImage(Tovik::Core::C2DSize size = {40, 20})
        : m_size(size) {}
    void Draw(Tovik::Graphics::IDrawSurface&) override { ++draws; }
    bool HitTest(const C2DPoint&) override { return true; }
    bool SetOpacity(double) override { return false; }
    Tovik::Core::C2DSize GetSize() const override { return m_size; }
    Tovik::Graphics::ISharedBitmap* GetScaledBitmap(double) override { return nullptr; }
    bool IsTransparent() override { return false; }
    void SetExtendEdges(bool) override {}
    const void* GetNativeImage() const override { return this; }

    int draws = 0;

private:
    Tovik::Core::C2DSize m_size;
};

// Draws the graphics once on a small image surface.
inline void DrawOnce(Tovik::Graphics::I2DDrawer& graphics) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cairo = cairo_create(image);
    {
        Tovik::Graphics::CairoDrawSurface surface(cairo);
        graphics.Draw(surface);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(image);
}

} // namespace WidgetInputTest
