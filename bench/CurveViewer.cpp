// Drawing a response curve: a curve viewer's EvaluatePosition for every pixel column of a
// 512-pixel graph (logarithmic frequency axis 20 Hz to 20 kHz, linear gain axis -24 to 24 dB),
// against a plain loop doing the same arithmetic on the same function object in the same run. The
// ratio is the cost of the viewer's configurations (virtual calls, snapping tests, zoom terms).

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/capture/CaptureCurve.h"
#include "math/functions/UnaryFunctions.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace Tovik;

constexpr int kColumns = 512;

// A smooth curve in dB, standing in for a filter's response.
const Math::IFunction& Response() {
    return Math::GetSinFunction();
}

struct CResponseCurve : DataModel::Objects::CCaptureCurve {
    CResponseCurve()
        : CCaptureCurve(&Response(), false) {
        m_info.SetXInfo(DataModel::Objects::CParamInfo(2, 20, 20000));
        m_info.SetYInfo(DataModel::Objects::CParamInfo(2, -24, 24));
    }
};

void BM_EvaluatePosition_CurveViewer(benchmark::State& state) {
    CResponseCurve curve;
    DataModel::Controls::CCurveViewer viewer(&curve);
    viewer.GetXConfig().SetLogScale(true);
    for (auto _ : state) {
        for (int column = 0; column < kColumns; ++column)
            benchmark::DoNotOptimize(viewer.EvaluatePosition(column / (kColumns - 1.0), true));
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_EvaluatePosition_CurveViewer);

// Reference: the same mapping written out, the function called through its interface.
void BM_EvaluatePosition_PlainReference(benchmark::State& state) {
    const Math::IFunction& function = Response();
    const double ratio = 20000.0 / 20.0;
    for (auto _ : state) {
        for (int column = 0; column < kColumns; ++column) {
            const double x = 20.0 * std::pow(ratio, column / (kColumns - 1.0));
            const double y = (function.Evaluate(x) + 24.0) / 48.0;
            benchmark::DoNotOptimize(y < 0.0 ? 0.0 : y > 1.0 ? 1.0 : y);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_EvaluatePosition_PlainReference);

} // namespace
