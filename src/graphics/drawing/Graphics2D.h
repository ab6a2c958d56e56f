#pragma once

#include "core/EventProvider.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/SizeInterfaces.h"

namespace Tovik::Graphics {

class IDrawSurface;

// Something that draws itself on a surface at its origin and can be hit by the mouse.
class I2DDrawer {
public:
    virtual void Draw(IDrawSurface& surface) = 0;
    virtual bool HitTest(const Core::C2DPoint& point) = 0;
    // True when the drawer applies the opacity itself; false when the caller must draw it
    // through a buffer to fade it.
    virtual bool SetOpacity(double opacity) = 0;
    virtual ~I2DDrawer() = default;
};

using CRedrawRequestEvent = Core::TArgEventProvider<const Core::C2DRectangle&>;

// The content a light widget shows: text, images, colours, graphs, canvases, placeholders. A
// graphics never redraws itself: it asks for redraws of a rectangle (its own coordinates)
// through the invalidate event, which the widget showing it listens to.
//
// GUI thread only. Action icons are graphics too: a description that owns one deletes it through
// this class's virtual destructor.
class I2DGraphics : public virtual I2DDrawer, public virtual I2DSize {
public:
    virtual CRedrawRequestEvent& GetInvalidateEvent() = 0;
    virtual bool IsTransparent() = 0;
    // Removes from the surface's clip the part this graphics covers opaquely when placed at the
    // origin, within the clip rectangle (the surface's coordinates).
    virtual void ClipOutOpaqueArea(IDrawSurface& surface, const Core::C2DPoint& origin,
                                   const Core::C2DRectangle& clip) = 0;
    virtual void SetScale(double scale) = 0;
    ~I2DGraphics() override = default;
};

// The base of every graphics object: the size with its change event, the redraw requests, and
// the default answers (no opacity of its own, no scale). Drawing, hit testing and transparency
// belong to each derived class. GUI thread only.
class C2DGraphicsBase : public virtual I2DGraphics {
public:
    C2DGraphicsBase() = default;
    ~C2DGraphicsBase() override = default;

    C2DGraphicsBase(const C2DGraphicsBase&) = delete;
    C2DGraphicsBase& operator=(const C2DGraphicsBase&) = delete;

    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChanged; }
    // A size that differs from the stored one is stored with negative sides as 0, then notified.
    void SetSize(const Core::C2DSize& size) override;
    bool SetOpacity(double opacity) override;
    CRedrawRequestEvent& GetInvalidateEvent() override { return m_redrawRequest; }
    void ClipOutOpaqueArea(IDrawSurface& surface, const Core::C2DPoint& origin,
                           const Core::C2DRectangle& clip) override;
    void SetScale(double scale) override;

    // Asks for a redraw of the whole graphics (also of an empty one).
    void Invalidate();

private:
    Core::C2DSize m_size;
    Core::CEventProvider m_sizeChanged;
    CRedrawRequestEvent m_redrawRequest;
};

// Draws nothing: the content of empty widgets, transparent and mouse sensitive as asked.
class C2DEmptyGraphics : public C2DGraphicsBase {
public:
    C2DEmptyGraphics(bool transparent, bool mouseSensitive)
        : m_transparent(transparent)
        , m_mouseSensitive(mouseSensitive) {}

    void Draw(IDrawSurface& surface) override;
    // Inside the size, when mouse sensitive.
    bool HitTest(const Core::C2DPoint& point) override;
    // Nothing to fade: no buffer needed.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return m_transparent; }

private:
    bool m_transparent;
    bool m_mouseSensitive;
};

} // namespace Tovik::Graphics
