#pragma once

#include "core/text/Color.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::Graphics {

// Fills its whole area with one colour: the background of WIDGET elements, panes and dialogs.
// Its area always counts as opaque for clipping, also when it lets clicks through. The owner
// sets its size. GUI thread only.
class CColorDrawer : public C2DGraphicsBase {
public:
    CColorDrawer(const Core::CColor& color, bool hitTestable)
        : m_color(color)
        , m_hitTestable(hitTestable) {}

    Core::CColor GetColor() const { return m_color; }
    void SetColor(const Core::CColor& color);

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return false; }

private:
    Core::CColor m_color;
    bool m_hitTestable;
    double m_opacity = 1.0;
};

// A one-pixel rectangle outline along the edges of its area (a selection rectangle). Never hit by
// the mouse; transparent inside. The owner sets its size. GUI thread only.
class C2DRectangleGraphics : public C2DGraphicsBase {
public:
    C2DRectangleGraphics() = default;

    void SetColor(const Core::CColor& color);

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }

private:
    Core::CColor m_color{255, 255, 255};
    double m_opacity = 1.0;
};

} // namespace Tovik::Graphics
