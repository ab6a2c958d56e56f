#pragma once

#include "audio/dsp/streams/AudioStream.h"
#include "core/ContainerInterfaces.h"

namespace Tovik::Audio::DSP {

// A constant silent stream: one sample (step 0) that stands for every position of a stream of
// the given length. It is silent while that sample is 0.0; a NaN or any other value written into
// it is not silence. One thread at a time; never allocates.
class CEmptyStream : public IAudioStream {
public:
    explicit CEmptyStream(int length = 0) noexcept
        : m_length(length) {}

    float* GetWriteBuffer() override { return &m_sample; }
    const float* GetReadBuffer() const override { return &m_sample; }
    int GetLength() const override { return m_length; }
    int GetStep() const override { return 0; }
    bool IsSilent() const override { return m_sample == 0.0f; }
    // true restores the 0.0 sample; false changes nothing.
    void SetSilent(bool silent) override {
        if (silent) {
            m_sample = 0.0f;
        }
    }

    void SetLength(int length) noexcept { m_length = length; }

private:
    float m_sample = 0.0f;
    int m_length = 0;
};

// Any number of silent channels that share one CEmptyStream: inputs that do not exist, silent
// side chains. Every index answers the same stream. The processing core sets the count and the
// length before each block. One thread at a time; never allocates.
class CEmptyStreams : public Containers::IVector<IAudioStream> {
public:
    CEmptyStreams(int count, int length) noexcept
        : m_count(count)
        , m_stream(length) {}

    int GetCount() const override { return m_count; }
    const IAudioStream* GetItem(int) const override { return &m_stream; }
    IAudioStream* GetItem(int) override { return &m_stream; }

    void SetCount(int count) noexcept { m_count = count; }
    void SetLength(int length) noexcept { m_stream.SetLength(length); }

private:
    int m_count;
    CEmptyStream m_stream;
};

} // namespace Tovik::Audio::DSP
