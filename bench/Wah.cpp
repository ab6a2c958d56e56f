// The stereo wah (through Process, as the plug-in core runs it) per stereo frame at 48 kHz, in
// manual, envelope and LFO modes with and without parameter ramps, against two references timed in
// the same run on the same input: a plain fixed biquad per channel (the floor: what filtering alone
// costs) and, when the faust compiler was found at configuration, Faust's standard-library
// ve.autowah on both channels. Counters: ns per stereo frame, and the ratios to the biquad and to
// the auto-wah.

#include "products/wah/FennoWah.h"

#include "audio/dsp/FilterProperties.h"
#include "audio/dsp/filter/FilterPropertiesVariations.h"
#include "audio/dsp/streams/AudioStreams.h"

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
    for (int repeat = 0; repeat < 5; ++repeat) {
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

#ifdef TOVIK_HAVE_FAUST_AUTOWAH
// Faust's auto-wah over the same input in blocks of 512.
class CAutoWahRun {
public:
    CAutoWahRun() { m_wah.init(static_cast<int>(kRate)); }
    void Run() {
        for (int start = 0; start < kFrames; start += kBlock) {
            float* in[2] = {m_left.data() + start, m_right.data() + start};
            float* out[2] = {m_outLeft.data() + start, m_outRight.data() + start};
            m_wah.compute(kBlock, in, out);
        }
        benchmark::DoNotOptimize(m_outLeft.data());
    }

private:
    FaustAutoWah m_wah;
    std::vector<float> m_left = Input().left;
    std::vector<float> m_right = Input().right;
    std::vector<float> m_outLeft = std::vector<float>(kFrames);
    std::vector<float> m_outRight = std::vector<float>(kFrames);
};
#endif

struct SMode {
    bool autoMode;
    bool lfo;
    bool ramps;
};

// The stereo wah as the plug-in core drives it: float streams over the input, blocks of 512;
// with ramps, "Position" and "Lo Freq" move in every block (so the filter is redesigned from
// ramped values frame by frame).
class CWahRun {
public:
    explicit CWahRun(const SMode& mode)
        : m_mode(mode) {
        for (int i = 0; i < kWahParamCount; ++i) {
            m_values[i] = kWahParamRanges[i].defaultValue;
        }
        m_values[kWahPosition] = 30.0;
        m_values[kWahLoPeak] = 12.0;
        m_values[kWahHiPeak] = 18.0;
        m_values[kWahAutoMode] = mode.autoMode ? 1.0 : 0.0;
        m_values[kWahAutoType] = mode.lfo ? 1.0 : 0.0;
        m_values[kWahDepth] = 70.0;
        m_values[kWahRate] = 2.0;
        CAudioInitSettings init;
        init.maxBlockSize = kBlock;
        m_wah.Init(kRate, init);
        m_variations.ResetToDefaults(m_wah, 1);
        CFilterProperties& start = m_variations.GetStartSnapshot();
        for (int i = 0; i < kWahParamCount; ++i) {
            start.GetParamValues().SetValue(i, m_values[i]);
            start.GetDirtyFlags(0).GetItem(i)->SetDirty();
        }
        m_wah.SetInputParams(start);
        m_variations.Commit(true);
    }

    void Run() {
        for (int start = 0; start < kFrames; start += kBlock) {
            CAudioStream in[2] = {
                {const_cast<float*>(Input().left.data()) + start, kBlock, 0, 1, false},
                {const_cast<float*>(Input().right.data()) + start, kBlock, 0, 1, false}};
            CAudioStream out[2] = {{m_left.data() + start, kBlock, 0, 1, false},
                                   {m_right.data() + start, kBlock, 0, 1, false}};
            CAudioStreams inputs(2, in, false);
            CAudioStreams outputs(2, out, false);
            CAudioProcessData data;
            data.inputs = &inputs;
            data.outputs = &outputs;
            data.samplesCount = kBlock;
            if (m_mode.ramps) {
                // Up and down by turns, so the values stay within their ranges.
                const double direction = (start / kBlock) % 2 == 0 ? 1.0 : -1.0;
                CFilterProperties& end = m_variations.GetEndSnapshot();
                const CFilterProperties& from = m_variations.GetStartSnapshot();
                for (const int p : {static_cast<int>(kWahPosition), static_cast<int>(kWahLoFreq)}) {
                    end.GetParamValues().SetValue(p, from.GetParamValues().GetValue(p) +
                                                         direction * (p == kWahLoFreq ? 50 : 5));
                    end.GetDirtyFlags(0).GetItem(p)->SetDirty();
                }
                m_variations.ComputeVariations(kBlock, nullptr, nullptr);
                data.variations = &m_variations;
            }
            m_wah.Process(data);
            if (m_mode.ramps) {
                m_variations.Commit(true);
            }
        }
        benchmark::DoNotOptimize(m_left.data());
        benchmark::DoNotOptimize(m_right.data());
    }

private:
    SMode m_mode;
    double m_values[kWahParamCount];
    CStereoFennoWah m_wah;
    CFilterPropertiesVariations m_variations;
    std::vector<float> m_left = std::vector<float>(kFrames);
    std::vector<float> m_right = std::vector<float>(kFrames);
};

void BM_Wah(benchmark::State& state, SMode mode) {
    CWahRun run(mode);
    for (auto _ : state) {
        run.Run();
    }
    const double perFrame = TimePerFrame([&] { run.Run(); });
    state.counters["ns_per_frame"] = perFrame;
    state.counters["x_biquad"] = perFrame / BiquadReference();
#ifdef TOVIK_HAVE_FAUST_AUTOWAH
    // Timed by turns with the wah, so that both see the same load on the machine.
    CAutoWahRun autoWah;
    double wahBest = 1e30;
    double autoWahBest = 1e30;
    for (int turn = 0; turn < 10; ++turn) {
        wahBest = std::min(wahBest, TimePerFrame([&] { run.Run(); }));
        autoWahBest = std::min(autoWahBest, TimePerFrame([&] { autoWah.Run(); }));
    }
    state.counters["autowah_ns"] = autoWahBest;
    state.counters["x_autowah"] = wahBest / autoWahBest;
#endif
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK_CAPTURE(BM_Wah, Manual, SMode{false, false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, Envelope, SMode{true, false, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, LFO, SMode{true, true, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, ManualRamps, SMode{false, false, true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, EnvelopeRamps, SMode{true, false, true})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Wah, LFORamps, SMode{true, true, true})->Unit(benchmark::kMillisecond);

} // namespace
