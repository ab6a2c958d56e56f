/*
 * Draws a light widget with its subtree, either straight onto the target surface or through a
 * bitmap cache. Draw picks the path: the cache serves buffered widgets and those whose opacity or
 * blend mode must apply to the finished picture. Both paths end in DrawContentAndChildren, which
 * clips out what opaque children will cover, paints the widget's own content and then draws the
 * visible children. Invalidation only marks the cache dirty, and the next draw through it paints
 * it again.
 */
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/ClipOutBatch.h"
#include "graphics/drawing/DrawSurface.h"
#include "gui/lightwidgets/LightWidget.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace Tovik::GUI {

namespace {

using ChildrenIterator = std::unique_ptr<Containers::IIterator<ILightWidget>>;

bool IsWhole(double value) {
    return std::floor(value) == value;
}

} // namespace

// Climbs to the root, whose counter is the one used, and creates it on first request. Gives null
// when the root is not a CLightWidget; the caller then makes its own counter.
std::shared_ptr<long long> CLightWidget::GetCachedPixelsTotal() {
    ILightWidget* root = this;
    while (ILightWidget* parent = root->GetParent())
        root = parent;
    auto* light = dynamic_cast<CLightWidget*>(root);
    if (!light)
        return nullptr;
    if (!light->m_cachedPixelsTotal)
        light->m_cachedPixelsTotal = std::make_shared<long long>(0);
    return light->m_cachedPixelsTotal;
}

// Lets several trees share one total. GetCachedPixelsTotal reads it only while this widget is the
// root.
void CLightWidget::ShareCachedPixelsTotal(std::shared_ptr<long long> total) {
    m_cachedPixelsTotal = std::move(total);
}

CLightWidget::CRecursiveGraphics::CRecursiveGraphics(CLightWidget& widget)
    : m_widget(&widget)
    , m_invalidateCommand(this, &CRecursiveGraphics::OnWidgetInvalidated) {
    m_widget->m_invalidate.AppendListener(&m_invalidateCommand);
}

CLightWidget::CRecursiveGraphics::~CRecursiveGraphics() {
    m_widget->m_invalidate.RemoveListener(&m_invalidateCommand);
    ReleaseCache();
}

// Count and bitmap are given up together to keep them in step, and the next bitmap starts without
// a picture, hence dirty.
void CLightWidget::CRecursiveGraphics::ReleaseCache() {
    m_cachePixels.Release();
    m_cache.reset();
    m_dirty = true;
}

void CLightWidget::CRecursiveGraphics::OnWidgetInvalidated(const Core::C2DRectangle& rect) {
    // Marked before the listeners are told, so that one which draws at once does not get the old
    // picture.
    m_dirty = true;
    m_invalidate.Notify(rect);
}

bool CLightWidget::CRecursiveGraphics::IsTransparent() {
    return m_widget->GetGraphics().IsTransparent();
}

Core::C2DSize CLightWidget::CRecursiveGraphics::GetSize() const {
    return m_widget->GetGraphics().GetSize();
}

Core::IEventProvider& CLightWidget::CRecursiveGraphics::GetSizeChangedEvent() {
    return m_widget->GetGraphics().GetSizeChangedEvent();
}

void CLightWidget::CRecursiveGraphics::SetSize(const Core::C2DSize& size) {
    m_widget->GetGraphics().SetSize(size);
}

void CLightWidget::CRecursiveGraphics::SetBuffered(bool buffered) {
    if (buffered == m_buffered)
        return;
    m_buffered = buffered;
    if (!buffered)
        ReleaseCache();
}

// Unbuffered, the widget's own content has to take the opacity, so a widget with children is
// refused: they would stay solid. Buffered, it applies to the cached picture. On false the stored
// opacity is unchanged.
bool CLightWidget::CRecursiveGraphics::SetOpacity(double opacity) {
    if (!m_buffered) {
        if (!m_widget->m_children.empty())
            return false;
        if (!m_widget->GetGraphics().SetOpacity(opacity))
            return false;
    }
    m_widget->m_opacity = opacity;
    return true;
}

void CLightWidget::CRecursiveGraphics::SetScale(double scale) {
    m_widget->GetGraphics().SetScale(scale);
    SetScaleOfDescendants(*m_widget, scale);
}

void CLightWidget::CRecursiveGraphics::SetScaleOfDescendants(ILightWidget& widget, double scale) {
    ChildrenIterator children(widget.CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next()) {
        ILightWidget& child = *children->GetCurrent();
        child.GetGraphics().SetScale(scale);
        SetScaleOfDescendants(child, scale);
    }
}

bool CLightWidget::CRecursiveGraphics::HitTest(const Core::C2DPoint& point) {
    if (m_widget->GetGraphics().HitTest(point))
        return true;
    ChildrenIterator children(m_widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next()) {
        ILightWidget& child = *children->GetCurrent();
        const Core::C2DPoint position = child.GetPosition();
        if (child.GetRecursiveGraphics().HitTest({point.x - position.x, point.y - position.y}))
            return true;
    }
    return false;
}

void CLightWidget::CRecursiveGraphics::ClipOutOpaqueArea(Graphics::IDrawSurface& surface,
                                                         const Core::C2DPoint& origin,
                                                         const Core::C2DRectangle& clip) {
    // A hidden, faded or differently blended widget may let what lies behind it show, so nothing
    // is cut out for it.
    if (!m_widget->m_visible || m_widget->m_opacity != 1.0 || m_widget->m_blendMode != 2)
        return;
    Graphics::I2DGraphics& content = m_widget->GetGraphics();
    if (!content.IsTransparent()) {
        content.ClipOutOpaqueArea(surface, origin, clip);
        return;
    }
    // Transparent content hides nothing, but opaque children may, inside this widget only: origin
    // (10, 10), size 100 by 50 and a clip of 60 by 40 from (0, 0) leave 50 by 30 from (10, 10).
    const Core::C2DRectangle area =
        Core::C2DRectangle::Intersection(Core::C2DRectangle(origin, content.GetSize()), clip);
    if (area.width > 0 && area.height > 0)
        ClipOutOpaqueChildren(*m_widget, surface, origin, area);
}

void CLightWidget::CRecursiveGraphics::ClipOutOpaqueChildren(ILightWidget& parent,
                                                             Graphics::IDrawSurface& surface,
                                                             const Core::C2DPoint& origin,
                                                             const Core::C2DRectangle& clip) {
    ChildrenIterator children(parent.CreateChildrenIterator());
    for (children->First(); !children->IsEnd() && !surface.IsClipEmpty(); children->Next()) {
        ILightWidget& child = *children->GetCurrent();
        if (!child.IsVisible())
            continue;
        const Core::C2DPoint position = child.GetPosition();
        child.GetRecursiveGraphics().ClipOutOpaqueArea(
            surface, {origin.x + position.x, origin.y + position.y}, clip);
    }
}

void CLightWidget::CRecursiveGraphics::Draw(Graphics::IDrawSurface& surface) {
    if (!m_widget->m_visible)
        return;
    Graphics::I2DGraphics& content = m_widget->GetGraphics();
    const Core::C2DSize size = content.GetSize();
    surface.SaveState();
    surface.ClipToRectangle(Core::C2DRectangle(0, 0, size.width, size.height));

    const double opacity = m_widget->m_opacity;
    const bool hasChildren = !m_widget->m_children.empty();
    // The opacity must be applied once: 0.5 on both the content and the cached picture would give
    // 0.25. Only a childless unbuffered widget tries to fade its own content, and selfOpacity
    // tells whether it could.
    bool selfOpacity = false;
    if (hasChildren || m_buffered)
        content.SetOpacity(1.0);
    else
        selfOpacity = content.SetOpacity(opacity);
    // A blend mode other than 2 has to apply to the finished group and not to its parts in turn,
    // so with children it forces the cache.
    const bool overOrLeaf = m_widget->m_blendMode == 2 || !hasChildren;
    surface.GetSettings().SetBlendMode(m_widget->m_blendMode);

    if (!m_buffered && (opacity >= 1.0 || selfOpacity) && overOrLeaf)
        DrawContentAndChildren(surface);
    else if (opacity > 0.0)
        DrawThroughCache(surface, opacity);
    surface.RestoreState();
}

void CLightWidget::CRecursiveGraphics::DrawThroughCache(Graphics::IDrawSurface& surface,
                                                        double opacity) {
    // Zero sizes are ordinary layout results, and a scale by 0 (or by 0 / 0) would leave the
    // target's context in a lasting error state that blanks the rest of the paint.
    const Core::C2DSize logical = GetSize();
    if (logical.width <= 0 || logical.height <= 0)
        return;
    const Geometry::Point<double> deviceScale = surface.GetDeviceScale();
    double scaleX = 1.0;
    double scaleY = 1.0;
    Core::C2DSize pixels = logical;
    // The cache is sized in device pixels to stay sharp: 100 by 40 at scale 1.5 gives 150 by 60.
    // With a zero in either scale, the logical size and scale 1 are kept.
    if (deviceScale.x != 0.0 && deviceScale.y != 0.0) {
        scaleX = deviceScale.x;
        scaleY = deviceScale.y;
        pixels = Core::C2DSize(Core::RoundToPixel(logical.width * scaleX),
                               Core::RoundToPixel(logical.height * scaleY));
    }
    if (scaleX <= 0.0 || scaleY <= 0.0 || pixels.width <= 0 || pixels.height <= 0)
        return;
    const double area = static_cast<double>(pixels.width) * pixels.height;
    if (area > Graphics::kMaxBufferPixels) {
        // A widget laid out larger than a screen is cached coarser: drawn the same, only
        // softer, in a bounded buffer.
        const double shrink = std::sqrt(Graphics::kMaxBufferPixels / area);
        // The factor is a square root because it applies to both sides: at four times the bound it
        // is 0.5, and halving each side quarters the area.
        pixels = Core::C2DSize(std::max(1, static_cast<int>(pixels.width * shrink)),
                               std::max(1, static_cast<int>(pixels.height * shrink)));
        // Worked out again from the truncated sizes, so that the content fills the bitmap exactly.
        scaleX = static_cast<double>(pixels.width) / logical.width;
        scaleY = static_cast<double>(pixels.height) / logical.height;
    }

    if (m_cache && m_cache->GetSize() != pixels)
        ReleaseCache();
    if (!m_cache) {
        m_dirty = true;
        m_cache = std::make_unique<Graphics::CDIBBitmap>(pixels, 32);
        // Counted in the total of the tree (one skin) it is drawn in.
        std::shared_ptr<long long> total = m_widget->GetCachedPixelsTotal();
        if (!total)
            total = std::make_shared<long long>(0);
        m_cachePixels.Keep(std::move(total), static_cast<long long>(pixels.width) * pixels.height);
    }
    // An empty bitmap is refused here, since its sizes are divisors further down.
    const Core::C2DSize cacheSize = m_cache->GetSize();
    if (cacheSize.width <= 0 || cacheSize.height <= 0)
        return;
    // A clean buffered cache is reused as it is, while an unbuffered widget is painted again each
    // time. If no surface is made, the dirty mark stays and the next draw tries again.
    if (m_dirty || !m_buffered) {
        // For a transparent widget the previous picture would otherwise show through the new one.
        if (m_widget->IsTransparent())
            m_cache->Clear();
        std::unique_ptr<Graphics::IDrawSurface> cacheSurface(m_cache->CreateDrawSurface());
        if (cacheSurface) {
            cacheSurface->GetTransform().Scale(scaleX, scaleY);
            DrawContentAndChildren(*cacheSurface);
            cacheSurface.reset();
            m_dirty = false;
        }
    }
    // Undoes the cache's scale: 100 / 150 times a device scale of 1.5 is one cache pixel per
    // device pixel. From here on the surface, and so the clip below, counts in cache pixels.
    surface.GetTransform().Scale(static_cast<double>(logical.width) / cacheSize.width,
                                 static_cast<double>(logical.height) / cacheSize.height);
    surface.GetSource().SetBitmap(m_cache.get(), 0, 0, Graphics::kExtendNone,
                                  Graphics::kFilterBilinear);
    surface.ClipToRectangle(Core::C2DRectangle(0, 0, cacheSize.width, cacheSize.height));
    if (opacity != 1.0)
        surface.PaintWithAlpha(opacity);
    else
        surface.Paint();
    // Past the tree's total a cache is not kept: the widget is drawn through it this once, so
    // that the memory of a paint never grows with the number of buffered widgets.
    if (m_cachePixels.IsTotalPastBound())
        ReleaseCache();
}

void CLightWidget::CRecursiveGraphics::DrawContentAndChildren(Graphics::IDrawSurface& surface) {
    ChildrenIterator children(m_widget->CreateChildrenIterator());
    surface.SaveState();
    const Core::C2DSize size = GetSize();
    {
        Graphics::CClipOutBatch holes(surface);
        ClipOutOpaqueChildren(*m_widget, surface, {0, 0},
                              Core::C2DRectangle(0, 0, size.width, size.height));
    }
    // An empty clip means the opaque children cover all that needs painting, and the widget's own
    // content is skipped.
    if (!surface.IsClipEmpty()) {
        const Geometry::Point<double> deviceScale = surface.GetDeviceScale();
        if (!IsWhole(deviceScale.x) || !IsWhole(deviceScale.y)) {
            // At fractional scales clipped-out children would leave seams along their edges:
            // the parent is painted under them instead.
            surface.RestoreState();
            surface.SaveState();
        }
        m_widget->GetGraphics().Draw(surface);
    }
    // The holes are dropped again, or the children could not paint in the very area cut out for
    // them.
    surface.RestoreState();

    for (children->First(); !children->IsEnd(); children->Next()) {
        ILightWidget& child = *children->GetCurrent();
        if (!child.IsVisible())
            continue;
        surface.SaveState();
        // Given in the parent's coordinates, so it has to come before the translation. A child
        // outside the area being painted leaves an empty clip and is skipped.
        surface.ClipToRectangle(Core::C2DRectangle(child.GetPosition(), child.GetSize()));
        if (!surface.IsClipEmpty()) {
            const Core::C2DPoint position = child.GetPosition();
            surface.GetTransform().Translate(position.x, position.y);
            child.GetRecursiveGraphics().Draw(surface);
        }
        surface.RestoreState();
    }
}

} // namespace Tovik::GUI
