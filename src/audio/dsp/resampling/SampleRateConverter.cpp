/*
 * Resamples audio through libsamplerate with one mono state per channel, so each channel keeps its
 * own buffers. The constructor builds the states, GetLatency pushes silence through them until
 * each one answers, and Process then runs blocks through those same states. Filter history stays
 * in a state between calls, so every call continues the stream where the last one stopped.
 */
#include "audio/dsp/resampling/SampleRateConverter.h"

#include "audio/dsp/streams/AudioStream.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace Tovik::Audio::DSP {

namespace {

int ConverterType(int quality) {
    switch (quality) {
    case 0:
        return SRC_SINC_FASTEST;
    case 2:
        return SRC_SINC_BEST_QUALITY;
    default:
        return SRC_SINC_MEDIUM_QUALITY;
    }
}

// The converters' own limits; checking them here also keeps the frame arithmetic finite.
bool IsValidRatio(double ratio) {
    // A NaN ratio fails both comparisons and is rejected too.
    constexpr double maxRatio = 256.0;
    return ratio >= 1.0 / maxRatio && ratio <= maxRatio;
}

constexpr int LatencyInputFrames = 256;
constexpr int LatencyOutputFrames = 1024;
// Each call consumes input or produces output, and the longest filter (best quality at 1/256)
// answers within a few hundred calls: a converter still silent after this many is broken.
constexpr int MaxLatencyCalls = 1 << 16;

} // namespace

CSampleRateConverter::CSampleRateConverter(int channels, int quality) {
    const int type = ConverterType(quality);
    m_states.reserve(static_cast<std::size_t>(std::max(channels, 0)));
    for (int i = 0; i < channels; ++i) {
        // A state that cannot be made stays null; every use of it then reports the failure.
        int error = 0;
        // A null is pushed as well, so index i in m_states remains channel i.
        m_states.push_back(src_new(type, 1, &error));
    }
}

CSampleRateConverter::~CSampleRateConverter() {
    for (SRC_STATE* state : m_states) {
        if (state != nullptr)
            src_delete(state);
    }
}

double CSampleRateConverter::GetLatency(double ratio) {
    if (!IsValidRatio(ratio))
        return -1.0;
    const float input[LatencyInputFrames] = {};
    float output[LatencyOutputFrames];
    // The call size follows the ratio: 2.0 feeds 2 frames with room for 4, 0.5 feeds 2 with room
    // for 1. At 256 the product would be 65536, so the clamp keeps room within the output array.
    const int perCall =
        std::min(static_cast<int>(std::max(ratio, 1.0 / ratio) + 0.5), LatencyInputFrames);
    const int room = std::clamp(static_cast<int>(perCall * ratio + 0.5), 1, LatencyOutputFrames);

    double latency = 0.0;
    for (SRC_STATE* state : m_states) {
        if (state == nullptr)
            return -1.0;
        SRC_DATA data{};
        data.data_in = input;
        data.data_out = output;
        data.input_frames = perCall;
        data.output_frames = room;
        data.src_ratio = ratio;
        data.end_of_input = 0;
        long consumed = 0;
        for (int call = 0;; ++call) {
            if (call == MaxLatencyCalls || src_process(state, &data) != 0)
                return -1.0;
            // Frames left unused are offered again; data_in need not advance because the whole
            // input is zeros.
            consumed += data.input_frames_used;
            if (data.output_frames_gen > 0)
                break;
        }
        // Input consumed, counted in output samples, less what came out: 100 frames at ratio 2
        // with 4 generated give 196.
        latency =
            static_cast<double>(consumed) * ratio - static_cast<double>(data.output_frames_gen);
    }
    return latency;
}

int CSampleRateConverter::Process(const Containers::IConstVector<IAudioStream>& inputs,
                                  Containers::IVector<IAudioStream>& outputs, int frames,
                                  double ratio) {
    if (frames < 0 || !IsValidRatio(ratio))
        return -1;
    const int channels =
        std::min({static_cast<int>(m_states.size()), inputs.GetCount(), outputs.GetCount()});
    // Stays a double because frames * ratio can exceed an int; it is narrowed only after the
    // output length has bounded it. Rounding up lets 101 frames at 1.5 yield 152.
    const double capacity = std::ceil(static_cast<double>(frames) * ratio);
    int produced = 0;
    bool failed = false;
    for (int i = 0; i < channels; ++i) {
        const IAudioStream& input = *inputs.GetItem(i);
        IAudioStream& output = *outputs.GetItem(i);
        if (m_states[i] == nullptr || input.GetStep() != 1 || output.GetStep() != 1) {
            // The other channels still run, so their filter history keeps advancing although the
            // call answers -1.
            failed = true;
            continue;
        }
        SRC_DATA data{};
        data.data_in = input.GetReadBuffer();
        data.data_out = output.GetWriteBuffer();
        data.input_frames = std::min(frames, std::max(input.GetLength(), 0));
        data.output_frames = static_cast<long>(
            std::min(capacity, static_cast<double>(std::max(output.GetLength(), 0))));
        data.src_ratio = ratio;
        data.end_of_input = 0;
        if (src_process(m_states[i], &data) != 0) {
            failed = true;
            continue;
        }
        produced = static_cast<int>(data.output_frames_gen);
    }
    return failed ? -1 : produced;
}

} // namespace Tovik::Audio::DSP
