#include "graphics/drawing/ClipOutBatch.h"
#include "graphics/drawing/DrawSurface.h"

#include <cairo.h>

#include <cmath>

namespace Tovik::Graphics {

namespace {

// The innermost open batch of this thread; each links to the one opened before it.
thread_local CClipOutBatch* t_innermostClipOutBatch = nullptr;

// cairo's winding fill rule.
constexpr int kClipOutFillRuleWinding = 0;

} // namespace

CClipOutBatch::CClipOutBatch(IDrawSurface& surface)
    : m_surface(surface)
    , m_outer(t_innermostClipOutBatch) {
    t_innermostClipOutBatch = this;
}

CClipOutBatch::~CClipOutBatch() {
    Apply();
}

CClipOutBatch* CClipOutBatch::Active(const IDrawSurface& surface) noexcept {
    for (CClipOutBatch* batch = t_innermostClipOutBatch; batch != nullptr; batch = batch->m_outer)
        if (&batch->m_surface == &surface)
            return batch;
    return nullptr;
}

void CClipOutBatch::Record(const Core::C2DRectangle& rectangle) {
    m_holes.push_back(rectangle);
}

void CClipOutBatch::Apply() {
    if (!m_open)
        return;
    m_open = false;
    if (t_innermostClipOutBatch == this)
        t_innermostClipOutBatch = m_outer;
    if (m_holes.empty())
        return;
    // What is left of the clip extents (taken outward to whole units: the clip itself keeps
    // the exact edges) once the holes are out, as disjoint rectangles of one orientation, so that
    // they clip as their union under any fill rule.
    const Geometry::Rectangle<double> extents = m_surface.GetClipping().GetClipExtents();
    const double left = std::floor(extents.x);
    const double top = std::floor(extents.y);
    const cairo_rectangle_int_t whole{
        static_cast<int>(left), static_cast<int>(top),
        static_cast<int>(std::ceil(extents.x + extents.width) - left),
        static_cast<int>(std::ceil(extents.y + extents.height) - top)};
    cairo_region_t* region = cairo_region_create_rectangle(&whole);
    for (const Core::C2DRectangle& hole : m_holes) {
        const cairo_rectangle_int_t out{hole.x, hole.y, hole.width, hole.height};
        cairo_region_subtract_rectangle(region, &out);
    }
    m_surface.GetSettings().SetFillRule(kClipOutFillRuleWinding);
    IDrawPath& path = m_surface.GetPath();
    path.Clear();
    const int count = cairo_region_num_rectangles(region);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t part;
        cairo_region_get_rectangle(region, i, &part);
        path.Rectangle(part.x, part.y, part.width, part.height);
    }
    cairo_region_destroy(region);
    // With nothing left the path is empty, and so becomes the clip.
    m_surface.ClipWithPath();
}

} // namespace Tovik::Graphics
