/*
 * Keeps the assignment of a MIDI controller or an action trigger, and converts it to and from a
 * stream in which curves and types are stored by name. The fields of a setting live in one record
 * that is loaded and replaced whole. Field setters, SetRecord and DeSerialize go through the
 * record's Update with an equality test, and the changed event fires when Update returns true.
 * DeSerialize edits a copy of the current record, then hands it to SetRecord.
 */
#include "audio/plugin/MIDICCSetting.h"

#include "serialization/DataStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>

namespace Tovik::Audio::Plugin {
namespace {

using DataModel::Objects::EParamValueCurve;

// DeSerialize reads "type" from version 2 on and two separate enable switches from version 3 on; a
// complete older state has a single "enabled" entry instead.
constexpr int kMIDICCSettingVersion = 3;

// A name's position is the numeric value of its curve and the text goes into saved states, so
// reordering or renaming a row changes what existing states mean.
constexpr const char* kCurveNames[] = {"Log3", "Log2",   "Log1", "Log0",   "Square Root",
                                       "Log",  "Linear", "Exp",  "Square", "Exp0",
                                       "Exp1", "Exp2",   "Exp3"};
// What every response list shows for each curve, row for row with the stored names.
constexpr const char* kCurveLabels[] = {"Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1",
                                        "Fast",   "Linear", "Slow",   "Slow 1", "Slow 2",
                                        "Slow 3", "Slow 4", "Slow 5"};
static_assert(std::size(kCurveLabels) == std::size(kCurveNames));
// Catches a curve added without a name; it cannot catch rows in the wrong order.
static_assert(std::size(kCurveNames) == DataModel::Objects::kParamValueCurvesCount);
constexpr const char* kTypeNames[] = {"CC", "NoteOnOff", "Note"};
constexpr const char* kTriggerTypeNames[] = {"CC", "NoteOn"};

template <std::size_t N>
int FindName(const char* const (&names)[N], const char* text) {
    // The match is exact and case-sensitive, and text must not be null.
    for (std::size_t i = 0; i < N; ++i) {
        if (std::strcmp(names[i], text) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Reads a text entry and looks it up in the table: its index, or -1 when the entry is missing or
// names nothing there.
template <std::size_t N>
int ReadName(const Serialization::IReadDataStream& stream, const char* name,
             const char* const (&names)[N]) {
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return -1;
    std::unique_ptr<char[]> owned(text);
    return FindName(names, text);
}

// -1 (none), 0 (any) and 1 to 16: every channel a setting may hold.
bool IsValidChannel(int channel) {
    return channel >= -1 && channel <= 16;
}

bool ReadFinite(const Serialization::IReadDataStream& stream, const char* name, double& value) {
    // Reading into a local keeps the caller's value intact when the entry turns out to be infinite
    // or NaN.
    double read = value;
    if (!stream.ReadDouble(name, read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// Ordered equality: a NaN equals everything and is never stored.
template <class T>
bool Same(T a, T b) {
    return !(a < b) && !(b < a);
}

// Update gets this as its equality test, so a field added to the record must be compared here too,
// or a change to it alone would count as none.
bool SameRecord(const SMIDICCRecord& a, const SMIDICCRecord& b) {
    return a.midiEnabled == b.midiEnabled && a.automationEnabled == b.automationEnabled &&
           a.type == b.type && a.channel == b.channel && a.number == b.number &&
           a.curve == b.curve && Same(a.min, b.min) && Same(a.max, b.max);
}

} // namespace

const char* GetParamValueCurveLabel(EParamValueCurve curve) {
    const int row = static_cast<int>(curve);
    return row >= 0 && row < static_cast<int>(std::size(kCurveLabels)) ? kCurveLabels[row]
                                                                       : nullptr;
}

const char* GetParamValueCurveItemLabel(int item, bool output) {
    if (item < 0 || item >= static_cast<int>(std::size(kCurveLabels)))
        return nullptr;
    const int last = static_cast<int>(std::size(kCurveLabels)) - 1;
    // Output lists run backwards. With 13 rows last is 12, so item 0 shows row 12, "Slow 5", and
    // item 5 shows row 7, "Slow" instead of "Fast"; item 6 is "Linear" both ways.
    return kCurveLabels[output ? last - item : item];
}

// The argument is kept besides being stored in the record, because DeSerialize needs it again for
// states that have no automation switch.
CMIDICCSetting::CMIDICCSetting(bool automationEnabled)
    : m_automationDefault(automationEnabled) {
    SMIDICCRecord record;
    record.automationEnabled = automationEnabled;
    m_record.Store(record);
}

// Only the record is taken through the interface, so the automation default becomes false: a
// complete state older than version 3 read into this object turns automation off.
CMIDICCSetting::CMIDICCSetting(const IMIDICCSetting& other)
    : m_record(other.GetRecord())
    , m_automationDefault(false) {}

CMIDICCSetting::CMIDICCSetting(const CMIDICCSetting& other)
    : IMIDICCSetting()
    , Serialization::ISerialize()
    , Serialization::IDeSerialize()
    , Serialization::ISerializable()
    , m_record(other.GetRecord())
    , m_automationDefault(other.m_automationDefault) {}

// Writes the record with Store and does not raise the changed event, unlike SetRecord. The
// automation default travels along here.
CMIDICCSetting& CMIDICCSetting::operator=(const CMIDICCSetting& other) {
    m_record.Store(other.GetRecord());
    m_automationDefault = other.m_automationDefault;
    return *this;
}

// T is deduced from the member pointer and from the value, so both must have exactly the same
// type, as EParamValueCurve does in SetCurve.
template <class T>
void CMIDICCSetting::Store(T SMIDICCRecord::*field, T value) {
    if (m_record.Update([&](SMIDICCRecord& record) { record.*field = value; }, SameRecord))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetRecord(const SMIDICCRecord& record) {
    if (m_record.Update([&](SMIDICCRecord& current) { current = record; }, SameRecord))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetMIDIEnabled(bool enabled) {
    Store(&SMIDICCRecord::midiEnabled, enabled);
}

void CMIDICCSetting::SetType(int type) {
    Store(&SMIDICCRecord::type, type);
}

void CMIDICCSetting::SetChannel(int channel) {
    Store(&SMIDICCRecord::channel, channel);
}

void CMIDICCSetting::SetNumber(int number) {
    Store(&SMIDICCRecord::number, number);
}

void CMIDICCSetting::SetAutomationEnabled(bool enabled) {
    Store(&SMIDICCRecord::automationEnabled, enabled);
}

void CMIDICCSetting::SetCurve(EParamValueCurve curve) {
    Store(&SMIDICCRecord::curve, curve);
}

void CMIDICCSetting::SetMin(double min) {
    Store(&SMIDICCRecord::min, min);
}

void CMIDICCSetting::SetMax(double max) {
    Store(&SMIDICCRecord::max, max);
}

bool CMIDICCSetting::Serialize(Serialization::IWriteDataStream& stream) const {
    // One snapshot serves the whole write, so the entries belong together even if a setter runs
    // meanwhile.
    const SMIDICCRecord r = GetRecord();
    bool ok = stream.WriteInt("channel", r.channel);
    // The call stands left of && so that it still runs after an earlier write has failed; the
    // result only remembers the failure.
    ok = stream.WriteInt("version", kMIDICCSettingVersion) && ok;
    ok = stream.WriteInt("number", r.number) && ok;
    ok = stream.WriteBool("midiEnabled", r.midiEnabled) && ok;
    ok = stream.WriteBool("automationEnabled", r.automationEnabled) && ok;
    // The range check guards the table lookup. A curve outside it writes no entry and makes the
    // result false.
    if (r.curve >= 0 && r.curve < static_cast<int>(std::size(kCurveNames)))
        ok = stream.WriteString("curve", kCurveNames[r.curve]) && ok;
    else
        ok = false;
    ok = stream.WriteDouble("min", r.min) && ok;
    ok = stream.WriteDouble("max", r.max) && ok;
    if (r.type >= 0 && r.type < static_cast<int>(std::size(kTypeNames)))
        ok = stream.WriteString("type", kTypeNames[r.type]) && ok;
    else
        ok = false;
    return ok;
}

bool CMIDICCSetting::DeSerialize(const Serialization::IReadDataStream& stream) {
    // Read into a copy and published at once: the audio thread never sees half a record.
    SMIDICCRecord r = GetRecord();
    const bool incremental = stream.IsIncremental();

    // Starting from 0, a state without a version is treated as the oldest layout, and the missing
    // entry also makes the result false.
    int version = 0;
    bool ok = stream.ReadInt("version", version);
    int channel = 0;
    // A channel that no message carries would index past the per-channel tables: the
    // assignment goes off instead (the MIDI switch is read below, so it is forced after).
    bool refuseChannel = false;
    if (stream.ReadInt("channel", channel)) {
        refuseChannel = !IsValidChannel(channel);
        r.channel = refuseChannel ? -1 : channel;
        ok = !refuseChannel && ok;
    } else {
        ok = false;
    }
    ok = stream.ReadInt("number", r.number) && ok;
    // An incremental stream is read in the current layout whatever version it carries.
    if (version >= 3 || incremental) {
        ok = stream.ReadBool("midiEnabled", r.midiEnabled) && ok;
        ok = stream.ReadBool("automationEnabled", r.automationEnabled) && ok;
    } else {
        // The single old switch becomes the MIDI switch, and automation takes the default given at
        // construction.
        ok = stream.ReadBool("enabled", r.midiEnabled) && ok;
        r.automationEnabled = m_automationDefault;
    }
    // A stored channel of 17 therefore ends as channel -1 with MIDI off and a false result, even
    // if the state says MIDI is on.
    if (refuseChannel)
        r.midiEnabled = false;

    // An incremental state (an undo step) that does not name a known curve keeps the current one.
    const int curve = ReadName(stream, "curve", kCurveNames);
    if (curve >= 0)
        r.curve = static_cast<EParamValueCurve>(curve);
    else if (!incremental)
        r.curve = DataModel::Objects::kParamValueCurveLinear;
    ok = curve >= 0 && ok;
    ok = ReadFinite(stream, "min", r.min) && ok;
    ok = ReadFinite(stream, "max", r.max) && ok;
    // A complete version 1 state keeps the current type, and the lack of that entry is no failure.
    if (version >= 2 || incremental) {
        const int type = ReadName(stream, "type", kTypeNames);
        if (type >= 0)
            r.type = type;
        ok = type >= 0 && ok;
    }

    // Publishes even when ok is false: the entries that could be read take effect, and the result
    // only reports that something was missing or refused.
    SetRecord(r);
    return ok;
}

CMIDIActionTriggerSetting::CMIDIActionTriggerSetting(const IMIDIActionTriggerSetting& other)
    : IMIDIActionTriggerSetting()
    , Serialization::ISerialize()
    , Serialization::IDeSerialize()
    , Serialization::ISerializable()
    , m_record(other.GetRecord()) {}

CMIDIActionTriggerSetting&
CMIDIActionTriggerSetting::operator=(const IMIDIActionTriggerSetting& other) {
    m_record.Store(other.GetRecord());
    return *this;
}

template <class T>
void CMIDIActionTriggerSetting::Store(T SRecord::*field, T value) {
    // std::equal_to<> compares two records with ==, so SRecord must support that operator.
    if (m_record.Update([&](SRecord& record) { record.*field = value; }, std::equal_to<>()))
        m_changedEvent.Notify();
}

void CMIDIActionTriggerSetting::SetRecord(const SRecord& record) {
    if (m_record.Update([&](SRecord& current) { current = record; }, std::equal_to<>()))
        m_changedEvent.Notify();
}

void CMIDIActionTriggerSetting::SetMIDIEnabled(bool enabled) {
    Store(&SRecord::midiEnabled, enabled);
}

void CMIDIActionTriggerSetting::SetType(int type) {
    Store(&SRecord::type, type);
}

void CMIDIActionTriggerSetting::SetChannel(int channel) {
    Store(&SRecord::channel, channel);
}

void CMIDIActionTriggerSetting::SetNumber(int number) {
    Store(&SRecord::number, number);
}

bool CMIDIActionTriggerSetting::Serialize(Serialization::IWriteDataStream& stream) const {
    const SRecord r = m_record.Load();
    bool ok = stream.WriteInt("channel", r.channel);
    ok = stream.WriteInt("number", r.number) && ok;
    ok = stream.WriteBool("midiEnabled", r.midiEnabled) && ok;
    if (r.type >= 0 && r.type < static_cast<int>(std::size(kTriggerTypeNames)))
        ok = stream.WriteString("type", kTriggerTypeNames[r.type]) && ok;
    else
        ok = false;
    return ok;
}

bool CMIDIActionTriggerSetting::DeSerialize(const Serialization::IReadDataStream& stream) {
    SRecord r = m_record.Load();
    int readChannel = 0;
    bool ok = stream.ReadInt("channel", readChannel);
    // Refusal needs a channel that was actually read. A missing entry keeps the current channel
    // and fails the result, but does not switch MIDI off.
    const bool refuseChannel = ok && !IsValidChannel(readChannel);
    if (ok)
        r.channel = refuseChannel ? -1 : readChannel;
    ok = !refuseChannel && ok;
    ok = stream.ReadInt("number", r.number) && ok;
    ok = stream.ReadBool("midiEnabled", r.midiEnabled) && ok;
    // Has to follow the read of "midiEnabled", which could otherwise switch the refused assignment
    // on again.
    if (refuseChannel)
        r.midiEnabled = false;
    const int readType = ReadName(stream, "type", kTriggerTypeNames);
    // A missing or unknown type keeps the current one, on complete and incremental streams alike.
    if (readType >= 0)
        r.type = readType;
    ok = readType >= 0 && ok;

    SetRecord(r);
    return ok;
}

void CopyMIDICCSettings(const IConstMIDICCSettings& from, IMIDICCSettings& to) {
    // Settings are paired by index up to the shorter list; with 5 sources and 8 destinations, the
    // last 3 destinations stay as they are.
    const int count = std::min(from.GetCount(), to.GetCount());
    for (int i = 0; i < count; ++i) {
        const IMIDICCSetting* source = from.GetItem(i);
        IMIDICCSetting* destination = to.GetItem(i);
        if (!source || !destination)
            continue;
        // Copying through SetRecord lets the destination announce a change, which assigning one
        // setting to another would not do.
        destination->SetRecord(source->GetRecord());
    }
}

} // namespace Tovik::Audio::Plugin
