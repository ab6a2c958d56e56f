// The per-block processing core: ns per 512-sample stereo block through the bypass manager in
// each bypass state (enabled, bypassed, fading in, fading out, and enabled on silent input),
// against the same filter called directly on the same buffers in the same run; the ratio is the
// cost of the core. The filter is a plain gain with a latency of 64 samples, so that the dry
// delay lines run.

#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/bypass/FilterBypassManager.h"
#include "audio/dsp/filter/BaseCoreDSPFilter.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/streams/AudioStreams.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace Tovik::Audio::DSP;

constexpr int kLength = 512;
constexpr int kChannels = 2;

class CGainFilter : public CBaseCoreDSPFilter {
public:
    CGainFilter()
        : m_processInfo(kChannels, kChannels) {
        SetLatency(64);
    }
    IFilter* Clone() const override { return new CGainFilter(*this); }
    const IConstFilterProductInfo& GetProductInfo() const override {
        static const CFilterProductInfo info("Maker", "Gain");
        return info;
    }
    const IProcessInfo* GetProcessInfo() const override { return &m_processInfo; }

protected:
    void ProcessBlock(const CAudioProcessData& data) override {
        if (data.inputs == nullptr || data.outputs == nullptr) {
            return;
        }
        for (int c = 0; c < data.outputs->GetCount() && c < data.inputs->GetCount(); ++c) {
            const float* in = data.inputs->GetItem(c)->GetReadBuffer();
            const int step = data.inputs->GetItem(c)->GetStep();
            float* out = data.outputs->GetItem(c)->GetWriteBuffer();
            for (int i = 0; i < data.samplesCount; ++i) {
                out[i] = 0.5f * in[static_cast<long long>(i) * step];
            }
        }
    }

private:
    CProcessInfo m_processInfo;
};

struct SBlock {
    std::vector<float> memory = std::vector<float>(2 * kChannels * kLength);
    CAudioStream streams[2 * kChannels];
    CAudioStreams in{kChannels, streams, false};
    CAudioStreams out{kChannels, streams + kChannels, false};
    CAudioProcessData data;

    SBlock() {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> samples(-1.0f, 1.0f);
        for (float& sample : memory) {
            sample = samples(random);
        }
        for (int i = 0; i < 2 * kChannels; ++i) {
            streams[i] = CAudioStream(memory.data() + i * kLength, kLength, 0, 1, false);
        }
        data.inputs = &in;
        data.outputs = &out;
        data.samplesCount = kLength;
    }
};

enum EState { kEnabled, kBypassed, kFadingIn, kFadingOut, kSilent };

// Brings the manager into the state: steady states at once, fades started from the opposite
// steady state with a crossfade long enough (10 s) that it spans many blocks.
void Enter(CFilterBypassManager& manager, SBlock& block, EState mode) {
    const bool fading = mode == kFadingIn || mode == kFadingOut;
    const bool startBypassed = mode == kBypassed || mode == kFadingIn;
    manager.SetCrossfadeTime(0.0);
    manager.SetBypass(startBypassed);
    manager.Process(block.data);
    manager.SetCrossfadeTime(fading ? 10000.0 : 10.0);
    if (fading) {
        manager.SetBypass(mode == kFadingOut);
    }
}

void BM_Core(benchmark::State& state) {
    const auto mode = static_cast<EState>(state.range(0));
    const bool fading = mode == kFadingIn || mode == kFadingOut;
    CGainFilter filter;
    filter.Init(48000, CAudioInitSettings{});
    CFilterBypassManager manager;
    manager.Init(&filter, 48000, kLength);
    SBlock block;
    Enter(manager, block, mode);
    for (auto _ : state) {
        if (mode == kSilent) {
            benchmark::DoNotOptimize(manager.ProcessSilence(block.data));
        } else {
            manager.Process(block.data);
        }
        benchmark::ClobberMemory();
        if (fading && !manager.IsFading()) {
            state.PauseTiming();
            Enter(manager, block, mode);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels * kLength);
}

// The filter alone on the same block: what the core adds is the ratio to this.
void BM_CoreReference(benchmark::State& state) {
    CGainFilter filter;
    filter.Init(48000, CAudioInitSettings{});
    SBlock block;
    for (auto _ : state) {
        filter.Process(block.data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChannels * kLength);
}

} // namespace

BENCHMARK(BM_Core)
    ->Arg(kEnabled)
    ->Arg(kBypassed)
    ->Arg(kFadingIn)
    ->Arg(kFadingOut)
    ->Arg(kSilent)
    ->ArgNames({"state(0 enabled,1 bypassed,2 fading in,3 fading out,4 silent)"});
BENCHMARK(BM_CoreReference);
