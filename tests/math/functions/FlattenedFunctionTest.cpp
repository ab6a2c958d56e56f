// The flattened form of built formulas gives the bits of the tree it was compiled from (NaN for
// NaN, infinities and signed zeros included), one by one and in batches, folds what cannot
// change, reads parameters and bound curves at every evaluation, and leaves cloning and the
// stored form as the tree has them.

#include "math/functions/FlattenedFunction.h"
#include "math/formula/FormulaBuilder.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"
#include "math/functions/FunctionsAggregate.h"
#include "serialization/MemDataObject.h"
#include "serialization/TypeSerializer.h"

#include "../formula/FormulaBuilderTestSupport.h"
#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Math {

using Testing::kInf;
using Testing::kNaN;

namespace {

// A NaN with a payload and sign of its own.
const double kOtherNaN = std::bit_cast<double>(std::uint64_t{0xFFF8000000001234});

// The bits of a result, every NaN alike: an optimised build may swap the operands of an addition
// or a product, so which of two NaN operands comes out is the compiler's choice. That a NaN comes
// out, and every other bit (signed zeros, infinities, the last bit of a sum), is not.
std::uint64_t Bits(double value) {
    return std::isnan(value) ? std::uint64_t{0x7FF8000000000000}
                             : std::bit_cast<std::uint64_t>(value);
}

const std::vector<double>& Arguments() {
    static const std::vector<double> arguments = {
        0.0,  -0.0,  1.0,    -1.0, 0.5,   0.25, 2.5,       -2.5, 3.0,  1e-310,
        -7.0, 1e300, -1e300, kInf, -kInf, kNaN, kOtherNaN, 0.1,  0.75, 1e9,
    };
    return arguments;
}

const CFlattenedFunction& Flattened(const IFunction& function) {
    return dynamic_cast<const CFlattenedFunction&>(function);
}

// Every operator, every library call, nested and folded ifs, constant sub-trees, and the
// orders of operands in which two different NaNs meet.
const char* const kCurveFormulas[] = {
    "x",
    "x*x+3*x-2",
    "sin(x)*exp(-x/4)+sqrt(abs(x))",
    "if(x>0.5, x^2.5, log(1+x))",
    "if(x < 0.5, min(1, max(0, (x - 0.1) * 2)) ^ 2, sqrt(x) * 0.9 + 0.1 * sin(pi * x))",
    "x - 1 - x / 3 % 2 + -x * (x - x)",
    "2 / x + x / 0 + 0 / x - (-0) * x",
    "exp(x) + log(x) + cosh(x) + sinh(x) + tanh(x)",
    "cos(x) * sin(x) / tan(x) + floor(x) - ceil(x) + round(x) + abs(-x)",
    "min(x, 1) + max(2, x) + bitvalue(x, 1) + bitvalue(3, x) + min(x, x * 2)",
    "(x < 1) + (x <= 1) * 2 + (x > 1) * 4 + (x >= 1) * 8 + (x = 1) * 16 + (x != 1) * 32",
    "(x and 1) + (x or 0) * 2 + (not x) * 4 + (x && x - 1) * 8 + (x || 0 - x) * 16",
    "x + log(-1)",
    "log(-1) + x",
    "x * log(-1) - log(-1) / x",
    "if(x, if(x - 1, x * 10, 0 - x), if(1, x + 100, x))",
    "if(0, 1 / 0, x) + if(2 > 1, x, log(-1)) + if(log(-1), 5, x * 2)",
    "sin(pi / 2) * x + (2 * 16 + 4) / 3 - exp(log(2))",
    "-x ^ 2 + -(x ^ 2) + x ^ -0.5 + 0 ^ x + x ^ 0",
    "true * x + false + pi ^ 2",
    "if(x > 0.5, 1, 2)",
    "3",
    // Sums and differences of a product by a constant, and one that a jump lands between.
    "x * x + x * 3 - 2 * x - x * 0.1",
    "x + if(x > 0.5, 2, 3 * x) - if(x < 0.25, x * 3, 1)",
};

TEST(FlattenedFunctionTest, CurvesGiveTheTreesBitsOneByOneAndInBatches) {
    // Batches run a column of arguments at a time: this one ends inside its third column.
    std::vector<double> xs;
    for (int copy = 0; copy < 4; ++copy)
        xs.insert(xs.end(), Arguments().begin(), Arguments().end());
    for (const char* formula : kCurveFormulas) {
        SCOPED_TRACE(formula);
        const std::unique_ptr<IFunction> built(CreateFunctionFromFormula(formula, "x"));
        ASSERT_NE(built, nullptr);
        const CFlattenedFunction& flattened = Flattened(*built);
        EXPECT_TRUE(flattened.GetProgram().IsCompiled());
        const IFunction& tree = flattened.GetTree();
        std::vector<double> batch(xs.size());
        built->EvaluateBatch(xs.data(), batch.data(), static_cast<int>(xs.size()));
        for (std::size_t i = 0; i < xs.size(); ++i) {
            SCOPED_TRACE(xs[i]);
            EXPECT_EQ(Bits(built->Evaluate(xs[i])), Bits(tree.Evaluate(xs[i])));
            EXPECT_EQ(Bits(batch[i]), Bits(tree.Evaluate(xs[i])));
        }
        // In place: the results overwrite the arguments.
        std::vector<double> inPlace = xs;
        built->EvaluateBatch(inPlace.data(), inPlace.data(), static_cast<int>(inPlace.size()));
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_EQ(Bits(inPlace[i]), Bits(batch[i])) << xs[i];
    }
}

TEST(FlattenedFunctionTest, ConstantsAndSurfacesGiveTheTreesBits) {
    const char* const constants[] = {"(2 * 16 + 4) / 3", "log(-1) + 1 / 0", "-0 * 1",
                                     "if(0 / 0, 1, 2) + sqrt(-4) + 7 % 0", "pi"};
    for (const char* formula : constants) {
        SCOPED_TRACE(formula);
        const std::unique_ptr<IConstant> built(CreateConstantFromFormula(formula));
        ASSERT_NE(built, nullptr);
        const auto& flattened = dynamic_cast<const CFlattenedConstant&>(*built);
        EXPECT_EQ(Bits(built->GetValue()), Bits(flattened.GetTree().GetValue()));
        // Nothing in a local constant can change: the program is its value.
        EXPECT_EQ(flattened.GetProgram().GetSize(), 1);
    }

    const char* const surfaces[] = {"x + y",
                                    "y + x",
                                    "x * y - x / y",
                                    "if(x < y, min(x, y), y ^ x)",
                                    "sqrt(x * x + y * y) + x % y",
                                    "if(x, y, -y) + (x != y)"};
    const std::vector<double>& values = Arguments();
    for (const char* formula : surfaces) {
        SCOPED_TRACE(formula);
        CBinaryFunctionFormulaBuilder builder;
        const std::unique_ptr<IBinaryFunction> built = Flatten(builder.Build(formula));
        ASSERT_NE(built, nullptr);
        const auto& tree = dynamic_cast<const CFlattenedBinaryFunction&>(*built).GetTree();
        std::vector<double> xs;
        std::vector<double> ys;
        for (double x : values) {
            for (double y : values) {
                xs.push_back(x);
                ys.push_back(y);
            }
        }
        std::vector<double> batch(xs.size());
        built->EvaluateBatch(xs.data(), ys.data(), batch.data(), static_cast<int>(xs.size()));
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const std::uint64_t expected = Bits(tree.Evaluate(xs[i], ys[i]));
            ASSERT_EQ(Bits(built->Evaluate(xs[i], ys[i])), expected) << xs[i] << ", " << ys[i];
            ASSERT_EQ(Bits(batch[i]), expected) << xs[i] << ", " << ys[i];
        }
    }
}

TEST(FlattenedFunctionTest, ConstantSubTreesFoldButArgumentsAndChosenPartsDoNot) {
    const auto size = [](const char* formula) {
        const std::unique_ptr<IFunction> built(CreateFunctionFromFormula(formula, "x"));
        return Flattened(*built).GetProgram().GetSize();
    };
    // One addition, which returns its value.
    EXPECT_EQ(size("x + 2"), 1);
    EXPECT_EQ(size("x + sin(pi / 2) * (2 * 16 + 4) / 36 + 1 - 1 * 1"), size("x + 2") + 2);
    EXPECT_EQ(size("(x + (2 * 16 + 4) / 36 * (1 + 1))"), size("x + 2"));
    // A folded condition keeps only the chosen part.
    EXPECT_EQ(size("if(3 > 2, x + 2, sin(x) * cos(x))"), size("x + 2"));
    EXPECT_EQ(size("if(0 / 0, sin(x) * cos(x), x + 2)"), size("x + 2"));
    EXPECT_GT(size("if(x > 2, x + 2, 0)"), size("x + 2"));
    // A sum or difference takes in the product by a constant made just before it.
    EXPECT_EQ(size("x * x + 3 * x - 2"), 3);
    EXPECT_EQ(size("x * x - x * 3 + x * 2"), 3);
}

TEST(FlattenedFunctionTest, ParametersAndBoundCurvesAreReadAtEveryEvaluation) {
    const std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
        CreateParametrizedFunctionFromFormula(
            "gain * min(1, max(0, (x - low) / (high - low))) + env(x) * 0 + env(2 * x) + "
            "mix(x, gain)",
            "x"));
    ASSERT_NE(formula, nullptr);
    const IFunction& function = *formula->GetFunction();
    const IFunction& tree = Flattened(function).GetTree();
    const auto expectSameAsTree = [&] {
        for (double x : Arguments()) {
            ASSERT_EQ(Bits(function.Evaluate(x)), Bits(tree.Evaluate(x))) << x;
            double batched = 0.0;
            function.EvaluateBatch(&x, &batched, 1);
            ASSERT_EQ(Bits(batched), Bits(tree.Evaluate(x))) << x;
        }
    };
    // Unbound: parameters 0, env the identity, mix the average.
    EXPECT_EQ(function.Evaluate(0.75), 0.0 + 1.5 + (0.75 + 0.0) * 0.5);
    expectSameAsTree();

    ASSERT_TRUE(formula->SetParamValue("gain", 2.0));
    ASSERT_TRUE(formula->SetParamValue("high", 1.0));
    EXPECT_EQ(function.Evaluate(0.75), 2.0 * 0.75 + 1.5 + (0.75 + 2.0) * 0.5);
    expectSameAsTree();

    const std::unique_ptr<IFunction> square(CreateFunctionFromFormula("x * x", "x"));
    const std::unique_ptr<IFunction> negative(CreateFunctionFromFormula("-x - 0", "x"));
    ASSERT_TRUE(formula->SetCurve("env", *square));
    EXPECT_EQ(function.Evaluate(0.75), 2.0 * 0.75 + 2.25 + (0.75 + 2.0) * 0.5);
    expectSameAsTree();
    ASSERT_TRUE(formula->SetCurve("env", *negative));
    ASSERT_TRUE(formula->SetParamValue("low", -1.0));
    const std::unique_ptr<IBinaryFunction> product(
        Flatten(CBinaryFunctionFormulaBuilder().Build("x * y")));
    ASSERT_TRUE(formula->SetSurface("mix", *product));
    EXPECT_EQ(function.Evaluate(0.5), 2.0 * 0.75 - 1.0 + 0.5 * 2.0);
    expectSameAsTree();
}

TEST(FlattenedFunctionTest, ClonesEvaluateAlikeAndStayApartFromTheParameters) {
    const std::unique_ptr<TIParametrizedFunction<IFunction>> formula(
        CreateParametrizedFunctionFromFormula("a * x + b", "x"));
    ASSERT_NE(formula, nullptr);
    ASSERT_TRUE(formula->SetParamValue("a", 3.0));
    ASSERT_TRUE(formula->SetParamValue("b", -0.0));
    const std::unique_ptr<IFunction> clone(formula->GetFunction()->Clone());
    ASSERT_NE(dynamic_cast<const CFlattenedFunction*>(clone.get()), nullptr);
    EXPECT_EQ(Testing::TreeText(clone.get()), Testing::TreeText(formula->GetFunction()));
    for (double x : Arguments())
        EXPECT_EQ(Bits(clone->Evaluate(x)), Bits(formula->GetFunction()->Evaluate(x))) << x;

    // The clone keeps the values it was made with: its constants fold.
    ASSERT_TRUE(formula->SetParamValue("a", 5.0));
    EXPECT_EQ(formula->GetFunction()->Evaluate(2.0), 10.0);
    EXPECT_EQ(clone->Evaluate(2.0), 6.0);
    EXPECT_LT(Flattened(*clone).GetProgram().GetSize(),
              Flattened(*formula->GetFunction()).GetProgram().GetSize());
}

TEST(FlattenedFunctionTest, StoredFormIsTheTreesAndAReadCompilesAgain) {
    const std::unique_ptr<IFunction> built(CreateFunctionFromFormula("x * 3 + 1", "x"));
    const IFunction& tree = Flattened(*built).GetTree();
    EXPECT_EQ(built->GetClassGUID(), tree.GetClassGUID());
    EXPECT_EQ(Testing::TreeText(built.get()),
              "FunctionsCombination(FunctionsCombination(Identity, ConstantFunction(3), Product), "
              "ConstantFunction(1), Sum)");

    // A stored formula reads back as the plain tree, with the same value.
    Tovik::Serialization::CMemDataObject stored;
    ASSERT_TRUE(stored.WriteObject("f", Tovik::Serialization::CTypeSerializer(built.get())));
    IFunction* read = nullptr;
    Tovik::Serialization::TRuntimeDeSerializer<IFunction> reader(&read);
    ASSERT_TRUE(stored.ReadObject("f", reader));
    const std::unique_ptr<IFunction> readBack(read);
    EXPECT_EQ(Testing::TreeText(readBack.get()), Testing::TreeText(built.get()));
    EXPECT_EQ(readBack->Evaluate(2.0), 7.0);

    // Read into a flattened object of the same root class: the tree changes in place and the
    // program follows it.
    const std::unique_ptr<IFunction> other(CreateFunctionFromFormula("sin(x) - x", "x"));
    Tovik::Serialization::CMemDataObject otherStored;
    ASSERT_TRUE(otherStored.WriteObject("f", Tovik::Serialization::CTypeSerializer(other.get())));
    IFunction* target = built.get();
    Tovik::Serialization::TRuntimeDeSerializer<IFunction> inPlace(&target);
    ASSERT_TRUE(otherStored.ReadObject("f", inPlace));
    ASSERT_EQ(target, built.get());
    EXPECT_EQ(Testing::TreeText(built.get()), Testing::TreeText(other.get()));
    for (double x : Arguments())
        EXPECT_EQ(Bits(built->Evaluate(x)), Bits(other->Evaluate(x))) << x;
}

TEST(FlattenedFunctionTest, ObjectsItDoesNotKnowAndGeneralStagesAreCalledInOrder) {
    // (x + 1) fed into a stage that is itself a tree using its input twice, then into a fold
    // the program does not know, next to a curve of its own class.
    auto composition = std::make_unique<CFunctionsComposition>(3, 1);
    composition->SetFunction(0, CreateFunctionFromFormula("x + 1", "x"));
    CFunctionFormulaBuilder builder;
    composition->SetFunction(1, builder.Build("x * x - x").release());
    auto fold = new TFunctionsOperation<&FunctionsLibrary::Difference>(2, 1);
    fold->SetFunction(0, new Testing::CTrackedFunction(2.0));
    fold->SetFunction(1, builder.Build("log(x)").release());
    composition->SetFunction(2, fold);
    const std::unique_ptr<IFunction> flattened = Flatten(std::unique_ptr<IFunction>(
        new CFunctionsCombination(composition.release(), builder.Build("x / 3").release(),
                                  GetPowerBinaryFunction().Clone(), 1)));
    const IFunction& tree = Flattened(*flattened).GetTree();
    ASSERT_TRUE(Flattened(*flattened).GetProgram().IsCompiled());
    for (double x : Arguments())
        EXPECT_EQ(Bits(flattened->Evaluate(x)), Bits(tree.Evaluate(x))) << x;
}

TEST(FlattenedFunctionTest, TreesBeyondTheProgramsRegistersEvaluateAsTrees) {
    // (x * 2) + ((x * 2) + (...)): every level keeps one more value waiting. Deeper than any
    // formula builds, as a stored tree may be.
    CFunctionFormulaBuilder builder;
    std::unique_ptr<IFunction> tree = builder.Build("x * 2");
    for (int level = 0; level < 60; ++level)
        tree = std::make_unique<CFunctionsCombination>(
            builder.Build("x * 2").release(), tree.release(), GetSumBinaryFunction().Clone(), 1);
    const std::unique_ptr<IFunction> flattened = Flatten(std::move(tree));
    EXPECT_FALSE(Flattened(*flattened).GetProgram().IsCompiled());
    double batched = 0.0;
    const double x = 0.5;
    flattened->EvaluateBatch(&x, &batched, 1);
    EXPECT_EQ(flattened->Evaluate(0.5), 61.0);
    EXPECT_EQ(batched, 61.0);
}

} // namespace

} // namespace Tovik::Math
