/*
 * Gives tests an engine, a transport and a CPU meter whose state lies in public fields, so a test
 * can set a value without going through the interface or check what a setter left behind. Setters
 * that report go through one helper, CTestTransport::Store, which the engine borrows; assigning a
 * field directly reports nothing. The meter is constant and holds no state.
 */
#pragma once

#include "audio/plugin/AudioEngineControl.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "core/EventProvider.h"

#include <cstdint>

// An engine, a transport and a CPU meter of the tests' own: this system implements none (the
// host adapter offers no engine control).
namespace Tovik::Testing {

using Audio::Plugin::IAudioEngineControl;
using Audio::Plugin::ICpuMeter;
using Audio::Plugin::IMIDIActionTriggerSetting;
using Audio::Plugin::IMIDICCSetting;
using Audio::Plugin::ITransportControl;

// Stores what it is given; each setter with an event notifies it on a change.
class CTestTransport : public ITransportControl {
public:
    bool IsPlaying() const override { return playing; }
    void SetPlaying(bool value) override { Store(playing, value, playingChanged); }
    Core::IEventProvider* GetPlayingChangedEvent() override { return &playingChanged; }
    bool IsRecording() const override { return recording; }
    void SetRecording(bool value) override { Store(recording, value, recordingChanged); }
    Core::IEventProvider* GetRecordingChangedEvent() override { return &recordingChanged; }
    std::int64_t GetPosition() const override { return position; }
    // Assigned without Store, as there is no position event to notify; a wrapper that reports
    // position writes needs an event of its own.
    void SetPosition(std::int64_t value) override { position = value; }
    double GetBPM() const override { return bpm; }
    void SetBPM(double value) override { Store(bpm, value, bpmChanged); }
    Core::IEventProvider* GetBPMChangedEvent() override { return &bpmChanged; }
    int GetTimeSigTop() const override { return top; }
    // Both halves of the time signature share one event, so going from 4/4 to 6/8 through the
    // setters notifies twice, and with the top set first a listener sees 6/4 in between.
    void SetTimeSigTop(int value) override { Store(top, value, timeSigChanged); }
    int GetTimeSigBottom() const override { return bottom; }
    void SetTimeSigBottom(int value) override { Store(bottom, value, timeSigChanged); }
    Core::IEventProvider* GetTimeSigChangedEvent() override { return &timeSigChanged; }
    bool IsRecordOnPlay() const override { return recordOnPlay; }
    void SetRecordOnPlay(bool value) override { Store(recordOnPlay, value, recordOnPlayChanged); }
    Core::IEventProvider* GetRecordOnPlayChangedEvent() override { return &recordOnPlayChanged; }

    // The field is assigned before the event fires, so a listener that calls the getter sees the
    // new value. Writing an equal value is silent; NaN equals nothing, so each write of NaN to a
    // double notifies. T is deduced from the field and the value alike, so both must have the same
    // type.
    template <class T>
    static void Store(T& field, T value, Core::CEventProvider& event) {
        if (field != value) {
            field = value;
            event.Notify();
        }
    }

    bool playing = false, recording = false, recordOnPlay = false;
    std::int64_t position = 0;
    // A test that expects a notification has to write something other than the starting value:
    // SetBPM(120.0) on a fresh transport is silent.
    double bpm = 120.0;
    int top = 4, bottom = 4;
    Core::CEventProvider playingChanged, recordingChanged, bpmChanged, timeSigChanged,
        recordOnPlayChanged;
};

class CTestEngine : public IAudioEngineControl {
public:
    void SetRunning(bool value) override { CTestTransport::Store(running, value, runningChanged); }
    bool IsRunning() const override { return running; }
    Core::IEventProvider* GetRunningChangedEvent() override { return &runningChanged; }
    ITransportControl* GetTransportControl() override { return transport; }
    IMIDIActionTriggerSetting* GetTapTempoTrigger() override { return nullptr; }
    IMIDIActionTriggerSetting* GetRewindTrigger() override { return nullptr; }
    IMIDICCSetting* GetPlayMIDISetting() override { return nullptr; }
    IMIDICCSetting* GetRecordMIDISetting() override { return nullptr; }
    // The four sync switches share syncChanged, so the event tells that one of them changed but
    // not which; a listener has to read them again.
    void SetMTCSync(bool value) override { CTestTransport::Store(mtcSync, value, syncChanged); }
    bool IsMTCSync() const override { return mtcSync; }
    void SetMIDIClockSync(bool value) override {
        CTestTransport::Store(clockSync, value, syncChanged);
    }
    bool IsMIDIClockSync() const override { return clockSync; }
    void SetMTCOutput(bool value) override { CTestTransport::Store(mtcOutput, value, syncChanged); }
    bool IsMTCOutput() const override { return mtcOutput; }
    void SetMIDIClockOutput(bool value) override {
        CTestTransport::Store(clockOutput, value, syncChanged);
    }
    bool IsMIDIClockOutput() const override { return clockOutput; }
    Core::IEventProvider* GetSyncChangedEvent() override { return &syncChanged; }

    bool running = false, mtcSync = false, clockSync = false, mtcOutput = false,
         clockOutput = false;
    Core::CEventProvider runningChanged, syncChanged;
    // Borrowed, not deleted here; GetTransportControl returns null until a test sets it.
    ITransportControl* transport = nullptr;
};

class CTestMeter : public ICpuMeter {
public:
    // Both loads are exact in binary, so tests may compare them with ==, and they differ, so a
    // mixed-up getter shows.
    double GetCPULoad() const override { return 0.25; }
    double GetMaxCPULoad() const override { return 0.75; }
};

} // namespace Tovik::Testing
