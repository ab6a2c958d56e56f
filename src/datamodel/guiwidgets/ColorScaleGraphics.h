#pragma once

#include "core/Command.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/HSVColorRange.h"

namespace Tovik::DataModel::Controls {
class IParamViewerConfig;
} // namespace Tovik::DataModel::Controls

namespace Tovik::DataModel::GUIWidgets {

// A colour legend: the gradient of an HSV colour range along the graphics, from the lowest
// position of the configured parameter (left, or bottom when vertical) to its highest. The colour
// of a position is that of the parameter's value normalised linearly between its minimum and
// maximum, as a colour map showing that parameter by value colours it. One line of colours (one
// per pixel of the length, or one per visible position when fewer) is stretched across the
// thickness with bilinear filtering. Redraws when the configuration changes and when a colour or
// the orientation changes.
//
// Borrows the configuration, which must outlive it. GUI thread only.
class CColorScaleGraphics : public Graphics::C2DGraphicsBase {
public:
    explicit CColorScaleGraphics(Controls::IParamViewerConfig& config);
    ~CColorScaleGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override;
    // Transparent while nothing is drawn (no parameter, no length) or the opacity is below 1.
    bool IsTransparent() override;
    void SetScale(double) override {}

    // Each call redraws, even with the colour already set.
    const Graphics::CHSVColorRange& GetColorRange() const { return m_colorRange; }
    void SetLowColor(const Core::CColor& color);
    void SetHighColor(const Core::CColor& color);
    // 0 horizontal (low at the left), 1 vertical (low at the bottom).
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_orientation; }

private:
    // The colours of the line: 0 unbound.
    int GetColorCount() const;
    void Redraw() { Invalidate(); }

    Core::TCommand<CColorScaleGraphics> m_redrawCommand;
    int m_orientation = 0;
    Controls::IParamViewerConfig& m_config;
    Graphics::CHSVColorRange m_colorRange;
    Graphics::CDIBBitmap m_bitmap{Core::C2DSize(0, 0), 32};
    double m_opacity = 1.0;
};

} // namespace Tovik::DataModel::GUIWidgets
