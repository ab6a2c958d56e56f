#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/text/Color.h"
#include "graphics/drawing/Graphics2D.h"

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
class CXYCurvesGraphics : public Graphics::C2DGraphicsBase {
public:
    enum EGraphStyle { kDots = 0, kCurve = 1 };
    // At most this many points per paint, whatever the published positions count asks for.
    static constexpr int kMaxPointsPerPaint = 65536;

    CXYCurvesGraphics(Controls::ICurveViewer& xViewer, Controls::ICurveViewer& yViewer);
    ~CXYCurvesGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }
    void SetScale(double) override {}

    void SetColor(const Core::CColor& color);
    // Kept for the skin; segments are solid.
    void SetPenStyle(int style);
    void SetGraphStyle(int style);
    int GetGraphStyle() const { return m_graphStyle; }
    void SetAntiAlias(bool on);
    bool IsAntiAlias() const { return m_antiAlias; }
    // The cairo mode used when antialiasing is on (6 best, 4 fast); 0 is stored without redraw.
    void SetAntiAliasMode(int mode);
    void SetPositionsCount(int count);
    int GetPositionsCount() const { return m_positionsCount; }
    void SetLineWidth(double width);

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChanged; }

private:
    void NotifyExtraPixels() { m_extraPixelsChanged.Notify(); }
    void Redraw() { Invalidate(); }
    template <class T>
    void Change(T& field, const T& value);

    Controls::ICurveViewer& m_xViewer;
    Controls::ICurveViewer& m_yViewer;
    Core::CColor m_color;
    int m_penStyle = 0;
    int m_graphStyle = kDots;
    Core::CEventProvider m_extraPixelsChanged;
    bool m_antiAlias = false;
    int m_antiAliasMode = 6;
    int m_positionsCount = 1024;
    double m_opacity = 1.0;
    double m_lineWidth = 1.0;
    Core::TCommand<CXYCurvesGraphics> m_extraPixelsCommand;
    Core::TCommand<CXYCurvesGraphics> m_redrawCommand;
};

} // namespace Tovik::DataModel::GUIWidgets
