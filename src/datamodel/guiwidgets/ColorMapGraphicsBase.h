#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "core/text/Color.h"
#include "graphics/drawing/CachedPixels.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/HSVColorRange.h"

namespace Tovik::DataModel::Controls {
class IParamViewerConfig;
} // namespace Tovik::DataModel::Controls

namespace Tovik::GUI {
class CLightWidget;
} // namespace Tovik::GUI

namespace Tovik::DataModel::GUIWidgets {

// What the two colour maps share: the low and high colours kept in an HSV colour range, the
// samples per pixel along a continuous axis, whether the stretched map is smoothed, the opacity the
// map applies itself, and how far a zoomed map exceeds the graphics (for scroll bars). A change of
// a colour or of the sample rate notifies the changed event and asks for a redraw; the extra-pixels
// event follows the size and the viewer's zoom.
//
// Borrows the viewer's x and y configurations and its zoom event, which must outlive it. Every
// point of the map is drawn: hit tests always answer true. GUI thread only.
class CColorMapGraphicsBase : public Graphics::C2DGraphicsBase {
public:
    ~CColorMapGraphicsBase() override;

    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override;
    void SetScale(double) override {}

    void SetLowColor(const Core::CColor& color);
    void SetHighColor(const Core::CColor& color);
    const Core::CColor& GetLowColor() const { return m_lowColor; }
    const Core::CColor& GetHighColor() const { return m_highColor; }
    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_sampleRate; }
    // On (as built): the map is stretched to its size with a smooth filter; off: each sample
    // covers its pixels with its own colour.
    void SetAntiAlias(bool on);
    bool IsAntiAlias() const { return m_antiAlias; }

    double GetXExtraPixels() const;
    double GetYExtraPixels() const;
    Core::IEventProvider& GetExtraPixelsChangedEvent() { return m_extraPixelsChanged; }
    // After a change of a colour or of the sample rate.
    Core::IEventProvider& GetChangedEvent() { return m_changed; }

    // The widget showing the map (borrowed; it owns the map): the map's samples count in the
    // total of buffers kept by its tree. Without one they count nowhere.
    void SetShowingWidget(GUI::CLightWidget* widget) { m_showingWidget = widget; }

protected:
    CColorMapGraphicsBase(const Controls::IParamViewerConfig& xConfig,
                          const Controls::IParamViewerConfig& yConfig,
                          Core::IEventProvider& zoomChanged);

    const Graphics::CHSVColorRange& GetColorRange() const { return m_colorRange; }
    double GetOpacity() const { return m_opacity; }
    // The filter that stretches the map's samples to its size.
    int GetStretchFilter() const;
    // Cuts a grid of samples down to what the showing widget's tree leaves of its buffers'
    // total and counts the grid there: past the total a map is sampled coarser, so that the
    // samples kept and computed on a paint never grow with the number of maps.
    void FitGridToCachedTotal(int& first, int& second);

private:
    void NotifyChange();
    void NotifyExtraPixels() { m_extraPixelsChanged.Notify(); }

    const Controls::IParamViewerConfig& m_xConfig;
    const Controls::IParamViewerConfig& m_yConfig;
    Core::IEventProvider& m_zoomChanged;
    Core::CColor m_lowColor;
    Core::CColor m_highColor{255, 255, 255};
    Core::CEventProvider m_changed;
    Core::CEventProvider m_extraPixelsChanged;
    float m_sampleRate = 1.0f;
    bool m_antiAlias = true;
    Core::TCommand<CColorMapGraphicsBase> m_extraPixelsCommand;
    Graphics::CHSVColorRange m_colorRange;
    double m_opacity = 1.0;
    GUI::CLightWidget* m_showingWidget = nullptr;
    Graphics::CCachedPixels m_gridPixels;
};

} // namespace Tovik::DataModel::GUIWidgets
