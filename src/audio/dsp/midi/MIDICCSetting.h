#pragma once

#include "datamodel/info/ParamValueCurves.h"

namespace Tovik::Core {
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {

// How MIDI drives one parameter (or how a parameter drives MIDI): which controller on which
// channel, whether the binding is on, whether the host may automate the parameter, and the
// response curve and value range through which controller values map to parameter values
// (see NormalizedToParamValue). Channels: 0 any channel, 1 to 16 that channel, -1 none.
// Controller numbers 0 to 127. Types: 0 control change, 1 note on/off, 2 note.
//
// One reading of every value of an assignment, taken together.
struct SMIDICCRecord {
    bool midiEnabled = false;
    bool automationEnabled = false;
    int type = 0;
    int channel = 0;
    int number = 0;
    DataModel::Objects::EParamValueCurve curve = DataModel::Objects::kParamValueCurveLinear;
    double min = 0.0;
    double max = 0.0;
};

// Setters store and notify the changed event only when the value changes; doubles compare as
// ordered, so a NaN is never stored. Each implementation states its thread rules.
class IMIDICCSetting {
public:
    // Every value at once. An implementation that other threads write while one reads returns
    // a record that some writer stored whole; this default reads the values one by one.
    virtual SMIDICCRecord GetRecord() const {
        return {IsMIDIEnabled(), IsAutomationEnabled(),
                GetType(),       GetChannel(),
                GetNumber(),     GetCurve(),
                GetMin(),        GetMax()};
    }
    // Every value at once, as one change (one notification when it changes anything): the way
    // to write an assignment that other threads read, since a reader of GetRecord then sees the
    // old record or the new one, never the type, number and channel of two. An implementation
    // that other threads read publishes it whole; this default writes the values one by one.
    virtual void SetRecord(const SMIDICCRecord& record) {
        SetType(record.type);
        SetChannel(record.channel);
        SetNumber(record.number);
        SetMIDIEnabled(record.midiEnabled);
        SetAutomationEnabled(record.automationEnabled);
        SetCurve(record.curve);
        SetMin(record.min);
        SetMax(record.max);
    }

    virtual void SetMIDIEnabled(bool enabled) = 0;
    virtual bool IsMIDIEnabled() const = 0;
    virtual int GetType() const = 0;
    virtual void SetType(int type) = 0;
    virtual int GetChannel() const = 0;
    virtual void SetChannel(int channel) = 0;
    virtual int GetNumber() const = 0;
    virtual void SetNumber(int number) = 0;
    virtual void SetAutomationEnabled(bool enabled) = 0;
    virtual bool IsAutomationEnabled() const = 0;
    virtual DataModel::Objects::EParamValueCurve GetCurve() const = 0;
    virtual void SetCurve(DataModel::Objects::EParamValueCurve curve) = 0;
    // Parameter values at the low and the high end of the controller range (in either order).
    virtual double GetMin() const = 0;
    virtual void SetMin(double min) = 0;
    virtual double GetMax() const = 0;
    virtual void SetMax(double max) = 0;
    virtual Core::IEventProvider* GetChangedEvent() = 0;
    virtual ~IMIDICCSetting() = default;
};

} // namespace Tovik::Audio::Plugin
