#pragma once

#include "core/Command.h"
#include "datamodel/guiwidgets/PlotGraphicsBase.h"
#include "graphics/drawing/CurvePlotter.h"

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
class CCurveGraphics : public CPlotGraphicsBase, private Graphics::ICurvePlotSource {
public:
    explicit CCurveGraphics(Controls::ICurveViewer& viewer);
    ~CCurveGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    // Near the line, or between the curve and the origin row for bars and areas; always computed
    // for the horizontal layout.
    bool HitTest(const Core::C2DPoint& point) override;

    // Graphics::ECurvePlotStyle; any other value draws nothing.
    void SetGraphStyle(int style);
    int GetGraphStyle() const { return m_graphStyle; }
    // Samples per pixel along a continuous x axis.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_sampleRate; }

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;

private:
    double GetCurveValue(double position, bool clip) const override;
    double GetBaseline() const override;

    Controls::ICurveViewer& m_viewer;
    int m_graphStyle = Graphics::kCurvePlotLine;
    float m_sampleRate = 1.0f;
    Core::TCommand<CCurveGraphics> m_extraPixelsCommand;
    Core::TCommand<CCurveGraphics> m_redrawCommand;
};

// Replaces a non-finite curve position so that it lands beyond the top (+infinity) or the bottom
// (NaN, -infinity) of the graph.
double FiniteCurvePosition(double position);

} // namespace Tovik::DataModel::GUIWidgets
