#pragma once

#include "audio/dsp/midi/MIDICCSetting.h"
#include "core/ContainerInterfaces.h"
#include "core/MTEventProvider.h"
#include "core/threads/LatchedRecord.h"
#include "serialization/Serialize.h"

namespace Tovik::Audio::Plugin {

// The text that every response list shows for a curve, "Fast 5" (0) to "Slow 5" (12); null for
// a value outside 0 to 12. Files hold the stored names instead.
const char* GetParamValueCurveLabel(DataModel::Objects::EParamValueCurve curve);
// The label of item k of a response list, whose item k always selects curve k: an input
// assignment's list shows the curves in order, an output assignment's the label of curve 12 - k
// ("Slow 5" first), since the output direction applies the curve's inverse. Null outside 0 to 12.
const char* GetParamValueCurveItemLabel(int item, bool output);

// The MIDI CC assignment of one parameter as a value: the plug-in keeps one per input and output
// parameter, in its state and in the global settings. Starts as control change 0 on any channel,
// MIDI off, range 0 to 0, linear curve; automation follows the constructor's flag, which is also
// what an old record without the automation entry reads as.
//
// Stored (version 3) as "channel", "version", "number", "midiEnabled", "automationEnabled",
// "curve" and "type" by name, "min", "max"; versions 0 to 2 read too. A channel read from a
// document outside -1 to 16 and a range end that is not a finite number are refused: the
// assignment is then switched off (channel -1, MIDI off) or the end keeps its value, and the read
// reports false.
//
// The editor, the default settings and the state reader write the values while the audio thread
// reads them: the values are published as one record (GetRecord reads it whole, without locks,
// also on the audio thread; a read of the state changes it in one step). The changed event is
// thread-safe and its listeners run on the thread that made the change. Copies never share
// listeners. Not for the audio thread's writes (writers take turns on a lock; notifying locks).
class CMIDICCSetting : public virtual IMIDICCSetting, public virtual Serialization::ISerializable {
public:
    explicit CMIDICCSetting(bool automationEnabled = false);
    // The values through the interface; the automation default becomes false.
    explicit CMIDICCSetting(const IMIDICCSetting& other);
    // Every value, the automation default included; a new event.
    CMIDICCSetting(const CMIDICCSetting& other);
    // Every value; no notification, and this object's listeners stay.
    CMIDICCSetting& operator=(const CMIDICCSetting& other);
    ~CMIDICCSetting() override = default;

    SMIDICCRecord GetRecord() const override { return m_record.Load(); }
    void SetRecord(const SMIDICCRecord& record) override;
    void SetMIDIEnabled(bool enabled) override;
    bool IsMIDIEnabled() const override { return GetRecord().midiEnabled; }
    int GetType() const override { return GetRecord().type; }
    void SetType(int type) override;
    int GetChannel() const override { return GetRecord().channel; }
    void SetChannel(int channel) override;
    int GetNumber() const override { return GetRecord().number; }
    void SetNumber(int number) override;
    void SetAutomationEnabled(bool enabled) override;
    bool IsAutomationEnabled() const override { return GetRecord().automationEnabled; }
    DataModel::Objects::EParamValueCurve GetCurve() const override { return GetRecord().curve; }
    void SetCurve(DataModel::Objects::EParamValueCurve curve) override;
    double GetMin() const override { return GetRecord().min; }
    void SetMin(double min) override;
    double GetMax() const override { return GetRecord().max; }
    void SetMax(double max) override;
    Core::IEventProvider* GetChangedEvent() override { return &m_changedEvent; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    template <class T>
    void Store(T SMIDICCRecord::*field, T value);

    System::TLatchedRecord<SMIDICCRecord> m_record;
    bool m_automationDefault;
    System::CMTEventProvider m_changedEvent;
};

// The assignment of an input parameter: automation starts on, and old records read it as on.
class CInputMIDICCSetting : public CMIDICCSetting {
public:
    CInputMIDICCSetting()
        : CMIDICCSetting(true) {}
};

using IMIDICCSettings = Containers::IVector<IMIDICCSetting>;
using IConstMIDICCSettings = Containers::IConstVector<IMIDICCSetting>;

// Copies the records over the smaller count (the longer list's extra records stay), each read
// whole and written whole (SetRecord), so that a reader of a destination on another thread never
// sees a mix of two records and each destination that changes notifies its own listeners once.
void CopyMIDICCSettings(const IConstMIDICCSettings& from, IMIDICCSettings& to);

// One reading of every value of a trigger, taken together.
struct SMIDITriggerRecord {
    int type = 0;
    int channel = 0;
    int number = 0;
    bool midiEnabled = false;
    bool operator==(const SMIDITriggerRecord&) const = default;
};

// The MIDI trigger of one action (next or previous preset or bank): a controller on a channel
// (0 any, 1 to 16), with a switch. Types: 0 control change, 1 note on. Setters store and notify
// only when the value changes.
class IMIDIActionTriggerSetting {
public:
    // Every value at once, as IMIDICCSetting's record: an implementation that other threads
    // read publishes it whole; these defaults go value by value.
    virtual SMIDITriggerRecord GetRecord() const {
        return {GetType(), GetChannel(), GetNumber(), IsMIDIEnabled()};
    }
    virtual void SetRecord(const SMIDITriggerRecord& record) {
        SetType(record.type);
        SetChannel(record.channel);
        SetNumber(record.number);
        SetMIDIEnabled(record.midiEnabled);
    }
    virtual void SetMIDIEnabled(bool enabled) = 0;
    virtual bool IsMIDIEnabled() const = 0;
    virtual int GetType() const = 0;
    virtual void SetType(int type) = 0;
    virtual int GetChannel() const = 0;
    virtual void SetChannel(int channel) = 0;
    virtual int GetNumber() const = 0;
    virtual void SetNumber(int number) = 0;
    virtual Core::IEventProvider* GetChangedEvent() = 0;
    virtual ~IMIDIActionTriggerSetting() = default;
};

// The trigger as a value, stored as "channel", "number", "midiEnabled" and "type" by name ("CC",
// "NoteOn"). Starts as control change 0 on any channel, MIDI off. A channel read from a document
// outside -1 to 16 switches the trigger off and the read reports false. Threads as
// CMIDICCSetting: each value read is one the writers stored together.
class CMIDIActionTriggerSetting : public virtual IMIDIActionTriggerSetting,
                                  public virtual Serialization::ISerializable {
public:
    CMIDIActionTriggerSetting() = default;
    // The four values through the interface; a new event.
    explicit CMIDIActionTriggerSetting(const IMIDIActionTriggerSetting& other);
    CMIDIActionTriggerSetting(const CMIDIActionTriggerSetting& other)
        : CMIDIActionTriggerSetting(static_cast<const IMIDIActionTriggerSetting&>(other)) {}
    // The four values; no notification, and this object's listeners stay.
    CMIDIActionTriggerSetting& operator=(const IMIDIActionTriggerSetting& other);
    CMIDIActionTriggerSetting& operator=(const CMIDIActionTriggerSetting& other) {
        return operator=(static_cast<const IMIDIActionTriggerSetting&>(other));
    }
    ~CMIDIActionTriggerSetting() override = default;

    SMIDITriggerRecord GetRecord() const override { return m_record.Load(); }
    void SetRecord(const SMIDITriggerRecord& record) override;
    void SetMIDIEnabled(bool enabled) override;
    bool IsMIDIEnabled() const override { return m_record.Load().midiEnabled; }
    int GetType() const override { return m_record.Load().type; }
    void SetType(int type) override;
    int GetChannel() const override { return m_record.Load().channel; }
    void SetChannel(int channel) override;
    int GetNumber() const override { return m_record.Load().number; }
    void SetNumber(int number) override;
    Core::IEventProvider* GetChangedEvent() override { return &m_changedEvent; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    using SRecord = SMIDITriggerRecord;
    template <class T>
    void Store(T SRecord::*field, T value);

    System::TLatchedRecord<SRecord> m_record;
    System::CMTEventProvider m_changedEvent;
};

} // namespace Tovik::Audio::Plugin
