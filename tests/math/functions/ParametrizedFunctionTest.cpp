/*
 * Tests binding values, curves and surfaces by name to the places where a formula uses them.
 * Helpers build the object trees of two formulas by hand: each occurrence of a name gets its own
 * constant or proxy, which is registered under that name and also placed in the tree passed to
 * SetFunction. The tests then set a name and evaluate the tree, so a missed occurrence changes the
 * sum.
 */
#include "math/functions/ParametrizedFunction.h"

#include "core/text/ConstValueIterator.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FunctionComposition.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsAggregate.h"
#include "math/functions/FunctionsCombination.h"
#include "math/functions/UnaryFunctions.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace Tovik::Math {

namespace {

// The combinations below are built as owners of their parts, so they get a clone; handing them the
// shared instance would let them delete it.
IBinaryFunction* Owned(const IBinaryFunction& shared) {
    return shared.Clone();
}

// The names an iterator walks, which then stands on null; the iterator is deleted.
std::set<std::string> NameSet(Tovik::Containers::IConstValueIterator<const char*>* iterator) {
    // Takes ownership first, so the iterator is deleted on return.
    std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> owner(iterator);
    std::set<std::string> names;
    for (iterator->First(); !iterator->IsEnd(); iterator->Next())
        names.insert(iterator->GetValue());
    EXPECT_EQ(iterator->GetValue(), nullptr);
    return names;
}

// What the formula "gain * 2 + gain" builds into.
std::unique_ptr<TParametrizedFunction<IConstant>> GainFormula() {
    auto parametrized = std::make_unique<TParametrizedFunction<IConstant>>();
    // Two separate constants, one for each occurrence. The raw pointers serve both registration
    // and the tree below, so both calls must name the same objects.
    auto* first = new CConstant(0.0);
    auto* second = new CConstant(0.0);
    EXPECT_TRUE(parametrized->AddParameter("gain", first));
    EXPECT_TRUE(parametrized->AddParameter("gain", second));
    auto* doubled =
        new CConstantsCombination(first, new CConstant(2.0), Owned(GetProductBinaryFunction()), 1);
    parametrized->SetFunction(
        new CConstantsCombination(doubled, second, Owned(GetSumBinaryFunction()), 1));
    return parametrized;
}

// What the curve formula "c(x) + c(2 * x)" builds into.
std::unique_ptr<TParametrizedFunction<IFunction>> CurveFormula() {
    auto parametrized = std::make_unique<TParametrizedFunction<IFunction>>();
    auto* direct = new CFunctionProxy;
    auto* scaled = new CFunctionProxy;
    EXPECT_TRUE(parametrized->AddCurve("c", direct));
    EXPECT_TRUE(parametrized->AddCurve("c", scaled));
    // Slot 0 runs first and doubles x, then slot 1 applies the curve. The reverse order would
    // build 2 * c(x), which for the square at 3 gives 18 instead of 36.
    auto* twice = new CFunctionsComposition(2, 1);
    twice->SetFunction(0, new CFunctionsCombination(GetIdentityFunction().Clone(),
                                                    new CConstantFunction(2.0),
                                                    Owned(GetProductBinaryFunction()), 1));
    twice->SetFunction(1, scaled);
    parametrized->SetFunction(
        new CFunctionsCombination(direct, twice, Owned(GetSumBinaryFunction()), 1));
    return parametrized;
}

} // namespace

TEST(ParametrizedFunction, ParametersStartAtZeroAndSetEveryOccurrence) {
    auto gain = GainFormula();
    EXPECT_EQ(gain->GetFunction()->GetValue(), 0.0);
    EXPECT_TRUE(gain->SetParamValue("gain", 3.0));
    // 3 * 2 + 3 = 9; had only one occurrence been set, the result would be 6 or 3.
    EXPECT_EQ(gain->GetFunction()->GetValue(), 9.0);
    EXPECT_FALSE(gain->SetParamValue("volume", 1.0));
    EXPECT_FALSE(gain->SetParamValue(nullptr, 1.0));
    // Parameters and curves have separate names: "gain" is a parameter, so binding a curve to it
    // fails and leaves the value at 9.
    EXPECT_FALSE(gain->SetCurve("gain", GetSquareFunction()));
    EXPECT_EQ(gain->GetFunction()->GetValue(), 9.0);
    EXPECT_EQ(NameSet(gain->CreateParamNamesIterator()), std::set<std::string>{"gain"});
    EXPECT_TRUE(NameSet(gain->CreateCurveNamesIterator()).empty());
}

TEST(ParametrizedFunction, ACurveUsedTwiceSharesOneCloneOwnedOnce) {
    auto curve = CurveFormula();
    // With the identity in both proxies this is 3 + 6.
    EXPECT_EQ(curve->GetFunction()->Evaluate(3.0), 9.0) << "unbound: the identity";
    {
        // The curve given is only borrowed for the call.
        const TFunction<&FunctionsLibrary::Square> square;
        EXPECT_TRUE(curve->SetCurve("c", square));
    }
    EXPECT_EQ(curve->GetFunction()->Evaluate(3.0), 9.0 + 36.0);
    // Binding again replaces the square in both places: -3 - 6 = -9.
    EXPECT_TRUE(curve->SetCurve("c", GetNegateFunction()));
    EXPECT_EQ(curve->GetFunction()->Evaluate(3.0), -9.0);
    EXPECT_FALSE(curve->SetCurve("d", GetNegateFunction()));
    EXPECT_EQ(NameSet(curve->CreateCurveNamesIterator()), std::set<std::string>{"c"});
    // Destroying the function deletes the shared clone once (the sanitizer checks).
    curve.reset();
    // The shared instance must outlive the function it was bound to.
    EXPECT_EQ(GetNegateFunction().Evaluate(1.0), -1.0);
}

TEST(ParametrizedFunction, SurfacesBindByName) {
    TParametrizedFunction<IBinaryFunction> surface;
    auto* proxy = new CBinaryFunctionProxy;
    EXPECT_TRUE(surface.AddSurface("s", proxy));
    // An empty name and a null proxy are both refused, and neither name shows up in the iterator
    // below.
    EXPECT_FALSE(surface.AddSurface("", proxy));
    EXPECT_FALSE(surface.AddSurface("t", nullptr));
    surface.SetFunction(new CBinaryFunctionComposition(GetSquareFunction().Clone(), proxy, true));
    EXPECT_EQ(surface.GetFunction()->Evaluate(1.0, 3.0), 4.0) << "unbound: the average";
    EXPECT_TRUE(surface.SetSurface("s", GetProductBinaryFunction()));
    // The composition squares what the surface gives: (2 * 3)^2 = 36. Before binding it was the
    // average of 1 and 3, squared.
    EXPECT_EQ(surface.GetFunction()->Evaluate(2.0, 3.0), 36.0);
    EXPECT_EQ(NameSet(surface.CreateSurfaceNamesIterator()), std::set<std::string>{"s"});
}

} // namespace Tovik::Math
