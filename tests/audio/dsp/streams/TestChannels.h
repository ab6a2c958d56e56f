/*
 * Gives stream tests channels that own their samples and can be passed wherever an IAudioStreams
 * is expected. Both constructors end in Set, which sizes a stream before filling it, and Get
 * copies the samples back out for comparison. The number of channels is fixed at construction, so
 * pointers from GetItem stay usable while the object lives in place. Indices are not checked.
 */
#pragma once

#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/DynamicAudioStream.h"

#include <algorithm>
#include <vector>

namespace Tovik::Testing {

// A few owned channels, each a CDynamicAudioStream, presented as a stream vector.
class CChannels : public Audio::DSP::IAudioStreams {
public:
    explicit CChannels(std::vector<std::vector<float>> channels)
        : m_streams(channels.size()) {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            Set(static_cast<int>(c), channels[c]);
        }
    }
    CChannels(int count, int length)
        : CChannels(std::vector<std::vector<float>>(count, std::vector<float>(length))) {}

    void Set(int channel, const std::vector<float>& values) {
        Audio::DSP::CDynamicAudioStream& stream = m_streams[channel];
        stream.SetSize(static_cast<int>(values.size()), false);
        std::copy(values.begin(), values.end(), stream.GetWriteBuffer());
    }
    // Treats the samples as contiguous. Taking the read buffer carries out a pending clear, so a
    // silent channel comes back as zeros.
    std::vector<float> Get(int channel) const {
        const Audio::DSP::CDynamicAudioStream& stream = m_streams[channel];
        return {stream.GetReadBuffer(), stream.GetReadBuffer() + stream.GetLength()};
    }

    int GetCount() const override { return static_cast<int>(m_streams.size()); }
    const Audio::DSP::IAudioStream* GetItem(int index) const override { return &m_streams[index]; }
    Audio::DSP::IAudioStream* GetItem(int index) override { return &m_streams[index]; }
    Audio::DSP::CDynamicAudioStream& operator[](int index) { return m_streams[index]; }

private:
    std::vector<Audio::DSP::CDynamicAudioStream> m_streams;
};

} // namespace Tovik::Testing
