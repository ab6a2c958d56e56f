/*
 * Each Process call logs the block and its MIDI events first, then echoes or silences the audio,
 * so tests read afterwards what the host sent. Blocks point into one shared event record by index,
 * so the two are filled and cleared together. The plug-in's state calls touch no stream and only
 * count.
 */
#include "audio/pluginhost/TestPlugin.h"

#include "audio/dsp/TransportInfo.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/midi/MIDITarget.h"
#include "audio/dsp/streams/AudioStreamOperations.h"

namespace Tovik::Testing {

CTestProcessor::CTestProcessor(int inputs, int outputs)
    : m_processInfo(inputs, outputs) {
    // Reserved up front so that appends within this room don't allocate during Process.
    m_inits.reserve(kRecordRoom);
    m_blocks.reserve(kRecordRoom);
    m_events.reserve(kRecordRoom);
}

// Clearing keeps the vectors' capacity, and event indices restart at 0.
void CTestProcessor::ClearRecords() {
    m_inits.clear();
    m_blocks.clear();
    m_events.clear();
}

void CTestProcessor::Init(double sampleRate, const Audio::DSP::CAudioInitSettings& settings) {
    m_inits.push_back({sampleRate, settings});
}

void CTestProcessor::Process(const Audio::DSP::CAudioProcessData& data) {
    m_lastData = data;
    SBlock block{data.samplesCount, data.transport != nullptr, 0, 0.0, 0.0, m_events.size(), 0};
    if (data.transport != nullptr) {
        block.positionInSamples = data.transport->GetPositionInSamples();
        block.positionInSeconds = data.transport->GetPositionInSeconds();
        block.positionInQuarterNotes = data.transport->GetPositionInQuarterNotes();
    }
    if (data.midiIn != nullptr) {
        for (int i = 0; i < data.midiIn->GetCount(); ++i) {
            const Audio::MIDI::IConstMIDIEvent& event = *data.midiIn->GetItem(i);
            // A full record drops the event from the log, but the echo still goes out.
            if (m_events.size() < kRecordRoom)
                m_events.push_back({event.GetTime(), event.GetBytes()[0], event.GetBytes()[1]});
            if (data.midiOut != nullptr)
                data.midiOut->SendEvent(event);
        }
        // Counts stored events only: with 5 recorded before and 3 added, firstEvent is 5 and
        // eventCount 3.
        block.eventCount = m_events.size() - block.firstEvent;
    }
    if (m_blocks.size() < kRecordRoom)
        m_blocks.push_back(block);

    // Returns only after recording, so a block without outputs is still logged.
    if (data.outputs == nullptr)
        return;
    if (data.inputs != nullptr && data.inputs->GetCount() > 0)
        Audio::DSP::CopyAudioStreamsAndSilenceRest(*data.inputs, *data.outputs, data.samplesCount);
    else
        Audio::DSP::SilenceAudioStreams(*data.outputs, data.samplesCount);
}

CTestPlugin::CTestPlugin(int inputs, int outputs)
    : m_processor(inputs, outputs) {}

bool CTestPlugin::Serialize(Serialization::IWriteDataStream&) const {
    ++m_serializes;
    return true;
}

bool CTestPlugin::DeSerialize(const Serialization::IReadDataStream&) {
    ++m_deserializes;
    return true;
}

} // namespace Tovik::Testing
