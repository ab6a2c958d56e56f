#pragma once

#include "core/Disconnect.h"
#include "core/EventProvider.h"
#include "datamodel/capture/links/LinkInterfaces.h"
#include "datamodel/info/Forward.h"
#include "datamodel/info/ParamValueCurves.h"

namespace Tovik::Math {
class IFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Controls {

// The integer part of a count computed in double, clamped to the int range (NaN gives -1, the
// continuous count): counts are never converted out of range.
int TruncateToClampedCount(double count);

// How a widget maps one parameter's values to positions between 0 and 1 and back: direction,
// response curve, logarithmic scale, discrete positions and a zoom window with its own discrete
// refinement (the positions zoom). Knobs, sliders, meters, pads and the axes of graphs each work
// through one.
// The reversible direction (IReverse) puts position 0 at the top of the range.
class IParamViewerConfig : public virtual IReverse {
public:
    // The connected description, or null.
    virtual const Objects::IConstParamInfo* GetParamInfo() const = 0;
    // curve: normalised position to normalised value; inverse: the way back. Both borrowed; a
    // null one stands for the identity.
    virtual void SetValueCurveFunctions(const Math::IFunction* curve,
                                        const Math::IFunction* inverse) = 0;
    // One of the shared response curves (linear by default).
    virtual void SetResponseCurve(Objects::EParamValueCurve curve) = 0;
    virtual void SetLogScale(bool logScale) = 0;
    // Whether the description's own position mapper shapes the normalised value (on by default).
    virtual void SetUseParameterCurve(bool use) = 0;
    // Never below 1; the window shows 1 / zoom of the range. A zoom that is not a finite
    // number is refused: the current one stays.
    virtual void SetZoom(double zoom) = 0;
    virtual double GetZoom() const = 0;
    virtual void SetZoomOffset(double offset) = 0;
    virtual double GetZoomOffset() const = 0;
    // Multiply the discrete positions by the zoom (in powers of the base factor, at most the
    // maximum), so that a zoomed knob moves in finer steps.
    virtual void EnablePositionsZoom(bool enable) = 0;
    virtual bool IsPositionsZoomEnabled() const = 0;
    virtual void SetPositionsZoomBaseFactor(int factor) = 0;
    virtual void SetMaxPositionsZoom(int maxZoom) = 0;
    // -1: continuous; otherwise at least 1, at most the description's natural count for
    // discrete parameters.
    virtual void SetPositionsCount(int count) = 0;
    virtual int GetPositionsCount() const = 0;
    virtual int GetZoomedPositionsCount() const = 0;
    virtual double GetVisiblePositionsCount() const = 0;
    // Back to the description's natural count.
    virtual void ResetPositionsCount() = 0;
    virtual double GetDefaultPosition(bool clip) const = 0;
    virtual double GetMinPosition(bool clip) const = 0;
    virtual double GetMaxPosition(bool clip) const = 0;
    virtual double ValueToPosition(double value, bool clip) const = 0;
    // 0 without a description; the value is snapped to what the parameter's type holds.
    virtual double PositionToValue(double position) const = 0;
    // After every change of any setting and every update from the description.
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() = 0;
    virtual Core::IEventProvider& GetZoomOffsetChangedEvent() = 0;
    // After a description was connected.
    virtual Core::IEventProvider& GetParamInfoChangedEvent() = 0;
};

// The configuration, following the description it is connected to: it caches the range and
// recomputes it (and the natural positions count) whenever the description notifies a change.
//
// Ownership: borrows the description and the curve functions (the response curves are
// process-wide); the description must outlive the connection. Threads: no lock, one thread (the
// widget's GUI thread); listeners run inside the setter that notifies them. Mapping allocates
// nothing.
//
// Counts derived from doubles (a very wide integer range, a large zoom, fine mode) are computed in
// double and clamped to the int range, never converted out of range.
class CParamViewerConfig : public virtual IParamViewerConfig,
                           public virtual IReverse,
                           public virtual Core::IDisconnect {
public:
    explicit CParamViewerConfig(const Objects::IConstParamInfo* info = nullptr);
    ~CParamViewerConfig() override;

    CParamViewerConfig(const CParamViewerConfig&) = delete;
    CParamViewerConfig& operator=(const CParamViewerConfig&) = delete;

    // Limits a count to what the description allows and stores it, without notifying.
    virtual void ClipPositionsCount(int count);

    // Follows the description (null: forget it; nothing is recomputed, the change is notified
    // when a description was followed).
    void Connect(const Objects::IConstParamInfo* info);
    void Disconnect() override;

    void SetReverse(bool reverse) override;
    bool IsReversed() const override { return m_reversed; }
    Core::IEventProvider& GetReverseChangedEvent() override { return m_reverseChanged; }

    const Objects::IConstParamInfo* GetParamInfo() const override { return m_info; }
    void SetValueCurveFunctions(const Math::IFunction* curve,
                                const Math::IFunction* inverse) override;
    void SetResponseCurve(Objects::EParamValueCurve curve) override;
    void SetLogScale(bool logScale) override;
    void SetUseParameterCurve(bool use) override;
    void SetZoom(double zoom) override;
    double GetZoom() const override { return m_zoom; }
    void SetZoomOffset(double offset) override;
    double GetZoomOffset() const override { return m_zoomOffset; }
    void EnablePositionsZoom(bool enable) override;
    bool IsPositionsZoomEnabled() const override { return m_positionsZoomEnabled; }
    void SetPositionsZoomBaseFactor(int factor) override;
    void SetMaxPositionsZoom(int maxZoom) override;
    void SetPositionsCount(int count) override;
    int GetPositionsCount() const override { return m_positionsCount; }
    int GetZoomedPositionsCount() const override;
    double GetVisiblePositionsCount() const override;
    void ResetPositionsCount() override;
    double GetDefaultPosition(bool clip) const override;
    double GetMinPosition(bool clip) const override;
    double GetMaxPosition(bool clip) const override;
    double ValueToPosition(double value, bool clip) const override;
    double PositionToValue(double position) const override;
    Core::IEventProvider& GetChangedEvent() override { return m_changed; }
    Core::IEventProvider& GetZoomChangedEvent() override { return m_zoomChanged; }
    Core::IEventProvider& GetZoomOffsetChangedEvent() override { return m_zoomOffsetChanged; }
    Core::IEventProvider& GetParamInfoChangedEvent() override { return m_infoChanged; }

    // The description's count: 2 for two-state types, the integers of the range for integer
    // parameters (clamped to the int range), -1 (continuous) otherwise or without a description.
    int GetNaturalPositionsCount() const;

protected:
    void NotifyChanged() { m_changed.Notify(); }

private:
    void UpdateFromInfo();
    double ToNormalized(double value) const;
    double FromNormalized(double normalized) const;
    double GetPositionsZoom() const;
    double GetZoomedCount() const;
    void SetFlag(bool& flag, bool value);

    int m_positionsCount = -1;
    bool m_reversed = false;
    bool m_logScale = false;
    const Objects::IConstParamInfo* m_info = nullptr;
    Core::CEventProvider m_reverseChanged;
    Core::CEventProvider m_zoomChanged;
    Core::CEventProvider m_zoomOffsetChanged;
    Core::CEventProvider m_changed;
    Core::CEventProvider m_infoChanged;
    const Math::IFunction* m_curve = nullptr;
    const Math::IFunction* m_inverseCurve = nullptr;
    double m_zoom = 1.0;
    double m_zoomOffset = 0.0;
    double m_positionsZoomBaseFactor = 1.0;
    double m_maxPositionsZoom = -1.0;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_inverseRange = 0.0;
    double m_inverseLogRatio = 0.0;
    double m_ratio = 1.0;
    double m_zoomOffsetTerm = 0.0;
    double m_inverseZoom = 1.0;
    Core::TCommand<CParamViewerConfig> m_infoListener;
    bool m_positionsZoomEnabled = false;
    bool m_useParameterCurve = true;
};

} // namespace Tovik::DataModel::Controls
