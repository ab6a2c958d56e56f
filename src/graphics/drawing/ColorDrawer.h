#pragma once

#include "core/text/Color.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::Graphics {

// The colour and the opacity of the one-colour graphics below: both fade themselves.
class CColoredGraphicsBase : public C2DGraphicsBase {
public:
    Core::CColor GetColor() const { return m_color; }
    void SetColor(const Core::CColor& color);
    bool SetOpacity(double opacity) override;

protected:
    explicit CColoredGraphicsBase(const Core::CColor& color)
        : m_color(color) {}

    // Selects the colour at the opacity as the surface's source.
    void SelectColor(IDrawSurface& surface) const;

private:
    Core::CColor m_color;
    double m_opacity = 1.0;
};

// Fills its whole area with one colour: the background of WIDGET elements, panes and dialogs.
// Its area always counts as opaque for clipping, also when it lets clicks through. The owner
// sets its size. GUI thread only.
class CColorDrawer : public CColoredGraphicsBase {
public:
    CColorDrawer(const Core::CColor& color, bool hitTestable)
        : CColoredGraphicsBase(color)
        , m_hitTestable(hitTestable) {}

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool IsTransparent() override { return false; }

private:
    bool m_hitTestable;
};

// A one-pixel rectangle outline along the edges of its area (a selection rectangle), white
// until told otherwise. Never hit by the mouse; transparent inside. The owner sets its size.
// GUI thread only.
class C2DRectangleGraphics : public CColoredGraphicsBase {
public:
    C2DRectangleGraphics()
        : CColoredGraphicsBase(Core::CColor(255, 255, 255)) {}

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool IsTransparent() override { return true; }
};

} // namespace Tovik::Graphics
