#pragma once

#include "core/EventProvider.h"
#include "core/text/Color.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::DataModel::GUIWidgets {

// What the curve plots share: one stroke and fill colour with its opacity, the line width, the
// antialiasing, the pen style kept for the skin (every line is solid), and the event that
// reports a possible change of the zoomed-out pixels. Every setter that changes a value asks
// for one redraw. GUI thread only.
class CPlotGraphicsBase : public Graphics::C2DGraphicsBase {
public:
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return true; }
    void SetScale(double) override {}

    void SetColor(const Core::CColor& color) { Change(m_color, color); }
    const Core::CColor& GetColor() const { return m_color; }
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
    void SetPenStyle(int style) { Change(m_penStyle, style); }
    int GetPenStyle() const { return m_penStyle; }
    void SetAntiAlias(bool on) { Change(m_antiAlias, on); }
    bool IsAntiAlias() const { return m_antiAlias; }
    // The cairo mode used when antialiasing is on (6 best, 4 fast); 0 is stored without redraw.
    void SetAntiAliasMode(int mode);
    int GetAntiAliasMode() const { return m_antiAliasMode; }
    void SetLineWidth(double width) { Change(m_lineWidth, width); }
    double GetLineWidth() const { return m_lineWidth; }
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChanged; }

protected:
    // Colour, opacity, line width and antialiasing (none when off).
    void ApplyStroke(Graphics::IDrawSurface& surface) const;
    void NotifyExtraPixels() { m_extraPixelsChanged.Notify(); }
    void Redraw() { Invalidate(); }
    template <class T>
    void Change(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        Invalidate();
    }

private:
    Core::CColor m_color;
    int m_penStyle = 0;
    Core::CEventProvider m_extraPixelsChanged;
    double m_opacity = 1.0;
    bool m_antiAlias = false;
    int m_antiAliasMode = 6;
    double m_lineWidth = 1.0;
};

} // namespace Tovik::DataModel::GUIWidgets
