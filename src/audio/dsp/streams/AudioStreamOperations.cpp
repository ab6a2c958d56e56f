#include "audio/dsp/streams/AudioStreamOperations.h"

#include "audio/dsp/streams/FadeAudioStreams.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace Tovik::Audio::DSP {

namespace {

// Position of sample i of a buffer with the given step.
inline long long At(int i, int step) noexcept {
    return static_cast<long long>(i) * step;
}

// How many of n samples a stream holds: a step-0 stream stands for every position.
inline int Reach(const IAudioStream& stream, int step, int n) noexcept {
    return step == 0 ? n : std::min(n, stream.GetLength());
}

const float kSilentSample = 0.0f;

// Samples added per step of the contiguous mix. The count of a loop that GCC vectorises at -O2
// must be a known multiple of the vector width, and the buffers must be known not to overlap
// (restrict on parameters; it ignores restrict on local pointers), because its cheapest cost
// model takes neither a run-time alias check nor a scalar remainder loop.
constexpr int kMixChunk = 16;

inline void AddChunk(const float* __restrict in, float* __restrict out) noexcept {
    for (int i = 0; i < kMixChunk; ++i) {
        out[i] += in[i];
    }
}

// Distinct contiguous buffers are added in whole chunks, the rest sample by sample (each sample
// is one addition either way, so the results are the same to the bit); a stream mixed into
// itself or into an overlapping view takes the plain loop.
void AddContiguous(const float* in, float* out, int count) noexcept {
    const auto x = reinterpret_cast<std::uintptr_t>(in);
    const auto y = reinterpret_cast<std::uintptr_t>(out);
    const auto bytes = static_cast<std::uintptr_t>(count) * sizeof(float);
    int i = 0;
    if (x + bytes <= y || y + bytes <= x) {
        for (; i + kMixChunk <= count; i += kMixChunk) {
            AddChunk(in + i, out + i);
        }
    }
    for (; i < count; ++i) {
        out[i] += in[i];
    }
}

// Runs operation(source, destination) for every destination: destination i takes source i, the
// destinations past the last source take the last source (a mono source feeds all outputs).
template <typename Operation>
void FanOut(const IConstAudioStreams& src, IAudioStreams& dst, Operation operation) {
    const int sources = std::min(src.GetCount(), dst.GetCount());
    if (sources < 1) {
        return;
    }
    const int destinations = dst.GetCount();
    for (int i = 0; i < destinations; ++i) {
        operation(*src.GetItem(std::min(i, sources - 1)), *dst.GetItem(i));
    }
}

} // namespace

void MixAudioStream(const IAudioStream& src, IAudioStream& dst, int n) {
    if (src.IsSilent() || n < 1) {
        return;
    }
    const float* in = src.GetReadBuffer();
    const int inStep = src.GetStep();
    float* out = dst.GetWriteBuffer();
    const int outStep = dst.GetStep();
    if (in == nullptr || out == nullptr) {
        return;
    }
    const int count = std::min(Reach(src, inStep, n), Reach(dst, outStep, n));
    if (inStep == 1 && outStep == 1) {
        // Contiguous channels, the usual case: a loop the compiler vectorises.
        AddContiguous(in, out, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        out[At(i, outStep)] += in[At(i, inStep)];
    }
}

void MixAudioStreams(const IConstAudioStreams& src, IAudioStreams& dst, int n) {
    FanOut(src, dst,
           [n](const IAudioStream& from, IAudioStream& to) { MixAudioStream(from, to, n); });
}

void CopyAudioStream(const IAudioStream& src, IAudioStream& dst, int n) {
    if (&src == &dst) {
        return;
    }
    if (src.GetReadBuffer() == dst.GetReadBuffer() && src.GetStep() == dst.GetStep()) {
        return;
    }
    if (src.GetLength() >= n && dst.GetLength() == n && src.IsSilent()) {
        dst.SetSilent(true);
        return;
    }
    const float* in = src.GetReadBuffer();
    int inStep = src.GetStep();
    if (in == nullptr) {
        in = &kSilentSample;
        inStep = 0;
    }
    float* out = dst.GetWriteBuffer();
    const int outStep = dst.GetStep();
    if (out == nullptr || (out == in && outStep == inStep) || n < 1) {
        return;
    }
    if (outStep == 0) {
        out[0] = in[0];
        return;
    }
    const int count = std::min(inStep == 0 ? n : std::min(n, src.GetLength()), dst.GetLength());
    if (inStep == 1 && outStep == 1 && count > 0) {
        std::copy(in, in + count, out);
        return;
    }
    for (int i = 0; i < count; ++i) {
        out[At(i, outStep)] = in[At(i, inStep)];
    }
}

void CopyAudioStreams(const IConstAudioStreams& src, IAudioStreams& dst, int n) {
    FanOut(src, dst,
           [n](const IAudioStream& from, IAudioStream& to) { CopyAudioStream(from, to, n); });
}

void CopyAudioStreamsAndSilenceRest(const IConstAudioStreams& src, IAudioStreams& dst, int n) {
    const int sources = std::min(src.GetCount(), dst.GetCount());
    for (int i = 0; i < sources; ++i) {
        CopyAudioStream(*src.GetItem(i), *dst.GetItem(i), n);
    }
    for (int i = std::max(sources, 0); i < dst.GetCount(); ++i) {
        SilenceAudioStream(*dst.GetItem(i), n);
    }
}

void ClearAudioStream(IAudioStream& stream) {
    ZeroAudioSamples(stream.GetWriteBuffer(), stream.GetLength(), stream.GetStep());
    stream.SetSilent(true);
}

void ClearAudioStreams(IAudioStreams& streams) {
    for (int i = 0; i < streams.GetCount(); ++i) {
        ClearAudioStream(*streams.GetItem(i));
    }
}

void SilenceAudioStream(IAudioStream& stream, int n) {
    if (n == stream.GetLength()) {
        stream.SetSilent(true);
        return;
    }
    float* samples = stream.GetWriteBuffer();
    const int step = stream.GetStep();
    ZeroAudioSamples(samples, Reach(stream, step, n), step);
}

void SilenceAudioStreams(IAudioStreams& streams, int n) {
    // The count is read again each time: a stream may be dropped while it is being silenced.
    for (int i = 0; i < streams.GetCount(); ++i) {
        SilenceAudioStream(*streams.GetItem(i), n);
    }
}

void SilenceAudioStreamsFrom(IAudioStreams& streams, int first, int n) {
    for (int i = 0; i < streams.GetCount(); ++i) {
        IAudioStream& stream = *streams.GetItem(i);
        const int step = stream.GetStep();
        const int end = Reach(stream, step, n);
        if (stream.IsSilent() || step == 0 || first < 0 || first >= end) {
            continue;
        }
        ZeroAudioSamples(stream.GetWriteBuffer() + At(first, step), end - first, step);
    }
}

bool CrossFadeAudioStreams(const IConstAudioStreams& a, const IConstAudioStreams& b,
                           IAudioStreams& out, int n, float& mix, float increment,
                           int maxChannels) {
    return Detail::FadeAudioStreams(a, b, out, n, mix, increment, maxChannels,
                                    [](float x, float y, float m) { return x + m * (y - x); });
}

bool AreAudioStreamsSilent(const IConstAudioStreams& streams, float threshold) {
    for (int s = 0; s < streams.GetCount(); ++s) {
        const IAudioStream& stream = *streams.GetItem(s);
        if (stream.IsSilent()) {
            continue;
        }
        const float* samples = stream.GetReadBuffer();
        const int step = stream.GetStep();
        const int length = stream.GetLength();
        if (samples == nullptr || length <= 0) {
            continue;
        }
        if (step == 0) {
            if (!(std::fabs(samples[0]) < threshold)) {
                return false;
            }
            continue;
        }
        for (int i = 0; i < length; ++i) {
            // Written so that a NaN fails: it is not silence.
            if (!(std::fabs(samples[At(i, step)]) <= threshold)) {
                return false;
            }
        }
    }
    return true;
}

bool AreAudioStreamsEqual(const IAudioStream& a, const IAudioStream& b, std::int64_t n) {
    const std::int64_t lengthA = a.GetLength();
    const std::int64_t lengthB = b.GetLength();
    if (n < 0) {
        n = std::max(lengthA, lengthB);
    }
    if ((lengthA >= n) != (lengthB >= n)) {
        return false;
    }
    n = std::min({n, lengthA, lengthB});
    const float* x = a.GetReadBuffer();
    const float* y = b.GetReadBuffer();
    const int stepA = a.GetStep();
    const int stepB = b.GetStep();
    if ((x == y && stepA == stepB) || x == nullptr || y == nullptr || n <= 0) {
        return true;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const float p = x[i * stepA];
        const float q = y[i * stepB];
        if (p < q || p > q) {
            return false;
        }
    }
    return true;
}

int GetAudioStreamsTailLength(const IConstAudioStreams& streams, float threshold) {
    int longest = 0;
    for (int s = 0; s < streams.GetCount(); ++s) {
        const IAudioStream& stream = *streams.GetItem(s);
        const int length = stream.GetLength();
        if (stream.IsSilent() || length <= 0) {
            continue;
        }
        const float* samples = stream.GetReadBuffer();
        const int step = stream.GetStep();
        if (samples == nullptr) {
            continue;
        }
        int tail = 0;
        if (step == 0) {
            tail = std::fabs(samples[0]) >= threshold ? length : 0;
        } else {
            for (int i = length - 1; i >= 0; --i) {
                if (std::fabs(samples[At(i, step)]) > threshold) {
                    tail = i + 1;
                    break;
                }
            }
        }
        longest = std::max(longest, tail);
    }
    return longest;
}

} // namespace Tovik::Audio::DSP
