#pragma once

#include "audio/dsp/streams/AudioStream.h"
#include "audio/dsp/streams/EmptyStream.h"
#include "core/VectorMapper.h"
#include "serialization/Serialize.h"

#include <vector>

namespace Tovik::Audio::DSP {

// How a hosted processor's channels meet the host's: a channel count per direction (-1 lets the
// host decide) and, per plug-in channel, the host channel it uses (-1 for none), with the
// reverse maps from host channel to plug-in channel and the stream mappers that present the host
// streams in plug-in order. Channel counts and host channels lie within -1..kMaxChannels
// (channels below it): setters ignore anything else and a stored map that holds anything else
// does not read.
//
// The framework uses the counts only: the hosted plug-in is initialised with them. Routing a
// block through the maps and muting the unused channels belong to the product that runs the
// hosted plug-in's processor with its host's streams, through the mappers and empty streams here.
//
// The stream mappers cannot be copied, so a copy rebuilds its working data from the persistent
// fields. One thread at a time.
class CProcessorIOMap : public virtual Serialization::ISerializable {
public:
    static constexpr int kMaxChannels = 256;

    CProcessorIOMap() = default;
    CProcessorIOMap(const CProcessorIOMap& other);
    CProcessorIOMap& operator=(const CProcessorIOMap& other);
    ~CProcessorIOMap() override = default;

    // Counts, maps and the mute flag; the working data does not enter.
    bool operator==(const CProcessorIOMap& other) const;

    int GetInputsCount() const noexcept { return m_inputs.count; }
    int GetOutputsCount() const noexcept { return m_outputs.count; }
    // From automatic (-1) the map becomes the identity; new entries are -1 otherwise.
    void SetInputsCount(int count);
    void SetOutputsCount(int count);
    // The host channel of plug-in input (output) index; -1 when automatic or beyond the map.
    int GetInputChannel(int index) const noexcept;
    int GetOutputChannel(int index) const noexcept;
    void SetInputChannel(int index, int channel);
    void SetOutputChannel(int index, int channel);
    // The plug-in input (output) fed by a host channel; -1 when none.
    int GetPluginInput(int hostChannel) const noexcept;
    int GetPluginOutput(int hostChannel) const noexcept;
    // Unless both counts are automatic.
    bool HasChannelsCount() const noexcept { return m_inputs.count != -1 || m_outputs.count != -1; }
    bool IsMuteUnusedChannels() const noexcept { return m_muteUnusedChannels; }
    void SetMuteUnusedChannels(bool mute) noexcept { m_muteUnusedChannels = mute; }

    // Sized to the channel counts; whoever runs the plug-in points their items at host streams.
    Containers::TVectorMapper<IAudioStream>& GetInputStreams() noexcept { return m_inputs.streams; }
    Containers::TVectorMapper<IAudioStream>& GetOutputStreams() noexcept {
        return m_outputs.streams;
    }
    // One silent stream per output channel, for outputs without a host channel.
    CEmptyStream& GetEmptyStream(int output) { return m_emptyStreams[output]; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A stored count or host channel out of range fails the read, which then leaves a default
    // map on a complete stream and the map unchanged on an incremental one.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    struct SDirection {
        int count = -1;
        std::vector<int> map;
        std::vector<int> reverse;
        Containers::TVectorMapper<IAudioStream> streams;

        void SetCount(int newCount);
        void SetChannel(int index, int channel);
        int GetChannel(int index) const noexcept;
        int GetPluginChannel(int hostChannel) const noexcept;
        void RebuildReverse();
        // The reverse map sized after the map's entries, and the streams after the count.
        void RebuildWorkingData();
    };

    void ResizeEmptyStreams();

    SDirection m_inputs;
    SDirection m_outputs;
    bool m_muteUnusedChannels = false;
    std::vector<CEmptyStream> m_emptyStreams;
};

} // namespace Tovik::Audio::DSP
