#pragma once

#include "audio/dsp/streams/AudioStreamOperations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// The loop shared by the crossfades of stream vectors; each crossfade supplies its law
// law(a, b, m) -> float, computed in single precision. For the DSP library's own sources only.
namespace Tovik::Audio::DSP::Detail {

// Zero, subnormal and negative-zero results become +0.0, so long fades into silence do not
// leave denormal arithmetic downstream.
inline float FlushToZero(float value) noexcept {
    return std::fabs(value) < FLT_MIN ? 0.0f : value;
}

// A source of a crossfade: a channel of the vector, or silence where the vector has none.
struct SFadeSource {
    const float* samples;
    int step;
    int length;
};

inline SFadeSource FadeSource(const IConstAudioStreams& streams, int channel) {
    static const float silentSample = 0.0f;
    if (channel < streams.GetCount()) {
        const IAudioStream& stream = *streams.GetItem(channel);
        if (const float* samples = stream.GetReadBuffer()) {
            return {samples, stream.GetStep(), stream.GetLength()};
        }
    }
    return {&silentSample, 0, 0};
}

// How many of n samples a source or destination holds: a step-0 stream stands for every position.
inline int FadeReach(int step, int length, int n) noexcept {
    return step == 0 ? n : std::min(n, length);
}

inline float AdvanceMix(float m, float increment) noexcept {
    m += increment;
    if (m > 1.0f) {
        m = 1.0f;
    }
    if (m < 0.0f) {
        m = 0.0f;
    }
    return m;
}

// Writes law(a, b, m) into every output channel (at most maxChannels when that is 0 or more) for
// n samples; every channel starts from mix and m moves by increment after each sample, clamped to
// [0, 1]. mix becomes the m reached on the last channel. True while the fade is under way.
template <typename Law>
bool FadeAudioStreams(const IConstAudioStreams& a, const IConstAudioStreams& b, IAudioStreams& out,
                      int n, float& mix, float increment, int maxChannels, Law law) {
    int channels = out.GetCount();
    if (maxChannels >= 0) {
        channels = std::min(channels, maxChannels);
    }
    if (channels > 0 && n >= 1) {
        float m = mix;
        for (int channel = 0; channel < channels; ++channel) {
            const SFadeSource from = FadeSource(a, channel);
            const SFadeSource to = FadeSource(b, channel);
            IAudioStream& stream = *out.GetItem(channel);
            float* samples = stream.GetWriteBuffer();
            const int step = stream.GetStep();
            // Samples past a stream's end are not touched, but the mix still moves through all
            // n of them so that every channel ends the block at the same point of the fade.
            int written = samples != nullptr ? FadeReach(step, stream.GetLength(), n) : 0;
            written = std::min(
                {written, FadeReach(from.step, from.length, n), FadeReach(to.step, to.length, n)});
            m = mix;
            for (int i = 0; i < written; ++i) {
                const float x = from.samples[static_cast<long long>(i) * from.step];
                const float y = to.samples[static_cast<long long>(i) * to.step];
                samples[static_cast<long long>(i) * step] = FlushToZero(law(x, y, m));
                m = AdvanceMix(m, increment);
            }
            for (int i = written; i < n; ++i) {
                m = AdvanceMix(m, increment);
            }
        }
        mix = m;
    }
    return mix != 0.0f && mix != 1.0f && !std::isnan(mix);
}

} // namespace Tovik::Audio::DSP::Detail
