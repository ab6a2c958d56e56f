#pragma once

#include "core/Connect.h"
#include "core/Disconnect.h"
#include "core/Update.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/controls/AxesViewerEvents.h"
#include "datamodel/controls/ParamViewerConfig.h"

namespace Tovik::DataModel::Controls {

// The model side of a surface colour map: the normalised colour position of the viewed surface
// at a normalised point, each of the three axes mapped by its own configuration. The capture
// state is the surface's gesture, relayed.
class ISurfaceViewer : public virtual Core::IConstCapture {
public:
    virtual const IParamViewerConfig& GetXConfig() const = 0;
    virtual IParamViewerConfig& GetXConfig() = 0;
    virtual const IParamViewerConfig& GetYConfig() const = 0;
    virtual IParamViewerConfig& GetYConfig() = 0;
    // The colour axis.
    virtual const IParamViewerConfig& GetZConfig() const = 0;
    virtual IParamViewerConfig& GetZConfig() = 0;
    virtual double EvaluatePosition(double xPosition, double yPosition, bool clip) const = 0;
    virtual void ResetPositionsCounts() = 0;
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    virtual Core::IEventProvider& GetDisplayChangedEvent() = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() = 0;
    virtual IConstCaptureSurface* GetSurface() const = 0;
};

// The viewer: its axes follow the axis descriptions of the connected surface. Ownership and
// threads as CCurveViewer.
class CSurfaceViewer : public virtual ISurfaceViewer,
                       public virtual Core::IUpdate,
                       public virtual Core::TIConnect<IConstCaptureSurface>,
                       public virtual Core::IDisconnect {
public:
    explicit CSurfaceViewer(IConstCaptureSurface* surface = nullptr);
    ~CSurfaceViewer() override;

    CSurfaceViewer(const CSurfaceViewer&) = delete;
    CSurfaceViewer& operator=(const CSurfaceViewer&) = delete;

    void Connect(IConstCaptureSurface* surface) override;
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

    const IParamViewerConfig& GetXConfig() const override { return m_xConfig; }
    IParamViewerConfig& GetXConfig() override { return m_xConfig; }
    const IParamViewerConfig& GetYConfig() const override { return m_yConfig; }
    IParamViewerConfig& GetYConfig() override { return m_yConfig; }
    const IParamViewerConfig& GetZConfig() const override { return m_zConfig; }
    IParamViewerConfig& GetZConfig() override { return m_zConfig; }
    // 0 without a surface.
    double EvaluatePosition(double xPosition, double yPosition, bool clip) const override;
    void ResetPositionsCounts() override;
    Core::IEventProvider& GetChangedEvent() override { return m_events.GetChangedEvent(); }
    Core::IEventProvider& GetDisplayChangedEvent() override {
        return m_events.GetDisplayChangedEvent();
    }
    Core::IEventProvider& GetZoomChangedEvent() override { return m_events.GetZoomChangedEvent(); }
    IConstCaptureSurface* GetSurface() const override { return m_surface; }

private:
    IConstCaptureSurface* m_surface = nullptr;
    CParamViewerConfig m_xConfig;
    CParamViewerConfig m_yConfig;
    CParamViewerConfig m_zConfig;
    CAxesViewerEvents m_events;
};

} // namespace Tovik::DataModel::Controls
