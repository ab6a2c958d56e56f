#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/text/Color.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::DataModel::Controls {
class IParamViewerConfig;
}

namespace Tovik::DataModel::GUIWidgets {

// Draws a grid aligned with the positions of two axes: main lines one position apart counted
// outwards from each axis's origin (the default value's position), subdivision lines between
// them and an origin line, each kind in its own colour and width. At most one line is drawn per
// pixel column or row, so an axis of millions of positions costs no more than its pixels.
//
// Borrows both configurations, which must outlive it. GUI thread only.
class CGridGraphics : public Graphics::C2DGraphicsBase {
public:
    CGridGraphics(Controls::IParamViewerConfig& xConfig, Controls::IParamViewerConfig& yConfig);
    ~CGridGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }
    void SetScale(double) override {}

    void SetXLinesOn(bool on);
    void SetYLinesOn(bool on);
    void SetColor(const Core::CColor& color);
    void SetOriginColor(const Core::CColor& color);
    void SetSubdivColor(const Core::CColor& color);
    // Pen styles as the curve graph's; kept for the skin, every line is solid.
    void SetPenStyle(int style);
    void SetOriginPenStyle(int style);
    void SetSubdivPenStyle(int style);
    void SetLineWidth(double width);
    void SetOriginLineWidth(double width);
    void SetSubdivLineWidth(double width);
    bool IsXLinesOn() const { return m_xLinesOn; }
    bool IsYLinesOn() const { return m_yLinesOn; }
    // The main lines (0), the origin line (1) and the subdivision lines (2).
    const Core::CColor& GetColor(int line) const { return Style(line).color; }
    int GetPenStyle(int line) const { return Style(line).penStyle; }
    double GetLineWidth(int line) const { return Style(line).width; }
    void SetXSubdivCount(int count);
    void SetYSubdivCount(int count);
    int GetXSubdivCount() const { return m_xSubdivCount; }
    int GetYSubdivCount() const { return m_ySubdivCount; }

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChanged; }

private:
    struct SStyle {
        Core::CColor color;
        int penStyle = 0;
        double width = 1.0;
    };
    struct SAxis;
    const SStyle& Style(int line) const {
        return line == 1 ? m_origin : line == 2 ? m_subdiv : m_line;
    }

    void ApplyStyle(Graphics::IDrawSurface& surface, const SStyle& style) const;
    void DrawAxis(Graphics::IDrawSurface& surface, const SAxis& axis) const;
    void NotifyExtraPixels() { m_extraPixelsChanged.Notify(); }
    void Redraw() { Invalidate(); }
    template <class T>
    void Change(T& field, const T& value);

    Controls::IParamViewerConfig& m_xConfig;
    Controls::IParamViewerConfig& m_yConfig;
    bool m_xLinesOn = true;
    bool m_yLinesOn = true;
    SStyle m_line;
    SStyle m_origin;
    SStyle m_subdiv;
    Core::CEventProvider m_extraPixelsChanged;
    int m_xSubdivCount = 0;
    int m_ySubdivCount = 0;
    Core::TCommand<CGridGraphics> m_extraPixelsCommand;
    Core::TCommand<CGridGraphics> m_redrawCommand;
    double m_opacity = 1.0;
};

} // namespace Tovik::DataModel::GUIWidgets
