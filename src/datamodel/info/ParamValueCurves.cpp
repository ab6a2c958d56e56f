#include "datamodel/info/ParamValueCurves.h"

#include "math/functions/UnaryFunctions.h"

namespace Tovik::DataModel::Objects {

void GetParamValueCurveFunctions(std::uint32_t curve, const Math::IFunction*& function,
                                 const Math::IFunction*& inverse) {
    using Getter = const Math::IFunction& (*)();
    // The lower half with the function first; the upper half mirrors it.
    static constexpr Getter kLowerHalf[][2] = {
        {Math::GetNormLog3Function, Math::GetNormExp3Function},
        {Math::GetNormLog2Function, Math::GetNormExp2Function},
        {Math::GetNormLog1Function, Math::GetNormExp1Function},
        {Math::GetIdentityFunction, Math::GetIdentityFunction},
        {Math::GetSquareRootFunction, Math::GetSquareFunction},
        {Math::GetNormLogFunction, Math::GetNormExpFunction},
        {Math::GetIdentityFunction, Math::GetIdentityFunction},
    };
    constexpr std::uint32_t middle = kParamValueCurveLinear;
    if (curve >= kParamValueCurvesCount) {
        function = inverse = &Math::GetIdentityFunction();
    } else if (curve <= middle) {
        function = &kLowerHalf[curve][0]();
        inverse = &kLowerHalf[curve][1]();
    } else {
        function = &kLowerHalf[2 * middle - curve][1]();
        inverse = &kLowerHalf[2 * middle - curve][0]();
    }
}

} // namespace Tovik::DataModel::Objects
