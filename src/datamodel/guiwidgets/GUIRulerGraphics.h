#pragma once

#include "core/Command.h"
#include "core/text/Color.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/TextDrawer.h"

#include <string>
#include <vector>

namespace Tovik::DataModel::Controls {
class IParamViewerConfig;
}

namespace Tovik::DataModel::GUIWidgets {

// Writes the values of an axis as text labels, one per axis position, where a grid on the same
// axis draws its lines: a private parameter takes the axis's parameter information and each
// label's value, and the parameter's text viewer (with its checked number format) gives the
// text. At most one label per pixel column or row, so wide integer axes stay cheap.
//
// Borrows the axis configuration, which must outlive it. GUI thread only.
class CGUIRulerGraphics : public Graphics::C2DGraphicsBase {
public:
    enum EOrientation { kHorizontal = 0, kVertical = 1 };

    CGUIRulerGraphics(Controls::IParamViewerConfig& config, int orientation);
    ~CGUIRulerGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override { return m_textDrawer.SetOpacity(opacity); }
    bool IsTransparent() override { return true; }
    void SetScale(double scale) override { m_textDrawer.SetScale(scale); }

    void SetOrientation(int orientation);
    int GetOrientation() const { return m_orientation; }
    // Pixels kept free at both ends of the axis.
    void SetMargin(int margin);
    int GetMargin() const { return m_margin; }
    // Labels centred on their positions along the axis.
    void SetCentered(bool centered);
    bool IsCentered() const { return m_centered; }
    void SetColor(const Core::CColor& color);
    void SetFont(const Graphics::IFont& font);
    const Graphics::IFont& GetFont() const { return m_textDrawer.GetFont(); }
    // Makes the ruler as high as its text.
    void AdjustHeightToText();

    Controls::CParamTextViewer& GetTextViewer() { return m_textViewer; }
    Graphics::CTextDrawer& GetTextDrawer() { return m_textDrawer; }
    // The labels the last draw wrote, in the order it wrote them (the origin's first): what the
    // ruler shows, where a check of the rendered editor compares text without its pixels.
    const std::vector<std::string>& GetDrawnLabels() const { return m_drawnLabels; }

private:
    void Redraw() { Invalidate(); }
    void MakeLabel(double position);
    void DrawLabel(Graphics::IDrawSurface& surface);

    int m_orientation;
    Controls::IParamViewerConfig& m_config;
    Objects::CCaptureParam m_param;
    int m_margin = 0;
    bool m_centered = true;
    Controls::CParamTextViewer m_textViewer;
    Graphics::CTextDrawer m_textDrawer;
    Core::TCommand<CGUIRulerGraphics> m_redrawCommand;
    std::vector<std::string> m_drawnLabels;
};

} // namespace Tovik::DataModel::GUIWidgets
