#pragma once

#include "core/text/StringUtils.h"
#include "math/functions/DynamicPropertyValue.h"

#include <type_traits>

// Equality policies of the value holders: they decide whether a new value differs from the one
// held, and so whether a value-changed event fires. The reference kinds compare against the held
// object as a pointer, null while nothing is held. All are stateless and safe on any thread.

namespace Tovik::Math {
class IFunction;
class IBinaryFunction;
} // namespace Tovik::Math

namespace Tovik::Core {

// Plain equality; for floating-point values an unordered pair (a NaN) counts as equal, so a NaN
// never replaces a stored number.
template <class T>
struct DefaultEqualFunctor {
    bool operator()(const T& a, const T& b) const {
        if constexpr (std::is_floating_point_v<T>)
            return !(a < b) && !(a > b);
        else
            return a == b;
    }
};

} // namespace Tovik::Core

namespace Tovik::DataModel::Objects {

// Neither is less than nor greater than the other (a NaN equals everything).
struct ParamFloatEquals {
    bool operator()(double a, double b) const { return !(a < b) && !(a > b); }
};

// Both null, or both non-null with the same characters.
struct StringEquals {
    bool operator()(const char* a, const char* b) const {
        return Core::StringUtils::AreEqual(a, b);
    }
};

// Functions are never compared by content: only the very object held is equal.
struct MathFunctionEquals {
    bool operator()(const Math::IFunction* held, const Math::IFunction* value) const {
        return held == value;
    }
};

struct MathBinaryFunctionEquals {
    bool operator()(const Math::IBinaryFunction* held, const Math::IBinaryFunction* value) const {
        return held == value;
    }
};

// The held value's own comparison decides; with nothing held only null is equal.
struct DynamicPropertyValueEquals {
    bool operator()(const IDynamicPropertyValue* held, const IDynamicPropertyValue* value) const {
        if (!held || !value)
            return held == value;
        return held == value || held->IsEqual(*value);
    }
};

} // namespace Tovik::DataModel::Objects
