/*
 * Implements an instance's editor, transport and engine-control interfaces with fixed answers,
 * apart from the playing and running flags, which setters store and tests can also write directly.
 * The engine holds its transport as a member, so one engine object supplies both host interfaces.
 * Event getters return addresses of member providers, which stay valid only as long as the object
 * that holds them. No setter here signals an event, so a listener learns of a change only when the
 * test signals the provider itself.
 */
#pragma once

// A plug-in editor that does nothing of its own: every operation answers the quiet default, so
// that a test overrides only what it watches. Also a host's engine control with a transport, for
// the instance's processing status.

#include "audio/plugin/AudioEngineControl.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "core/EventProvider.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "serialization/Serialize.h"
#include "win/Types.h"

namespace Tovik::Testing {

class CPluginEditorDouble : public Audio::Plugin::IPluginGUI {
public:
    void SetGUIConnections(const Audio::Plugin::IPluginGUIConnections*) override {}
    // Reports that no window opened, which agrees with the null handle from GetWindowHandle.
    bool Open(Platform::Win::HWND__*) override { return false; }
    void Close() override {}
    bool SetScaleFactor(double) override { return true; }
    void SetVisible(bool) override {}
    void SetRect(const Platform::Win::RECT&) override {}
    void CustomCommand() override {}
    // Hands back the caller's own object untouched, so the caller reads whatever it put there
    // beforehand.
    Core::C2DSize& GetSize(Core::C2DSize& size) override { return size; }
    const char* GetCustomText() const override { return ""; }
    Platform::Win::HWND__* GetWindowHandle() const override { return nullptr; }
    Core::IEventProvider* GetSizeChangedEvent() override { return &sizeChanged; }
    Core::IEventProvider* GetStateChangedEvent() override { return &stateChanged; }
    double GetOpacity() const override { return 1.0; }
    Core::IEventProvider* GetOpacityChangedEvent() override { return &opacityChanged; }
    void BeginStateLoad() override {}
    void EndStateLoad() override {}
    // Saving succeeds without writing anything and DeSerialize succeeds without reading anything,
    // so the two agree on an empty state.
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

    // Separate providers let a test signal one kind of change without waking listeners of the
    // other two.
    Core::CEventProvider sizeChanged;
    Core::CEventProvider stateChanged;
    Core::CEventProvider opacityChanged;
};

class CTransportDouble : public Audio::Plugin::ITransportControl {
public:
    bool IsPlaying() const override { return playing; }
    void SetPlaying(bool value) override { playing = value; }
    // The transport's five event getters share one provider, so signalling it for playing also
    // reaches listeners for recording, tempo, time signature and record-on-play.
    Core::IEventProvider* GetPlayingChangedEvent() override { return &changed; }
    bool IsRecording() const override { return false; }
    void SetRecording(bool) override {}
    Core::IEventProvider* GetRecordingChangedEvent() override { return &changed; }
    std::int64_t GetPosition() const override { return 0; }
    void SetPosition(std::int64_t) override {}
    double GetBPM() const override { return 120.0; }
    // The value is dropped: after SetBPM(90), GetBPM still answers 120.
    void SetBPM(double) override {}
    Core::IEventProvider* GetBPMChangedEvent() override { return &changed; }
    int GetTimeSigTop() const override { return 4; }
    void SetTimeSigTop(int) override {}
    int GetTimeSigBottom() const override { return 4; }
    void SetTimeSigBottom(int) override {}
    Core::IEventProvider* GetTimeSigChangedEvent() override { return &changed; }
    bool IsRecordOnPlay() const override { return false; }
    void SetRecordOnPlay(bool) override {}
    Core::IEventProvider* GetRecordOnPlayChangedEvent() override { return &changed; }

    bool playing = false;
    Core::CEventProvider changed;
};

class CEngineDouble : public Audio::Plugin::IAudioEngineControl {
public:
    void SetRunning(bool value) override { running = value; }
    bool IsRunning() const override { return running; }
    Core::IEventProvider* GetRunningChangedEvent() override { return &changed; }
    Audio::Plugin::ITransportControl* GetTransportControl() override { return &transport; }
    // The four MIDI getters pass on raw pointers that the engine does not own, so a test must keep
    // the targets alive while they are set.
    Audio::Plugin::IMIDIActionTriggerSetting* GetTapTempoTrigger() override { return tapTempo; }
    Audio::Plugin::IMIDIActionTriggerSetting* GetRewindTrigger() override { return rewind; }
    Audio::Plugin::IMIDICCSetting* GetPlayMIDISetting() override { return play; }
    Audio::Plugin::IMIDICCSetting* GetRecordMIDISetting() override { return record; }
    void SetMTCSync(bool) override {}
    bool IsMTCSync() const override { return false; }
    void SetMIDIClockSync(bool) override {}
    bool IsMIDIClockSync() const override { return false; }
    void SetMTCOutput(bool) override {}
    bool IsMTCOutput() const override { return false; }
    void SetMIDIClockOutput(bool) override {}
    bool IsMIDIClockOutput() const override { return false; }
    // Shares its provider with the running event; the transport's provider is a separate one.
    Core::IEventProvider* GetSyncChangedEvent() override { return &changed; }

    bool running = false;
    CTransportDouble transport;
    Core::CEventProvider changed;
    // The MIDI targets of the engine's commands, none unless a test gives them.
    Audio::Plugin::IMIDIActionTriggerSetting* tapTempo = nullptr;
    Audio::Plugin::IMIDIActionTriggerSetting* rewind = nullptr;
    Audio::Plugin::IMIDICCSetting* play = nullptr;
    Audio::Plugin::IMIDICCSetting* record = nullptr;
};

} // namespace Tovik::Testing
