#pragma once

#include "audio/plugin/MIDICCSetting.h"
#include "core/Collection.h"
#include "core/EventProvider.h"
#include "core/MTEventProvider.h"

#include <atomic>
#include <cstdint>

namespace Tovik::Audio::Plugin {

// The channel, controller number and value of a control change. Plain data.
struct MIDICCRecord {
    int channel = 0;
    int number = 0;
    int value = 0;
    bool operator==(const MIDICCRecord&) const = default;
};

// The last control change a plug-in instance received, for the editor's MIDI learn.
class IConstMIDICCMessage {
public:
    virtual int GetChannel() const = 0;
    virtual int GetNumber() const = 0;
    virtual int GetValue() const = 0;
    // Fires when a field changes.
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    // Fires on every store, changed or not (learning the same controller twice).
    virtual Core::IEventProvider& GetReceivedEvent() = 0;
    // The three fields of one message. An implementation that another thread stores into
    // returns one message as it was stored, never fields of two; this default reads them one by
    // one.
    virtual MIDICCRecord GetRecord() const { return {GetChannel(), GetNumber(), GetValue()}; }
    virtual ~IConstMIDICCMessage() = default;
};

class IMIDICCMessage : public virtual IConstMIDICCMessage {
public:
    virtual void SetChannel(int channel) = 0;
    virtual void SetNumber(int number) = 0;
    virtual void SetValue(int value) = 0;
    // Copies all three fields; the changed event fires when forced or when a field differs.
    virtual void Set(const IConstMIDICCMessage& message, bool force) = 0;
    ~IMIDICCMessage() override = default;
};

// The message record with its two events. The audio thread stores into it once per block that
// carried control changes; the editor reads it and listens on its own thread, through the timer
// proxy (its events run their listeners on the storing thread).
//
// The three fields are published together in one atomic word, so GetRecord never pairs the
// channel of one message with the number of the next; each holds a 16-bit signed number (MIDI
// data needs 8 bits), a store beyond that range keeps the nearest one. Stores without lock or
// allocation; the events are thread-safe.
class CMIDICCMessage : public virtual IMIDICCMessage {
public:
    CMIDICCMessage() = default;
    CMIDICCMessage(const CMIDICCMessage&) = delete;
    CMIDICCMessage& operator=(const CMIDICCMessage&) = delete;

    void Set(const MIDICCRecord& record, bool force);

    MIDICCRecord GetRecord() const override { return Unpack(m_word.load()); }
    int GetChannel() const override { return GetRecord().channel; }
    int GetNumber() const override { return GetRecord().number; }
    int GetValue() const override { return GetRecord().value; }
    Core::IEventProvider& GetChangedEvent() override { return m_changedEvent; }
    Core::IEventProvider& GetReceivedEvent() override { return m_receivedEvent; }

    void SetChannel(int channel) override;
    void SetNumber(int number) override;
    void SetValue(int value) override;
    void Set(const IConstMIDICCMessage& message, bool force) override;

private:
    static std::uint64_t Pack(const MIDICCRecord& record);
    static MIDICCRecord Unpack(std::uint64_t word);
    // Replaces one field of the stored message (the only writer is the storing thread).
    void Store(int MIDICCRecord::*field, int value);

    std::atomic<std::uint64_t> m_word{0};
    System::CMTEventProvider m_changedEvent;
    System::CMTEventProvider m_receivedEvent;
};

// The MIDI control state of a plug-in instance that its editor shows and edits: one CC
// assignment per input parameter (master bypass first) and per output parameter, the four
// preset and bank step triggers, the last received control change and the three MIDI output
// switches. The setters only store.
class IMIDIController {
public:
    virtual bool IsMIDIOutForInputParamsEnabled() const = 0;
    virtual void SetMIDIOutForInputParamsEnabled(bool enabled) = 0;
    virtual bool IsMIDIOutForProgramChangeEnabled() const = 0;
    virtual void SetMIDIOutForProgramChangeEnabled(bool enabled) = 0;
    virtual bool IsMIDIOutForBankSelectEnabled() const = 0;
    virtual void SetMIDIOutForBankSelectEnabled(bool enabled) = 0;
    virtual const IMIDICCSettings& GetInputCCSettings() const = 0;
    virtual IMIDICCSettings& GetInputCCSettings() = 0;
    virtual const IMIDICCSettings& GetOutputCCSettings() const = 0;
    virtual IMIDICCSettings& GetOutputCCSettings() = 0;
    virtual const IMIDIActionTriggerSetting& GetNextPresetSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetNextPresetSetting() = 0;
    virtual const IMIDIActionTriggerSetting& GetPrevPresetSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetPrevPresetSetting() = 0;
    virtual const IMIDIActionTriggerSetting& GetNextBankSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetNextBankSetting() = 0;
    virtual const IMIDIActionTriggerSetting& GetPrevBankSetting() const = 0;
    virtual IMIDIActionTriggerSetting& GetPrevBankSetting() = 0;
    virtual IMIDICCMessage& GetLastMessage() = 0;
    virtual ~IMIDIController() = default;
};

// The controller of one instance, sized once at construction. The record collections never
// change their count, so the audio thread may walk them while the editor edits the records'
// fields (see CMIDICCSetting for the fields' thread rules); the switches are atomics.
class CMIDIController : public virtual IMIDIController {
public:
    using CInputSettings =
        CoreUtilities::TDynamicCollection<CInputMIDICCSetting, IMIDICCSetting, IMIDICCSettings>;
    using COutputSettings =
        CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, IMIDICCSettings>;

    CMIDIController(int inputParamsCount, int outputParamsCount);
    CMIDIController(const CMIDIController&) = delete;
    CMIDIController& operator=(const CMIDIController&) = delete;

    // The controller's own change event; the editor side notifies it.
    Core::CEventProvider& GetChangedEvent() { return m_changedEvent; }

    bool IsMIDIOutForInputParamsEnabled() const override { return m_outForInputParams.load(); }
    void SetMIDIOutForInputParamsEnabled(bool enabled) override {
        m_outForInputParams.store(enabled);
    }
    bool IsMIDIOutForProgramChangeEnabled() const override { return m_outForProgramChange.load(); }
    void SetMIDIOutForProgramChangeEnabled(bool enabled) override {
        m_outForProgramChange.store(enabled);
    }
    bool IsMIDIOutForBankSelectEnabled() const override { return m_outForBankSelect.load(); }
    void SetMIDIOutForBankSelectEnabled(bool enabled) override {
        m_outForBankSelect.store(enabled);
    }
    const IMIDICCSettings& GetInputCCSettings() const override { return m_inputSettings; }
    IMIDICCSettings& GetInputCCSettings() override { return m_inputSettings; }
    const IMIDICCSettings& GetOutputCCSettings() const override { return m_outputSettings; }
    IMIDICCSettings& GetOutputCCSettings() override { return m_outputSettings; }
    const IMIDIActionTriggerSetting& GetNextPresetSetting() const override { return m_nextPreset; }
    IMIDIActionTriggerSetting& GetNextPresetSetting() override { return m_nextPreset; }
    const IMIDIActionTriggerSetting& GetPrevPresetSetting() const override { return m_prevPreset; }
    IMIDIActionTriggerSetting& GetPrevPresetSetting() override { return m_prevPreset; }
    const IMIDIActionTriggerSetting& GetNextBankSetting() const override { return m_nextBank; }
    IMIDIActionTriggerSetting& GetNextBankSetting() override { return m_nextBank; }
    const IMIDIActionTriggerSetting& GetPrevBankSetting() const override { return m_prevBank; }
    IMIDIActionTriggerSetting& GetPrevBankSetting() override { return m_prevBank; }
    CMIDICCMessage& GetLastMessage() override { return m_lastMessage; }

private:
    CInputSettings m_inputSettings;
    COutputSettings m_outputSettings;
    CMIDIActionTriggerSetting m_nextPreset;
    CMIDIActionTriggerSetting m_prevPreset;
    CMIDIActionTriggerSetting m_nextBank;
    CMIDIActionTriggerSetting m_prevBank;
    CMIDICCMessage m_lastMessage;
    Core::CEventProvider m_changedEvent;
    std::atomic<bool> m_outForInputParams{false};
    std::atomic<bool> m_outForProgramChange{false};
    std::atomic<bool> m_outForBankSelect{false};
};

} // namespace Tovik::Audio::Plugin
