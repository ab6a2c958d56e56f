#pragma once

#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/plugin/MIDIController.h"
#include "core/ContainerInterfaces.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/Forward.h"

#include <array>
#include <atomic>
#include <vector>

namespace Tovik::Core {
template <class T>
class TIConstValue;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {

// What MIDI program changes and preset or bank step triggers ask of the instance's presets. The
// preset side of the instance implements it; it runs on the message-loop thread (or the main
// thread) and never on the audio thread.
class IMIDIProgramSelector {
public:
    // Loads preset number program of the bank (0 the factory list, k >= 1 user bank k, its list
    // read again from disk first); false when the bank holds no such preset.
    virtual bool SelectBankProgram(int bank, int program) = 0;
    // Steps from the current preset by that many presets, or banks.
    virtual bool StepPresets(int steps) = 0;
    virtual bool StepBanks(int steps) = 0;
    virtual ~IMIDIProgramSelector() = default;
};

// The MIDI side of a plug-in instance: control changes move input parameters (each inside a
// gesture that ends when no further change arrives for the hold time), program changes with bank
// select and the four step triggers become preset requests applied later off the audio thread,
// and parameter values, output values and the current program go out as MIDI.
//
// Channels are checked before they index the 16-entry tables: events carry 1 to 16 by
// construction, and a setting's or the program channel's value outside 0 to 16 sends and matches
// nothing. The audio thread never touches the presets: the current bank and program number are
// published to it as atomics by the preset side (PublishCurrentProgram).
//
// Ownership: owns the controller, the instance's own event buffer and the per-parameter tables;
// the descriptions, the program channel and the input parameters are borrowed from the instance.
// Threads: HandleMIDIEvent, TakeOwnMIDIEvents, UpdateMIDIHolds, the Send operations and
// ResetOutputMemory run under the instance's processing lock (audio thread, initialisation,
// watchdog) and neither allocate nor block; ProcessMIDIRequests runs on one other thread at a time;
// they share only atomics.
class CAudioPluginMIDI {
public:
    using ParamInfos = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;
    using ICaptureParams = Containers::IVector<DataModel::ICaptureParam>;
    static constexpr int kChannels = 16;
    static constexpr int kEventBufferSize = 4096;

    // paramsInfo: the plug-in's input parameters (master bypass first); the controller gets one
    // assignment per entry of each list.
    CAudioPluginMIDI(const ParamInfos& paramsInfo, const ParamInfos& outputParamsInfo,
                     const Core::TIConstValue<int>& programChangeChannel);
    CAudioPluginMIDI(const CAudioPluginMIDI&) = delete;
    CAudioPluginMIDI& operator=(const CAudioPluginMIDI&) = delete;

    CMIDIController& GetController() { return m_controller; }
    // The instance's own incoming events, gathered into each block's list by TakeOwnMIDIEvents.
    MIDI::CBufferMIDITarget& GetEventBuffer() { return m_eventBuffer; }

    // The parameters MIDI moves (the host adapter's, master bypass first), or null; the output
    // values MIDI sends (the filter's), or null.
    void SetInputParams(ICaptureParams* params) { m_params = params; }
    void SetOutputValues(const Containers::IConstValueVector<double>* values) {
        m_outputValues = values;
    }
    void SetProgramSelector(IMIDIProgramSelector* selector) { m_selector.store(selector); }
    // How long a MIDI gesture stays open after the last control change, in samples.
    void SetHoldSamples(int samples) { m_holdSamples = samples > 1 ? samples : 1; }
    int GetHoldSamples() const { return m_holdSamples; }

    // Handles one event: true when it was a control change, with or without input parameters.
    // lastCC receives the control change.
    bool HandleMIDIEvent(const MIDI::IConstMIDIEvent& event, MIDICCRecord& lastCC);
    // Appends the own buffer's events that fall in the block to the block's list, then moves the
    // buffer on by the block; false when the buffer held nothing.
    bool TakeOwnMIDIEvents(MIDI::IMIDITarget& list, int samplesCount);
    // Counts the gestures' hold time down and ends the gestures whose time ran out.
    void UpdateMIDIHolds(int samplesCount);

    // Each fills the event and answers true when it is to be sent; callers ask with call = 0, 1,
    // 2, ... until false (one event per channel in omni mode).
    bool SendInputParamMIDI(int param, MIDI::IMIDIEvent& event, int call);
    // kind: 0 bank select MSB, 1 bank select LSB, 2 program change.
    bool SendProgramMIDI(int kind, MIDI::IMIDIEvent& event, int call);
    bool SendOutputParamMIDI(int outputParam, MIDI::IMIDIEvent& event);
    // Whether program output is switched on and has a channel (the host adapter's test).
    bool IsProgramOutputActive() const;
    // Forgets every value sent, so that the next Send operations send everything again.
    void ResetOutputMemory();

    // Message-loop (or main) thread: applies a pending program change, then the summed bank and
    // preset steps; the result of the last action taken (false when none).
    bool ProcessMIDIRequests();
    // Loads the program of the bank and remembers both for the channel (1 to 16); false for a
    // negative bank or program, or when nothing was loaded.
    bool SelectProgram(int bank, int program, int channel);
    // The preset side tells which bank and program number (within the bank; -1 for none) are
    // current. A later program change without bank select stays in this bank.
    void PublishCurrentProgram(int bank, int programInBank);

    // Through one record of the parameter's assignment, read once by the caller.
    double MIDIToParamValue(int param, const SMIDICCRecord& setting, int midiValue) const;
    int ParamValueToMIDI(int param, const SMIDICCRecord& setting, double value) const;
    int OutputValueToMIDI(int outputParam, const SMIDICCRecord& setting, double value) const;

    // For tests and the state reader: the request's bank and whether a program waits.
    int GetRequestBank() const { return m_request.bank.load(); }
    bool IsProgramPending() const { return m_request.programPending.load() != 0; }

private:
    using ChannelTable = std::array<int, kChannels>;

    struct ProgramRequest {
        std::atomic<int> bank{0};
        std::atomic<int> bankMSB{-1};
        std::atomic<int> bankLSB{-1};
        std::atomic<int> program{-1};
        std::atomic<int> channel{-1};
        std::atomic<int> programPending{0};
        std::atomic<int> outputAllowed{1};
        std::atomic<int> bankReceived{0};
        std::atomic<int> presetSteps{0};
        std::atomic<int> bankSteps{0};
    };

    int GetParamsCount() const;
    int GetProgramChannel() const;
    void HandleProgramChannel(int status, int channel, int data1, int data2);
    // The channel to send on, or 0 for none: the fixed channel unless it already holds the value,
    // else (any channel) the next one from call + 1 on that does not.
    template <class Table>
    int ChooseChannel(int fixedChannel, int call, int value, const Table& sent);

    const ParamInfos& m_paramsInfo;
    const ParamInfos& m_outputParamsInfo;
    const Core::TIConstValue<int>& m_programChannel;
    CMIDIController m_controller;
    MIDI::CBufferMIDITarget m_eventBuffer{kEventBufferSize};
    ICaptureParams* m_params = nullptr;
    const Containers::IConstValueVector<double>* m_outputValues = nullptr;
    std::atomic<IMIDIProgramSelector*> m_selector{nullptr};

    std::vector<int> m_holdCounters;
    int m_holdSamples = 1;
    std::vector<int> m_outputSent;
    std::vector<ChannelTable> m_paramSent;
    ProgramRequest m_request;
    std::array<std::atomic<int>, kChannels> m_lastProgram;
    std::array<std::atomic<int>, kChannels> m_lastBank;
    std::atomic<int> m_currentBank{-1};
    std::atomic<int> m_currentProgramInBank{-1};
    int m_channelScan = 0;
};

} // namespace Tovik::Audio::Plugin
