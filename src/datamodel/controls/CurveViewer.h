#pragma once

#include "datamodel/controls/AxesViewer.h"
#include "datamodel/info/CurveInfo.h"

namespace Tovik::DataModel::Controls {

// The model side of a curve graph: where, in a box of normalised coordinates, the viewed curve
// passes, each axis mapped by its own configuration (response curve, scale, direction, discrete
// positions, zoom). The capture state is the curve's gesture, relayed.
class ICurveViewer : public virtual Core::IConstCapture {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // False: x runs left to right and values upwards; true: x runs downwards and values to the
    // right.
    virtual void SetOrientation(bool vertical) = 0;
    virtual bool GetOrientation() const = 0;
    virtual const IParamViewerConfig& GetXConfig() const = 0;
    virtual IParamViewerConfig& GetXConfig() = 0;
    virtual const IParamViewerConfig& GetYConfig() const = 0;
    virtual IParamViewerConfig& GetYConfig() = 0;
    virtual IConstCaptureCurve* GetCurve() const = 0;
    // The normalised height of the curve at a normalised abscissa.
    virtual double EvaluatePosition(double xPosition, bool clip) const = 0;
    virtual void ResetPositionsCounts() = 0;
    // After a value change, a display change or a connection.
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    // After a change of an axis configuration or of the visibility.
    virtual Core::IEventProvider& GetDisplayChangedEvent() = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() = 0;
};

// The viewer: its axes follow the axis descriptions of the connected curve. Ownership and
// threads as TAxesViewer; EvaluatePosition allocates nothing.
class CCurveViewer : public TAxesViewer<ICurveViewer, IConstCaptureCurve, 2> {
public:
    explicit CCurveViewer(IConstCaptureCurve* curve = nullptr);
    ~CCurveViewer() override;

    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    void SetOrientation(bool vertical) override;
    bool GetOrientation() const override { return m_vertical; }
    const IParamViewerConfig& GetXConfig() const override { return m_axes[0]; }
    IParamViewerConfig& GetXConfig() override { return m_axes[0]; }
    const IParamViewerConfig& GetYConfig() const override { return m_axes[1]; }
    IParamViewerConfig& GetYConfig() override { return m_axes[1]; }
    IConstCaptureCurve* GetCurve() const override { return m_object; }
    // Without a curve: the y axis's default position (0, as the axes have no description).
    double EvaluatePosition(double xPosition, bool clip) const override;

private:
    bool m_visible = false;
    bool m_vertical = false;
};

} // namespace Tovik::DataModel::Controls
