#pragma once

#include "core/Command.h"
#include "datamodel/guiwidgets/PlotGraphicsBase.h"

namespace Tovik::DataModel::Controls {
class ICurveViewer;
}

namespace Tovik::DataModel::GUIWidgets {

// Plots one curve against another: both are read at the same fractions of their x axes, the
// first curve's value giving the horizontal coordinate and the second's the vertical one. The
// points are drawn as square dots (as wide as the line) or joined by segments. Non-finite
// positions are drawn a full axis outside the graph, as the curve graph draws them.
//
// Borrows both viewers, which must outlive it. GUI thread only.
class CXYCurvesGraphics : public CPlotGraphicsBase {
public:
    enum EGraphStyle { kDots = 0, kCurve = 1 };
    // At most this many points per paint, whatever the published positions count asks for.
    static constexpr int kMaxPointsPerPaint = 65536;

    CXYCurvesGraphics(Controls::ICurveViewer& xViewer, Controls::ICurveViewer& yViewer);
    ~CXYCurvesGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }

    void SetGraphStyle(int style);
    int GetGraphStyle() const { return m_graphStyle; }
    void SetPositionsCount(int count);
    int GetPositionsCount() const { return m_positionsCount; }

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;

private:
    Controls::ICurveViewer& m_xViewer;
    Controls::ICurveViewer& m_yViewer;
    int m_graphStyle = kDots;
    int m_positionsCount = 1024;
    Core::TCommand<CXYCurvesGraphics> m_extraPixelsCommand;
    Core::TCommand<CXYCurvesGraphics> m_redrawCommand;
};

} // namespace Tovik::DataModel::GUIWidgets
