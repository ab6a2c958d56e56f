/*
 * Keeps the look settings of a colour map and reports when they or its zoomed size change. The
 * colour, sample rate and anti-alias setters store a new value and go through NotifyChange. Size
 * and zoom changes share one command that leads to NotifyExtraPixels, since the extra pixels
 * depend on both. The two colours are held twice, as members and in m_colorRange, and both copies
 * must be set together.
 */
#include "datamodel/guiwidgets/ColorMapGraphicsBase.h"

#include "datamodel/guiwidgets/ColorMapPixels.h"
#include "datamodel/guiwidgets/SampleRate.h"

#include "datamodel/controls/ParamViewerConfig.h"
#include "graphics/drawing/DrawSurface.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

CColorMapGraphicsBase::CColorMapGraphicsBase(const Controls::IParamViewerConfig& xConfig,
                                             const Controls::IParamViewerConfig& yConfig,
                                             Core::IEventProvider& zoomChanged)
    : m_xConfig(xConfig)
    , m_yConfig(yConfig)
    , m_zoomChanged(zoomChanged)
    , m_extraPixelsCommand(this, &CColorMapGraphicsBase::NotifyExtraPixels) {
    GetSizeChangedEvent().AddListener(&m_extraPixelsCommand);
    m_zoomChanged.AddListener(&m_extraPixelsCommand);
    m_colorRange.SetLowColor(m_lowColor);
    m_colorRange.SetHighColor(m_highColor);
}

CColorMapGraphicsBase::~CColorMapGraphicsBase() {
    // The zoom event is borrowed, so it must still exist when this object is destroyed.
    m_zoomChanged.RemoveListener(&m_extraPixelsCommand);
    GetSizeChangedEvent().RemoveListener(&m_extraPixelsCommand);
}

bool CColorMapGraphicsBase::SetOpacity(double opacity) {
    m_opacity = opacity;
    return true;
}

void CColorMapGraphicsBase::SetLowColor(const Core::CColor& color) {
    if (color == m_lowColor)
        return;
    m_lowColor = color;
    m_colorRange.SetLowColor(color);
    NotifyChange();
}

void CColorMapGraphicsBase::SetHighColor(const Core::CColor& color) {
    if (color == m_highColor)
        return;
    m_highColor = color;
    m_colorRange.SetHighColor(color);
    NotifyChange();
}

void CColorMapGraphicsBase::SetSampleRate(float rate) {
    // Bounded before the comparison, so a request that comes out as the current rate causes no
    // notification.
    rate = BoundSampleRate(rate, m_sampleRate);
    if (rate == m_sampleRate)
        return;
    m_sampleRate = rate;
    NotifyChange();
}

void CColorMapGraphicsBase::SetAntiAlias(bool on) {
    if (on == m_antiAlias)
        return;
    m_antiAlias = on;
    NotifyChange();
}

int CColorMapGraphicsBase::GetStretchFilter() const {
    return m_antiAlias ? Graphics::kFilterBilinear : Graphics::kFilterNearest;
}

void CColorMapGraphicsBase::FitGridToCachedTotal(int& first, int& second) {
    // Null while there is no showing widget; GetRoom and Keep are called with it all the same.
    std::shared_ptr<long long> total =
        m_showingWidget ? m_showingWidget->GetCachedPixelsTotal() : nullptr;
    BoundGridSamples(first, second, m_gridPixels.GetRoom(total));
    // Records the size only after BoundGridSamples has settled it. The cast widens before
    // multiplying: 50000 by 50000 is 2500000000, more than a 32-bit int holds.
    m_gridPixels.Keep(std::move(total), static_cast<long long>(first) * second);
}

// A changed look shows at once, not only at the next change of the data.
void CColorMapGraphicsBase::NotifyChange() {
    m_changed.Notify();
    Invalidate();
}

double CColorMapGraphicsBase::GetXExtraPixels() const {
    // Zoom 1 gives no extra pixels; zoom 3 at a width of 200 gives 400, the part beyond the
    // visible width.
    return (m_xConfig.GetZoom() - 1) * GetSize().width;
}

double CColorMapGraphicsBase::GetYExtraPixels() const {
    return (m_yConfig.GetZoom() - 1) * GetSize().height;
}

} // namespace Tovik::DataModel::GUIWidgets
