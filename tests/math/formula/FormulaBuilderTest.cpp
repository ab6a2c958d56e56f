#include "math/formula/FormulaBuilder.h"

#include "../functions/FunctionTestSupport.h"
#include "FormulaBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace Tovik::Math {

using Testing::CRecordingLog;
using Testing::kInf;
using Testing::kNaN;
using Testing::TreeText;

namespace {

constexpr double kPi = 3.141592653589793;

std::unique_ptr<IConstant> Constant(const char* formula) {
    return std::unique_ptr<IConstant>(CreateConstantFromFormula(formula));
}

std::unique_ptr<IFunction> Curve(const char* formula, const char* variable = "x") {
    return std::unique_ptr<IFunction>(CreateFunctionFromFormula(formula, variable));
}

std::unique_ptr<IBinaryFunction> Surface(const char* formula, const char* x = "x",
                                         const char* y = "y") {
    return CBinaryFunctionFormulaBuilder(x, y).Build(formula);
}

// term, then separator and term, count terms in all.
std::string Chain(int count, const std::string& term, const std::string& separator) {
    std::string text = term;
    for (int i = 1; i < count; ++i) {
        text += separator + term;
    }
    return text;
}

} // namespace

TEST(FormulaBuilderTest, ConstantFormulasEvaluateWithPrecedenceAndAssociativity) {
    struct Case {
        const char* formula;
        double value;
    };
    const Case cases[] = {
        // Arithmetic, precedence and left associativity (POW included).
        {"2 + 3", 5},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"10 - 4 - 3", 3},
        {"48 / 4 / 2", 6},
        {"2 ^ 3 ^ 2", 64},
        {"2 * 3 ^ 2", 18},
        {"7 % 4", 3},
        {"-7 % 4", -3},
        {".5 + 1.25", 1.75},
        {"1 / 0", kInf},
        // Unary minus binds tighter than POW and applies to a primary only.
        {"-2 ^ 2", 4},
        {"2 ^ -1", 0.5},
        {"-(2 + 3) * 2", -10},
        {"-(-2)", 2},
        // Comparisons below arithmetic, equality below them, AND below equality, OR lowest.
        {"1 + 2 < 4", 1},
        {"1 < 2 == 3 < 4", 1},
        {"2 = 2", 1},
        {"2 == 2", 1},
        {"2 <> 3", 1},
        {"2 != 2", 0},
        {"1 <= 1", 1},
        {"2 >= 3", 0},
        {"3 > 2", 1},
        {"1 or 1 and 0", 1},
        {"(1 or 1) and 0", 0},
        {"1 || 0", 1},
        {"1 && 0", 0},
        {"0 / 0 == 0 / 0", 1}, // the library's equality counts NaN as equal
        // NOT takes a primary: not 0 + 1 is (not 0) + 1.
        {"not 0", 1},
        {"!1", 0},
        {"not 0 + 1", 2},
        {"not(0 / 0)", 1},
        // Booleans are 1 and 0.
        {"true + true", 2},
        {"false", 0},
        // pi and the unary library.
        {"pi", kPi},
        {"sin(pi / 2)", 1},
        {"cos(0)", 1},
        {"tan(0)", 0},
        {"cosh(0)", 1},
        {"sinh(0)", 0},
        {"tanh(0)", 0},
        {"exp(0)", 1},
        {"log(exp(2))", 2},
        {"sqrt(16)", 4},
        {"sqrt(-4)", 0},
        {"floor(2.7)", 2},
        {"ceil(2.1)", 3},
        {"round(2.5)", 3},
        {"round(-2.5)", -3},
        {"abs(-3)", 3},
        // Functions of two variables.
        {"min(3, 4)", 3},
        {"max(3, 4)", 4},
        {"bitvalue(6, 1)", 1},
        {"bitvalue(5, 1)", 0},
        {"min(2, 3) + max(2, 3) * 2", 8},
        // if: only neither 0 nor NaN selects the then-part.
        {"if(1, 2, 3)", 2},
        {"if(-1, 2, 3)", 2},
        {"if(0.001, 2, 3)", 2},
        {"if(0, 2, 3)", 3},
        {"if(-0, 2, 3)", 3},
        {"if(0 / 0, 2, 3)", 3},
        {"if(2 > 1, if(0, 5, 6), 7)", 6},
        // A character that begins no token is dropped.
        {"1 + @2", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        CRecordingLog log; // takes the dropped-character warning off the error stream
        const std::unique_ptr<IConstant> constant(CreateConstantFromFormula(c.formula, &log));
        ASSERT_NE(constant, nullptr);
        const double value = constant->GetValue();
        EXPECT_TRUE(value == c.value || std::abs(value - c.value) < 1e-12) << value;
    }
}

TEST(FormulaBuilderTest, FormulasThatDoNotBuildYieldNull) {
    const char* const failures[] = {
        "", "   ", "1 2", "1 +", "(1", "1.", "f(1,)", "--1",
        // Names: the constant builder knows only pi; names are case-sensitive.
        "x", "Pi", "gain * 2", "Sin(1)", "foo(1)",
        // Calls with the wrong number of arguments, or none.
        "f()", "sin()", "min(1)", "sin(1, 2)", "max(1, 2, 3)", "if(1, 2)", "iff(1, 2, 3)",
        "min(1, 2, 3, 4)",
        // Strings and date-times parse but never build, wherever they are.
        "'abc'", "#2024-01-01#", "1 + 'a'", "if(1, 2, 'a')", "sqrt('a')",
        // A failed sub-node fails the whole formula.
        "if(1, 2, x)", "min(1, y) + 2"};
    for (const char* formula : failures) {
        SCOPED_TRACE(formula);
        EXPECT_EQ(Constant(formula), nullptr);
    }
    EXPECT_EQ(Constant(nullptr), nullptr);
    EXPECT_EQ(Curve(nullptr), nullptr);
    EXPECT_EQ(Surface(nullptr), nullptr);
}

TEST(FormulaBuilderTest, CurveFormulasEvaluateInTheirVariable) {
    struct Case {
        const char* formula;
        const char* variable;
        double x;
        double value;
    };
    const Case cases[] = {
        {"x", "x", 3, 3},
        {"-x^2", "x", 2, 4},
        {"-(x^2)", "x", 2, -4},
        {"t * 2", "t", 3, 6},
        {"pi * x", "x", 2, 2 * kPi},
        {"if(x > 0, x, -x)", "x", -2, 2},
        {"if(x > 0, x, -x)", "x", 5, 5},
        {"min(x, 1) + sqrt(x)", "x", 4, 3},
        {"not x", "x", 0, 1},
        {"x % 3", "x", 7, 1},
        {"2", "x", 9, 2},
        // The name "pi" is taken before the variable.
        {"pi", "pi", 1, kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto curve = Curve(c.formula, c.variable);
        ASSERT_NE(curve, nullptr);
        EXPECT_NEAR(curve->Evaluate(c.x), c.value, 1e-12);
    }
    // Any other name fails, the default variable name included when another one is given.
    EXPECT_EQ(Curve("x * 2", "t"), nullptr);
    EXPECT_EQ(Curve("X", "x"), nullptr);
    EXPECT_EQ(Curve("x + y", "x"), nullptr);
    // A null or empty name matches nothing.
    EXPECT_EQ(Curve("x", nullptr), nullptr);
    EXPECT_EQ(Curve("x", ""), nullptr);
    ASSERT_NE(Curve("pi", nullptr), nullptr);
    EXPECT_TRUE(std::isnan(Curve("x", "x")->Evaluate(kNaN)));
}

TEST(FormulaBuilderTest, SurfaceFormulasEvaluateInBothVariables) {
    struct Case {
        const char* formula;
        const char* x;
        const char* y;
        double value; // at (3, 4)
    };
    const Case cases[] = {
        {"x", "x", "y", 3},
        {"y", "x", "y", 4},
        {"x - y", "x", "y", -1},
        {"x ^ 2 + y ^ 2", "x", "y", 25},
        {"sqrt(x * x + y * y)", "x", "y", 5},
        {"if(x < y, x, y)", "x", "y", 3},
        {"max(u, v) * 2", "u", "v", 8},
        {"-y", "x", "y", -4},
        {"1 + 1", "x", "y", 2},
        // Equal names mean x.
        {"a", "a", "a", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto surface = Surface(c.formula, c.x, c.y);
        ASSERT_NE(surface, nullptr);
        EXPECT_NEAR(surface->Evaluate(3, 4), c.value, 1e-12);
    }
    EXPECT_EQ(Surface("x + z"), nullptr);
    EXPECT_EQ(Surface("y", "x", nullptr), nullptr);
}

TEST(FormulaBuilderTest, EveryNodeBecomesOneObjectOfItsKind) {
    // Nothing is folded: 2 + 3 stays a combination of two constants by Sum.
    EXPECT_EQ(TreeText(Constant("2 + 3").get()),
              "ConstantsCombination(Constant(2), Constant(3), Sum)");
    EXPECT_EQ(TreeText(Constant("-2").get()), "ConstantComposition(Negate, Constant(2))");
    EXPECT_EQ(TreeText(Constant("if(1, 2, 3)").get()),
              "ConstantsIf(Constant(1), Constant(2), Constant(3))");
    EXPECT_EQ(TreeText(Constant("min(1, true)").get()),
              "ConstantsCombination(Constant(1), Constant(1), Min)");
    // The minus applies before the power; a composition of curves has two stages, the operand
    // first.
    EXPECT_EQ(TreeText(Curve("-x^2").get()),
              "FunctionsCombination(FunctionsComposition(Identity, Negate), ConstantFunction(2), "
              "Power)");
    EXPECT_EQ(TreeText(Curve("sin(pi)").get()),
              "FunctionsComposition(ConstantFunction(3.14159), Sin)");
    EXPECT_EQ(TreeText(Surface("sqrt(x) < y").get()),
              "BinaryFunctionsCombination(BinaryFunctionComposition(SquareRoot, X), Y, "
              "LowerThan)");
    EXPECT_EQ(TreeText(Surface("not 1").get()),
              "BinaryFunctionComposition(Not, ConstantBinaryFunction(1))");
    EXPECT_EQ(TreeText(Surface("if(x, y, 0)").get()),
              "BinaryFunctionsIf(X, Y, ConstantBinaryFunction(0))");
}

TEST(FormulaBuilderTest, BuiltTreesCloneAndOutliveTheirBuilder) {
    std::unique_ptr<IFunction> copy;
    {
        const auto curve = Curve("if(x > 1, x * x, -x) + pi");
        ASSERT_NE(curve, nullptr);
        copy.reset(curve->Clone());
    }
    EXPECT_NEAR(copy->Evaluate(3), 9 + kPi, 1e-12);
    EXPECT_NEAR(copy->Evaluate(-1), 1 + kPi, 1e-12);
}

TEST(FormulaBuilderTest, DroppedCharactersReachTheCallersLogAndFailuresLogNothing) {
    CRecordingLog log;
    const std::unique_ptr<IConstant> constant(CreateConstantFromFormula("1 + @2", &log));
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->GetValue(), 3);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].text.find("1 + @2"), std::string::npos);
    EXPECT_NE(log.messages[0].text.find("\"@\""), std::string::npos);

    CRecordingLog curveLog;
    const std::unique_ptr<IFunction> curve(CreateFunctionFromFormula("x ~* 2", "x", &curveLog));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Evaluate(4), 8);
    EXPECT_EQ(curveLog.messages.size(), 1u);

    CRecordingLog quiet;
    EXPECT_EQ(std::unique_ptr<IConstant>(CreateConstantFromFormula("x + 1", &quiet)), nullptr);
    EXPECT_EQ(std::unique_ptr<IConstant>(CreateConstantFromFormula("'a'", &quiet)), nullptr);
    EXPECT_TRUE(quiet.messages.empty());
}

TEST(FormulaBuilderTest, DeepFormulasFailCleanlyInsteadOfOverflowingTheStack) {
    constexpr int kLimit = CConstantFormulaBuilder::kMaxNodeDepth;
    // A left-deep chain: its depth is its number of terms.
    const auto atLimit = Constant(Chain(kLimit, "1", "+").c_str());
    ASSERT_NE(atLimit, nullptr);
    EXPECT_EQ(atLimit->GetValue(), kLimit);
    std::unique_ptr<IConstant> copy(atLimit->Clone());
    EXPECT_EQ(copy->GetValue(), kLimit);
    EXPECT_EQ(Constant(Chain(kLimit + 1, "1", "+").c_str()), nullptr);
    EXPECT_EQ(Constant(Chain(20000, "1", "+").c_str()), nullptr);
    EXPECT_EQ(Curve(Chain(kLimit + 1, "x", "*").c_str()), nullptr);
    EXPECT_EQ(Surface(Chain(kLimit + 1, "y", " or ").c_str()), nullptr);

    // Nesting that the parser refuses, and nesting within its bound that builds.
    const std::string parentheses = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(Constant(parentheses.c_str()), nullptr);
    const std::string calls = Chain(kLimit - 1, "sqrt(", "") + "16" + std::string(kLimit - 1, ')');
    const auto nested = Constant(calls.c_str());
    ASSERT_NE(nested, nullptr);
    EXPECT_NEAR(nested->GetValue(), std::pow(16.0, std::ldexp(1.0, 1 - kLimit)), 1e-12);

    // A failed deep build leaves the builder as good as new.
    CConstantFormulaBuilder builder;
    EXPECT_EQ(builder.Build(Chain(kLimit + 1, "2", "-").c_str()), nullptr);
    const auto after = builder.Build(Chain(kLimit, "2", "-").c_str());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetValue(), 2 - 2.0 * (kLimit - 1));
}

} // namespace Tovik::Math
