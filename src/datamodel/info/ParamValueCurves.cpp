#include "datamodel/info/ParamValueCurves.h"

#include "math/functions/UnaryFunctions.h"

namespace Tovik::DataModel::Objects {
namespace {

// The pair of every shape, looked up once.
struct CCurvePairs {
    const Math::IFunction* pairs[kParamValueCurvesCount][2];

    CCurvePairs() {
        using Getter = const Math::IFunction& (*)();
        // The lower half with the curve first; the upper half mirrors it.
        static constexpr Getter kLowerHalf[][2] = {
            {Math::GetNormLog3Function, Math::GetNormExp3Function},
            {Math::GetNormLog2Function, Math::GetNormExp2Function},
            {Math::GetNormLog1Function, Math::GetNormExp1Function},
            {Math::GetIdentityFunction, Math::GetIdentityFunction},
            {Math::GetSquareRootFunction, Math::GetSquareFunction},
            {Math::GetNormLogFunction, Math::GetNormExpFunction},
            {Math::GetIdentityFunction, Math::GetIdentityFunction},
        };
        constexpr int middle = kParamValueCurveLinear;
        for (int curve = 0; curve <= middle; ++curve) {
            pairs[curve][0] = pairs[2 * middle - curve][1] = &kLowerHalf[curve][0]();
            pairs[curve][1] = pairs[2 * middle - curve][0] = &kLowerHalf[curve][1]();
        }
    }
};

const CCurvePairs& GetCurvePairs() {
    static const CCurvePairs pairs;
    return pairs;
}

// Built when the library loads, so that no caller (the audio thread's MIDI handling among them)
// is the one that creates a shared function.
[[maybe_unused]] const CCurvePairs& g_curvePairsAtLoad = GetCurvePairs();

} // namespace

void GetParamValueCurveFunctions(std::uint32_t curve, const Math::IFunction*& function,
                                 const Math::IFunction*& inverse) {
    if (curve >= kParamValueCurvesCount) {
        function = inverse = &Math::GetIdentityFunction();
        return;
    }
    const CCurvePairs& table = GetCurvePairs();
    function = table.pairs[curve][0];
    inverse = table.pairs[curve][1];
}

} // namespace Tovik::DataModel::Objects
