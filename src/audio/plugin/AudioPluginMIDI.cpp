/*
 * Turns incoming MIDI control changes into parameter values and turns parameters, output values
 * and the current program back into MIDI. HandleMIDIEvent sets parameters directly but only
 * records program, bank and step requests in atomics; ProcessMIDIRequests carries them out later
 * through the program selector. The send methods fill at most one event per call, and the caller
 * repeats the call with a rising number to cover several channels. Tables of the last values per
 * channel suppress repeats, and incoming values are entered there too, so they are not echoed.
 * PublishCurrentProgram supplies the bank and program that SendProgramMIDI sends.
 */
#include "audio/plugin/AudioPluginMIDI.h"

#include "audio/dsp/HostGlue.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/ParamInfo.h"

#include <algorithm>

namespace Tovik::Audio::Plugin {

namespace {

// Status values with the channel bits clear. The low four bits take the channel minus 1, so 0xB2
// is a control change on channel 3.
constexpr int kControlChange = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kBankSelectMSB = 0;
constexpr int kBankSelectLSB = 32;
constexpr double kInverse127 = 0.007874015748031496;

// Maps 0..1 to 0..127 with rounding: 0.5 gives 64.0 and so 64, while 1.02 would give 130.04 and is
// held at 127.
int ToMIDI(double normalized) {
    // Truncation of the rounded value, as the output mapping has always done.
    return static_cast<int>(std::min(normalized * 127.0 + 0.5, 127.0));
}

// Channels count from 1 here. The setting 0, which stands for any channel, is not a channel itself
// and must be handled before a table is indexed.
bool IsChannel(int channel) {
    return channel >= 1 && channel <= CAudioPluginMIDI::kChannels;
}

// The caller has to pass a channel from 1 to 16 and data from 0 to 127, since nothing is masked
// here. Channel 10 gives the status byte 0xB9.
void FillControlChange(MIDI::IMIDIEvent& event, int channel, int number, int value) {
    event.SetSize(3);
    std::uint8_t* bytes = event.GetBytes();
    bytes[0] = static_cast<std::uint8_t>(kControlChange | (channel - 1));
    bytes[1] = static_cast<std::uint8_t>(number);
    bytes[2] = static_cast<std::uint8_t>(value);
    bytes[3] = 0;
    event.SetTime(0.0);
}

// The trigger (or assignment) listens to this control change.
bool Matches(bool enabled, int type, int own, int ownNumber, int channel, int number) {
    // An own channel of 0 accepts any channel: with number 7 it matches controller 7 on channel 1
    // as well as on 16, while an own channel of 3 matches on 3 alone.
    return enabled && type == 0 && (own == 0 || own == channel) && ownNumber == number;
}

bool Matches(const SMIDICCRecord& setting, int channel, int number) {
    return Matches(setting.midiEnabled, setting.type, setting.channel, setting.number, channel,
                   number);
}

bool Matches(const IMIDIActionTriggerSetting& setting, int channel, int number) {
    return Matches(setting.IsMIDIEnabled(), setting.GetType(), setting.GetChannel(),
                   setting.GetNumber(), channel, number);
}

} // namespace

// The tables get their sizes from the descriptions here and are not resized in this code, so later
// methods check their indices against these sizes.
CAudioPluginMIDI::CAudioPluginMIDI(const ParamInfos& paramsInfo, const ParamInfos& outputParamsInfo,
                                   const Core::TIConstValue<int>& programChangeChannel)
    : m_paramsInfo(paramsInfo)
    , m_outputParamsInfo(outputParamsInfo)
    , m_programChannel(programChangeChannel)
    , m_controller(paramsInfo.GetCount(), outputParamsInfo.GetCount())
    , m_holdCounters(static_cast<std::size_t>(paramsInfo.GetCount()), 0)
    , m_outputSent(static_cast<std::size_t>(outputParamsInfo.GetCount()), -1)
    , m_paramSent(static_cast<std::size_t>(paramsInfo.GetCount())) {
    // The buffer is filled on the audio thread, which must not allocate: a full buffer refuses.
    m_eventBuffer.SetGrowWhenFull(false);
    // -1 is no MIDI value, so the first real value differs from it and is sent.
    ResetOutputMemory();
    for (int i = 0; i < kChannels; ++i) {
        m_lastProgram[i].store(-1);
        m_lastBank[i].store(-1);
    }
}

// The smallest of the counts, so an index below it is valid in the parameters, their descriptions,
// the settings and the hold counters alike. Without parameters it is 0.
int CAudioPluginMIDI::GetParamsCount() const {
    if (!m_params)
        return 0;
    return std::min({m_params->GetCount(), m_paramsInfo.GetCount(),
                     m_controller.GetInputCCSettings().GetCount(),
                     static_cast<int>(m_holdCounters.size())});
}

// Gives 1 to 16 for one channel, 0 for any and -1 for none; a stored 17 becomes -1.
int CAudioPluginMIDI::GetProgramChannel() const {
    const int channel = m_programChannel.GetValue();
    // A channel from a damaged document selects nothing rather than a table entry that is not.
    return channel >= 0 && channel <= kChannels ? channel : -1;
}

// Returns true only for a full control change, which is then also left in lastCC for the caller. A
// program change is recorded on the way although the result is false.
bool CAudioPluginMIDI::HandleMIDIEvent(const MIDI::IConstMIDIEvent& event, MIDICCRecord& lastCC) {
    const int size = event.GetSize();
    const std::uint8_t* bytes = event.GetBytes();
    if (size < 2 || !bytes)
        return false;
    const int status = bytes[0] & 0xF0;
    const int channel = (bytes[0] & 0x0F) + 1;
    const int data1 = bytes[1] & 0x7F;
    const int data2 = size >= 3 ? bytes[2] & 0x7F : 0;
    // Called before the control change test, because a program change has only two bytes and would
    // be turned away there.
    HandleProgramChannel(status, channel, data1, data2);

    // A plug-in without input parameters still learns and still steps its presets.
    if (status != kControlChange || size < 3)
        return false;
    const int paramsCount = GetParamsCount();
    lastCC = MIDICCRecord{channel, data1, data2};

    const IMIDICCSettings& settings = m_controller.GetInputCCSettings();
    // The loop does not stop at the first match, so one controller can move several parameters.
    for (int p = 0; p < paramsCount; ++p) {
        const SMIDICCRecord setting = settings.GetItem(p)->GetRecord();
        if (!Matches(setting, channel, data1))
            continue;
        const double value = MIDIToParamValue(p, setting, data2);
        DataModel::ICaptureParam& param = *m_params->GetItem(p);
        param.BeginCapture();
        param.SetValue(value);
        // What came in is not echoed back out on its channel.
        m_paramSent[p][channel - 1] = ParamValueToMIDI(p, setting, value);
        // The gesture begun above stays open until this counter runs out in UpdateMIDIHolds. Each
        // further matching event sets it back to the full length.
        m_holdCounters[p] = m_holdSamples;
    }

    // Steps are only counted here. A next and a previous before the next ProcessMIDIRequests
    // cancel out, and three nexts become one step of three.
    if (Matches(m_controller.GetNextPresetSetting(), channel, data1))
        m_request.presetSteps.fetch_add(1);
    if (Matches(m_controller.GetPrevPresetSetting(), channel, data1))
        m_request.presetSteps.fetch_sub(1);
    if (Matches(m_controller.GetNextBankSetting(), channel, data1))
        m_request.bankSteps.fetch_add(1);
    if (Matches(m_controller.GetPrevBankSetting(), channel, data1))
        m_request.bankSteps.fetch_sub(1);
    return true;
}

void CAudioPluginMIDI::HandleProgramChannel(int status, int channel, int data1, int data2) {
    const int programChannel = GetProgramChannel();
    if (programChannel < 0 || (programChannel != 0 && programChannel != channel))
        return;
    if (status == kControlChange) {
        // A bank select starts a new request: a program change still waiting is dropped, the
        // coming one replaces it. Other controllers leave a waiting program change alone.
        if (data1 == kBankSelectMSB || data1 == kBankSelectLSB) {
            m_request.programPending.store(0);
            (data1 == kBankSelectMSB ? m_request.bankMSB : m_request.bankLSB).store(data2);
            m_request.bankReceived.store(1);
        }
    } else if (status == kProgramChange) {
        // Program, channel and bank are stored before programPending is set at the end, so a
        // reader that sees the request also finds its data.
        m_request.program.store(data1);
        m_request.channel.store(channel);
        int received = 1;
        // The bank changes only if a bank select came since the last program change; otherwise the
        // earlier bank stays. MSB 1 with LSB 5 gives 1 * 128 + 5 = 133, MSB 1 alone gives 1 and
        // LSB 5 alone gives 5. Both halves go back to -1, so the next request does not reuse them.
        if (m_request.bankReceived.compare_exchange_strong(received, 0)) {
            const int msb = m_request.bankMSB.exchange(-1);
            const int lsb = m_request.bankLSB.exchange(-1);
            if (msb >= 0)
                m_request.bank.store(lsb >= 0 ? msb * 128 + lsb : msb);
            else
                m_request.bank.store(lsb);
        }
        // Holds back SendProgramMIDI until ProcessMIDIRequests has applied the request, so the old
        // program is not sent out in the meantime.
        m_request.outputAllowed.store(0);
        m_request.programPending.store(1);
    }
}

// Passes on the events the buffer offers under the block's limit. The limit is lifted before the
// buffer advances by the same number of samples. False means the buffer was empty at the start.
bool CAudioPluginMIDI::TakeOwnMIDIEvents(MIDI::IMIDITarget& list, int samplesCount) {
    if (m_eventBuffer.GetEvents().GetCount() == 0)
        return false;
    m_eventBuffer.LimitTo(samplesCount);
    const MIDI::IConstMIDIEvents& events = m_eventBuffer.GetEvents();
    for (int i = 0; i < events.GetCount(); ++i)
        list.SendEvent(*events.GetItem(i));
    m_eventBuffer.LimitTo(-1);
    m_eventBuffer.Advance(samplesCount);
    return true;
}

// Counts the open holds down by the block length and ends a gesture when its time is up: a counter
// of 512 falls to 256 and then to 0 in blocks of 256, and the second block ends it. A counter of 0
// means no hold.
void CAudioPluginMIDI::UpdateMIDIHolds(int samplesCount) {
    if (!m_params)
        return;
    const int count = std::min(m_params->GetCount(), static_cast<int>(m_holdCounters.size()));
    for (int p = 0; p < count; ++p) {
        int& counter = m_holdCounters[p];
        if (counter <= 0)
            continue;
        counter -= samplesCount;
        if (counter < 1) {
            counter = 0;
            m_params->GetItem(p)->EndCapture();
        }
    }
}

// Picks the channel for this call, or 0 for none. For "any", m_channelScan counts the channels
// skipped since call 0. If channels 1 and 2 already hold the value, call 0 skips both and returns
// 3, and call 1 starts at 1 + 1 + 2 = 4. Callers must therefore reset the scan at call 0 and count
// calls up without gaps.
template <class Table>
int CAudioPluginMIDI::ChooseChannel(int fixedChannel, int call, int value, const Table& sent) {
    if (IsChannel(fixedChannel))
        return sent[fixedChannel - 1] == value ? 0 : fixedChannel;
    if (fixedChannel != 0)
        return 0;
    int channel = call + 1 + m_channelScan;
    while (channel <= kChannels && sent[channel - 1] == value) {
        ++m_channelScan;
        ++channel;
    }
    return channel <= kChannels ? channel : 0;
}

// Fills one control change for the parameter. A fixed channel has only call 0; for "any" the
// caller goes on until false comes back.
bool CAudioPluginMIDI::SendInputParamMIDI(int param, MIDI::IMIDIEvent& event, int call) {
    if (param < 0 || param >= GetParamsCount())
        return false;
    const SMIDICCRecord setting = m_controller.GetInputCCSettings().GetItem(param)->GetRecord();
    const int fixedChannel = setting.channel;
    const int number = setting.number;
    if (!setting.midiEnabled || !m_controller.IsMIDIOutForInputParamsEnabled() ||
        (call > 0 && fixedChannel != 0) || call >= kChannels || number < 0 || number > 127)
        return false;
    if (call == 0)
        m_channelScan = 0;
    const int value = ParamValueToMIDI(param, setting, m_params->GetItem(param)->GetValue());
    const int channel = ChooseChannel(fixedChannel, call, value, m_paramSent[param]);
    if (channel == 0)
        return false;
    // Recorded at once, so the same value is not sent on this channel again until it changes or
    // the memory is reset.
    m_paramSent[param][channel - 1] = value;
    FillControlChange(event, channel, number, value);
    return true;
}

bool CAudioPluginMIDI::IsProgramOutputActive() const {
    return (m_controller.IsMIDIOutForProgramChangeEnabled() ||
            m_controller.IsMIDIOutForBankSelectEnabled()) &&
           GetProgramChannel() >= 0;
}

// Kind 0 is the bank's MSB, 1 its LSB and 2 the program change, and they have to be asked for in
// that order. Nothing is sent while an incoming program change waits to be applied.
bool CAudioPluginMIDI::SendProgramMIDI(int kind, MIDI::IMIDIEvent& event, int call) {
    if (m_request.outputAllowed.load() == 0 || kind < 0 || kind > 2)
        return false;
    const int programChannel = GetProgramChannel();
    if (programChannel < 0)
        return false;
    if (kind < 2 ? !m_controller.IsMIDIOutForBankSelectEnabled()
                 : !m_controller.IsMIDIOutForProgramChangeEnabled())
        return false;
    if ((call > 0 && programChannel != 0) || call >= kChannels)
        return false;
    if (call == 0)
        m_channelScan = 0;

    if (kind == 2) {
        const int program = m_currentProgramInBank.load();
        if (program < 0 || program > 127)
            return false; // no current program, or none that a program change can name
        const int channel = ChooseChannel(programChannel, call, program, m_lastProgram);
        if (channel == 0)
            return false;
        m_lastProgram[channel - 1].store(program);
        event.SetSize(2);
        std::uint8_t* bytes = event.GetBytes();
        bytes[0] = static_cast<std::uint8_t>(kProgramChange | (channel - 1));
        bytes[1] = static_cast<std::uint8_t>(program);
        bytes[2] = 0;
        bytes[3] = 0;
        event.SetTime(0.0);
        return true;
    }

    // A bank has 14 bits: 133 goes out as MSB 1 and LSB 5, and 16383 is the largest that fits.
    const int bank = m_currentBank.load();
    if (bank < 0 || bank > 16383)
        return false;
    const int channel = ChooseChannel(programChannel, call, bank, m_lastBank);
    if (channel == 0)
        return false;
    // The MSB does not record the bank, since the LSB step would then find it unchanged and send
    // nothing. Only the LSB completes the bank and records it.
    if (kind == 0) {
        FillControlChange(event, channel, kBankSelectMSB, (bank >> 7) & 127);
    } else {
        m_lastBank[channel - 1].store(bank);
        FillControlChange(event, channel, kBankSelectLSB, bank & 127);
    }
    // A new bank is followed by its program change, even when the number did not change.
    m_lastProgram[channel - 1].store(-1);
    return true;
}

// Remembers one value per output, not one per channel, because an output is sent on a single
// channel.
bool CAudioPluginMIDI::SendOutputParamMIDI(int outputParam, MIDI::IMIDIEvent& event) {
    const IMIDICCSettings& settings = m_controller.GetOutputCCSettings();
    if (outputParam < 0 || outputParam >= settings.GetCount() ||
        outputParam >= static_cast<int>(m_outputSent.size()) || !m_outputValues ||
        outputParam >= m_outputValues->GetCount())
        return false;
    const SMIDICCRecord setting = settings.GetItem(outputParam)->GetRecord();
    const int channel = setting.channel;
    const int number = setting.number;
    // Channel 0 ("any") sends on the first channel.
    if (!setting.midiEnabled || channel < 0 || channel > kChannels || number < 0 || number > 127)
        return false;
    // Compared after the conversion to 0..127, so a change too small to reach another MIDI step
    // sends nothing.
    const int value =
        OutputValueToMIDI(outputParam, setting, m_outputValues->GetValue(outputParam));
    if (value == m_outputSent[outputParam])
        return false;
    m_outputSent[outputParam] = value;
    FillControlChange(event, channel == 0 ? 1 : channel, number, value);
    return true;
}

void CAudioPluginMIDI::ResetOutputMemory() {
    std::fill(m_outputSent.begin(), m_outputSent.end(), -1);
    for (ChannelTable& table : m_paramSent)
        table.fill(-1);
}

// Carries out what HandleMIDIEvent recorded: the program change first, then bank steps, then
// preset steps. Each request is taken by an atomic exchange, so it runs once, and steps that
// arrive during the work wait for the next call. The result is that of the last request carried
// out.
bool CAudioPluginMIDI::ProcessMIDIRequests() {
    bool result = false;
    int pending = 1;
    if (m_request.programPending.compare_exchange_strong(pending, 0)) {
        result = SelectProgram(m_request.bank.load(), m_request.program.load(),
                               m_request.channel.load());
        // A program change that arrived meanwhile keeps the output quiet until it is applied.
        if (m_request.programPending.load() == 0)
            m_request.outputAllowed.store(1);
    }
    IMIDIProgramSelector* selector = m_selector.load();
    if (const int steps = m_request.bankSteps.exchange(0); steps != 0)
        result = selector && selector->StepBanks(steps);
    if (const int steps = m_request.presetSteps.exchange(0); steps != 0)
        result = selector && selector->StepPresets(steps);
    return result;
}

// Refuses a negative bank or program. The channel's memory is updated even if the selector loads
// nothing, because the sender on that channel already knows this program and needs no echo.
bool CAudioPluginMIDI::SelectProgram(int bank, int program, int channel) {
    if (bank < 0 || program < 0)
        return false;
    IMIDIProgramSelector* selector = m_selector.load();
    const bool loaded = selector && selector->SelectBankProgram(bank, program);
    if (IsChannel(channel)) {
        m_lastProgram[channel - 1].store(program);
        m_lastBank[channel - 1].store(bank);
    }
    return loaded;
}

// The published bank also becomes the one that a later program change without a bank select refers
// to. A negative bank leaves that request bank as it was.
void CAudioPluginMIDI::PublishCurrentProgram(int bank, int programInBank) {
    m_currentBank.store(bank);
    m_currentProgramInBank.store(programInBank);
    if (bank >= 0)
        m_request.bank.store(bank);
}

// The MIDI value enters as a fraction of 127, so 64 becomes about 0.504, before the setting and
// the parameter's description map it.
double CAudioPluginMIDI::MIDIToParamValue(int param, const SMIDICCRecord& setting,
                                          int midiValue) const {
    return DSP::NormalizedToParamValue(*m_paramsInfo.GetItem(param), setting,
                                       midiValue * kInverse127);
}

// Used both to send a value and to remember an incoming one, so the two are compared after the
// same rounding.
int CAudioPluginMIDI::ParamValueToMIDI(int param, const SMIDICCRecord& setting,
                                       double value) const {
    return ToMIDI(DSP::ParamValueToNormalized(*m_paramsInfo.GetItem(param), setting, value));
}

int CAudioPluginMIDI::OutputValueToMIDI(int outputParam, const SMIDICCRecord& setting,
                                        double value) const {
    return ToMIDI(
        DSP::ParamValueToNormalized(*m_outputParamsInfo.GetItem(outputParam), setting, value));
}

} // namespace Tovik::Audio::Plugin
