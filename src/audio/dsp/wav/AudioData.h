#pragma once

#include "audio/dsp/streams/AudioStream.h"
#include "core/ContainerInterfaces.h"
#include "core/VectorAdapter.h"

#include <cstdint>
#include <vector>

namespace Tovik::Audio::DSP {

// A multi-channel recording in memory: a sample rate, a length in frames (samples per channel)
// and one stream per channel. Both GetStreams forms answer the same vector.
class IAudioData {
public:
    virtual double GetSampleRate() const = 0;
    virtual std::int64_t GetLength() const = 0;
    virtual Containers::IVector<IAudioStream>& GetStreams() = 0;
    virtual const Containers::IConstVector<IAudioStream>& GetStreams() const = 0;

    virtual ~IAudioData() = default;
};

} // namespace Tovik::Audio::DSP

namespace Tovik::Audio {

// The recording that the impulse-response capture fills and WriteWAVFile saves. Empty after
// construction (rate 0.0, length 0, no channels). The owner sets the rate and the length, sizes
// the channel list and points each channel at its sample memory; a channel stream that owns its
// memory frees it with the data. Nothing checks that the channels hold GetLength samples: readers
// stay within each stream's own length.
//
// One thread at a time. Setting up allocates; reading and writing samples does not.
class CAudioData : public DSP::IAudioData {
public:
    CAudioData()
        : m_streams(m_channels) {}
    CAudioData(const CAudioData&) = delete;
    CAudioData& operator=(const CAudioData&) = delete;

    double GetSampleRate() const override { return m_sampleRate; }
    std::int64_t GetLength() const override { return m_length; }
    Containers::IVector<DSP::IAudioStream>& GetStreams() override { return m_streams; }
    const Containers::IConstVector<DSP::IAudioStream>& GetStreams() const override {
        return m_streams;
    }

    void SetSampleRate(double sampleRate) noexcept { m_sampleRate = sampleRate; }
    void SetLength(std::int64_t length) noexcept { m_length = length; }
    // Keeps the first channels; new ones are empty streams. A negative count counts as 0.
    void SetChannelCount(int count) { m_channels.resize(count > 0 ? count : 0); }
    // 0 <= index < the channel count.
    DSP::CAudioStream& GetChannel(int index) { return m_channels[index]; }

private:
    double m_sampleRate = 0.0;
    std::int64_t m_length = 0;
    std::vector<DSP::CAudioStream> m_channels;
    // The channel list seen as streams; it follows every resize of the list.
    Containers::TVectorAdapter<DSP::CAudioStream, DSP::IAudioStream, std::vector<DSP::CAudioStream>>
        m_streams;
};

} // namespace Tovik::Audio
