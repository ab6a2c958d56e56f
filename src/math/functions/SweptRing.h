#pragma once

#include "core/DynamicVector.h"
#include "serialization/Serialize.h"

// The ring of recent (time, value) samples shared by the swept values and the swept curves: the
// counters, the capacity rule, the sample append, the search of a time offset and the stored
// form of the counters and of the double rings. Private to those two classes.

namespace Tovik::Math::Detail {

using CDoubleRing = Core::TDynamicVector<double, Core::CExpGrowthStrategy, Core::TMemoryCopier>;

struct SSweptCounters {
    // Ring index of the newest sample; -1 when none was added since the ring was set up.
    int currentIndex = -1;
    // The ring's size minus 1 (a power of two, at least 2, once a ring is set up).
    int mask = 0;
    // Retained samples, at most the ring's size; they sit at currentIndex - pointsCount + 1 to
    // currentIndex (masked), oldest first, with strictly increasing times.
    int pointsCount = 0;
    // Seconds, stored for the owner; the evaluation does not use it.
    double duration = 0.0;
    // The average sample rate of the retained samples: where to start looking for a time.
    double pointsPerSecond = 0.0;
};

// The ring size for a requested one: a power of two of at least 2 (0 and 1 give 2, 3 gives 4,
// 8 stays 8), at most 2^30.
int GetSweptRingSize(unsigned requested);

// Whether the rings and counters describe a ring that evaluation can walk safely: both rings of
// the size mask + 1, a power of two of at least 2, and counters inside it. The empty ring of a
// fresh object (no rings, mask 0, no sample, currentIndex -1) is consistent too.
bool IsSweptRingConsistent(int valuesSize, int timesSize, const SSweptCounters& counters);

// Advances the ring for a sample at time and stores the time; returns the ring index where the
// caller stores the value, or -1 when the sample is refused: no ring yet, a NaN time, or a time
// not later than the newest one.
int AddSweptSample(CDoubleRing& times, SSweptCounters& counters, double time);

enum class ESweptLookup { Default, Newest, Between };

// Where the time offset x (seconds from the newest sample; 0 or more is the newest, negative the
// past, NaN nothing) falls: before the oldest sample or without samples (Default), on the newest
// (Newest), or between the samples at ring indices lower and upper, at fraction of the way.
ESweptLookup LocateSweptTime(const CDoubleRing& times, const SSweptCounters& counters, double x,
                             int& lower, int& upper, double& fraction);

// The stored ring of doubles: itemName + "Count", then itemName + index for every slot.
class CDoubleRingSerializer : public virtual Serialization::ISerialize {
public:
    CDoubleRingSerializer(const CDoubleRing& ring, const char* itemName)
        : m_ring(ring)
        , m_itemName(itemName) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

private:
    const CDoubleRing& m_ring;
    const char* m_itemName;
};

// Reads a stored ring of doubles in the container manner: the slots present are read in place,
// new slots are added only as far as the stream holds them, and the ring is cut to the stored
// count. A missing count fails on a complete stream and keeps the ring on an incremental one.
class CDoubleRingDeSerializer : public virtual Serialization::IDeSerialize {
public:
    CDoubleRingDeSerializer(CDoubleRing& ring, const char* itemName)
        : m_ring(ring)
        , m_itemName(itemName) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    CDoubleRing& m_ring;
    const char* m_itemName;
};

// "currentIndex", "mask", "pointsCount", "duration" and "pointsPerSecond", in this order.
bool WriteSweptCounters(Serialization::IWriteDataStream& stream, const SSweptCounters& counters);
// Reads the five counters; each one missing becomes 0 on a complete stream and stays on an
// incremental one. Returns how many were read.
int ReadSweptCounters(const Serialization::IReadDataStream& stream, SSweptCounters& counters);

} // namespace Tovik::Math::Detail
