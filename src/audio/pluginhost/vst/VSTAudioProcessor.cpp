/*
 * Turns the framework's audio blocks into calls on a VST2 AEffect. The constructor and Init size
 * the internal streams and the bypass delay, while the event list is laid out once at
 * construction. Process compares the pins and functions the plug-in shows now with what was
 * prepared, then either skips the plug-in (silence or delayed input) or sends time and events and
 * runs the block in slices. Inside a block, MIDI from the plug-in goes straight to the block's
 * target; at other times it goes through a locked buffer. What Init and Process find wrong with a
 * plug-in is left in atomic flags, which the Take methods collect.
 */
#include "audio/pluginhost/vst/VSTAudioProcessor.h"

#include "audio/dsp/TransportInfo.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/pluginhost/vst/VSTCalls.h"
#include "core/ScopedLock.h"
#include "system/Clock.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Tovik::Audio::VSTHost {
namespace {

// A speaker arrangement record of n channels, zero-filled, with room for at least 8 speakers.
class CVstSpeakerArrangementRecord {
public:
    // The bytes start at zero because make_unique value-initialises the array. Two channels give a
    // stereo record with 8 speaker slots, 12 channels a user-defined one with 12.
    explicit CVstSpeakerArrangementRecord(int channels)
        : m_bytes(std::make_unique<std::byte[]>(VstSpeakerArrangementSize(std::max(channels, 8)))) {
        auto* arrangement = Get();
        arrangement->type = channels == 0   ? kSpeakerArrEmpty
                            : channels == 1 ? kSpeakerArrMono
                            : channels == 2 ? kSpeakerArrStereo
                                            : kSpeakerArrUserDefined;
        arrangement->numChannels = channels;
        // Covers the slots past numChannels too, as far as the allocation reaches, so a plug-in
        // that reads all 8 finds them undefined.
        for (int i = 0; i < std::max(channels, 8); ++i)
            arrangement->speakers[i].type = kSpeakerUndefined;
    }
    // Points into m_bytes, so the record has to outlive the dispatcher call that receives the
    // pointer.
    VstSpeakerArrangement* Get() noexcept {
        return reinterpret_cast<VstSpeakerArrangement*>(m_bytes.get());
    }

private:
    std::unique_ptr<std::byte[]> m_bytes;
};

// A declared pin count within what the processor handles.
int PlausiblePins(VstInt32 count) noexcept {
    return std::clamp(count, 0, CVSTAudioProcessor::kMaxPins);
}

// The time-code rate of the framework's frame-rate index; 0 for an unknown index.
VstInt32 VstSmpteRateOf(int code) noexcept {
    static constexpr VstInt32 kRates[] = {0,
                                          kVstSmpte24fps,
                                          kVstSmpte25fps,
                                          kVstSmpte2997fps,
                                          kVstSmpte2997dfps,
                                          kVstSmpte30fps,
                                          kVstSmpte30dfps,
                                          kVstSmpte239fps,
                                          kVstSmpte249fps,
                                          kVstSmpte599fps,
                                          kVstSmpte60fps};
    return code > 0 && code < static_cast<int>(std::size(kRates)) ? kRates[code] : 0;
}

// Hands the plug-in's events to a framework target: channel messages as they are, system-exclusive
// dumps in pieces of 4 bytes (the last one padded with zeros). Reads at most count events.
bool ForwardVstEventsTo(const VstEvents& events, int count, MIDI::IMIDITarget& target) {
    bool all = true;
    MIDI::CMIDIEvent event;
    for (int i = 0; i < count; ++i) {
        const VstEvent* vstEvent = EventSlots(events)[i];
        // An empty slot is skipped and does not count as a refused event.
        if (vstEvent == nullptr)
            continue;
        // Set once per plug-in event, so all pieces of one dump carry the same time.
        event.SetTime(vstEvent->deltaFrames);
        if (vstEvent->type == kVstMidiType) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(vstEvent);
            std::memcpy(event.GetBytes(), midi->midiData, 4);
            event.SetSize(3);
            // SendEvent stands to the left of && so that it still runs after an earlier event was
            // refused; one refusal only makes the result false.
            all = target.SendEvent(event) && all;
        } else if (vstEvent->type == kVstSysExType) {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(vstEvent);
            if (sysex->sysexDump == nullptr || sysex->dumpBytes <= 0)
                continue;
            event.SetSize(4);
            // A dump of 10 bytes goes out as pieces of 4, 4 and 2, the last filled up with two
            // zeros. Each piece keeps the size 4 set above.
            for (int done = 0; done < sysex->dumpBytes; done += 4) {
                const int piece = std::min(4, sysex->dumpBytes - done);
                std::uint8_t* bytes = event.GetBytes();
                std::memset(bytes, 0, 4);
                std::memcpy(bytes, sysex->sysexDump + done, static_cast<std::size_t>(piece));
                all = target.SendEvent(event) && all;
            }
        }
    }
    return all;
}

} // namespace

CVSTAudioProcessor::CVSTAudioProcessor(AEffect* effect, audioMasterCallback hostCallback,
                                       int paramCount)
    : m_params(effect, hostCallback, paramCount)
    , m_effect(effect)
    , m_processInfo(PlausiblePins(effect != nullptr ? effect->numInputs : 0),
                    PlausiblePins(effect != nullptr ? effect->numOutputs : 0)) {
    // Holds the buffer to the kMaxEvents it was constructed with, however much the plug-in sends
    // between blocks.
    m_outputBuffer.SetGrowWhenFull(false);
    m_timeInfo.sampleRate = m_sampleRate.load();
    // Gives the record usable defaults (tempo 100, 4/4) before the calls below, during which the
    // plug-in may already ask for the time through the host callback.
    UpdateTimeInfo(nullptr);

    for (int i = 0; i < m_processInfo.GetInputs().GetCount(); ++i) {
        VstPinProperties pin{};
        if (Dispatch(effGetInputProperties, i, 0, &pin) != 0) {
            // The plug-in may have filled the label to its last byte, so the terminator is forced
            // before the text is read as a string.
            pin.label[sizeof pin.label - 1] = '\0';
            m_processInfo.GetInputs()[i].SetName(RepairPluginText(pin.label));
        }
    }
    for (int i = 0; i < m_processInfo.GetOutputs().GetCount(); ++i) {
        VstPinProperties pin{};
        if (Dispatch(effGetOutputProperties, i, 0, &pin) != 0) {
            pin.label[sizeof pin.label - 1] = '\0';
            m_processInfo.GetOutputs()[i].SetName(RepairPluginText(pin.label));
        }
    }
    // Starts as the full set of declared pins; only an arrangement accepted in Init changes the
    // counts.
    m_currentIOConfiguration = m_processInfo;
    PrepareChannels();

    // The struct's own events array is left out of the head, because the allocation adds
    // kMaxEvents pointer slots in its place.
    const std::size_t head = offsetof(VstEvents, events);
    m_eventsMemory = std::make_unique<std::byte[]>(head + sizeof(VstEvent*) * kMaxEvents);
    m_events = reinterpret_cast<VstEvents*>(m_eventsMemory.get());
    m_eventRecords = std::make_unique<VstMidiSysexEvent[]>(kMaxEvents);
    // The slots are pointed at their records once and for all. m_midiInput works on this memory
    // and is declared after it, so it is destroyed first.
    for (int i = 0; i < kMaxEvents; ++i)
        EventSlots(*m_events)[i] = reinterpret_cast<VstEvent*>(&m_eventRecords[i]);
    m_events->numEvents = 0;
    m_midiInput = std::make_unique<TovikExt::VSTPlugin::VSTUtils::CVSTMIDITarget>(m_events);

    auto canDo = [this](const char* what) {
        return Dispatch(effCanDo, 0, 0, const_cast<char*>(what));
    };
    // In VST2 an answer of 1 means yes, 0 means unknown and -1 means no, so only exactly 1 counts
    // here. m_softBypass is not changed after this.
    m_softBypass = canDo("bypass") == 1;
    if (canDo("receiveTimeInfo") == 1)
        m_wantsTime = true;
    // Any non-zero answer counts here, unlike the exact 1 required above.
    if (canDo("hasCockosExtensions") != 0)
        for (int i = 0; i < m_params.GetCount(); ++i)
            m_params.GetParam(i)->SetDisplayExtension(true);
}

CVSTAudioProcessor::~CVSTAudioProcessor() = default;

VstIntPtr CVSTAudioProcessor::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt) const {
    return VstDispatch(m_effect, opcode, index, value, ptr, opt);
}

int CVSTAudioProcessor::GetTailSize() const {
    const VstIntPtr answer = Dispatch(effGetTailSize);
    // VST2 answers 0 for an unknown tail and 1 for none, so 0 becomes -1, 1 becomes 0, and 4800
    // stays 4800.
    return answer == 0 ? -1 : answer == 1 ? 0 : static_cast<int>(answer);
}

int CVSTAudioProcessor::GetLatency() const {
    // The raw field, which may be negative or huge; PrepareChannels and BypassDelay clamp it
    // before using it.
    return m_effect != nullptr ? m_effect->initialDelay : 0;
}

int CVSTAudioProcessor::GetBlockSize() const noexcept {
    // Loaded once, so the test and the result use the same value even if Init stores another in
    // between. Both the initial -1 and the 0 that Init stores for no announcement lead to the
    // default.
    const int size = m_maxBlockSize.load();
    return size > 0 ? size : kDefaultBlockSize;
}

// Resizes buffers that Process uses without a lock, so it must not run while a block is being
// processed.
void CVSTAudioProcessor::PrepareChannels() {
    // A plug-in that declares more than kMaxPins pins is never called: nothing is prepared for it.
    const int inputs = m_effect != nullptr ? std::clamp(m_effect->numInputs, 0, kMaxPins + 1) : 0;
    const int outputs = m_effect != nullptr ? std::clamp(m_effect->numOutputs, 0, kMaxPins + 1) : 0;
    m_preparedInputs = std::min(inputs, kMaxPins);
    m_preparedOutputs = std::min(outputs, kMaxPins);
    // The clamp leaves room for one pin too many: 70 declared inputs arrive as 65 and still show
    // as an excess. With both counts at -1, the check in Process fails for any pin count, even 0.
    if (inputs > kMaxPins || outputs > kMaxPins)
        m_preparedInputs = m_preparedOutputs = -1;
    // Input pin i and output pin i share stream i, so the larger count is enough: 2 inputs and 6
    // outputs need 6 streams. The 0 covers the refused case, where both counts are -1.
    const int streams = std::max({m_preparedInputs, m_preparedOutputs, 0});
    m_preparedBlockSize = GetBlockSize();
    m_internalStreams.resize(static_cast<std::size_t>(streams));
    for (DSP::CDynamicAudioStream& stream : m_internalStreams)
        stream.SetSize(m_preparedBlockSize, false);
    // This is also the upper limit for BypassDelay until the next call, since the delay lines are
    // sized for it here.
    m_preparedLatency = std::clamp(GetLatency(), 0, DSP::CChannelDelayLines::kMaxDelay);
    m_bypassDelay.Init(m_preparedLatency, streams);
}

void CVSTAudioProcessor::Init(double sampleRate, const DSP::CAudioInitSettings& settings) {
    // Rate, block size and arrangement are sent while the plug-in is switched off. On the first
    // Init this does nothing, and Init always ends with the plug-in resumed.
    Suspend();
    m_sampleRate = sampleRate;
    m_offlineInit = settings.offline;
    m_processLevel = settings.offline ? kVstProcessLevelOffline : kVstProcessLevelUnknown;
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    // Stored before the dispatch, because GetBlockSize in the next line reads it and the plug-in
    // may ask for it during the call. A size below 1 is stored as 0 and announced as
    // kDefaultBlockSize.
    m_maxBlockSize = settings.maxBlockSize < 1 ? 0 : settings.maxBlockSize;
    Dispatch(effSetBlockSize, 0, GetBlockSize());

    m_currentIOConfiguration = m_processInfo;
    // The pins as the plug-in declares them now, which may have grown since it was made: beyond
    // kMaxPins nothing is sized for them, no arrangement is offered and the plug-in is not
    // called until an Init finds a plausible count again.
    const int pluginInputs = m_effect != nullptr ? std::max(m_effect->numInputs, 0) : 0;
    const int pluginOutputs = m_effect != nullptr ? std::max(m_effect->numOutputs, 0) : 0;
    if (pluginInputs <= kMaxPins && pluginOutputs <= kMaxPins) {
        // A negative request means all the pins the plug-in has; otherwise the smaller number
        // wins, so 8 requested of 2 declared gives 2.
        const int inputs = settings.inputChannels < 0
                               ? pluginInputs
                               : std::min(settings.inputChannels, pluginInputs);
        const int outputs = settings.outputChannels < 0
                                ? pluginOutputs
                                : std::min(settings.outputChannels, pluginOutputs);
        CVstSpeakerArrangementRecord in(inputs);
        CVstSpeakerArrangementRecord out(outputs);
        // The input arrangement travels in the value argument and the output arrangement in the
        // pointer. If the plug-in refuses, the configuration keeps the full set.
        if (Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(in.Get()),
                     out.Get()) != 0) {
            // This only narrows the configuration that is reported. Process still passes buffers
            // for every pin the effect declares.
            m_currentIOConfiguration.SetInputsCount(inputs);
            m_currentIOConfiguration.SetOutputsCount(outputs);
        }
    }
    Resume();
    // After the arrangement and the resume, where plug-ins settle their pins.
    PrepareChannels();
    NotePinsRefusal();
}

// Has to follow PrepareChannels, whose -1 in m_preparedInputs stands for a refusal in either
// direction. Two Inits in a row that find 70 pins raise one refusal; an Init that finds 2 in
// between makes the next 70 a new one.
void CVSTAudioProcessor::NotePinsRefusal() {
    const bool refusing = m_preparedInputs < 0;
    if (refusing && !m_refusingPins) {
        m_refusedInputs = m_effect != nullptr ? m_effect->numInputs : 0;
        m_refusedOutputs = m_effect != nullptr ? m_effect->numOutputs : 0;
        m_pinsRefusalDue = true;
    } else if (!refusing) {
        m_pinsRefusalDue = false;
    }
    m_refusingPins = refusing;
}

void CVSTAudioProcessor::NoteFunctionLoss(bool lost) noexcept {
    // The exchange returns the old state, so only the change from present to lost raises the
    // report. When the functions return, a report not yet taken stays, so a short loss is still
    // told.
    if (lost && !m_functionLost.exchange(true))
        m_functionLossDue = true;
    else if (!lost)
        m_functionLost = false;
}

// Lets ProcessSlices tell a plug-in that failed inside a call from one that cleared
// processReplacing; only the second counts as a function loss. Without a guard nothing has failed.
bool CVSTAudioProcessor::VstGuardFailed() const noexcept {
    const PluginHost::CHostedPluginGuard* guard = VstGuard(m_effect);
    return guard != nullptr && guard->HasFailed();
}

// Starts at the first sample of the block, so slices that were already written are silenced as
// well.
void CVSTAudioProcessor::SilenceOutputs(const DSP::CAudioProcessData& data) {
    if (data.outputs != nullptr)
        for (int i = 0; i < data.outputs->GetCount(); ++i)
            SilenceAudioStream(*data.outputs->GetItem(i), data.samplesCount);
}

bool CVSTAudioProcessor::TakePinsChange(int& inputs, int& outputs) noexcept {
    // The exchange lets one caller take each report. Process writes the counts before it raises
    // the flag, so they are in place once the flag is seen; on false the arguments stay untouched.
    if (!m_pinsChangeDue.exchange(false))
        return false;
    inputs = m_changedInputs.load();
    outputs = m_changedOutputs.load();
    return true;
}

bool CVSTAudioProcessor::TakeFunctionLoss() noexcept {
    return m_functionLossDue.exchange(false);
}

bool CVSTAudioProcessor::TakePinsRefusal(int& inputs, int& outputs) noexcept {
    if (!m_pinsRefusalDue.exchange(false))
        return false;
    inputs = m_refusedInputs.load();
    outputs = m_refusedOutputs.load();
    return true;
}

void CVSTAudioProcessor::Resume() {
    // Keeps the on and off calls paired: a repeated Resume or Suspend sends the plug-in nothing.
    if (m_resumed)
        return;
    m_resumed = true;
    Dispatch(effMainsChanged, 0, 1);
}

void CVSTAudioProcessor::Suspend() {
    if (!m_resumed)
        return;
    m_resumed = false;
    Dispatch(effMainsChanged, 0, 0);
}

void CVSTAudioProcessor::SetBypass(bool bypass) {
    if (m_softBypass)
        Dispatch(effSetBypass, 0, bypass ? 1 : 0);
    // Only a real change fires the event: false to true notifies, true to true does not. The flag
    // is kept for self-bypassing plug-ins too, so that IsBypassed answers for them, although
    // Process then disregards it.
    if (m_bypassed.exchange(bypass) != bypass)
        m_bypassChanged.Notify();
}

Core::IEventProvider* CVSTAudioProcessor::GetBypassChangedEvent() {
    if (m_softBypass)
        return nullptr;
    Core::IEventProvider& event = m_bypassChanged;
    return &event;
}

void CVSTAudioProcessor::SetParamValue(int index, double value) {
    if (CVSTHostParamAdapter* param = m_params.GetParam(index))
        param->SetValueFromProcessor(value);
}

VstTimeInfo* CVSTAudioProcessor::GetTimeInfo() noexcept {
    // A plug-in that asks without having announced receiveTimeInfo first gets what the last update
    // left, at the start the constructor's defaults. Process fills the record from its next block
    // on.
    m_wantsTime = true;
    return &m_timeInfo;
}

int CVSTAudioProcessor::BypassDelay() const noexcept {
    // With 512 samples prepared, a latency raised to 700 is followed as 512, one lowered to 256 as
    // 256.
    return std::clamp(GetLatency(), 0, m_preparedLatency);
}

void CVSTAudioProcessor::UpdateTimeInfo(const DSP::ITransportInfo* transport) noexcept {
    // Saved before the record is reset, as the change test below needs the play and record state
    // of the previous update.
    const VstInt32 previous = m_timeInfo.flags;
    m_timeInfo = VstTimeInfo{};
    m_timeInfo.sampleRate = m_sampleRate.load();
    VstInt32 flags = 0;
    if (transport != nullptr) {
        m_timeInfo.samplePos = static_cast<double>(transport->GetPositionInSamples());
        m_timeInfo.tempo = transport->GetTempo();
        m_timeInfo.timeSigNumerator = transport->GetTimeSigNumerator();
        m_timeInfo.timeSigDenominator = transport->GetTimeSigDenominator();
        m_timeInfo.ppqPos = transport->GetPositionInQuarterNotes();
        m_timeInfo.barStartPos = transport->GetBarStartInQuarterNotes();
        if (transport->IsPlaying())
            flags |= kVstTransportPlaying;
        if (transport->IsRecording())
            flags |= kVstTransportRecording;
        const VstInt32 state = kVstTransportPlaying | kVstTransportRecording;
        // Set for one update only: the first after a start carries it, the next finds equal states
        // and does not.
        if ((flags & state) != (previous & state))
            flags |= kVstTransportChanged;
        if (transport->IsCycleActive()) {
            m_timeInfo.cycleStartPos = transport->GetCycleStartInQuarterNotes();
            m_timeInfo.cycleEndPos = transport->GetCycleEndInQuarterNotes();
            flags |= kVstTransportCycleActive | kVstCyclePosValid;
        }
        // VST2 counts this offset in 1/80 of a frame, so 1.5 becomes 120.
        m_timeInfo.smpteOffset = static_cast<VstInt32>(transport->GetSMPTEOffset() * 80.0);
        m_timeInfo.smpteFrameRate = VstSmpteRateOf(transport->GetSMPTEFrameRate());
        if (m_timeInfo.smpteFrameRate != 0)
            flags |= kVstSmpteValid;
    }
    const System::IClock& clock = System::GetClock();
    // Converted to double before multiplying, where an integer product could overflow. A counter
    // of 30,000,000 at a frequency of 10,000,000 gives 3.0e9, that is 3 seconds.
    m_timeInfo.nanoSeconds =
        static_cast<double>(clock.GetCounter()) * 1.0e9 / static_cast<double>(clock.GetFrequency());
    flags |= kVstNanosValid;
    if (m_timeInfo.tempo == 0.0)
        m_timeInfo.tempo = 100.0;
    else
        flags |= kVstTempoValid;
    flags |= kVstPpqPosValid | kVstBarsValid;
    // If either part is 0 both are replaced, so 3/0 becomes 4/4 without the valid flag.
    if (m_timeInfo.timeSigNumerator != 0 && m_timeInfo.timeSigDenominator != 0) {
        flags |= kVstTimeSigValid;
    } else {
        m_timeInfo.timeSigNumerator = 4;
        m_timeInfo.timeSigDenominator = 4;
    }
    m_timeInfo.flags = flags;
}

void CVSTAudioProcessor::BeginMIDIOutput(MIDI::IMIDITarget* target) noexcept {
    // A plain pointer is enough, because ProcessPluginEvents reads it only when the calling thread
    // is the one that set it.
    m_midiOutput = target;
    m_processThread = std::this_thread::get_id();
    // MIDI the plug-in sent since the last block; a thread that holds the lock now leaves it for
    // the next block rather than making this one wait.
    if (m_lock.TryLock()) {
        if (target != nullptr && m_outputBuffer.GetEvents().GetCount() > 0)
            target->SendEvents(m_outputBuffer.GetEvents());
        // Also done without a target, so that old events are dropped rather than reaching some
        // later block.
        m_outputBuffer.Clear();
        m_lock.Unlock();
    }
}

void CVSTAudioProcessor::EndMIDIOutput() noexcept {
    // A default id matches no running thread, so events now go to the locked buffer. Every way out
    // of Process must pass here, or a later send on this thread would use the target of a finished
    // block.
    m_processThread = std::thread::id();
    m_midiOutput = nullptr;
}

bool CVSTAudioProcessor::ProcessPluginEvents(const VstEvents* events) {
    if (events == nullptr || events->numEvents < 1)
        return false;
    const int count = std::min<int>(events->numEvents, kMaxEvents);
    if (m_processThread.load() == std::this_thread::get_id()) {
        // From inside the block, on the processing thread: the block's target takes it now.
        return m_midiOutput != nullptr && ForwardVstEventsTo(*events, count, *m_midiOutput);
    }
    // Waiting is acceptable here, as the caller is not inside a block on the processing thread.
    // That thread itself only tries the lock.
    System::CScopedLock lock(m_lock);
    return ForwardVstEventsTo(*events, count, m_outputBuffer);
}

void CVSTAudioProcessor::Process(const DSP::CAudioProcessData& data) {
    System::CMTEventProvider::CNeverWaitScope neverWait;
    // Before the plug-in is called: it may ask for the level from inside its processing.
    m_processLevel =
        data.hostFlag || m_offlineInit ? kVstProcessLevelOffline : kVstProcessLevelUnknown;
    BeginMIDIOutput(data.midiOut);
    // Read once, checked below and passed on as locals, so a plug-in that changes its pins during
    // a call cannot push the loops past the prepared arrays.
    const int inputs = m_effect != nullptr ? m_effect->numInputs : 0;
    const int outputs = m_effect != nullptr ? m_effect->numOutputs : 0;
    // The plug-in may have cleared a function since it was checked: it is not called without.
    const bool functions = m_effect != nullptr && m_effect->processReplacing != nullptr &&
                           m_effect->getParameter != nullptr && m_effect->setParameter != nullptr;
    NoteFunctionLoss(!functions);
    const bool pinsFit =
        inputs >= 0 && outputs >= 0 && inputs <= m_preparedInputs && outputs <= m_preparedOutputs;
    // Pins raised since Init (a refusal there is told by Init's own message).
    const bool pinsChanged = !pinsFit && m_preparedInputs >= 0 && m_preparedBlockSize > 0;
    // With 2 pins prepared and 4 found, the first such block raises the report and the following
    // ones stay quiet. Once the pins fit again the latch is released, and the next growth is
    // reported anew.
    if (pinsChanged && !m_pinsChanged.exchange(true)) {
        m_changedInputs = inputs;
        m_changedOutputs = outputs;
        m_pinsChangeDue = true;
    } else if (!pinsChanged) {
        m_pinsChanged = false;
    }
    const bool prepared = functions && pinsFit;
    // A plug-in that bypasses itself is still called while bypassed and does the work on its own.
    const bool passThrough = m_bypassed.load() && !m_softBypass;
    if (!prepared || passThrough) {
        // Bypass is tested first because the delay does not need the plug-in: input still passes
        // when its pins or functions would rule out a call.
        if (passThrough) {
            m_bypassDelay.SetDelay(BypassDelay());
            m_bypassDelay.Process(data);
        } else {
            SilenceOutputs(data);
        }
        // The plug-in is not called on this path, so its input MIDI is handed straight to the
        // output.
        if (data.midiOut != nullptr && data.midiIn != nullptr && data.midiIn->GetCount() > 0)
            data.midiOut->SendEvents(*data.midiIn);
        EndMIDIOutput();
        return;
    }
    if (m_wantsTime.load())
        UpdateTimeInfo(data.transport);
    if (!m_softBypass && m_preparedLatency > 0) {
        // Keeps the delay's history filled, so that a switch to bypass goes on from the signal
        // (without latency the bypass passes the input on as it is and needs no history).
        m_bypassDelay.SetDelay(BypassDelay());
        m_bypassDelay.Write(data);
    }
    if (data.midiIn != nullptr && data.midiIn->GetCount() > 0) {
        m_midiInput->SendEvents(*data.midiIn);
        // Sent before the audio call, as VST2 expects the events of a block ahead of its samples.
        if (m_events->numEvents > 0)
            Dispatch(effProcessEvents, 0, 0, m_events);
    }
    ProcessSlices(data, inputs, outputs);
    // Comes after the last slice because the plug-in may read the event records until the block is
    // done. The early return above sent nothing to m_midiInput and needs no such end.
    m_midiInput->EndBlock();
    EndMIDIOutput();
}

void CVSTAudioProcessor::ProcessSlices(const DSP::CAudioProcessData& data, int inputs,
                                       int outputs) {
    const int n = data.samplesCount;
    // No slice exceeds the announced size or the internal streams. A block of 2500 samples with a
    // slice of 1024 runs as 1024, 1024 and 452. Both sizes are at least 1, so the loop advances.
    const int slice = std::min(GetBlockSize(), m_preparedBlockSize);
    std::array<bool, kMaxPins> direct{};
    for (int offset = 0; offset < n; offset += slice) {
        const int length = std::min(slice, n - offset);
        for (int j = 0; j < inputs; ++j)
            m_inputPointers[static_cast<std::size_t>(j)] = InputPointer(data, j, offset, length);
        for (int i = 0; i < outputs; ++i) {
            bool isDirect = false;
            m_outputPointers[static_cast<std::size_t>(i)] =
                OutputPointer(data, i, offset, length, isDirect);
            direct[static_cast<std::size_t>(i)] = isDirect;
        }
        // Read anew for every slice: the plug-in may have cleared it in the previous call.
        if (!VstProcessReplacing(m_effect, m_inputPointers.data(), m_outputPointers.data(),
                                 length)) {
            // Cleared inside an earlier call, or the plug-in failed in it: the block is silent.
            NoteFunctionLoss(!VstGuardFailed());
            SilenceOutputs(data);
            return;
        }
        // Plug-in outputs beyond the host's were rendered into internal streams and are dropped
        // here.
        const int hostOutputs = data.outputs != nullptr ? data.outputs->GetCount() : 0;
        for (int i = 0; i < std::min(outputs, hostOutputs); ++i) {
            if (direct[static_cast<std::size_t>(i)])
                continue;
            DSP::IAudioStream& stream = *data.outputs->GetItem(i);
            const int step = stream.GetStep();
            // A host stream may be shorter than the block: with 1000 samples, offset 768 and
            // length 256, only 232 are copied. The value turns negative once the offset is past
            // the end, and the stream is then skipped.
            const int reach = std::min(length, stream.GetLength() - offset);
            if (step < 1 || reach < 1)
                continue;
            float* target = stream.GetWriteBuffer();
            const float* source = m_outputPointers[static_cast<std::size_t>(i)];
            // The step spreads the samples over an interleaved buffer: offset 512, s 3 and step 2
            // write index 1030. The index is computed in 64 bits so that the product cannot
            // overflow an int.
            for (int s = 0; s < reach; ++s)
                target[static_cast<long long>(offset + s) * step] = source[s];
        }
    }
}

float* CVSTAudioProcessor::InputPointer(const DSP::CAudioProcessData& data, int pin, int offset,
                                        int length) {
    const int hostInputs = data.inputs != nullptr ? data.inputs->GetCount() : 0;
    const DSP::IAudioStream* stream = nullptr;
    if (pin < hostInputs) {
        stream = data.inputs->GetItem(pin);
        // The host's buffer is used directly only if its samples are adjacent and cover the whole
        // slice; anything else is copied below.
        if (stream->GetStep() == 1 && stream->GetLength() >= offset + length)
            if (const float* samples = stream->GetReadBuffer())
                return const_cast<float*>(samples) + offset;
    } else if (hostInputs == 1) {
        // With one host input and two plug-in inputs, pin 0 may read the host's buffer directly
        // while pin 1 gets a copy.
        stream = data.inputs->GetItem(0); // a mono input feeds every plug-in input
    }
    // Filled from its start for every slice, without the offset, as it holds just one slice.
    float* target = m_internalStreams[static_cast<std::size_t>(pin)].GetWriteBuffer();
    if (stream == nullptr) {
        std::fill(target, target + length, 0.0f);
        return target;
    }
    const float* source = stream->GetReadBuffer();
    const int step = stream->GetStep();
    // A step of 0 repeats one sample for the whole slice, whatever the stream's length. Otherwise
    // 100 samples at offset 64 and length 64 give a reach of 36, and the last 28 are zeros; a null
    // source gives silence.
    const int reach = source == nullptr ? 0
                      : step == 0       ? length
                                        : std::clamp(stream->GetLength() - offset, 0, length);
    for (int s = 0; s < reach; ++s)
        target[s] = source[static_cast<long long>(offset + s) * step];
    std::fill(target + reach, target + length, 0.0f);
    return target;
}

float* CVSTAudioProcessor::OutputPointer(const DSP::CAudioProcessData& data, int pin, int offset,
                                         int length, bool& direct) {
    const int hostOutputs = data.outputs != nullptr ? data.outputs->GetCount() : 0;
    if (pin < hostOutputs) {
        DSP::IAudioStream& stream = *data.outputs->GetItem(pin);
        // The plug-in may write to the host's buffer only if the whole slice fits there without
        // gaps. The direct flag then tells ProcessSlices to leave out the copy.
        if (stream.GetStep() == 1 && stream.GetLength() >= offset + length)
            if (float* samples = stream.GetWriteBuffer()) {
                direct = true;
                return samples + offset;
            }
    }
    direct = false;
    // This can be the buffer that InputPointer has just filled for the same pin, so it must not be
    // cleared here: that would wipe the plug-in's input.
    return m_internalStreams[static_cast<std::size_t>(pin)].GetWriteBuffer();
}

} // namespace Tovik::Audio::VSTHost
