// Formula text to function objects and their evaluation, against references in the same run:
// parsing alone (what building adds to it) and the same formula compiled as C++ (what evaluating a
// tree of function objects costs against native code).

#include "math/formula/FormulaBuilder.h"
#include "math/formula/FormulaParse.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Tovik::Math;

// A response curve as a skin writes one: a clamped, shaped ramp with a bend.
constexpr const char* kCurveFormula =
    "if(x < 0.5, min(1, max(0, (x - 0.1) * 2)) ^ 2, sqrt(x) * 0.9 + 0.1 * sin(pi * x))";
// A numeric attribute value of a skin.
constexpr const char* kConstantFormula = "(2 * 16 + 4) / 3";
// A FORMULA_CURVE with model parameters.
constexpr const char* kParametrizedFormula = "gain * min(1, max(0, (x - low) / (high - low)))";

// The curve formula in C++, kept out of line like a virtual call.
[[gnu::noinline]] double NativeCurve(double x) {
    if (x < 0.5) {
        return std::pow(std::min(1.0, std::max(0.0, (x - 0.1) * 2)), 2);
    }
    return std::sqrt(x) * 0.9 + 0.1 * std::sin(3.141592653589793 * x);
}

std::vector<double> Inputs() {
    std::vector<double> xs(1024);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<double>(i) / static_cast<double>(xs.size());
    }
    return xs;
}

void BM_ReferenceParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        CFormulaParse parse;
        benchmark::DoNotOptimize(parse.Parse(kCurveFormula));
    }
}

void BM_ParseAndBuildCurve(benchmark::State& state) {
    for (auto _ : state) {
        const std::unique_ptr<IFunction> curve(CreateFunctionFromFormula(kCurveFormula, "x"));
        benchmark::DoNotOptimize(curve.get());
    }
}

void BM_ParseAndBuildConstant(benchmark::State& state) {
    for (auto _ : state) {
        const std::unique_ptr<IConstant> constant(CreateConstantFromFormula(kConstantFormula));
        benchmark::DoNotOptimize(constant.get());
    }
}

void BM_ParseAndBuildParametrizedCurve(benchmark::State& state) {
    for (auto _ : state) {
        const std::unique_ptr<TIParametrizedFunction<IFunction>> curve(
            CreateParametrizedFunctionFromFormula(kParametrizedFormula, "x"));
        benchmark::DoNotOptimize(curve.get());
    }
}

void BM_EvaluateBuiltCurve(benchmark::State& state) {
    const std::unique_ptr<IFunction> curve(CreateFunctionFromFormula(kCurveFormula, "x"));
    const std::vector<double> xs = Inputs();
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : xs) {
            sum += curve->Evaluate(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(xs.size()));
}

void BM_ReferenceEvaluateNative(benchmark::State& state) {
    const std::vector<double> xs = Inputs();
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : xs) {
            sum += NativeCurve(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(xs.size()));
}

} // namespace

BENCHMARK(BM_ReferenceParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndBuildCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndBuildConstant)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndBuildParametrizedCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateBuiltCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceEvaluateNative)->Unit(benchmark::kMicrosecond);
