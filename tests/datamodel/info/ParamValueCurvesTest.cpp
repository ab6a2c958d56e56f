/*
 * Checks the table of curve functions by number: the 13 known curves must give the expected shared
 * pair and invert each other, and other numbers must give the identity twice.
 */
#include "datamodel/info/ParamValueCurves.h"

#include "math/functions/Function.h"
#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Tovik::DataModel::Objects;
using namespace Tovik::Math;

TEST(ParamValueCurves, EachShapeGivesItsSharedPairAndTheUpperHalfMirrors) {
    using Getter = const IFunction& (*)();
    // Holds the getters rather than the functions, and calls them when comparing. Read from the
    // bottom with the columns swapped, the table is the same: row 0 mirrors row 12, and row 6 is
    // its own mirror.
    const Getter expected[13][2] = {
        {GetNormLog3Function, GetNormExp3Function}, {GetNormLog2Function, GetNormExp2Function},
        {GetNormLog1Function, GetNormExp1Function}, {GetIdentityFunction, GetIdentityFunction},
        {GetSquareRootFunction, GetSquareFunction}, {GetNormLogFunction, GetNormExpFunction},
        {GetIdentityFunction, GetIdentityFunction}, {GetNormExpFunction, GetNormLogFunction},
        {GetSquareFunction, GetSquareRootFunction}, {GetIdentityFunction, GetIdentityFunction},
        {GetNormExp1Function, GetNormLog1Function}, {GetNormExp2Function, GetNormLog2Function},
        {GetNormExp3Function, GetNormLog3Function},
    };
    for (std::uint32_t curve = 0; curve < 13; ++curve) {
        const IFunction* function = nullptr;
        const IFunction* inverse = nullptr;
        GetParamValueCurveFunctions(curve, function, inverse);
        // The call binds tighter than the address operator, so this is the address of the object
        // the getter returns.
        EXPECT_EQ(function, &expected[curve][0]()) << curve;
        EXPECT_EQ(inverse, &expected[curve][1]()) << curve;
        // The pair really inverts: a round trip lands where it started.
        EXPECT_NEAR(inverse->Evaluate(function->Evaluate(0.3)), 0.3, 1e-12) << curve;
    }
}

TEST(ParamValueCurves, ShapesOutsideTheTableGiveTheIdentity) {
    // 13 is the first number past the table. The cast of -1 gives 4294967295, the largest value,
    // which a signed comparison would let through as a negative index.
    for (std::uint32_t curve : {13u, 1000u, static_cast<std::uint32_t>(-1)}) {
        const IFunction* function = nullptr;
        const IFunction* inverse = nullptr;
        GetParamValueCurveFunctions(curve, function, inverse);
        EXPECT_EQ(function, &GetIdentityFunction()) << curve;
        EXPECT_EQ(inverse, &GetIdentityFunction()) << curve;
    }
}
