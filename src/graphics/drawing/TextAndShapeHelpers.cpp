#include "core/text/Color.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/TextFormat.h"

#include <cmath>

// The surface helpers that colour drawers and text drawers draw with.
namespace Tovik::Graphics {

void IDrawSurface::SetSourceColor(const Core::CColor& color, double opacity) {
    // Single precision on purpose: the colours match what the rest of the drawing code and the
    // stored skins were tuned with.
    constexpr float kByteToUnit = 1.0f / 255.0f;
    const double r = static_cast<float>(color.r) * kByteToUnit;
    const double g = static_cast<float>(color.g) * kByteToUnit;
    const double b = static_cast<float>(color.b) * kByteToUnit;
    if (opacity >= 1.0)
        GetSource().SetRGB(r, g, b);
    else
        GetSource().SetRGBA(r, g, b, opacity);
}

void IDrawSurface::DrawTextInRectangle(const char* text, const Core::C2DRectangle& rectangle,
                                       const CTextFormat& format,
                                       const Geometry::Rectangle<double>* extents) {
    if (text == nullptr)
        text = "";
    SaveState();
    IDrawTransform& transform = GetTransform();
    transform.Translate(rectangle.x, rectangle.y);
    double width = rectangle.width;
    double height = rectangle.height;
    Geometry::Rectangle<double> measured;
    if (extents == nullptr) {
        measured = GetFont().GetTextExtents(text, kTextAsTypographicLine);
        extents = &measured;
    }

    const double angle = format.angle;
    if (angle != 0.0) {
        // The rectangle is the bounding box of the turned text box: find the unturned box
        // (w', h') that fills it, move the origin to where the turned box's start corner lies,
        // and turn.
        const double radians = angle * 0.017453292519943295;
        const double c = std::fabs(std::cos(radians));
        const double s = std::fabs(std::sin(radians));
        double w = 0.0;
        double h = 0.0;
        if (std::fabs(c - s) >= 1e-6) {
            const double k = 1.0 / (c * c - s * s);
            w = (c * width - s * height) * k;
            h = (c * height - s * width) * k;
        } else {
            // Near 45 degrees both sides depend on each other alone: take the line's height.
            h = extents->height;
            w = height / c - h;
        }
        const double q = std::fmod(angle + 360.0, 360.0);
        if (q <= 90.0)
            transform.Translate(0.0, s * w);
        else if (q <= 180.0)
            transform.Translate(c * w, height);
        else if (q <= 270.0)
            transform.Translate(width, height - s * w);
        else
            transform.Translate(width - c * w, 0.0);
        transform.Rotate(-angle);
        width = w;
        height = h;
    }

    double x = 0.0;
    if (format.horizontalAlign == CTextFormat::kHCenter)
        x = (width - extents->width) / 2.0;
    else if (format.horizontalAlign == CTextFormat::kRight)
        x = width - extents->width;
    double y = 0.0;
    if (format.verticalAlign == CTextFormat::kCenter)
        y = (height - extents->height) / 2.0;
    else if (format.verticalAlign == CTextFormat::kBottom)
        y = height - extents->height;

    IDrawPath& path = GetPath();
    path.Clear();
    path.MoveTo(x - extents->x, y - extents->y);
    WriteText(text);
    RestoreState();
}

void IDrawSurface::FillRectangle(const Core::C2DRectangle& r) {
    IDrawPath& path = GetPath();
    path.Clear();
    path.Rectangle(r.x, r.y, r.width, r.height);
    FillPath();
}

void IDrawSurface::StrokeRectangle(const Core::C2DRectangle& r) {
    if (r.width < 1 || r.height < 1)
        return;
    IDrawPath& path = GetPath();
    path.Clear();
    path.Rectangle(r.x + 0.5, r.y + 0.5, r.width - 1.0, r.height - 1.0);
    StrokePath();
}

} // namespace Tovik::Graphics
