#pragma once

#include "audio/dsp/FilterProperties.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/filter/FilterPropertiesVariations.h"
#include "audio/dsp/streams/AudioStream.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tovik::Audio::DSP::Filters {

// The wah's block adapter: walks a block frame by frame over the float streams of a
// CAudioProcessData, widening samples to double and narrowing the results back (denormal floats
// become +0.0), and feeds the filter. A NaN or infinite input sample is read as silence and an
// output beyond float's range is written as silence, so that one bad sample can neither stick
// in the filter's memories nor reach the host:
//   - while parameters ramp, one frame at a time (TFilter::ProcessFrame), then the ramp steps
//     (RampParams) and, every 2^e frames, UpdateCoefficients; with one set of ramp steps and an
//     update on every frame, planar chunks instead (TFilter::ProcessRampedFrames), which give
//     the same bits;
//   - while they hold still, planar chunks of up to kChunkFrames frames (TFilter::ProcessFrames),
//     which give the same bits.
// Input channels beyond the outputs are ignored; outputs beyond the inputs receive silence.
//
// TFilter offers SetInputParams (IFilter), ReadParams (values, slot), RampParams (n),
// UpdateCoefficients, ProcessFrame (double*), ProcessFrames (double* const*, count) and
// ProcessRampedFrames (double* const*, count).
//
// Owned by the filter; processing thread only. Resize allocates (initialisation); BeginBlock and
// ProcessFrames never do.
template <class TFilter>
class TPerFrameProcessor {
public:
    // Frames gathered at a time (the filter may work through them in smaller chunks).
    static constexpr int kChunkFrames = 256;

    TPerFrameProcessor(int inputs, int outputs, int updateExponent)
        : m_updateMask((1 << updateExponent) - 1) {
        Resize(inputs, outputs);
    }

    // The same counts and update interval; the cursors and scratch are the copy's own.
    TPerFrameProcessor(const TPerFrameProcessor& other)
        : m_updateMask(other.m_updateMask) {
        Resize(other.GetInputCount(), other.GetOutputCount());
    }
    TPerFrameProcessor& operator=(const TPerFrameProcessor&) = delete;

    void Resize(int inputs, int outputs) {
        inputs = std::max(inputs, 0);
        outputs = std::max(outputs, 0);
        const auto width = static_cast<std::size_t>(std::max(inputs, outputs));
        m_frame.resize(width, 0.0);
        m_chunk.resize(width * kChunkFrames, 0.0);
        m_chunkChannels.resize(width);
        for (std::size_t j = 0; j < width; ++j) {
            m_chunkChannels[j] = m_chunk.data() + j * kChunkFrames;
        }
        m_inputs.resize(static_cast<std::size_t>(inputs));
        m_outputs.resize(static_cast<std::size_t>(outputs));
    }

    int GetInputCount() const noexcept { return static_cast<int>(m_inputs.size()); }
    int GetOutputCount() const noexcept { return static_cast<int>(m_outputs.size()); }

    // False, with nothing changed, when the block lacks the streams the processor needs.
    // Otherwise applies the block's start values, reads its ramp sets and points the cursors.
    bool BeginBlock(TFilter& filter, const CAudioProcessData& data) {
        if (!HasStreams(data.inputs, GetInputCount()) ||
            !HasStreams(data.outputs, GetOutputCount())) {
            return false;
        }
        m_rampSets = 0;
        if (data.variations != nullptr) {
            if (const IConstFilterProperties* start = data.variations->GetStartProperties()) {
                filter.SetInputParams(*start);
            }
            const auto& sets = data.variations->GetVariations(0);
            // The parameter table holds two sets of steps; further sets are ignored.
            m_rampSets = std::min(sets.GetCount(), 2);
            for (int i = 0; i < m_rampSets; ++i) {
                filter.ReadParams(*sets.GetItem(i), i + 1);
            }
        }
        for (std::size_t j = 0; j < m_inputs.size(); ++j) {
            const IAudioStream* stream = data.inputs->GetItem(static_cast<int>(j));
            m_inputs[j] = {stream->GetReadBuffer(), nullptr, stream->GetStep()};
        }
        for (std::size_t j = 0; j < m_outputs.size(); ++j) {
            IAudioStream* stream = data.outputs->GetItem(static_cast<int>(j));
            m_outputs[j] = {nullptr, stream->GetWriteBuffer(), stream->GetStep()};
        }
        return true;
    }

    void ProcessFrames(TFilter& filter, const CAudioProcessData& data) {
        const int frames = data.samplesCount;
        if (m_rampSets == 1 && m_updateMask == 0) {
            for (int start = 0; start < frames; start += kChunkFrames) {
                const int count = std::min(kChunkFrames, frames - start);
                GatherChunk(start, count);
                filter.ProcessRampedFrames(m_chunkChannels.data(), count);
                ScatterChunk(start, count);
            }
            return;
        }
        if (m_rampSets > 0) {
            for (int f = 0; f < frames; ++f) {
                Gather(f);
                filter.ProcessFrame(m_frame.data());
                Scatter(f);
                for (int n = m_rampSets - 1; n >= 0; --n) {
                    filter.RampParams(n);
                }
                if ((f & m_updateMask) == 0) {
                    filter.UpdateCoefficients();
                }
            }
            return;
        }
        for (int start = 0; start < frames; start += kChunkFrames) {
            const int count = std::min(kChunkFrames, frames - start);
            GatherChunk(start, count);
            filter.ProcessFrames(m_chunkChannels.data(), count);
            ScatterChunk(start, count);
        }
    }

private:
    struct SCursor {
        const float* read;
        float* write;
        int step;
    };

    static bool HasStreams(const Containers::IVector<IAudioStream>* streams, int needed) {
        return needed == 0 || (streams != nullptr && streams->GetCount() >= needed);
    }

    static double Widen(float sample) noexcept {
        return (std::bit_cast<std::uint32_t>(sample) & 0x7F800000u) == 0x7F800000u ? 0.0 : sample;
    }

    static float Narrow(double value) noexcept {
        const auto sample = static_cast<float>(value);
        const std::uint32_t exponent = std::bit_cast<std::uint32_t>(sample) & 0x7F800000u;
        return exponent == 0 || exponent == 0x7F800000u ? 0.0f : sample;
    }

    static std::ptrdiff_t Offset(int frame, int step) noexcept {
        return static_cast<std::ptrdiff_t>(frame) * step;
    }

    void Gather(int f) noexcept {
        const std::size_t inputs = m_inputs.size();
        for (std::size_t j = 0; j < inputs; ++j) {
            m_frame[j] = Widen(m_inputs[j].read[Offset(f, m_inputs[j].step)]);
        }
        std::fill(m_frame.begin() + static_cast<std::ptrdiff_t>(inputs), m_frame.end(), 0.0);
    }

    void Scatter(int f) noexcept {
        for (std::size_t j = 0; j < m_outputs.size(); ++j) {
            m_outputs[j].write[Offset(f, m_outputs[j].step)] = Narrow(m_frame[j]);
        }
    }

    // Four samples of a contiguous stream at a time, with the scalar path's bits.
    using SFloatLanes = float __attribute__((vector_size(16)));
    using SDoubleLanes = double __attribute__((vector_size(32)));
    using SWordLanes = std::uint32_t __attribute__((vector_size(16)));
    static constexpr int kLanes = 4;

    static void WidenLanes(const float* in, double* out) noexcept {
        SFloatLanes x;
        std::memcpy(&x, in, sizeof x);
        const SWordLanes exponent = std::bit_cast<SWordLanes>(x) & 0x7F800000u;
        x = exponent == 0x7F800000u ? SFloatLanes{} : x;
        const SDoubleLanes wide = __builtin_convertvector(x, SDoubleLanes);
        std::memcpy(out, &wide, sizeof wide);
    }

    static void NarrowLanes(const double* in, float* out) noexcept {
        SDoubleLanes x;
        std::memcpy(&x, in, sizeof x);
        const SFloatLanes sample = __builtin_convertvector(x, SFloatLanes);
        const SWordLanes exponent = std::bit_cast<SWordLanes>(sample) & 0x7F800000u;
        const auto flushed = (exponent == 0u) | (exponent == 0x7F800000u);
        const SFloatLanes narrow = flushed ? SFloatLanes{} : sample;
        std::memcpy(out, &narrow, sizeof narrow);
    }

    void GatherChunk(int start, int count) noexcept {
        const std::size_t inputs = m_inputs.size();
        for (std::size_t j = 0; j < inputs; ++j) {
            const SCursor& c = m_inputs[j];
            double* chunk = m_chunkChannels[j];
            int k = 0;
            if (c.step == 1) {
                for (; k + kLanes <= count; k += kLanes) {
                    WidenLanes(c.read + start + k, chunk + k);
                }
            }
            for (; k < count; ++k) {
                chunk[k] = Widen(c.read[Offset(start + k, c.step)]);
            }
        }
        for (std::size_t j = inputs; j < m_chunkChannels.size(); ++j) {
            std::fill(m_chunkChannels[j], m_chunkChannels[j] + count, 0.0);
        }
    }

    void ScatterChunk(int start, int count) noexcept {
        for (std::size_t j = 0; j < m_outputs.size(); ++j) {
            const SCursor& c = m_outputs[j];
            const double* chunk = m_chunkChannels[j];
            int k = 0;
            if (c.step == 1) {
                for (; k + kLanes <= count; k += kLanes) {
                    NarrowLanes(chunk + k, c.write + start + k);
                }
            }
            for (; k < count; ++k) {
                c.write[Offset(start + k, c.step)] = Narrow(chunk[k]);
            }
        }
    }

    std::vector<double> m_frame;
    std::vector<SCursor> m_inputs;
    std::vector<SCursor> m_outputs;
    int m_updateMask = 0;
    int m_rampSets = 0;
    std::vector<double> m_chunk;
    std::vector<double*> m_chunkChannels;
};

} // namespace Tovik::Audio::DSP::Filters
