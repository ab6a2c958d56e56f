// A hosted plug-in run oversampled: ns per 512-frame stereo block at 48 kHz through the
// oversampling wrapper (2x and 4x, medium quality) around the pass-through test plug-in, against
// the two sample-rate conversions alone (up into the oversampled buffers, down from them) on the
// same kind of buffers, timed block by block in the same loop. The "ratio" counter is the
// wrapper's time over the bare conversions' (goal: at most 1.1): what the wrapper adds around
// the resampling is its bookkeeping, the copy the pass-through plug-in makes, MIDI and transport.

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/resampling/SampleRateConverter.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/pluginhost/AudioPluginWrapper.h"
#include "audio/pluginhost/TestPlugin.h"
#include "core/Collection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Tovik;
using namespace Tovik::Audio::DSP;

constexpr int kBlock = 512;
constexpr int kChannels = 2;
constexpr double kRate = 48000.0;
constexpr int kQuality = 1;

using CStreams = CoreUtilities::TDynamicCollection<CDynamicAudioStream, IAudioStream,
                                                   Containers::IVector<IAudioStream>>;

// Contiguous host channels, in and out.
struct SHostBlock {
    std::vector<float> memory = std::vector<float>(2 * kChannels * kBlock);
    CAudioStream streams[2 * kChannels];
    CAudioStreams in{kChannels, streams, false};
    CAudioStreams out{kChannels, streams + kChannels, false};

    SHostBlock() {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> samples(-1.0f, 1.0f);
        for (float& sample : memory)
            sample = samples(random);
        for (int i = 0; i < 2 * kChannels; ++i)
            streams[i] = CAudioStream(memory.data() + i * kBlock, kBlock, 0, 1, false);
    }
};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_Hosting(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));

    std::unique_ptr<Audio::Plugin::IAudioPlugin> inner =
        std::make_unique<Testing::CTestPlugin>(kChannels, kChannels);
    const auto wrapper = Audio::PluginHost::CAudioPluginWrapper::Create(inner, ratio, kQuality);
    Audio::Plugin::IAudioProcessor& processor = *wrapper->GetAudioProcessor();
    CAudioInitSettings settings;
    settings.maxBlockSize = kBlock;
    processor.Init(kRate, settings);
    SHostBlock hosted;
    CAudioProcessData data;
    data.inputs = &hosted.in;
    data.outputs = &hosted.out;
    data.samplesCount = kBlock;

    CSampleRateConverter up(kChannels, kQuality), down(kChannels, kQuality);
    up.GetLatency(ratio);
    down.GetLatency(1.0 / ratio);
    CStreams oversampled;
    oversampled.SetSize(kChannels, false);
    for (int i = 0; i < kChannels; ++i)
        oversampled[i].SetSize(static_cast<int>(std::ceil(kBlock * ratio)), false);
    SHostBlock bare;

    double wrapperTime = 0.0;
    double bareTime = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        processor.Process(data);
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        const int produced = up.Process(bare.in, oversampled, kBlock, ratio);
        down.Process(oversampled, bare.out, produced, 1.0 / ratio);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        wrapperTime += Seconds(middle - start);
        bareTime += Seconds(end - middle);
        state.SetIterationTime(Seconds(middle - start));
    }
    state.counters["ratio"] = bareTime > 0.0 ? wrapperTime / bareTime : 0.0;
    state.counters["bare_ns"] = bareTime * 1e9 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kChannels * kBlock);
}

} // namespace

BENCHMARK(BM_Hosting)->Arg(2)->Arg(4)->ArgNames({"ratio"})->UseManualTime();
