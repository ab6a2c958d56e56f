// Block data on the audio thread, against references in the same run: mixing, copying and
// crossfading two channels of 512 samples through the stream operations against plain loops over
// the same buffers (the ratio is the cost of going through IAudioStream), and sorting 10 to 1000
// MIDI events with SortEvents against std::stable_sort (which may allocate a buffer; SortEvents
// never does).

#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/midi/SortEvents.h"
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/AudioStreams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace Tovik::Audio::DSP;
using Tovik::Audio::MIDI::CMIDIEvent;

constexpr int kLength = 512;
constexpr int kChannels = 2;

// Two stereo blocks and an output block, as streams over plain buffers.
struct SBlocks {
    std::vector<float> memory = std::vector<float>(3 * kChannels * kLength);
    CAudioStream streams[3 * kChannels];
    CAudioStreams a{kChannels, streams, false};
    CAudioStreams b{kChannels, streams + kChannels, false};
    CAudioStreams out{kChannels, streams + 2 * kChannels, false};

    SBlocks() {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> samples(-1.0f, 1.0f);
        for (float& sample : memory) {
            sample = samples(random);
        }
        for (int i = 0; i < 3 * kChannels; ++i) {
            streams[i] = CAudioStream(memory.data() + i * kLength, kLength, 0, 1, false);
        }
    }
    float* Data(int stream) { return memory.data() + stream * kLength; }
};

// Runs one block operation per iteration over the same buffers; counts samples processed.
template <typename Operation>
void RunBlocks(benchmark::State& state, Operation operation) {
    SBlocks blocks;
    for (auto _ : state) {
        operation(blocks);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChannels * kLength);
}

void BM_MixStreams(benchmark::State& state) {
    RunBlocks(state, [](SBlocks& blocks) { MixAudioStreams(blocks.a, blocks.out, kLength); });
}

void BM_MixReference(benchmark::State& state) {
    RunBlocks(state, [](SBlocks& blocks) {
        for (int c = 0; c < kChannels; ++c) {
            const float* in = blocks.Data(c);
            float* out = blocks.Data(2 * kChannels + c);
            for (int i = 0; i < kLength; ++i) {
                out[i] += in[i];
            }
        }
    });
}

void BM_CopyStreams(benchmark::State& state) {
    RunBlocks(state, [](SBlocks& blocks) { CopyAudioStreams(blocks.a, blocks.out, kLength); });
}

void BM_CopyReference(benchmark::State& state) {
    RunBlocks(state, [](SBlocks& blocks) {
        for (int c = 0; c < kChannels; ++c) {
            std::copy(blocks.Data(c), blocks.Data(c) + kLength, blocks.Data(2 * kChannels + c));
        }
    });
}

void BM_CrossFadeStreams(benchmark::State& state) {
    RunBlocks(state, [](SBlocks& blocks) {
        float mix = 0.0f;
        CrossFadeAudioStreams(blocks.a, blocks.b, blocks.out, kLength, mix, 1.0f / 1024, -1);
        benchmark::DoNotOptimize(mix);
    });
}

void BM_CrossFadeReference(benchmark::State& state) {
    RunBlocks(state, [](SBlocks& blocks) {
        float m = 0.0f;
        for (int c = 0; c < kChannels; ++c) {
            const float* x = blocks.Data(c);
            const float* y = blocks.Data(kChannels + c);
            float* out = blocks.Data(2 * kChannels + c);
            m = 0.0f;
            for (int i = 0; i < kLength; ++i) {
                out[i] = x[i] + m * (y[i] - x[i]);
                m = std::clamp(m + 1.0f / 1024, 0.0f, 1.0f);
            }
        }
        benchmark::DoNotOptimize(m);
    });
}

// count events with times from a block of 512 samples, many of them equal (as when several
// controllers move on one sample).
std::vector<CMIDIEvent> Events(int count) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> times(0, 511);
    std::vector<CMIDIEvent> events(count);
    for (int i = 0; i < count; ++i) {
        events[i].SetTime(times(random) / 4 * 4);
        events[i].SetExtra(i);
    }
    return events;
}

// Sorts a fresh copy of the same events per iteration (the copy is not timed).
template <typename Sort>
void RunSort(benchmark::State& state, Sort sort) {
    const std::vector<CMIDIEvent> source = Events(static_cast<int>(state.range(0)));
    std::vector<CMIDIEvent> events = source;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(source.begin(), source.end(), events.begin());
        state.ResumeTiming();
        sort(events);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortEvents(benchmark::State& state) {
    RunSort(state, [](std::vector<CMIDIEvent>& events) {
        Tovik::Audio::MIDI::SortEvents(events.data(), static_cast<int>(events.size()));
    });
}

void BM_SortReference(benchmark::State& state) {
    RunSort(state, [](std::vector<CMIDIEvent>& events) {
        std::stable_sort(
            events.begin(), events.end(),
            [](const CMIDIEvent& a, const CMIDIEvent& b) { return a.GetTime() < b.GetTime(); });
    });
}

} // namespace

BENCHMARK(BM_MixStreams);
BENCHMARK(BM_MixReference);
BENCHMARK(BM_CopyStreams);
BENCHMARK(BM_CopyReference);
BENCHMARK(BM_CrossFadeStreams);
BENCHMARK(BM_CrossFadeReference);
BENCHMARK(BM_SortEvents)->Arg(10)->Arg(63)->Arg(64)->Arg(100)->Arg(255)->Arg(256)->Arg(1000);
BENCHMARK(BM_SortReference)->Arg(10)->Arg(63)->Arg(64)->Arg(100)->Arg(255)->Arg(256)->Arg(1000);
