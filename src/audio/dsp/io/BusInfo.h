#pragma once

#include "datamodel/info/ObjectInfo.h"

namespace Tovik::Audio::DSP {

// A named group of consecutive channels of an I/O configuration: the bus starts at the channel
// GetFirstChannel (an index among the configuration's inputs or outputs) and spans
// GetChannelsCount channels.
class IBusInfo : public virtual DataModel::IConstObjectInfo {
public:
    virtual int GetFirstChannel() const = 0;
    virtual int GetChannelsCount() const = 0;

    ~IBusInfo() override = default;
};

// The bus description that configurations hold. A plain value: copies are independent, and
// assignment (from a CBusInfo or any IBusInfo) takes the name, comment, objects factory, first
// channel and channels count, then notifies the info-changed event once, so that a listener sees
// the complete new bus. Not synchronised: one thread at a time, not for the audio thread.
class CBusInfo : public DataModel::CObjectInfo, public virtual IBusInfo {
public:
    explicit CBusInfo(int channelsCount = 0, const char* name = nullptr, int firstChannel = 0);
    CBusInfo(const CBusInfo& other) = default;
    CBusInfo& operator=(const CBusInfo& other);
    ~CBusInfo() override = default;

    void Assign(const IBusInfo& source);

    int GetFirstChannel() const override { return m_firstChannel; }
    int GetChannelsCount() const override { return m_channelsCount; }

private:
    int m_firstChannel;
    int m_channelsCount;
};

} // namespace Tovik::Audio::DSP
