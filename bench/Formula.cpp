// Formula text to function objects and their evaluation, against references in the same run:
// parsing alone (what building adds to it), the same formula compiled as C++ (what evaluating
// the built function costs against native code) and, when the muparser library was found at
// configuration, muparser on the same four formulas over the same 1,024 arguments, its results
// checked against ours first. Counters: ns per argument of ours and of muparser, and their ratio
// (x_muparser, below 1 when ours is faster), for one evaluation per call and for one batch.
// muparser's batch runs on one thread, as ours does.

#include "math/formula/FormulaBuilder.h"
#include "math/formula/FormulaParse.h"
#include "math/formula/ParametrizedFunctionFormulaBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#ifdef TOVIK_HAVE_MUPARSER
#include <muParser.h>

#include <dlfcn.h>
#endif

namespace {

using namespace Tovik::Math;

// A response curve as a skin writes one: a clamped, shaped ramp with a bend.
constexpr const char* kCurveFormula =
    "if(x < 0.5, min(1, max(0, (x - 0.1) * 2)) ^ 2, sqrt(x) * 0.9 + 0.1 * sin(pi * x))";
// A numeric attribute value of a skin.
constexpr const char* kConstantFormula = "(2 * 16 + 4) / 3";
// A FORMULA_CURVE with model parameters.
constexpr const char* kParametrizedFormula = "gain * min(1, max(0, (x - low) / (high - low)))";

// The formulas compared with muparser: ours, and the same in muparser's syntax (which writes
// "if" as the conditional operator and names pi "_pi").
struct SFormula {
    const char* ours;
    const char* muparser;
};

constexpr SFormula kFormulas[] = {
    {"x*x+3*x-2", "x*x+3*x-2"},
    {"sin(x)*exp(-x/4)+sqrt(abs(x))", "sin(x)*exp(-x/4)+sqrt(abs(x))"},
    {"if(x>0.5, x^2.5, log(1+x))", "x>0.5 ? x^2.5 : ln(1+x)"},
    {kCurveFormula,
     "x < 0.5 ? min(1, max(0, (x - 0.1) * 2)) ^ 2 : sqrt(x) * 0.9 + 0.1 * sin(_pi * x)"},
};

constexpr int kArguments = 1024;

// The curve formula in C++, kept out of line like a virtual call.
[[gnu::noinline]] double NativeCurve(double x) {
    if (x < 0.5) {
        return std::pow(std::min(1.0, std::max(0.0, (x - 0.1) * 2)), 2);
    }
    return std::sqrt(x) * 0.9 + 0.1 * std::sin(3.141592653589793 * x);
}

std::vector<double> Inputs() {
    std::vector<double> xs(kArguments);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<double>(i) / static_cast<double>(xs.size());
    }
    return xs;
}

// Nanoseconds per argument of the fastest of a few runs over all the arguments.
template <typename Run>
double BestTimePerArgument(Run run) {
    double best = 1e30;
    for (int repeat = 0; repeat < 20; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    return best / kArguments;
}

// One evaluation per call, or the whole array in one batch.
enum class EMode { Single, Batch };

// Ours, evaluated over the arguments into the results.
void EvaluateOurs(const IFunction& function, EMode mode, const std::vector<double>& xs,
                  std::vector<double>& ys) {
    if (mode == EMode::Batch) {
        function.EvaluateBatch(xs.data(), ys.data(), static_cast<int>(xs.size()));
        return;
    }
    for (std::size_t i = 0; i < xs.size(); ++i) {
        ys[i] = function.Evaluate(xs[i]);
    }
}

#ifdef TOVIK_HAVE_MUPARSER
// muparser's batch spreads over OpenMP threads; the comparison is of one thread against one.
const bool g_oneOpenMPThread = [] {
    using SetThreads = void (*)(int);
    if (void* symbol = dlsym(RTLD_DEFAULT, "omp_set_num_threads")) {
        reinterpret_cast<SetThreads>(symbol)(1);
    }
    return true;
}();

// A muparser parser over one formula with x bound to a single value or to the argument array.
class CMuparserRun {
public:
    CMuparserRun(const char* formula, EMode mode, const std::vector<double>& xs)
        : m_mode(mode)
        , m_xs(xs) {
        if (mode == EMode::Batch) {
            m_parser.DefineVar("x", m_xs.data());
        } else {
            m_parser.DefineVar("x", &m_x);
        }
        m_parser.SetExpr(formula);
    }

    void Run(std::vector<double>& ys) {
        if (m_mode == EMode::Batch) {
            m_parser.Eval(ys.data(), static_cast<int>(ys.size()));
            return;
        }
        for (std::size_t i = 0; i < m_xs.size(); ++i) {
            m_x = m_xs[i];
            ys[i] = m_parser.Eval();
        }
    }

private:
    EMode m_mode;
    std::vector<double> m_xs;
    double m_x = 0.0;
    mu::Parser m_parser;
};

// Both give the same results, to the last few bits (the libraries may round pow differently).
bool SameResults(const std::vector<double>& ours, const std::vector<double>& theirs) {
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (!(std::fabs(ours[i] - theirs[i]) <= 1e-12 * std::max(1.0, std::fabs(ours[i])))) {
            return false;
        }
    }
    return true;
}
#endif

void BM_EvaluateFormula(benchmark::State& state, EMode mode) {
    const SFormula& formula = kFormulas[state.range(0)];
    const std::unique_ptr<IFunction> function(CreateFunctionFromFormula(formula.ours, "x"));
    if (!function) {
        state.SkipWithError("the formula does not build");
        return;
    }
    const std::vector<double> xs = Inputs();
    std::vector<double> ys(xs.size());
    for (auto _ : state) {
        EvaluateOurs(*function, mode, xs, ys);
        benchmark::DoNotOptimize(ys.data());
    }
    state.SetItemsProcessed(state.iterations() * kArguments);

#ifdef TOVIK_HAVE_MUPARSER
    try {
        CMuparserRun muparser(formula.muparser, mode, xs);
        std::vector<double> theirs(xs.size());
        EvaluateOurs(*function, mode, xs, ys);
        muparser.Run(theirs);
        if (!SameResults(ys, theirs)) {
            state.SkipWithError("muparser's results differ from ours");
            return;
        }
        // Timed by turns, so that both see the same load on the machine.
        double oursBest = 1e30;
        double theirsBest = 1e30;
        for (int turn = 0; turn < 10; ++turn) {
            oursBest = std::min(oursBest, BestTimePerArgument([&] {
                                    EvaluateOurs(*function, mode, xs, ys);
                                    benchmark::DoNotOptimize(ys.data());
                                }));
            theirsBest = std::min(theirsBest, BestTimePerArgument([&] {
                                      muparser.Run(theirs);
                                      benchmark::DoNotOptimize(theirs.data());
                                  }));
        }
        state.counters["ns"] = oursBest;
        state.counters["muparser_ns"] = theirsBest;
        state.counters["x_muparser"] = oursBest / theirsBest;
    } catch (const mu::Parser::exception_type& error) {
        state.SkipWithError(error.GetMsg().c_str());
    }
#endif
}

// Building from text, against muparser's parse of the same text (its first evaluation, which
// is where it parses and compiles).
void BM_BuildFormula(benchmark::State& state) {
    const SFormula& formula = kFormulas[state.range(0)];
    for (auto _ : state) {
        const std::unique_ptr<IFunction> function(CreateFunctionFromFormula(formula.ours, "x"));
        benchmark::DoNotOptimize(function.get());
    }
#ifdef TOVIK_HAVE_MUPARSER
    double oursBest = 1e30;
    double theirsBest = 1e30;
    for (int turn = 0; turn < 10; ++turn) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            auto start = std::chrono::steady_clock::now();
            {
                const std::unique_ptr<IFunction> function(
                    CreateFunctionFromFormula(formula.ours, "x"));
                benchmark::DoNotOptimize(function.get());
            }
            auto stop = std::chrono::steady_clock::now();
            oursBest =
                std::min(oursBest, std::chrono::duration<double, std::nano>(stop - start).count());
            start = std::chrono::steady_clock::now();
            {
                double x = 0.5;
                mu::Parser parser;
                parser.DefineVar("x", &x);
                parser.SetExpr(formula.muparser);
                benchmark::DoNotOptimize(parser.Eval());
            }
            stop = std::chrono::steady_clock::now();
            theirsBest = std::min(theirsBest,
                                  std::chrono::duration<double, std::nano>(stop - start).count());
        }
    }
    state.counters["us"] = oursBest / 1000.0;
    state.counters["muparser_us"] = theirsBest / 1000.0;
    state.counters["x_muparser"] = oursBest / theirsBest;
#endif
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
BENCHMARK_CAPTURE(BM_EvaluateFormula, Single, EMode::Single)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EvaluateFormula, Batch, EMode::Batch)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildFormula)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
