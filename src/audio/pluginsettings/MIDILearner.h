#pragma once

#include "audio/plugin/MIDICCSetting.h"
#include "audio/plugin/MIDIController.h"
#include "core/Command.h"
#include "core/Enable.h"

namespace Tovik::Audio::Plugin {

// MIDI learn: while enabled, every message that the source announces through its changed event
// is copied into the setting: type control change, the message's controller number and its
// channel in one record (SetRecord, one notification when it changes), so that a reader on
// another thread never sees the number of one message with the channel of another. A one-shot
// learner switches itself off after the first message; a continuous one follows every message
// until switched off. Learning never touches the setting's MIDI switch, curve, range or
// automation flag: the caller decides about those. Starts disabled.
//
// Ownership: the source and the setting are borrowed and outlive the learner; the learner
// listens to the source from construction to destruction, enabled or not.
// Threads: the GUI thread only, and the source must notify there: pass the timer proxy of the
// plug-in's last message (CConstMIDICCMessageTimerProxy), never the plug-in's own message, whose
// events fire on the audio thread. The learner takes no lock.
template <class TSetting>
class TMIDILearner : public virtual Core::IEnable {
public:
    TMIDILearner(IConstMIDICCMessage& source, TSetting& setting, bool oneShot);
    ~TMIDILearner() override;

    TMIDILearner(const TMIDILearner&) = delete;
    TMIDILearner& operator=(const TMIDILearner&) = delete;

    bool IsEnabled() const override { return m_enabled.IsEnabled(); }
    Core::IEventProvider& GetEnabledChangedEvent() const override {
        return m_enabled.GetEnabledChangedEvent();
    }
    void SetEnabled(bool enabled) override { m_enabled.SetEnabled(enabled); }

    // Whether the learner switches itself off after the first message (the editor's "MIDI Learn
    // Once" against "MIDI Learn").
    bool IsOneShot() const { return m_oneShot; }

private:
    void OnMessage();

    const bool m_oneShot;
    IConstMIDICCMessage& m_source;
    TSetting& m_setting;
    Core::TCommand<TMIDILearner> m_listener;
    Core::CEnable m_enabled{false};
};

// Learns the MIDI CC assignment of a parameter.
using CMIDILearner = TMIDILearner<IMIDICCSetting>;
// Learns the MIDI trigger of an action (next or previous preset or bank).
using CMIDITriggerLearner = TMIDILearner<IMIDIActionTriggerSetting>;

extern template class TMIDILearner<IMIDICCSetting>;
extern template class TMIDILearner<IMIDIActionTriggerSetting>;

} // namespace Tovik::Audio::Plugin
