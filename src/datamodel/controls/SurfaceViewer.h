#pragma once

#include "datamodel/controls/AxesViewer.h"
#include "datamodel/info/SurfaceInfo.h"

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
// threads as TAxesViewer.
class CSurfaceViewer : public TAxesViewer<ISurfaceViewer, IConstCaptureSurface, 3> {
public:
    explicit CSurfaceViewer(IConstCaptureSurface* surface = nullptr);
    ~CSurfaceViewer() override;

    const IParamViewerConfig& GetXConfig() const override { return m_axes[0]; }
    IParamViewerConfig& GetXConfig() override { return m_axes[0]; }
    const IParamViewerConfig& GetYConfig() const override { return m_axes[1]; }
    IParamViewerConfig& GetYConfig() override { return m_axes[1]; }
    const IParamViewerConfig& GetZConfig() const override { return m_axes[2]; }
    IParamViewerConfig& GetZConfig() override { return m_axes[2]; }
    // 0 without a surface.
    double EvaluatePosition(double xPosition, double yPosition, bool clip) const override;
    IConstCaptureSurface* GetSurface() const override { return m_object; }
};

} // namespace Tovik::DataModel::Controls
