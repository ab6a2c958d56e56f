#pragma once

#include "datamodel/capture/computed/FunctionValueParam.h"

namespace Tovik::DataModel::Objects {

// A read-only parameter whose value is a curve at the point that another parameter gives:
// y = curve(x), x passed as it is (not limited to the curve's x axis). It describes itself with
// the curve's y axis and follows changes of it; any change of the curve or of x notifies its
// value-changed event; it is in a gesture while the curve or x is. Without both inputs its value
// is its description's default. Connecting an input notifies no value change.
// Ownership and threads: see CFunctionValueParam.
class CCaptureCurveValueParam : public CFunctionValueParam {
public:
    explicit CCaptureCurveValueParam(const IConstCaptureCurve* curve = nullptr,
                                     const IConstCaptureParam* xParam = nullptr);

    void SetCurve(const IConstCaptureCurve* curve);
    void SetXParam(const IConstCaptureParam* xParam);

    // Computed on every call.
    double GetValue() const override;
    void Disconnect() override;

protected:
    void CopyOutputAxis() override;

private:
    const IConstCaptureCurve* m_curve = nullptr;
    const IConstCaptureParam* m_xParam = nullptr;
};

// The same for a surface at two parameters: z = surface(x, y), described by the surface's z axis.
class CCaptureSurfaceValueParam : public CFunctionValueParam {
public:
    explicit CCaptureSurfaceValueParam(const IConstCaptureSurface* surface = nullptr,
                                       const IConstCaptureParam* xParam = nullptr,
                                       const IConstCaptureParam* yParam = nullptr);

    void SetSurface(const IConstCaptureSurface* surface);
    void SetXParam(const IConstCaptureParam* xParam);
    void SetYParam(const IConstCaptureParam* yParam);

    double GetValue() const override;
    void Disconnect() override;

protected:
    void CopyOutputAxis() override;

private:
    const IConstCaptureSurface* m_surface = nullptr;
    const IConstCaptureParam* m_xParam = nullptr;
    const IConstCaptureParam* m_yParam = nullptr;
};

} // namespace Tovik::DataModel::Objects
