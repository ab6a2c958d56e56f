/*
 * Checks that a curve number selects a function and its inverse from the shared function objects.
 * One test compares addresses and the other runs values through both functions of a pair.
 */
#include "datamodel/info/ParamValueCurves.h"

#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>

using Tovik::DataModel::Objects::GetParamValueCurveFunctions;
using Tovik::Math::IFunction;

namespace {

// Starts with nulls, so an output that is not set fails the address comparison.
struct Pair {
    const IFunction* function = nullptr;
    const IFunction* inverse = nullptr;
};

Pair CurvePair(std::uint32_t curve) {
    Pair pair;
    GetParamValueCurveFunctions(curve, pair.function, pair.inverse);
    return pair;
}

} // namespace

TEST(ParamValueCurve, EachShapeGivesItsSharedPair) {
    using namespace Tovik::Math;
    struct Case {
        std::uint32_t curve;
        const IFunction& function;
        const IFunction& inverse;
    };
    // Curves k and 12 - k hold the same two functions with the roles swapped: 4 is square root and
    // square, 8 is square and square root. Numbers above 12 fall back to the identity.
    const Case cases[] = {
        {0, GetNormLog3Function(), GetNormExp3Function()},
        {1, GetNormLog2Function(), GetNormExp2Function()},
        {2, GetNormLog1Function(), GetNormExp1Function()},
        {3, GetIdentityFunction(), GetIdentityFunction()},
        {4, GetSquareRootFunction(), GetSquareFunction()},
        {5, GetNormLogFunction(), GetNormExpFunction()},
        {6, GetIdentityFunction(), GetIdentityFunction()},
        {7, GetNormExpFunction(), GetNormLogFunction()},
        {8, GetSquareFunction(), GetSquareRootFunction()},
        {9, GetIdentityFunction(), GetIdentityFunction()},
        {10, GetNormExp1Function(), GetNormLog1Function()},
        {11, GetNormExp2Function(), GetNormLog2Function()},
        {12, GetNormExp3Function(), GetNormLog3Function()},
        {13, GetIdentityFunction(), GetIdentityFunction()},
        {1000, GetIdentityFunction(), GetIdentityFunction()},
        {0xFFFFFFFFu, GetIdentityFunction(), GetIdentityFunction()},
    };
    for (const Case& c : cases) {
        const Pair pair = CurvePair(c.curve);
        EXPECT_EQ(pair.function, &c.function) << c.curve;
        EXPECT_EQ(pair.inverse, &c.inverse) << c.curve;
    }
}

// Curve 4, for example, takes 0.25 to 0.5 and its inverse squares that back to 0.25. The small
// tolerance allows for rounding in the logarithms and exponentials.
TEST(ParamValueCurve, InverseUndoesTheCurveOnTheUnitRange) {
    for (std::uint32_t curve = 0; curve <= 12; ++curve) {
        const Pair pair = CurvePair(curve);
        for (double x : {0.0, 0.25, 0.3, 0.5, 1.0})
            EXPECT_NEAR(pair.inverse->Evaluate(pair.function->Evaluate(x)), x, 1e-12) << curve;
    }
}
