#pragma once

#include <cstdint>

namespace Tovik::Math {
class IFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// The response curves: named shapes that bend the straight mapping between a value and a
// normalised position. Links, connections, parameter viewer configurations and MIDI controller
// settings choose one and apply its curve function one way and its inverse the other way. The
// table is symmetric: shape k and shape 12 - k use the same two functions with their roles
// swapped; the middle shape and the two zero-order shapes are the identity.
enum EParamValueCurve : std::int32_t {
    kParamValueCurveLog3 = 0,
    kParamValueCurveLog2 = 1,
    kParamValueCurveLog1 = 2,
    kParamValueCurveLog0 = 3,
    kParamValueCurveSquareRoot = 4,
    kParamValueCurveLog = 5,
    kParamValueCurveLinear = 6,
    kParamValueCurveExp = 7,
    kParamValueCurveSquare = 8,
    kParamValueCurveExp0 = 9,
    kParamValueCurveExp1 = 10,
    kParamValueCurveExp2 = 11,
    kParamValueCurveExp3 = 12,
};

// The shared curve function of the shape and its inverse; a shape above 12 gives the identity
// for both. Both results are always written. The functions are the process-wide instances of the
// function library: never deleted, alive until the process ends. Any thread.
void GetParamValueCurveFunctions(std::uint32_t curve, const Math::IFunction*& function,
                                 const Math::IFunction*& inverse);

} // namespace Tovik::DataModel::Objects
