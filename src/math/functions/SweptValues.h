#pragma once

#include "math/functions/Function.h"
#include "math/functions/SweptRing.h"

namespace Tovik::Math {

// The recent history of one value as a curve over time: (time, value) samples in a ring of a
// power-of-two size, answered for a time offset x in seconds from the newest sample (0 or more:
// the newest value; negative: the past, by linear interpolation between the two samples around
// it; before the oldest sample, or without samples: the default value). The data model's curve
// that records a parameter over time adds a sample on each tick of its timer.
//
// Evaluate only reads and allocates nothing; SetBufferSize, AddPoint, the setters and DeSerialize
// change the object and must not overlap any other call on it (its owner arranges that).
// AddPoint is constant time and allocates nothing.
class CSweptValues : public virtual IFunction {
public:
    static constexpr const char* ClassGUID = "{852FDB81-5DDA-4440-9598-AF98A8CFBC3D}";

    // No ring yet (capacity 0): evaluates to the default value 0 and refuses samples until
    // SetBufferSize.
    CSweptValues() = default;
    CSweptValues(const CSweptValues& other);
    CSweptValues& operator=(const CSweptValues&) = delete;

    // Forgets every sample and sets up an empty ring of n rounded up to a power of two of at
    // least 2 (at most 2^30).
    void SetBufferSize(unsigned n);
    // Appends a sample; false, changing nothing, when there is no ring yet or time is NaN or not
    // later than the newest sample's. Once the ring is full each sample replaces the oldest.
    bool AddPoint(double time, double value);
    void SetDuration(double seconds);
    void SetDefaultValue(double value) { m_defaultValue = value; }

    double Evaluate(double x) const override;
    IFunction* Clone() const override;
    const char* GetClassGUID() const override { return ClassGUID; }
    // "version", the rings "values" (item "value") and "times" (item "time"), the counters and
    // "defaultValue".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Replaces the whole state. A stored ring that is inconsistent (sizes, mask or counters that
    // do not fit) is discarded: the object is left without ring and with the default value 0.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    void Discard();

    double m_defaultValue = 0.0;
    Detail::CDoubleRing m_values;
    Detail::CDoubleRing m_times;
    Detail::SSweptCounters m_counters;
};

} // namespace Tovik::Math
