// The wah's signal path per stereo frame at 48 kHz, in manual, envelope and LFO modes with and
// without parameter ramps, against two references timed in the same run on the same input: a
// plain fixed biquad per channel (the floor: what filtering alone costs) and, when the faust
// compiler was found at configuration, Faust's standard-library ve.autowah on both channels.
// Counters: ns per stereo frame, and the ratios to the biquad and to the auto-wah.

#include "products/wah/WahDSP.h"

#include "audio/dsp/ParamsValues.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#ifdef TOVIK_HAVE_FAUST_AUTOWAH
// The generated class goes into a namespace of its own (its standard headers are included first,
// so their guards keep them out of it), with the little of Faust's architecture it refers to.
#include <cmath>
#include <cstdint>
#include <math.h>
namespace FaustReference {
struct Meta {
    virtual ~Meta() = default;
    virtual void declare(const char*, const char*) {}
};
struct UI {
    virtual ~UI() = default;
    virtual void openVerticalBox(const char*) {}
    virtual void closeBox() {}
};
class dsp {
public:
    virtual ~dsp() = default;
};
#include "FaustAutoWah.h"
} // namespace FaustReference
using FaustReference::FaustAutoWah;
#endif

namespace {

using namespace Tovik::Audio::DSP;
using namespace Tovik::Audio::DSP::Filters;

constexpr int kBlock = 512;
constexpr int kFrames = 94 * kBlock; // about a second
constexpr double kRate = 48000.0;

struct SInput {
    std::vector<float> left = std::vector<float>(kFrames);
    std::vector<float> right = std::vector<float>(kFrames);
    SInput() {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> samples(-1.0f, 1.0f);
        for (int f = 0; f < kFrames; ++f) {
            // A guitar-like level that swells and fades, so the envelope moves.
            const float swell = 0.5f + 0.5f * static_cast<float>(f % 12000) / 12000.0f;
            left[f] = samples(random) * swell;
            right[f] = samples(random) * swell;
        }
    }
};

const SInput& Input() {
    static const SInput input;
    return input;
}

// Nanoseconds per frame of the fastest of a few runs over the whole input.
template <typename Run>
double TimePerFrame(Run run) {
    double best = 1e30;
    for (int repeat = 0; repeat < 15; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    return best / kFrames;
}

// A fixed biquad on both channels: the floor.
double BiquadReference() {
    static const double perFrame = [] {
        std::vector<float> out(2 * kFrames);
        const SBiquadCoefficients c = DesignPeakingBiquad(0.1, 0.5, 2.0);
        return TimePerFrame([&] {
            CInterpolatedPeakingFilter::SMemory m[2];
            const float* in[2] = {Input().left.data(), Input().right.data()};
            for (int ch = 0; ch < 2; ++ch) {
                for (int f = 0; f < kFrames; ++f) {
                    out[ch * kFrames + f] = static_cast<float>(
                        CInterpolatedPeakingFilter::FilterSample(m[ch], c, 1.0, in[ch][f]));
                }
            }
            benchmark::DoNotOptimize(out.data());
        });
    }();
    return perFrame;
}

double AutoWahReference() {
#ifdef TOVIK_HAVE_FAUST_AUTOWAH
    static const double perFrame = [] {
        FaustAutoWah wah;
        wah.init(static_cast<int>(kRate));
        std::vector<float> left = Input().left;
        std::vector<float> right = Input().right;
        std::vector<float> outLeft(kFrames);
        std::vector<float> outRight(kFrames);
        return TimePerFrame([&] {
            for (int start = 0; start < kFrames; start += kBlock) {
                float* in[2] = {left.data() + start, right.data() + start};
                float* out[2] = {outLeft.data() + start, outRight.data() + start};
                wah.compute(kBlock, in, out);
            }
            benchmark::DoNotOptimize(outLeft.data());
        });
    }();
    return perFrame;
#else
    return 0.0;
#endif
}

struct SMode {
    bool autoMode;
    bool lfo;
    bool ramps;
};

// The wah over the input in blocks of 512, with the gather and scatter of float streams that its
// block adapter does; with ramps, "Position" and "Lo Freq" ramp in every block.
void RunWah(CFennoWahDSP& wah, const SMode& mode, std::vector<float>& outLeft,
            std::vector<float>& outRight) {
    static double left[kBlock];
    static double right[kBlock];
    double* channels[2] = {left, right};
    for (int start = 0; start < kFrames; start += kBlock) {
        for (int f = 0; f < kBlock; ++f) {
            left[f] = Input().left[start + f];
            right[f] = Input().right[start + f];
        }
        wah.BeginBlock(nullptr);
        if (mode.ramps) {
            for (int f = 0; f < kBlock; ++f) {
                double frame[2] = {left[f], right[f]};
                wah.ProcessFrame(frame);
                left[f] = frame[0];
                right[f] = frame[1];
                wah.RampParams(0);
                wah.UpdateCoefficients();
            }
        } else {
            wah.ProcessFrames(channels, kBlock);
        }
        wah.EndBlock();
        for (int f = 0; f < kBlock; ++f) {
            outLeft[start + f] = static_cast<float>(left[f]);
            outRight[start + f] = static_cast<float>(right[f]);
        }
    }
}

void BM_Wah(benchmark::State& state, SMode mode) {
    double values[kWahParamCount];
    for (int i = 0; i < kWahParamCount; ++i) {
        values[i] = kWahParamRanges[i].defaultValue;
    }
    values[kWahPosition] = 30.0;
    values[kWahLoPeak] = 12.0;
    values[kWahHiPeak] = 18.0;
    values[kWahAutoMode] = mode.autoMode ? 1.0 : 0.0;
    values[kWahAutoType] = mode.lfo ? 1.0 : 0.0;
    values[kWahDepth] = 70.0;
    values[kWahRate] = 2.0;
    CFennoWahDSP wah;
    wah.Init(kRate, 2);
    wah.OnParamsChanged(CParamsValues(kWahParamCount, values));
    double steps[kWahParamCount] = {};
    steps[kWahPosition] = 0.001;
    steps[kWahLoFreq] = 0.01;
    wah.ReadParams(CParamsValues(kWahParamCount, steps), 1);

    std::vector<float> outLeft(kFrames);
    std::vector<float> outRight(kFrames);
    for (auto _ : state) {
        RunWah(wah, mode, outLeft, outRight);
        benchmark::DoNotOptimize(outLeft.data());
        if (mode.ramps) {
            wah.OnParamsChanged(CParamsValues(kWahParamCount, values)); // back to the start
        }
    }
    const double perFrame = TimePerFrame([&] { RunWah(wah, mode, outLeft, outRight); });
    state.counters["ns_per_frame"] = perFrame;
    state.counters["x_biquad"] = perFrame / BiquadReference();
    if (AutoWahReference() > 0.0) {
        state.counters["autowah_ns"] = AutoWahReference();
        state.counters["x_autowah"] = perFrame / AutoWahReference();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK_CAPTURE(BM_Wah, Manual, SMode{false, false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, Envelope, SMode{true, false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, LFO, SMode{true, true, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, ManualRamps, SMode{false, false, true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, EnvelopeRamps, SMode{true, false, true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, LFORamps, SMode{true, true, true})->Unit(benchmark::kMillisecond);

} // namespace
