/*
 * Gives curves and surfaces their starting function, put straight into the holder with its
 * ownership flag.
 */
#include "datamodel/capture/CaptureCurve.h"

#include "math/functions/UnaryFunctions.h"

namespace Tovik::DataModel::Objects {

CCaptureCurve::CCaptureCurve(const Math::IFunction* function, bool owned)
    : TCaptureObject(nullptr) {
    if (!function) {
        function = Math::GetIdentityFunction().Clone();
        // Overrides the caller's flag: a clone held as borrowed would never be deleted.
        owned = true;
    }
    m_value.SetValue(function, owned);
}

CCaptureSurface::CCaptureSurface(const Math::IBinaryFunction* function, bool owned)
    : TCaptureObject(nullptr) {
    if (function)
        m_value.SetValue(function, owned);
}

} // namespace Tovik::DataModel::Objects
