#include "audio/dsp/io/BusInfo.h"

namespace Tovik::Audio::DSP {

CBusInfo::CBusInfo(int channelsCount, const char* name, int firstChannel)
    : DataModel::CObjectInfo(name)
    , m_firstChannel(firstChannel)
    , m_channelsCount(channelsCount) {}

CBusInfo& CBusInfo::operator=(const CBusInfo& other) {
    Assign(static_cast<const IBusInfo&>(other));
    return *this;
}

void CBusInfo::Assign(const IBusInfo& source) {
    // The channels are taken before Set notifies, so listeners never see a bus that has the new
    // name and the old channels.
    m_firstChannel = source.GetFirstChannel();
    m_channelsCount = source.GetChannelsCount();
    Set(source);
}

} // namespace Tovik::Audio::DSP
