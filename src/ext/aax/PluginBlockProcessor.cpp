/*
 * Connects the render's block steps to the plug-in internals, to the master bypass parameter and
 * to the output adapters. Within a block, MIDI events pass through HandleMIDIEvent, which carries
 * one control-change record along, and ApplyMIDIChanges hands that record on once the events are
 * through. Process runs the filter by way of the bypass manager, and FlushOutputs afterwards sends
 * the MIDI output and, when a refresh is due, the output values. The filter may be absent, so the
 * queries for layout and latency answer without one.
 */
#include "ext/aax/PluginBlockProcessor.h"

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/OutputDataSync.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/plugin/AudioPluginInternals.h"

#include <algorithm>

namespace TovikExt::AAXPlugin {

namespace {

// The kinds of program message the internals send: bank select, program change and the bank's
// least significant byte.
constexpr int kProgramMessageKinds = 3;
// Bytes of a controller message made of an output value.
constexpr int kOutputMessageSize = 3;

} // namespace

CAAXPluginBlockProcessor::CAAXPluginBlockProcessor(
    Tovik::Audio::Plugin::CAudioPluginInternalsBase& internals, CAAXPluginParamsAdapter& inputs,
    CAAXPluginConstParamsAdapter& outputs)
    : m_internals(internals)
    , m_inputs(inputs)
    , m_outputs(outputs) {}

const Tovik::Audio::DSP::IProcessInfo* CAAXPluginBlockProcessor::GetProcessInfo() const {
    const Tovik::Audio::DSP::IFilter* filter = m_internals.GetFilter();
    return filter ? filter->GetProcessInfo() : nullptr;
}

void CAAXPluginBlockProcessor::InitProcessing(
    double sampleRate, const Tovik::Audio::DSP::CAudioInitSettings& settings) {
    m_internals.Init(sampleRate, settings);
}

bool CAAXPluginBlockProcessor::BeginBlock() {
    return m_internals.BeginBlock();
}

bool CAAXPluginBlockProcessor::TakeOwnMIDIEvents(Tovik::Audio::MIDI::IMIDITarget& list,
                                                 int samplesCount) {
    return m_internals.TakeOwnMIDIEvents(list, samplesCount);
}

// The same record goes in with each event, so a later control change can replace an earlier one;
// ApplyMIDIChanges must therefore follow the block's last event.
bool CAAXPluginBlockProcessor::HandleMIDIEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& event) {
    return m_internals.HandleMIDIEvent(event, m_lastCC);
}

void CAAXPluginBlockProcessor::ApplyMIDIChanges() {
    m_internals.GetMIDIController().GetLastMessage().Set(m_lastCC, true);
}

bool CAAXPluginBlockProcessor::IsBypassRequested() const {
    // The count is tested first, so a plug-in without input parameters is never bypassed. The
    // comparison is strict: 0.5 still means active, 1.0 means bypass.
    return m_inputs.GetCount() > 0 && m_inputs.GetAt(0).GetValue() > 0.5;
}

void CAAXPluginBlockProcessor::Process(const Tovik::Audio::DSP::CAudioProcessData& data,
                                       bool bypassed, bool silent) {
    const int samplesCount = data.samplesCount;
    m_internals.UpdateMIDIHolds(samplesCount);
    Tovik::Audio::DSP::CFilterBypassManager& bypass = m_internals.GetBypassManager();
    // Set before either processing call below, because both the silent and the normal path run
    // through this manager.
    bypass.SetBypass(bypassed);
    // May be null; the block then runs without variations and the commit after processing is
    // skipped.
    Tovik::Audio::DSP::CFilterPropertiesVariations* variations =
        m_internals.GetBlockParams(samplesCount);
    // The caller's record is const, so the variations and the editor flag go into a copy that
    // lives for this call.
    Tovik::Audio::DSP::CAudioProcessData block = data;
    block.variations = variations;
    block.editorConnected = m_internals.IsEditorConnected() ? 1 : 0;
    if (silent)
        bypass.ProcessSilence(block);
    else
        bypass.Process(block);
    m_internals.PostProcess(samplesCount);
    if (variations)
        m_internals.CommitBlockParams();
    m_internals.UpdateDSPStateAfterBlock();
}

void CAAXPluginBlockProcessor::SendMIDIOutput(Tovik::Audio::MIDI::IMIDITarget& target) {
    Tovik::Audio::MIDI::CMIDIEvent event;
    if (m_internals.GetMIDIController().IsMIDIOutForInputParamsEnabled()) {
        const int count = m_internals.GetParamsInfo().GetCount();
        for (int p = 0; p < count; ++p) {
            // One parameter can make several messages: the call number rises until the internals
            // return false. With two messages, calls 0 and 1 each send the event and call 2 ends
            // the loop.
            for (int call = 0; m_internals.SendInputParamMIDI(p, event, call); ++call)
                target.SendEvent(event);
        }
    }
    if (m_internals.GetMIDI().IsProgramOutputActive()) {
        for (int kind = 0; kind < kProgramMessageKinds; ++kind) {
            for (int call = 0; m_internals.SendProgramMIDI(kind, event, call); ++call)
                target.SendEvent(event);
        }
    }
}

void CAAXPluginBlockProcessor::UpdateOutputValues() {
    const Tovik::Audio::DSP::IFilter* filter = m_internals.GetFilter();
    if (!filter)
        return;
    const auto& values = filter->GetOutputParamsValues();
    // Value i belongs to adapter i, and the shorter side sets the limit: with 5 values and 3
    // adapters, indices 0 to 2 are written and the other two values are passed over.
    const int count = std::min(values.GetCount(), m_outputs.GetCount());
    for (int i = 0; i < count; ++i)
        m_outputs.GetAt(i).SetOutputValue(values.GetValue(i));
}

// Input-parameter and program messages go out on each call with a target, output-parameter
// messages only when a refresh is due. A null target leaves out the MIDI alone; the values still
// reach the adapters.
void CAAXPluginBlockProcessor::FlushOutputs(Tovik::Audio::MIDI::IMIDITarget* target) {
    if (target)
        SendMIDIOutput(*target);
    Tovik::Audio::DSP::IOutputDataSync& sync = m_internals.GetOutputDataSync();
    if (sync.IsSyncDue()) {
        sync.ResetCounter();
        // Must come before UpdateOutputValues, which reads the values the filter computes here.
        m_internals.GetFilter()->UpdateOutputParams();
        UpdateOutputValues();
        if (target) {
            Tovik::Audio::MIDI::CMIDIEvent event;
            const int count = m_internals.GetOutputParamsInfo().GetCount();
            for (int o = 0; o < count; ++o) {
                if (!m_internals.SendOutputParamMIDI(o, event))
                    continue;
                // The event object is reused from one output to the next, so time and size are set
                // again for each message; time 0 places it at the start of the block.
                event.SetTime(0.0);
                event.SetSize(kOutputMessageSize);
                target->SendEvent(event);
            }
        }
        m_internals.PublishOutputs(false);
    }
    // One retry per block: a busy outputs lock never holds the audio thread.
    if (m_internals.IsOutputsUpdatePending())
        m_internals.PublishOutputs(false);
}

void CAAXPluginBlockProcessor::EndBlock(int samplesCount) {
    m_internals.EndBlock(samplesCount);
}

int CAAXPluginBlockProcessor::GetLatency() const {
    const Tovik::Audio::DSP::IFilter* filter = m_internals.GetFilter();
    return filter ? filter->GetLatency() : 0;
}

} // namespace TovikExt::AAXPlugin
