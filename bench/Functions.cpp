// Evaluation of function-object trees, against references in the same run: the same formulas
// written as plain inline code over the library functions. The ratio of the two times is the
// cost of evaluating through objects (one virtual call per node); no evaluation allocates.

#include "math/functions/BinaryFunctions.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsAggregate.h"
#include "math/functions/FunctionsCombination.h"
#include "math/functions/UnaryFunctions.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// Every allocation of the program is counted, so that the runs can show that evaluation makes
// none. The replacements are not inlined, so that the compiler does not pair their malloc and
// free with the new and delete expressions.
namespace {
std::atomic<long> allocations{0};
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using namespace Tovik::Math;
namespace Library = Tovik::Math::FunctionsLibrary;

std::array<double, 64> Inputs() {
    std::array<double, 64> inputs{};
    for (std::size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = -1.0 + 2.0 * static_cast<double>(i) / static_cast<double>(inputs.size());
    return inputs;
}

IFunction* Combine(IFunction* a, IFunction* b, const IBinaryFunction& op) {
    return new CFunctionsCombination(a, b, op.Clone(), 1);
}

// (sin x + x^2) (cos x - |x|) + max(exp x / tanh x, -x): a proxy over six combinations of seven
// library curves with their six combining surfaces, 20 function objects.
std::unique_ptr<IFunction> TwentyNodeTree() {
    IFunction* left = Combine(
        Combine(GetSinFunction().Clone(), GetSquareFunction().Clone(), GetSumBinaryFunction()),
        Combine(GetCosFunction().Clone(), GetAbsFunction().Clone(), GetDifferenceBinaryFunction()),
        GetProductBinaryFunction());
    IFunction* right = Combine(
        Combine(GetExpFunction().Clone(), GetTanhFunction().Clone(), GetDivisionBinaryFunction()),
        GetNegateFunction().Clone(), GetMaxBinaryFunction());
    return std::make_unique<CFunctionProxy>(Combine(left, right, GetSumBinaryFunction()), true);
}

double TwentyNodeReference(double x) {
    const double left =
        (Library::Sin(x) + Library::Square(x)) * (Library::Cos(x) - Library::Abs(x));
    const double right = Library::Max(Library::Exp(x) / Library::Tanh(x), Library::Negate(x));
    return left + right;
}

// Five curves applied one after the other.
std::unique_ptr<IFunction> FiveStageComposition() {
    auto composition = std::make_unique<CFunctionsComposition>(5, 1);
    composition->SetFunction(0, GetSquareFunction().Clone());
    composition->SetFunction(1, GetSinFunction().Clone());
    composition->SetFunction(2, GetNegateFunction().Clone());
    composition->SetFunction(3, GetExpFunction().Clone());
    composition->SetFunction(4, GetTanhFunction().Clone());
    return composition;
}

double FiveStageReference(double x) {
    return Library::Tanh(Library::Exp(Library::Negate(Library::Sin(Library::Square(x)))));
}

template <class Evaluate>
void Run(benchmark::State& state, Evaluate evaluate) {
    const auto inputs = Inputs();
    std::size_t i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(inputs[i]));
        i = (i + 1) & (inputs.size() - 1);
    }
    state.counters["allocations"] = static_cast<double>(allocations.load() - before);
    state.SetItemsProcessed(state.iterations());
}

void BM_TwentyNodeTree(benchmark::State& state) {
    const auto tree = TwentyNodeTree();
    Run(state, [&](double x) { return tree->Evaluate(x); });
}

void BM_TwentyNodeReference(benchmark::State& state) {
    Run(state, TwentyNodeReference);
}

void BM_FiveStageComposition(benchmark::State& state) {
    const auto composition = FiveStageComposition();
    Run(state, [&](double x) { return composition->Evaluate(x); });
}

void BM_FiveStageReference(benchmark::State& state) {
    Run(state, FiveStageReference);
}

} // namespace

BENCHMARK(BM_TwentyNodeTree);
BENCHMARK(BM_TwentyNodeReference);
BENCHMARK(BM_FiveStageComposition);
BENCHMARK(BM_FiveStageReference);
