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
    m_setting.SetType(0); // control change, "CC" in both kinds of setting
    m_setting.SetNumber(message.number);
    m_setting.SetChannel(message.channel);
    if (m_oneShot)
        m_enabled.SetEnabled(false);
}

template class TMIDILearner<IMIDICCSetting>;
template class TMIDILearner<IMIDIActionTriggerSetting>;

} // namespace Tovik::Audio::Plugin
