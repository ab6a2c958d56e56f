#pragma once

#include "core/ContainerInterfaces.h"

#include <vector>

struct SRC_STATE_tag;

namespace Tovik::Audio::DSP {

class IAudioStream;

// Converts a set of audio streams from one sample rate to another, one independent converter
// state per channel: the hosting layer runs a hosted plug-in oversampled between two of them (up
// by the oversampling ratio before it, down by the inverse after it). Quality 0 is the fastest
// band-limited converter, 2 the best, anything else the medium one.
//
// Owns its converter states. Construction, GetLatency and destruction belong to initialisation;
// Process runs on the audio thread: it allocates nothing and takes no lock. One thread at a time.
class CSampleRateConverter {
public:
    CSampleRateConverter(int channels, int quality);
    ~CSampleRateConverter();
    CSampleRateConverter(const CSampleRateConverter&) = delete;
    CSampleRateConverter& operator=(const CSampleRateConverter&) = delete;

    // The converters' delay in output samples at the given ratio (output rate / input rate),
    // measured by feeding silence until output appears; the states stay primed with that
    // silence, so call it once after construction and before Process. The answer is the last
    // channel's (0.0 without channels); -1.0 when any channel fails or the ratio is outside
    // 1/256..256.
    double GetLatency(double ratio);

    // Converts up to frames samples of each of the first min(states, inputs, outputs) channels
    // and answers the samples produced per channel. A channel never reads past its input's
    // length nor writes past its output's length, however large frames and ratio are. -1 when
    // any channel fails: a converter error, a stream whose step is not 1, a negative frame count
    // or a ratio outside 1/256..256.
    int Process(const Containers::IConstVector<IAudioStream>& inputs,
                Containers::IVector<IAudioStream>& outputs, int frames, double ratio);

private:
    std::vector<SRC_STATE_tag*> m_states;
};

} // namespace Tovik::Audio::DSP
