#include "graphics/drawing/TextMeasure.h"

#include "core/CriticalSection.h"
#include "core/ScopedLock.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"

#include <cmath>

namespace Tovik::Graphics {

namespace {

// The shared measuring surface over a 2 x 2 bitmap, and its lock. Kept until process exit and
// never destroyed: a measure made during static destruction must still find them.
struct SMeasuringSurface {
    System::CCriticalSection lock;
    CDIBBitmap bitmap{Core::C2DSize{2, 2}, 32};
    IDrawSurface* surface = nullptr;

    IDrawSurface* Get() {
        if (surface == nullptr || surface->GetInterface(kDeviceContextInterfaceID) == nullptr) {
            delete surface;
            surface = bitmap.CreateDrawSurface();
        }
        return surface;
    }
};

SMeasuringSurface& MeasuringSurface() {
    static SMeasuringSurface* shared = new SMeasuringSurface;
    return *shared;
}

Geometry::Rectangle<double> MeasureOn(IDrawSurface& surface, const char* text, const IFont* font,
                                      double scale) {
    surface.SaveState();
    surface.GetTransform().Scale(scale, scale);
    if (font != nullptr)
        surface.GetFont().SetFont(font);
    Geometry::Rectangle<double> extents =
        surface.GetFont().GetTextExtents(text, kTextAsTypographicLine);
    surface.RestoreState();
    return extents;
}

} // namespace

Geometry::Rectangle<double> MeasureText(const char* text, const IFont* font, IDrawSurface* surface,
                                        double scale) {
    if (surface != nullptr)
        return MeasureOn(*surface, text, font, scale);
    SMeasuringSurface& shared = MeasuringSurface();
    System::CScopedLock guard(shared.lock);
    IDrawSurface* measuring = shared.Get();
    if (measuring == nullptr)
        return {};
    return MeasureOn(*measuring, text, font, scale);
}

Core::C2DSize GetRotatedTextBoxSize(double width, double height, double angle) {
    const int w = static_cast<int>(std::round(width + 3.0));
    const int h = static_cast<int>(std::round(height + 3.0));
    // Reduced in double first: a huge angle in float is infinite, and its cosine NaN.
    angle = std::isfinite(angle) ? std::fmod(angle, 360.0) : 0.0;
    if (angle == 0.0)
        return {w, h};
    const float radians = static_cast<float>(angle * 0.017453292519943295);
    const double c = std::fabs(std::cos(radians));
    const double s = std::fabs(std::sin(radians));
    return {static_cast<int>(c * w + s * h + 0.5), static_cast<int>(c * h + s * w + 0.5)};
}

} // namespace Tovik::Graphics
