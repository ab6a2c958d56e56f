/*
 * Keeps recent samples of one value in two parallel rings, one of values and one of times, that
 * share a single set of counters. SetBufferSize has to run before AddPoint can store anything.
 * AddPoint advances the shared ring and Evaluate turns a time offset into ring indices, both
 * through the Detail helpers. Serialize and DeSerialize use the same item names, and a restored
 * state is checked before it is kept.
 */
#include "math/functions/SweptValues.h"

#include "core/runtime/ObjectsFactory.h"
#include "serialization/DataStream.h"

namespace Tovik::Math {

CSweptValues::CSweptValues(const CSweptValues& other)
    : m_defaultValue(other.m_defaultValue)
    , m_values(other.m_values)
    , m_times(other.m_times)
    , m_counters(other.m_counters) {}

void CSweptValues::SetBufferSize(unsigned n) {
    m_values.SetSize(0, true);
    m_times.SetSize(0, true);
    const int size = Detail::GetSweptRingSize(n);
    m_values.SetSize(size, true);
    m_times.SetSize(size, true);
    // The whole ring is stored, unfilled slots included, so none is left uninitialised.
    for (int i = 0; i < size; ++i)
        m_values[i] = m_times[i] = 0.0;
    m_counters.pointsCount = 0;
    // Works as a wrap-around mask because size is a power of two: size 8 gives mask 7, so index 8
    // wraps to 0.
    m_counters.mask = size - 1;
    m_counters.currentIndex = -1;
}

bool CSweptValues::AddPoint(double time, double value) {
    const int index = Detail::AddSweptSample(m_times, m_counters, time);
    if (index < 0)
        return false;
    // The helper has already advanced the counters and stored the time, so the value must go into
    // the same slot to keep the pair together.
    m_values[index] = value;
    return true;
}

void CSweptValues::SetDuration(double seconds) {
    if (seconds != m_counters.duration)
        m_counters.duration = seconds;
}

double CSweptValues::Evaluate(double x) const {
    int lower = 0;
    int upper = 0;
    double fraction = 0.0;
    switch (Detail::LocateSweptTime(m_times, m_counters, x, lower, upper, fraction)) {
    case Detail::ESweptLookup::Newest:
        return m_values[m_counters.currentIndex];
    case Detail::ESweptLookup::Between: {
        const double a = m_values[lower];
        const double b = m_values[upper];
        // With a = 2, b = 6 and fraction 0.25 this gives 0.25 * 4 + 2 = 3.
        return fraction * (b - a) + a;
    }
    case Detail::ESweptLookup::Default:
        break;
    }
    return m_defaultValue;
}

IFunction* CSweptValues::Clone() const {
    return new CSweptValues(*this);
}

bool CSweptValues::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("version", 1);
    ok = stream.WriteObject("values", Detail::CDoubleRingSerializer(m_values, "value")) && ok;
    ok = stream.WriteObject("times", Detail::CDoubleRingSerializer(m_times, "time")) && ok;
    ok = Detail::WriteSweptCounters(stream, m_counters) && ok;
    ok = stream.WriteDouble("defaultValue", m_defaultValue) && ok;
    return ok;
}

bool CSweptValues::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    int version = 0;
    int read = stream.ReadInt("version", version) ? 1 : 0;
    Detail::CDoubleRingDeSerializer valuesReader(m_values, "value");
    read += stream.ReadObject("values", valuesReader) ? 1 : 0;
    Detail::CDoubleRingDeSerializer timesReader(m_times, "time");
    read += stream.ReadObject("times", timesReader) ? 1 : 0;
    read += Detail::ReadSweptCounters(stream, m_counters);
    if (stream.ReadDouble("defaultValue", m_defaultValue))
        ++read;
    else if (!incremental)
        m_defaultValue = 0.0;

    // Evaluate indexes the rings without bounds checks of its own, so rings and counters that
    // disagree must not survive loading.
    if (!Detail::IsSweptRingConsistent(m_values.GetSize(), m_times.GetSize(), m_counters)) {
        Discard();
        return incremental;
    }
    // Nine is version, two rings, five counters and the default value; an incremental stream may
    // leave some out.
    return read == 9 || incremental;
}

void CSweptValues::Discard() {
    m_values.SetSize(0, true);
    m_times.SetSize(0, true);
    m_counters.currentIndex = -1;
    m_counters.mask = 0;
    m_counters.pointsCount = 0;
    m_defaultValue = 0.0;
}

} // namespace Tovik::Math

// Stands at global scope because a template can only be explicitly instantiated from a namespace
// that encloses its own.
template class Tovik::Runtime::TStaticFactory<Tovik::Math::CSweptValues, Tovik::Math::IFunction>;
