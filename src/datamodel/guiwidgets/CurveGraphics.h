#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/text/Color.h"
#include "graphics/drawing/CurvePlotter.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::DataModel::Controls {
class ICurveViewer;
}

namespace Tovik::DataModel::GUIWidgets {

// Draws the curve of a curve viewer as a line, a bar graph or a filled area over the whole
// graphics, sampling only the part inside the surface's clip. Non-finite values are drawn a full
// axis outside the graph. Redraws when the viewer changes; reports zoomed-out pixels through the
// extra-pixels event.
//
// Borrows the viewer, which must outlive it. GUI thread only.
class CCurveGraphics : public Graphics::C2DGraphicsBase, private Graphics::ICurvePlotSource {
public:
    explicit CCurveGraphics(Controls::ICurveViewer& viewer);
    ~CCurveGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    // Near the line, or between the curve and the origin row for bars and areas; always computed
    // for the horizontal layout.
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }
    void SetScale(double) override {}

    void SetColor(const Core::CColor& color);
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; kept for the skin, drawn solid.
    void SetPenStyle(int style);
    // Graphics::ECurvePlotStyle; any other value draws nothing.
    void SetGraphStyle(int style);
    void SetAntiAlias(bool on);
    bool IsAntiAlias() const { return m_antiAlias; }
    // The cairo mode used when antialiasing is on (6 best, 4 fast); 0 is stored without redraw.
    void SetAntiAliasMode(int mode);
    // Samples per pixel along a continuous x axis.
    void SetSampleRate(float rate);
    void SetLineWidth(double width);

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChanged; }

private:
    double GetCurveValue(double position, bool clip) const override;
    double GetBaseline() const override;
    void NotifyExtraPixels() { m_extraPixelsChanged.Notify(); }
    void Redraw() { Invalidate(); }
    template <class T>
    void Change(T& field, const T& value);

    Controls::ICurveViewer& m_viewer;
    Core::CColor m_color;
    int m_penStyle = 0;
    int m_graphStyle = Graphics::kCurvePlotLine;
    Core::CEventProvider m_extraPixelsChanged;
    float m_sampleRate = 1.0f;
    double m_opacity = 1.0;
    bool m_antiAlias = false;
    int m_antiAliasMode = 6;
    double m_lineWidth = 1.0;
    Core::TCommand<CCurveGraphics> m_extraPixelsCommand;
    Core::TCommand<CCurveGraphics> m_redrawCommand;
};

// Replaces a non-finite curve position so that it lands beyond the top (+infinity) or the bottom
// (NaN, -infinity) of the graph.
double FiniteCurvePosition(double position);

} // namespace Tovik::DataModel::GUIWidgets
