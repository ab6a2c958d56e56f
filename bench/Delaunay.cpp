// Triangulation of random points, against a reference in the same run: sorting the same points by
// their distance from the middle, the n log n step that the sweep cannot avoid. The ratio of the
// two times says how much the sweep costs beyond its sort.

#include "math/geometry/DelaunayTriangulation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <vector>

namespace {

std::vector<double> RandomPoints(std::size_t count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<double> c(2 * count);
    for (double& v : c) {
        v = u(rng);
    }
    return c;
}

void BM_DelaunayTriangulation(benchmark::State& state) {
    const std::vector<double> coords = RandomPoints(static_cast<std::size_t>(state.range(0)));
    std::size_t triangles = 0;
    for (auto _ : state) {
        const Tovik::Math::CDelaunayTriangulation d(coords);
        triangles = d.triangles.size() / 3;
        benchmark::DoNotOptimize(d.triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A square grid: every row, column and cell is degenerate (collinear or co-circular), so the
// predicates fall back to their exact evaluation far more often than on random points.
void BM_DelaunayTriangulationGrid(benchmark::State& state) {
    const auto side = static_cast<int>(std::sqrt(static_cast<double>(state.range(0))));
    std::vector<double> coords;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            coords.push_back(i);
            coords.push_back(j);
        }
    }
    for (auto _ : state) {
        const Tovik::Math::CDelaunayTriangulation d(coords);
        benchmark::DoNotOptimize(d.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

// Concentric circles of evenly spaced points: every cell is co-circular up to the rounding of
// the coordinates, so the exact evaluation works on inexact differences, its most expensive case.
void BM_DelaunayTriangulationCircles(benchmark::State& state) {
    const auto side = static_cast<int>(std::sqrt(static_cast<double>(state.range(0))));
    std::vector<double> coords;
    for (int j = 1; j <= side; ++j) {
        for (int i = 0; i < side; ++i) {
            const double angle = 2 * std::numbers::pi * i / side;
            coords.push_back(j * std::cos(angle));
            coords.push_back(j * std::sin(angle));
        }
    }
    for (auto _ : state) {
        const Tovik::Math::CDelaunayTriangulation d(coords);
        benchmark::DoNotOptimize(d.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_ReferenceSortByDistance(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> coords = RandomPoints(n);
    for (auto _ : state) {
        std::vector<double> dists(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = coords[2 * i] - 500.0;
            const double dy = coords[2 * i + 1] - 500.0;
            dists[i] = dx * dx + dy * dy;
        }
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::sort(order.begin(), order.end(),
                  [&dists](std::size_t a, std::size_t b) { return dists[a] < dists[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DelaunayTriangulation)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayTriangulationGrid)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayTriangulationCircles)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceSortByDistance)->Arg(10000)->Unit(benchmark::kMillisecond);
