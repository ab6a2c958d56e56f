/*
 * Draws bitmap parts and lines, cuts rectangles out of the clip and snaps rectangle edges to
 * device pixels. The bitmap calls bracket their work with SaveState and RestoreState, so their
 * transform, clip and source end with them. The clip-out and line calls save nothing: the current
 * path is overwritten, and the clip-out also leaves its fill rule and the narrower clip in force.
 */
#include "graphics/drawing/ClipOutBatch.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/IntegerGeometry.h"

#include <cmath>

// The helpers that turn integer geometry into a surface's path, clip and paint calls. Each is a
// fixed sequence: the clip and the source are surface state, so the order matters.
namespace Tovik::Graphics {

namespace {

// cairo's winding fill rule.
constexpr int kFillRuleWinding = 0;

} // namespace

void IDrawSurface::ClipOutRectangle(const Core::C2DRectangle& r) {
    // While a batch is active on this surface, the rectangle is only recorded and the clip stays
    // as it is for now.
    if (CClipOutBatch* batch = CClipOutBatch::Active(*this)) {
        batch->Record(r);
        return;
    }
    // The extents only need to enclose the present clip, since clipping intersects: a part of r
    // beyond them winds to -1 but stays clipped out. With r at x 20 and width 10, the second
    // rectangle starts at 30 and runs back by 10.
    const Geometry::Rectangle<double> clip = GetClipping().GetClipExtents();
    GetSettings().SetFillRule(kFillRuleWinding);
    IDrawPath& path = GetPath();
    path.Clear();
    path.Rectangle(clip.x, clip.y, clip.width, clip.height);
    // Traced the other way round: under the winding rule its inside winds to zero.
    path.Rectangle(r.x + r.width, r.y, -r.width, r.height);
    ClipWithPath();
}

namespace {

void DrawBitmapPartWith(IDrawSurface& surface, const IBitmap& bitmap, const Core::C2DPoint& s,
                        const Core::C2DPoint& d, const Core::C2DSize& z, const double* alpha) {
    surface.SaveState();
    surface.GetTransform().Translate(d.x, d.y);
    surface.GetSource().SetBitmap(&bitmap, s.x, s.y, kExtendNone, kFilterBilinear);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(0, 0, z.width, z.height);
    surface.ClipWithPath();
    if (alpha != nullptr)
        surface.PaintWithAlpha(*alpha);
    else
        surface.Paint();
    surface.RestoreState();
}

} // namespace

void IDrawSurface::DrawBitmapPart(const IBitmap& bitmap, const Core::C2DPoint& source,
                                  const Core::C2DPoint& destination, const Core::C2DSize& size,
                                  unsigned char opacity) {
    // Maps the byte to the range 0 to 1: 51 gives 0.2.
    const double alpha = opacity * 0.00392156862745098;
    DrawBitmapPartWith(*this, bitmap, source, destination, size, &alpha);
}

void IDrawSurface::DrawBitmapPart(const IBitmap& bitmap, const Core::C2DPoint& source,
                                  const Core::C2DPoint& destination, const Core::C2DSize& size) {
    DrawBitmapPartWith(*this, bitmap, source, destination, size, nullptr);
}

void IDrawSurface::DrawBitmapScaled(const IBitmap& bitmap, const Core::C2DRectangle& source,
                                    const Core::C2DRectangle& destination, int filter,
                                    double opacity, bool padEdges) {
    // A scale by 0 would leave the context in a lasting error state: everything drawn after it
    // in the same paint would be lost.
    if (source.width == 0 || source.height == 0 || destination.width <= 0 ||
        destination.height <= 0)
        return;
    SaveState();
    IDrawTransform& transform = GetTransform();
    // Translating before scaling keeps the offset in unscaled units. A 50 x 20 source drawn into
    // 100 x 60 gets the factors 2 and 3, so the path below, given in source units, covers exactly
    // the destination.
    transform.Translate(destination.x, destination.y);
    transform.Scale(static_cast<double>(destination.width) / source.width,
                    static_cast<double>(destination.height) / source.height);
    GetSource().SetBitmap(&bitmap, source.x, source.y, padEdges ? kExtendPad : kExtendNone, filter);
    IDrawPath& path = GetPath();
    path.Clear();
    path.Rectangle(0, 0, source.width, source.height);
    ClipWithPath();
    if (opacity == 1.0)
        Paint();
    else
        PaintWithAlpha(opacity);
    RestoreState();
}

void IDrawSurface::DrawPixelLine(const Core::C2DPoint& p, const Core::C2DPoint& q) {
    IDrawPath& path = GetPath();
    path.Clear();
    // The half pixel centres the stroke on a pixel row: at y 5 a line one unit wide covers 5 to 6
    // instead of straddling 4.5 to 5.5.
    if (p.y == q.y)
        path.MoveTo(p.x, p.y + 0.5);
    else
        path.MoveTo(p.x + 0.5, p.y + 0.5);
    path.LineTo(q.x + 0.5, q.y + 0.5);
    StrokePath();
}

void IDrawSurface::DrawLine(double x1, double y1, double x2, double y2) {
    IDrawPath& path = GetPath();
    path.Clear();
    path.MoveTo(x1, y1);
    path.LineTo(x2, y2);
    StrokePath();
}

void IDrawSurface::AlignToDevicePixels(Geometry::Rectangle<double>& rectangle, int edges) {
    if (edges == 0)
        return;
    const Geometry::Point<double> scale = GetDeviceScale();
    // One axis with a whole scale is enough to leave the rectangle untouched.
    if (std::floor(scale.x) == scale.x || std::floor(scale.y) == scale.y)
        return;
    double left = rectangle.x;
    double top = rectangle.y;
    double right = rectangle.x + rectangle.width;
    double bottom = rectangle.y + rectangle.height;
    double snappedLeft = left;
    double snappedTop = top;
    double snappedRight = right;
    double snappedBottom = bottom;
    SnapToDevicePixel(snappedLeft, snappedTop);
    SnapToDevicePixel(snappedRight, snappedBottom);
    // Bits 1, 2, 4 and 8 choose top, left, bottom and right. An edge not chosen stays put, so the
    // size absorbs the move: left 10.2 snapped to 10.4 with right at 30 gives width 19.6.
    if ((edges & 1) != 0)
        top = snappedTop;
    if ((edges & 2) != 0)
        left = snappedLeft;
    if ((edges & 4) != 0)
        bottom = snappedBottom;
    if ((edges & 8) != 0)
        right = snappedRight;
    rectangle = {left, top, right - left, bottom - top};
}

} // namespace Tovik::Graphics
