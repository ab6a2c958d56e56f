#pragma once

#include "datamodel/capture/MTCaptureObject.h"

namespace Tovik::DataModel::Objects {

// The thread-safe curve capture object: a one-variable function described by a CCurveInfo,
// starting at an owned clone of the identity function. SetValue stores a clone unless it is
// given the very function held. Threads and snapshots as TMTCaptureObject: other threads read it
// with GetValueCopy.
class CMTCaptureCurve : public virtual TMTCaptureObject<IConstCurveInfo, CCurveInfo> {
public:
    // The lock is borrowed and outlives the object; null leaves the writers unserialised.
    explicit CMTCaptureCurve(Core::ILock* lock = nullptr);
};

// The thread-safe surface capture object: a two-variable function described by a CSurfaceInfo,
// starting at a copy of the description's default surface. As CMTCaptureCurve otherwise.
class CMTCaptureSurface : public virtual TMTCaptureObject<IConstSurfaceInfo, CSurfaceInfo> {
public:
    explicit CMTCaptureSurface(Core::ILock* lock = nullptr)
        : TCaptureObject(lock)
        , TMTCaptureObject(lock) {}
};

// The thread-safe custom-property capture object: a dynamic property value described by a
// CCustomPropertyInfo, starting at a copy of the description's default. SetValue stores a clone
// unless the held value's IsEqual reports equality. It has no init hook. As CMTCaptureCurve
// otherwise.
class CMTCaptureCustomProperty
    : public virtual TMTCaptureObject<IConstCustomPropertyInfo, CCustomPropertyInfo> {
public:
    explicit CMTCaptureCustomProperty(Core::ILock* lock = nullptr)
        : TCaptureObject(lock)
        , TMTCaptureObject(lock) {}
};

} // namespace Tovik::DataModel::Objects
