// Parameter texts and positions: a frequency parameter's value-to-text and text-to-value through
// its converter, and a logarithmic mapper's position round trip, each against a plain reference
// doing the same arithmetic or C library call in the same run.

#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/PositionMapper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

using namespace Tovik::DataModel::Objects;

const double kFrequencies[] = {20.0, 63.5, 400.0, 938.08, 2200.0, 9876.5, 22000.0};
const char* const kFrequencyTexts[] = {"20.0", "63.5", "400", "938", "2.20 k", "9.88 k", "22.0 k"};

// The effect's frequency parameter: three significant digits, SI letters, no trailing zeros.
CParamInfo FrequencyParam() {
    auto* converter = new CParamValueToText("%.2f", true, "{value}");
    converter->SetSignificantDigits(3);
    converter->SetDropTrailingZeros(true);
    converter->SetAddSpaceAfterValue(true);
    return CParamInfo(2, 20, 22000, 400, "Lo Freq", "Hz", "", converter,
                      new CLogPositionMapper(2, 20, 22000));
}

void BM_FrequencyValueToText_ParamValueToText(benchmark::State& state) {
    const CParamInfo param = FrequencyParam();
    for (auto _ : state) {
        for (double value : kFrequencies) {
            char* text = nullptr;
            param.GetValueToText()->ValueToText(value, text);
            benchmark::DoNotOptimize(text);
            delete[] text;
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kFrequencies));
}
BENCHMARK(BM_FrequencyValueToText_ParamValueToText);

// Reference: one snprintf with "%.2f" into a stack buffer, no locale switch or checks.
void BM_FrequencyValueToText_SnprintfReference(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        for (double value : kFrequencies) {
            std::snprintf(buffer, sizeof buffer, "%.2f", value);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kFrequencies));
}
BENCHMARK(BM_FrequencyValueToText_SnprintfReference);

void BM_FrequencyTextToValue_ParamValueToText(benchmark::State& state) {
    const CParamInfo param = FrequencyParam();
    for (auto _ : state) {
        for (const char* text : kFrequencyTexts) {
            double value = 0;
            benchmark::DoNotOptimize(param.GetValueToText()->TextToValue(text, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kFrequencyTexts));
}
BENCHMARK(BM_FrequencyTextToValue_ParamValueToText);

// Reference: strtod in whatever locale the thread has.
void BM_FrequencyTextToValue_StrtodReference(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* text : kFrequencyTexts)
            benchmark::DoNotOptimize(std::strtod(text, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kFrequencyTexts));
}
BENCHMARK(BM_FrequencyTextToValue_StrtodReference);

void BM_LogPositionRoundTrip_Mapper(benchmark::State& state) {
    const CParamInfo param = FrequencyParam();
    const IParamPositionMapper& mapper = *param.GetPositionMapper();
    for (auto _ : state) {
        for (double value : kFrequencies)
            benchmark::DoNotOptimize(mapper.PositionToValue(mapper.ValueToPosition(value)));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kFrequencies));
}
BENCHMARK(BM_LogPositionRoundTrip_Mapper);

// Reference: the same logarithm and powers written inline.
void BM_LogPositionRoundTrip_InlineReference(benchmark::State& state) {
    const double min = 20;
    const double max = 22000;
    const double factor = 1 / std::log(max / min);
    for (auto _ : state) {
        for (double value : kFrequencies) {
            benchmark::DoNotOptimize(value);
            const double position = std::log(value / min) * factor;
            benchmark::DoNotOptimize(std::pow(min, 1 - position) * std::pow(max, position));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kFrequencies));
}
BENCHMARK(BM_LogPositionRoundTrip_InlineReference);

} // namespace
