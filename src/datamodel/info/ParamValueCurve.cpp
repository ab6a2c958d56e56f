/*
 * Looks up the shared function of a response curve and its inverse in one table, whose mirrored
 * order makes a second table unnecessary.
 */
#include "datamodel/info/ParamValueCurve.h"

#include "math/functions/UnaryFunctions.h"

namespace Tovik::DataModel::Objects {

namespace {

using SharedFunction = const Math::IFunction& (*)();

// The curve of each shape from 0 to 12; the inverse of shape k is the curve of shape 12 - k.
constexpr SharedFunction kCurves[] = {
    &Math::GetNormLog3Function, &Math::GetNormLog2Function,   &Math::GetNormLog1Function,
    &Math::GetIdentityFunction, &Math::GetSquareRootFunction, &Math::GetNormLogFunction,
    &Math::GetIdentityFunction, &Math::GetNormExpFunction,    &Math::GetSquareFunction,
    &Math::GetIdentityFunction, &Math::GetNormExp1Function,   &Math::GetNormExp2Function,
    &Math::GetNormExp3Function,
};
// A new shape must keep the mirror order, or the inverse lookup picks the wrong partner.
constexpr std::uint32_t kCurveCount = sizeof(kCurves) / sizeof(kCurves[0]);

} // namespace

void GetParamValueCurveFunctions(std::uint32_t curve, const Math::IFunction*& function,
                                 const Math::IFunction*& inverse) {
    // A negative number converted to unsigned is huge and also ends here.
    if (curve >= kCurveCount) {
        function = inverse = &Math::GetIdentityFunction();
        return;
    }
    function = &kCurves[curve]();
    // For shape 4, the square root, the index is 13 - 1 - 4 = 8, the square.
    inverse = &kCurves[kCurveCount - 1 - curve]();
}

} // namespace Tovik::DataModel::Objects
