#include "audio/pluginsettings/MIDILearner.h"

namespace Tovik::Audio::Plugin {

template <class TSetting>
TMIDILearner<TSetting>::TMIDILearner(IConstMIDICCMessage& source, TSetting& setting, bool oneShot)
    : m_oneShot(oneShot)
    , m_source(source)
    , m_setting(setting)
    , m_listener(this, &TMIDILearner::OnMessage) {
    m_source.GetChangedEvent().AppendListener(&m_listener);
}

template <class TSetting>
TMIDILearner<TSetting>::~TMIDILearner() {
    m_source.GetChangedEvent().RemoveListener(&m_listener);
}

template <class TSetting>
void TMIDILearner<TSetting>::OnMessage() {
    if (!m_enabled.IsEnabled())
        return;
    // One reading: the number and the channel belong to the same message.
    const MIDICCRecord message = m_source.GetRecord();
    // Published whole: a reader on another thread (the audio thread matching messages) never
    // sees the number of one message with the channel of another.
    auto record = m_setting.GetRecord();
    record.type = 0; // control change, "CC" in both kinds of setting
    record.number = message.number;
    record.channel = message.channel;
    m_setting.SetRecord(record);
    if (m_oneShot)
        m_enabled.SetEnabled(false);
}

template class TMIDILearner<IMIDICCSetting>;
template class TMIDILearner<IMIDIActionTriggerSetting>;

} // namespace Tovik::Audio::Plugin
