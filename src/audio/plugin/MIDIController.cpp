#include "audio/plugin/MIDIController.h"

namespace Tovik::Audio::Plugin {

void CMIDICCMessage::Store(std::atomic<int>& field, int value) {
    if (field.exchange(value) != value)
        m_changedEvent.Notify();
    m_receivedEvent.Notify();
}

void CMIDICCMessage::Set(const MIDICCRecord& record, bool force) {
    const bool changed = m_channel.exchange(record.channel) != record.channel;
    const bool numberChanged = m_number.exchange(record.number) != record.number;
    const bool valueChanged = m_value.exchange(record.value) != record.value;
    if (force || changed || numberChanged || valueChanged)
        m_changedEvent.Notify();
    m_receivedEvent.Notify();
}

void CMIDICCMessage::Set(const IConstMIDICCMessage& message, bool force) {
    Set(MIDICCRecord{message.GetChannel(), message.GetNumber(), message.GetValue()}, force);
}

CMIDIController::CMIDIController(int inputParamsCount, int outputParamsCount)
    : m_inputSettings(inputParamsCount > 0 ? inputParamsCount : 0)
    , m_outputSettings(outputParamsCount > 0 ? outputParamsCount : 0) {}

} // namespace Tovik::Audio::Plugin
