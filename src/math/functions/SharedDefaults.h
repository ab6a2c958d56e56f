#pragma once

#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::Math {

// The process-wide default functions, lent to composite functions as their parts until real
// ones are given. They are borrowed, never changed: the composites only evaluate them and clone
// them before any edit, which is why the constness may be cast away here.
inline IConstant* SharedZero() {
    return const_cast<IConstant*>(&GetZeroConstant());
}

inline IFunction* SharedIdentity() {
    return const_cast<IFunction*>(&GetIdentityFunction());
}

inline IBinaryFunction* SharedAverage() {
    return const_cast<IBinaryFunction*>(&GetAverageBinaryFunction());
}

} // namespace Tovik::Math
