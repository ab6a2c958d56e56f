#pragma once

#include "audio/dsp/streams/AudioStream.h"
#include "core/ContainerInterfaces.h"

namespace Tovik::Audio::DSP {

// A vector over an array of CAudioStream, owned (released with array delete) or borrowed. The
// host adapter fills a borrowed array with the host's channel buffers each block and hands it on
// through this view. A null array gives count 0. One thread at a time; never allocates.
class CAudioStreams : public Containers::IVector<IAudioStream> {
public:
    CAudioStreams(int count, CAudioStream* streams, bool ownsStreams) noexcept
        : m_streams(streams)
        , m_ownsStreams(ownsStreams)
        , m_count(streams != nullptr && count > 0 ? count : 0) {}
    CAudioStreams(const CAudioStreams&) = delete;
    CAudioStreams& operator=(const CAudioStreams&) = delete;
    ~CAudioStreams() override {
        if (m_ownsStreams) {
            delete[] m_streams;
        }
    }

    int GetCount() const override { return m_count; }
    const IAudioStream* GetItem(int index) const override { return &m_streams[index]; }
    IAudioStream* GetItem(int index) override { return &m_streams[index]; }

private:
    CAudioStream* m_streams;
    bool m_ownsStreams;
    int m_count;
};

} // namespace Tovik::Audio::DSP
