#include "audio/plugin/MIDICCSetting.h"

#include "serialization/DataStream.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Tovik::Audio::Plugin {
namespace {

using DataModel::Objects::EParamValueCurve;

constexpr int kVersion = 3;

constexpr const char* kCurveNames[] = {"Log3", "Log2",   "Log1", "Log0",   "Square Root",
                                       "Log",  "Linear", "Exp",  "Square", "Exp0",
                                       "Exp1", "Exp2",   "Exp3"};
constexpr const char* kTypeNames[] = {"CC", "NoteOnOff", "Note"};
constexpr const char* kTriggerTypeNames[] = {"CC", "NoteOn"};

template <std::size_t N>
int FindName(const char* const (&names)[N], const char* text) {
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
    double read = value;
    if (!stream.ReadDouble(name, read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace

struct CMIDICCSetting::CValues {
    int channel;
    int number;
    bool midiEnabled;
    bool automationEnabled;
    double min;
    double max;
    EParamValueCurve curve;
    int type;

    bool operator==(const CValues&) const = default;
};

CMIDICCSetting::CMIDICCSetting(bool automationEnabled)
    : m_automationEnabled(automationEnabled)
    , m_automationDefault(automationEnabled) {}

CMIDICCSetting::CMIDICCSetting(const IMIDICCSetting& other)
    : m_channel(other.GetChannel())
    , m_number(other.GetNumber())
    , m_midiEnabled(other.IsMIDIEnabled())
    , m_automationEnabled(other.IsAutomationEnabled())
    , m_automationDefault(false)
    , m_min(other.GetMin())
    , m_max(other.GetMax())
    , m_curve(other.GetCurve())
    , m_type(other.GetType()) {}

CMIDICCSetting::CMIDICCSetting(const CMIDICCSetting& other)
    : IMIDICCSetting()
    , Serialization::ISerialize()
    , Serialization::IDeSerialize()
    , Serialization::ISerializable()
    , m_channel(other.m_channel)
    , m_number(other.m_number)
    , m_midiEnabled(other.m_midiEnabled)
    , m_automationEnabled(other.m_automationEnabled)
    , m_automationDefault(other.m_automationDefault)
    , m_min(other.m_min)
    , m_max(other.m_max)
    , m_curve(other.m_curve)
    , m_type(other.m_type) {}

CMIDICCSetting& CMIDICCSetting::operator=(const CMIDICCSetting& other) {
    m_channel = other.m_channel;
    m_number = other.m_number;
    m_midiEnabled = other.m_midiEnabled;
    m_automationEnabled = other.m_automationEnabled;
    m_automationDefault = other.m_automationDefault;
    m_min = other.m_min;
    m_max = other.m_max;
    m_curve = other.m_curve;
    m_type = other.m_type;
    return *this;
}

template <class T>
void CMIDICCSetting::Store(T& field, T value) {
    // Ordered equality: a NaN equals everything and is never stored.
    if (!(value < field) && !(field < value))
        return;
    field = value;
    m_changedEvent.Notify();
}

void CMIDICCSetting::SetMIDIEnabled(bool enabled) {
    Store(m_midiEnabled, enabled);
}

void CMIDICCSetting::SetType(int type) {
    Store(m_type, type);
}

void CMIDICCSetting::SetChannel(int channel) {
    Store(m_channel, channel);
}

void CMIDICCSetting::SetNumber(int number) {
    Store(m_number, number);
}

void CMIDICCSetting::SetAutomationEnabled(bool enabled) {
    Store(m_automationEnabled, enabled);
}

void CMIDICCSetting::SetCurve(EParamValueCurve curve) {
    Store(m_curve, curve);
}

void CMIDICCSetting::SetMin(double min) {
    Store(m_min, min);
}

void CMIDICCSetting::SetMax(double max) {
    Store(m_max, max);
}

CMIDICCSetting::CValues CMIDICCSetting::GetValues() const {
    return {m_channel, m_number, m_midiEnabled, m_automationEnabled, m_min, m_max, m_curve, m_type};
}

bool CMIDICCSetting::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("channel", m_channel);
    ok = stream.WriteInt("version", kVersion) && ok;
    ok = stream.WriteInt("number", m_number) && ok;
    ok = stream.WriteBool("midiEnabled", m_midiEnabled) && ok;
    ok = stream.WriteBool("automationEnabled", m_automationEnabled) && ok;
    if (m_curve >= 0 && m_curve < static_cast<int>(std::size(kCurveNames)))
        ok = stream.WriteString("curve", kCurveNames[m_curve]) && ok;
    else
        ok = false;
    ok = stream.WriteDouble("min", m_min) && ok;
    ok = stream.WriteDouble("max", m_max) && ok;
    if (m_type >= 0 && m_type < static_cast<int>(std::size(kTypeNames)))
        ok = stream.WriteString("type", kTypeNames[m_type]) && ok;
    else
        ok = false;
    return ok;
}

bool CMIDICCSetting::DeSerialize(const Serialization::IReadDataStream& stream) {
    const CValues before = GetValues();
    const bool incremental = stream.IsIncremental();

    int version = 0;
    bool ok = stream.ReadInt("version", version);
    int channel = 0;
    // A channel that no message carries would index past the per-channel tables: the
    // assignment goes off instead (the MIDI switch is read below, so it is forced after).
    bool refuseChannel = false;
    if (stream.ReadInt("channel", channel)) {
        refuseChannel = !IsValidChannel(channel);
        m_channel = refuseChannel ? -1 : channel;
        ok = !refuseChannel && ok;
    } else {
        ok = false;
    }
    ok = stream.ReadInt("number", m_number) && ok;
    if (version >= 3 || incremental) {
        ok = stream.ReadBool("midiEnabled", m_midiEnabled) && ok;
        ok = stream.ReadBool("automationEnabled", m_automationEnabled) && ok;
    } else {
        ok = stream.ReadBool("enabled", m_midiEnabled) && ok;
        m_automationEnabled = m_automationDefault;
    }
    if (refuseChannel)
        m_midiEnabled = false;

    // An incremental state (an undo step) that does not name a known curve keeps the current one.
    const int curve = ReadName(stream, "curve", kCurveNames);
    if (curve >= 0)
        m_curve = static_cast<EParamValueCurve>(curve);
    else if (!incremental)
        m_curve = DataModel::Objects::kParamValueCurveLinear;
    ok = curve >= 0 && ok;
    ok = ReadFinite(stream, "min", m_min) && ok;
    ok = ReadFinite(stream, "max", m_max) && ok;
    if (version >= 2 || incremental) {
        const int type = ReadName(stream, "type", kTypeNames);
        if (type >= 0)
            m_type = type;
        ok = type >= 0 && ok;
    }

    if (!(GetValues() == before))
        m_changedEvent.Notify();
    return ok;
}

CMIDIActionTriggerSetting::CMIDIActionTriggerSetting(const IMIDIActionTriggerSetting& other)
    : IMIDIActionTriggerSetting()
    , Serialization::ISerialize()
    , Serialization::IDeSerialize()
    , Serialization::ISerializable()
    , m_type(other.GetType())
    , m_channel(other.GetChannel())
    , m_number(other.GetNumber())
    , m_midiEnabled(other.IsMIDIEnabled()) {}

CMIDIActionTriggerSetting&
CMIDIActionTriggerSetting::operator=(const IMIDIActionTriggerSetting& other) {
    m_type = other.GetType();
    m_channel = other.GetChannel();
    m_number = other.GetNumber();
    m_midiEnabled = other.IsMIDIEnabled();
    return *this;
}

template <class T>
void CMIDIActionTriggerSetting::Store(T& field, T value) {
    if (field == value)
        return;
    field = value;
    m_changedEvent.Notify();
}

void CMIDIActionTriggerSetting::SetMIDIEnabled(bool enabled) {
    Store(m_midiEnabled, enabled);
}

void CMIDIActionTriggerSetting::SetType(int type) {
    Store(m_type, type);
}

void CMIDIActionTriggerSetting::SetChannel(int channel) {
    Store(m_channel, channel);
}

void CMIDIActionTriggerSetting::SetNumber(int number) {
    Store(m_number, number);
}

bool CMIDIActionTriggerSetting::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("channel", m_channel);
    ok = stream.WriteInt("number", m_number) && ok;
    ok = stream.WriteBool("midiEnabled", m_midiEnabled) && ok;
    if (m_type >= 0 && m_type < static_cast<int>(std::size(kTriggerTypeNames)))
        ok = stream.WriteString("type", kTriggerTypeNames[m_type]) && ok;
    else
        ok = false;
    return ok;
}

bool CMIDIActionTriggerSetting::DeSerialize(const Serialization::IReadDataStream& stream) {
    const int type = m_type;
    const int channel = m_channel;
    const int number = m_number;
    const bool midiEnabled = m_midiEnabled;

    int readChannel = 0;
    bool ok = stream.ReadInt("channel", readChannel);
    const bool refuseChannel = ok && !IsValidChannel(readChannel);
    if (ok)
        m_channel = refuseChannel ? -1 : readChannel;
    ok = !refuseChannel && ok;
    ok = stream.ReadInt("number", m_number) && ok;
    ok = stream.ReadBool("midiEnabled", m_midiEnabled) && ok;
    if (refuseChannel)
        m_midiEnabled = false;
    const int readType = ReadName(stream, "type", kTriggerTypeNames);
    if (readType >= 0)
        m_type = readType;
    ok = readType >= 0 && ok;

    if (type != m_type || channel != m_channel || number != m_number ||
        midiEnabled != m_midiEnabled)
        m_changedEvent.Notify();
    return ok;
}

} // namespace Tovik::Audio::Plugin
