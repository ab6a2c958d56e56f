/*
 * Constructs the thread-safe curve with the identity function as its value, so it starts with a
 * usable function.
 */
#include "datamodel/capture/MTCaptureCurve.h"

#include "math/functions/UnaryFunctions.h"

namespace Tovik::DataModel::Objects {

CMTCaptureCurve::CMTCaptureCurve(Core::ILock* lock)
    : TCaptureObject(lock)
    , TMTCaptureObject(lock) {
    m_value.SetValue(Math::GetIdentityFunction().Clone(), true);
}

} // namespace Tovik::DataModel::Objects
