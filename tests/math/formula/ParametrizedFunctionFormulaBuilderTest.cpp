/*
 * Builds constants, curves and surfaces from formula text whose unknown names stay open, then
 * binds those names and compares the results with hand-computed values. The helpers put the raw
 * pointers of the Create functions into unique_ptr, so a failed build shows up as a null result. A
 * built object reports its open names in three lists; SetParamValue, SetCurve and SetSurface bind
 * them, and GetFunction gives the tree to evaluate. Binding changes that tree in place, so a test
 * can evaluate, bind and evaluate again on one object. The last tests cover failing formulas,
 * logged characters and very deep input.
 */
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"

#include "FormulaBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Tovik::Math {

using Testing::CRecordingLog;
using Testing::Names;
using Testing::TreeText;

namespace {

using Strings = std::vector<std::string>;

template <class T>
using Result = std::unique_ptr<TIParametrizedFunction<T>>;

Result<IConstant> ParametrizedConstant(const char* formula) {
    return Result<IConstant>(CreateParametrizedConstantFromFormula(formula));
}

Result<IFunction> ParametrizedCurve(const char* formula, const char* variable = "x") {
    return Result<IFunction>(CreateParametrizedFunctionFromFormula(formula, variable));
}

Result<IBinaryFunction> ParametrizedSurface(const char* formula, const char* x = "x",
                                            const char* y = "y") {
    return Result<IBinaryFunction>(CreateParametrizedBinaryFunctionFromFormula(formula, x, y));
}

// The three name lists: parameters, curves, surfaces.
template <class T>
std::vector<Strings> AllNames(const TIParametrizedFunction<T>& function) {
    // Comparing the three lists together also shows that a name is absent from the lists it does
    // not belong to.
    return {Names(function.CreateParamNamesIterator()), Names(function.CreateCurveNamesIterator()),
            Names(function.CreateSurfaceNamesIterator())};
}

} // namespace

TEST(ParametrizedFunctionFormulaBuilderTest, UnknownNamesBecomeParametersCurvesOrSurfaces) {
    struct Case {
        const char* formula;
        Strings parameters;
        Strings curves;
        Strings surfaces;
    };
    // The number of arguments decides the kind: none makes a parameter, one a curve, two a
    // surface. Expected names are in sorted order without repeats, so "level" comes before "on"
    // although "on" is met first, and its two uses give one entry.
    const Case cases[] = {
        {"gain * 2", {"gain"}, {}, {}},
        {"gain + gain", {"gain"}, {}, {}},
        {"curve1(0.5)", {}, {"curve1"}, {}},
        {"surf(1, 2)", {}, {}, {"surf"}},
        // The library keeps its names for its own numbers of arguments.
        {"min(3)", {}, {"min"}, {}},
        {"sin(1, 2)", {}, {}, {"sin"}},
        {"if(1, 2)", {}, {}, {"if"}},
        {"min(3, 4) + sin(a)", {"a"}, {}, {}},
        {"if(on, c(level), s(level, pi))", {"level", "on"}, {"c"}, {"s"}},
        {"obj.value[2] + $v", {"$v", "obj.value[2]"}, {}, {}},
        {"pi + 1", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto constant = ParametrizedConstant(c.formula);
        ASSERT_NE(constant, nullptr);
        ASSERT_NE(constant->GetFunction(), nullptr);
        EXPECT_EQ(AllNames(*constant), (std::vector<Strings>{c.parameters, c.curves, c.surfaces}));
    }
    // The variables of curves and surfaces never become parameters.
    const auto curve = ParametrizedCurve("t * k + x", "t");
    ASSERT_NE(curve, nullptr);
    // With t as the variable, x is an unknown name like k and becomes a parameter.
    EXPECT_EQ(AllNames(*curve), (std::vector<Strings>{{"k", "x"}, {}, {}}));
    const auto surface = ParametrizedSurface("x * a + y");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(AllNames(*surface), (std::vector<Strings>{{"a"}, {}, {}}));
}

TEST(ParametrizedFunctionFormulaBuilderTest, ParametersStartAtZeroAndAreSetByName) {
    const auto product = ParametrizedConstant("gain * 2");
    ASSERT_NE(product, nullptr);
    // The reference is taken once and read again after each call, which shows that setting a
    // parameter reaches the tree already handed out.
    const IConstant& value = *product->GetFunction();
    EXPECT_EQ(value.GetValue(), 0);
    EXPECT_TRUE(product->SetParamValue("gain", 3));
    EXPECT_EQ(value.GetValue(), 6);
    // An unknown name, a null name and a parameter offered a curve are each refused with false,
    // and the value must still be 6 afterwards.
    EXPECT_FALSE(product->SetParamValue("other", 5));
    EXPECT_FALSE(product->SetParamValue(nullptr, 5));
    EXPECT_FALSE(product->SetCurve("gain", GetSquareFunction()));
    EXPECT_EQ(value.GetValue(), 6);

    // Every occurrence is its own constant in the one list of the name.
    const auto sum = ParametrizedConstant("gain + gain");
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(TreeText(sum->GetFunction()), "ConstantsCombination(Constant(0), Constant(0), Sum)");
    // One call sets both constants of the name: 1.5 + 1.5 = 3.
    EXPECT_TRUE(sum->SetParamValue("gain", 1.5));
    EXPECT_EQ(sum->GetFunction()->GetValue(), 3);

    const auto curve = ParametrizedCurve("x * k + offset");
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->SetParamValue("k", 2));
    EXPECT_TRUE(curve->SetParamValue("offset", 1));
    // 5 * 2 + 1 = 11.
    EXPECT_EQ(curve->GetFunction()->Evaluate(5), 11);
    // In a curve the parameters are ConstantFunction nodes, and the text shows the values just set
    // instead of the initial zeros.
    EXPECT_EQ(TreeText(curve->GetFunction()),
              "FunctionsCombination(FunctionsCombination(Identity, ConstantFunction(2), Product), "
              "ConstantFunction(1), Sum)");
}

TEST(ParametrizedFunctionFormulaBuilderTest, CurvesAndSurfacesForwardToWhatIsBound) {
    // Unbound, a curve is the identity and a surface the average.
    const auto constant = ParametrizedConstant("curve1(0.5) + surf(1, 2)");
    ASSERT_NE(constant, nullptr);
    // The identity gives 0.5 and the average of 1 and 2 is 1.5, together 2.
    EXPECT_EQ(constant->GetFunction()->GetValue(), 2);
    // Each bindable name sits in the tree as a proxy around its default, so a later binding swaps
    // what the proxy holds and leaves the nodes around it alone.
    EXPECT_EQ(TreeText(constant->GetFunction()),
              "ConstantsCombination(ConstantComposition(FunctionProxy(Identity), Constant(0.5)), "
              "ConstantsCombination(Constant(1), Constant(2), BinaryFunctionProxy(Average)), Sum)");
    EXPECT_TRUE(constant->SetCurve("curve1", GetSquareFunction()));
    EXPECT_TRUE(constant->SetSurface("surf", GetProductBinaryFunction()));
    EXPECT_EQ(constant->GetFunction()->GetValue(), 0.25 + 2);
    // A name can be bound only as the kind its use in the formula gave it, so the two names
    // swapped are both refused.
    EXPECT_FALSE(constant->SetCurve("surf", GetSquareFunction()));
    EXPECT_FALSE(constant->SetSurface("curve1", GetProductBinaryFunction()));

    // A curve used twice: one binding serves both uses; the tree deletes the clone once.
    const auto twice = ParametrizedCurve("c(x) + c(2 * x)");
    ASSERT_NE(twice, nullptr);
    // Still the identity, c gives 1 for x and 2 for 2 * x, together 3.
    EXPECT_EQ(twice->GetFunction()->Evaluate(1), 3);
    EXPECT_TRUE(twice->SetCurve("c", GetSquareFunction()));
    EXPECT_EQ(twice->GetFunction()->Evaluate(1), 1 + 4);

    // The argument is evaluated first, then the curve: c(3) is 3 until bound.
    const auto unbound = ParametrizedCurve("c(3)");
    ASSERT_NE(unbound, nullptr);
    EXPECT_EQ(unbound->GetFunction()->Evaluate(0), 3);
    EXPECT_EQ(TreeText(unbound->GetFunction()),
              "FunctionsComposition(ConstantFunction(3), FunctionProxy(Identity))");

    const auto surface = ParametrizedSurface("s(y, x) - x");
    ASSERT_NE(surface, nullptr);
    // The average of 5 and 1 is 3, and 3 - 1 = 2.
    EXPECT_EQ(surface->GetFunction()->Evaluate(1, 5), 2);
    EXPECT_TRUE(surface->SetSurface("s", GetDifferenceBinaryFunction()));
    // The average cannot tell the order of its arguments, but the difference can: s(y, x) is 5 - 1
    // = 4, less x gives 3. With the arguments swapped the result would be -5.
    EXPECT_EQ(surface->GetFunction()->Evaluate(1, 5), 3);
}

TEST(ParametrizedFunctionFormulaBuilderTest, FormulasThatDoNotBuildYieldNull) {
    // A call with no arguments or with more than two fits neither a curve nor a surface, and
    // quoted or hash-delimited literals are no operands for these trees.
    const char* const failures[] = {
        nullptr, "", "gain +", "f()", "f(1, 2, 3)", "g(1, 2, 3, 4)", "'abc'", "#2024-01-01#",
        // The bindable objects made before the failing node go with the failed build.
        "gain + 'a'", "c(gain) * s(1, 'b')", "if(a, b, #c#)"};
    for (const char* formula : failures) {
        SCOPED_TRACE(formula != nullptr ? formula : "(null)");
        // Each text goes through all three builders, since a failure must not depend on the kind
        // of result asked for.
        EXPECT_EQ(ParametrizedConstant(formula), nullptr);
        EXPECT_EQ(ParametrizedCurve(formula), nullptr);
        EXPECT_EQ(ParametrizedSurface(formula), nullptr);
    }
    // A library name with its own number of arguments keeps its meaning and its failures.
    EXPECT_EQ(ParametrizedConstant("sin('a')"), nullptr);
    EXPECT_EQ(ParametrizedConstant("max(1, 'a')"), nullptr);
}

TEST(ParametrizedFunctionFormulaBuilderTest, DroppedCharactersReachTheCallersLog) {
    CRecordingLog log;
    // The stray character is dropped and the rest still builds as gain + 1, which gives 3 once
    // gain is 2.
    const Result<IConstant> constant(CreateParametrizedConstantFromFormula("gain @+ 1", &log));
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->SetParamValue("gain", 2));
    EXPECT_EQ(constant->GetFunction()->GetValue(), 3);
    EXPECT_EQ(log.messages.size(), 1u);

    CRecordingLog curveLog;
    // Dropping a character is reported but is no failure: the result is not null, and the log
    // holds one message for the one character dropped.
    EXPECT_NE(Result<IFunction>(CreateParametrizedFunctionFromFormula("x ; ", "x", &curveLog)),
              nullptr);
    CRecordingLog surfaceLog;
    EXPECT_NE(Result<IBinaryFunction>(
                  CreateParametrizedBinaryFunctionFromFormula("x ?+ y", "x", "y", &surfaceLog)),
              nullptr);
    EXPECT_EQ(curveLog.messages.size(), 1u);
    EXPECT_EQ(surfaceLog.messages.size(), 1u);
}

TEST(ParametrizedFunctionFormulaBuilderTest, DeepFormulasFailCleanly) {
    // The bindable objects made before the depth runs out go with the failed build.
    std::string chain = "a";
    // The string starts with one "a", so the loop ends with 20000 terms and 19999 nested
    // additions, far beyond the depth the builder accepts.
    for (int i = 1; i < 20000; ++i) {
        chain += "+a";
    }
    // The curve and the surface stand to the left of the long chain, so the formula has bindable
    // names besides the part that is too deep.
    EXPECT_EQ(ParametrizedConstant(("c(a) + s(a, b) + (" + chain + ")").c_str()), nullptr);
}

} // namespace Tovik::Math
