#pragma once

#include <cstdint>

namespace Tovik::Core {
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {

class IMIDIActionTriggerSetting;
class IMIDICCSetting;

// The host's transport as a host adapter may offer it to the plug-in's editor and skins: play,
// record, position, tempo and time signature, each settable. Setters notify the matching event
// only when the value changes; the position has no event (it moves with every block).
// Implemented by a host adapter, borrowed by the plug-in instance; any thread, the events are
// notified on the thread that made the change.
class ITransportControl {
public:
    virtual bool IsPlaying() const = 0;
    virtual void SetPlaying(bool playing) = 0;
    virtual Core::IEventProvider* GetPlayingChangedEvent() = 0;
    virtual bool IsRecording() const = 0;
    virtual void SetRecording(bool recording) = 0;
    virtual Core::IEventProvider* GetRecordingChangedEvent() = 0;
    // In samples from the start of the song.
    virtual std::int64_t GetPosition() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual double GetBPM() const = 0;
    virtual void SetBPM(double bpm) = 0;
    virtual Core::IEventProvider* GetBPMChangedEvent() = 0;
    virtual int GetTimeSigTop() const = 0;
    virtual void SetTimeSigTop(int top) = 0;
    virtual int GetTimeSigBottom() const = 0;
    virtual void SetTimeSigBottom(int bottom) = 0;
    // One event for both parts of the time signature.
    virtual Core::IEventProvider* GetTimeSigChangedEvent() = 0;
    virtual bool IsRecordOnPlay() const = 0;
    virtual void SetRecordOnPlay(bool recordOnPlay) = 0;
    virtual Core::IEventProvider* GetRecordOnPlayChangedEvent() = 0;
    virtual ~ITransportControl() = default;
};

// The host's audio engine as a host adapter may offer it: whether it runs, its transport, the
// MIDI learn targets of its transport commands, and how it syncs to and sends MIDI time code and
// MIDI clock. The plug-in instance hands it on as the processing status of its editor's
// connections; no host adapter of this system offers one yet, so that entry is null. Threads as
// ITransportControl.
class IAudioEngineControl {
public:
    virtual void SetRunning(bool running) = 0;
    virtual bool IsRunning() const = 0;
    virtual Core::IEventProvider* GetRunningChangedEvent() = 0;
    // Null when the engine has no transport.
    virtual ITransportControl* GetTransportControl() = 0;
    // The MIDI triggers of the tap-tempo and rewind commands, and the MIDI settings of the play
    // and record switches; each null when the engine has none.
    virtual IMIDIActionTriggerSetting* GetTapTempoTrigger() = 0;
    virtual IMIDIActionTriggerSetting* GetRewindTrigger() = 0;
    virtual IMIDICCSetting* GetPlayMIDISetting() = 0;
    virtual IMIDICCSetting* GetRecordMIDISetting() = 0;
    virtual void SetMTCSync(bool sync) = 0;
    virtual bool IsMTCSync() const = 0;
    virtual void SetMIDIClockSync(bool sync) = 0;
    virtual bool IsMIDIClockSync() const = 0;
    virtual void SetMTCOutput(bool output) = 0;
    virtual bool IsMTCOutput() const = 0;
    virtual void SetMIDIClockOutput(bool output) = 0;
    virtual bool IsMIDIClockOutput() const = 0;
    // One event for the four sync and output switches.
    virtual Core::IEventProvider* GetSyncChangedEvent() = 0;
    virtual ~IAudioEngineControl() = default;
};

} // namespace Tovik::Audio::Plugin
