#pragma once

#include "datamodel/capture/CaptureObject.h"

namespace Tovik::DataModel::Objects {

// The single-thread curve capture object: a one-variable function described by a CCurveInfo.
// SetValue stores a clone unless it is given the very function held.
//
// Ownership: the function given to the constructor is held itself, not copied: owned (deleted
// with the curve) or borrowed (the caller keeps it alive as long as the curve) as the flag says.
// One thread at a time (no lock); see TCaptureObject.
class CCaptureCurve : public virtual TCaptureObject<IConstCurveInfo, CCurveInfo> {
public:
    // Null holds an owned clone of the identity function.
    explicit CCaptureCurve(const Math::IFunction* function = nullptr, bool owned = true);
};

// The single-thread surface capture object: a two-variable function described by a
// CSurfaceInfo. Ownership as for CCaptureCurve.
class CCaptureSurface : public virtual TCaptureObject<IConstSurfaceInfo, CSurfaceInfo> {
public:
    // Null keeps a copy of the description's default surface.
    explicit CCaptureSurface(const Math::IBinaryFunction* function = nullptr, bool owned = true);
};

} // namespace Tovik::DataModel::Objects
