#pragma once

#include "core/EnumValues.h"

#include <cstdint>

namespace Tovik::Math {
class IFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// A response shape that bends the straight mapping between a normalised value and a position
// (MIDI control settings, links, parameter viewers). Shape 12 - k is shape k with its two
// functions swapped; the linear shape and the two zero-order shapes are the identity.
enum EParamValueCurve : std::int32_t {
    kParamValueCurveLog3 = 0,
    kParamValueCurveLog2,
    kParamValueCurveLog1,
    kParamValueCurveLog0,
    kParamValueCurveSquareRoot,
    kParamValueCurveLog,
    kParamValueCurveLinear,
    kParamValueCurveExp,
    kParamValueCurveSquare,
    kParamValueCurveExp0,
    kParamValueCurveExp1,
    kParamValueCurveExp2,
    kParamValueCurveExp3,
    kParamValueCurvesCount
};

} // namespace Tovik::DataModel::Objects

// The shapes a number may name (the count is not one).
template <>
struct Tovik::Core::TEnumValues<Tovik::DataModel::Objects::EParamValueCurve> {
    using E = Tovik::DataModel::Objects::EParamValueCurve;
    static constexpr E Values[] = {
        E::kParamValueCurveLog3,   E::kParamValueCurveLog2,       E::kParamValueCurveLog1,
        E::kParamValueCurveLog0,   E::kParamValueCurveSquareRoot, E::kParamValueCurveLog,
        E::kParamValueCurveLinear, E::kParamValueCurveExp,        E::kParamValueCurveSquare,
        E::kParamValueCurveExp0,   E::kParamValueCurveExp1,       E::kParamValueCurveExp2,
        E::kParamValueCurveExp3};
};

namespace Tovik::DataModel::Objects {

// Writes the shape's curve and inverse: process-wide shared functions of the function library,
// mapping [0, 1] onto [0, 1], that the caller never deletes. A shape above 12 (a negative value
// converts to one) gives the identity for both. Any thread; allocates only on the very first use
// of a shared function.
void GetParamValueCurveFunctions(std::uint32_t curve, const Math::IFunction*& function,
                                 const Math::IFunction*& inverse);

} // namespace Tovik::DataModel::Objects
