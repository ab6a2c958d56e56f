#pragma once

#include "core/Connect.h"
#include "core/Disconnect.h"
#include "core/Update.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/controls/AxesViewerEvents.h"
#include "datamodel/controls/ParamViewerConfig.h"

namespace Tovik::DataModel::Controls {

// The model side of a curve graph: where, in a box of normalised coordinates, the viewed curve
// passes, each axis mapped by its own configuration (response curve, scale, direction, discrete
// positions, zoom). The capture state is the curve's gesture, relayed.
class ICurveViewer : public virtual Core::IConstCapture {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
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

// The viewer: its axes follow the axis descriptions of the connected curve.
//
// Ownership: borrows the curve, which must outlive the connection (disconnect first); owns its
// configurations and listener commands. Threads: no lock; the curve must notify on the viewer's
// thread (the GUI thread). EvaluatePosition allocates nothing.
class CCurveViewer : public virtual ICurveViewer,
                     public virtual Core::IUpdate,
                     public virtual Core::TIConnect<IConstCaptureCurve>,
                     public virtual Core::IDisconnect {
public:
    explicit CCurveViewer(IConstCaptureCurve* curve = nullptr);
    ~CCurveViewer() override;

    CCurveViewer(const CCurveViewer&) = delete;
    CCurveViewer& operator=(const CCurveViewer&) = delete;

    void Connect(IConstCaptureCurve* curve) override;
    void Disconnect() override { Connect(nullptr); }
    // Notifies the changed event.
    bool Update() override;

    Core::IEventProvider& GetBeginCaptureEvent() const override {
        return m_events.GetBeginCaptureEvent();
    }
    Core::IEventProvider& GetEndCaptureEvent() const override {
        return m_events.GetEndCaptureEvent();
    }
    bool IsCapturing() const override;

    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    const IParamViewerConfig& GetXConfig() const override { return m_xConfig; }
    IParamViewerConfig& GetXConfig() override { return m_xConfig; }
    const IParamViewerConfig& GetYConfig() const override { return m_yConfig; }
    IParamViewerConfig& GetYConfig() override { return m_yConfig; }
    IConstCaptureCurve* GetCurve() const override { return m_curve; }
    // Without a curve: the y axis's default position (0, as the axes have no description).
    double EvaluatePosition(double xPosition, bool clip) const override;
    void ResetPositionsCounts() override;
    Core::IEventProvider& GetChangedEvent() override { return m_events.GetChangedEvent(); }
    Core::IEventProvider& GetDisplayChangedEvent() override {
        return m_events.GetDisplayChangedEvent();
    }
    Core::IEventProvider& GetZoomChangedEvent() override { return m_events.GetZoomChangedEvent(); }

private:
    IConstCaptureCurve* m_curve = nullptr;
    CParamViewerConfig m_xConfig;
    CParamViewerConfig m_yConfig;
    CAxesViewerEvents m_events;
    bool m_visible = false;
};

} // namespace Tovik::DataModel::Controls
