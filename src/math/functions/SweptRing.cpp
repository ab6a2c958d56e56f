#include "math/functions/SweptRing.h"

#include "serialization/DataStream.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Tovik::Math::Detail {

namespace {

constexpr int MaxRingSizeLog2 = 30;

bool IsPowerOfTwo(std::int64_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

std::string ItemName(const char* itemName, int index) {
    return std::string(itemName) + std::to_string(index);
}

} // namespace

int GetSweptRingSize(unsigned requested) {
    if (requested >= 2 && IsPowerOfTwo(requested))
        return requested >= (1u << MaxRingSizeLog2) ? 1 << MaxRingSizeLog2
                                                    : static_cast<int>(requested);
    // The next power of two above: 2 raised to floor(log2 k) + 1.
    unsigned k = requested == 0 ? 1 : requested;
    int halvings = 0;
    while (k > 1) {
        k /= 2;
        ++halvings;
    }
    const int exponent = halvings + 1 > MaxRingSizeLog2 ? MaxRingSizeLog2 : halvings + 1;
    return 1 << exponent;
}

bool IsSweptRingConsistent(int valuesSize, int timesSize, const SSweptCounters& counters) {
    if (valuesSize != timesSize)
        return false;
    if (valuesSize == 0 && counters.mask == 0)
        return counters.pointsCount == 0 && counters.currentIndex == -1;
    const std::int64_t size = static_cast<std::int64_t>(counters.mask) + 1;
    if (size < 2 || !IsPowerOfTwo(size) || size != valuesSize)
        return false;
    // The stored counters must stay inside the ring, or evaluation would read past it.
    if (counters.currentIndex < -1 || counters.currentIndex > counters.mask)
        return false;
    if (counters.pointsCount < 0 || counters.pointsCount > size)
        return false;
    return counters.currentIndex != -1 || counters.pointsCount == 0;
}

int AddSweptSample(CDoubleRing& times, SSweptCounters& counters, double time) {
    const int size = times.GetSize();
    if (size == 0 || std::isnan(time))
        return -1;
    int& c = counters.currentIndex;
    const int m = counters.mask;
    if (c != -1 && !(time > times[c & m]))
        return -1;
    counters.pointsCount = counters.pointsCount + 1 < size ? counters.pointsCount + 1 : size;
    c = (c + 1) & m;
    times[c] = time;
    const int n = counters.pointsCount;
    if (n > 1) {
        // The count goes through single precision, as the stored rates always did.
        const double intervals = static_cast<double>(static_cast<float>(n - 1));
        counters.pointsPerSecond = intervals / (times[c] - times[(c - n + 1) & m]);
    }
    return c;
}

ESweptLookup LocateSweptTime(const CDoubleRing& times, const SSweptCounters& counters, double x,
                             int& lower, int& upper, double& fraction) {
    const int n = counters.pointsCount;
    const int c = counters.currentIndex;
    const int m = counters.mask;
    if (n == 0)
        return ESweptLookup::Default;
    if (x >= 0.0)
        return ESweptLookup::Newest;
    if (n == 1)
        return ESweptLookup::Default;

    const int lo = c - n; // just before the oldest sample; not masked
    // The guess from the sample rate, clamped to the retained samples before the conversion to
    // an integer (a NaN offset or rate, or a huge one, would not convert).
    double guess = x * counters.pointsPerSecond + 0.5;
    const double lowest = static_cast<double>(1 - n);
    if (!(guess >= lowest))
        guess = lowest;
    if (guess > 0.0)
        guess = 0.0;
    int i = c + static_cast<int>(guess);

    const double t = times[c] + x;
    while (i < c - 1 && t > times[i & m])
        ++i;
    while (i > lo && !(t >= times[i & m]))
        --i;
    if (i <= lo)
        return ESweptLookup::Default;
    // An offset too small to move off the newest time lands on the newest sample; the slot after
    // it is the oldest sample or not yet written, and must not take part.
    if (i >= c)
        return ESweptLookup::Newest;
    lower = i & m;
    upper = (i + 1) & m;
    fraction = (t - times[lower]) / (times[upper] - times[lower]);
    return ESweptLookup::Between;
}

bool CDoubleRingSerializer::Serialize(Serialization::IWriteDataStream& stream) const {
    const int size = m_ring.GetSize();
    bool ok = stream.WriteInt((std::string(m_itemName) + "Count").c_str(), size);
    for (int i = 0; i < size; ++i)
        ok = stream.WriteDouble(ItemName(m_itemName, i).c_str(), m_ring[i]) && ok;
    return ok;
}

bool CDoubleRingDeSerializer::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    int count = 0;
    if (!stream.ReadInt((std::string(m_itemName) + "Count").c_str(), count)) {
        if (!incremental)
            return false;
        count = m_ring.GetSize();
    }
    if (count < 0)
        return false;

    bool ok = true;
    int index = 0;
    for (; index < m_ring.GetSize() && index < count; ++index)
        ok = stream.ReadDouble(ItemName(m_itemName, index).c_str(), m_ring[index]) && ok;
    // New slots exist only as far as the stream holds them, whatever the count claims.
    for (; index < count; ++index) {
        double value = 0.0;
        if (!stream.ReadDouble(ItemName(m_itemName, index).c_str(), value)) {
            ok = false;
            break;
        }
        m_ring.SetSize(index + 1, false);
        m_ring[index] = value;
    }
    if (m_ring.GetSize() > count)
        m_ring.SetSize(count, true);
    return ok || incremental;
}

bool WriteSweptCounters(Serialization::IWriteDataStream& stream, const SSweptCounters& counters) {
    bool ok = stream.WriteInt("currentIndex", counters.currentIndex);
    ok = stream.WriteInt("mask", counters.mask) && ok;
    ok = stream.WriteInt("pointsCount", counters.pointsCount) && ok;
    ok = stream.WriteDouble("duration", counters.duration) && ok;
    ok = stream.WriteDouble("pointsPerSecond", counters.pointsPerSecond) && ok;
    return ok;
}

int ReadSweptCounters(const Serialization::IReadDataStream& stream, SSweptCounters& counters) {
    const bool incremental = stream.IsIncremental();
    int read = 0;
    auto readInt = [&](const char* name, int& value) {
        if (stream.ReadInt(name, value))
            ++read;
        else if (!incremental)
            value = 0;
    };
    auto readDouble = [&](const char* name, double& value) {
        if (stream.ReadDouble(name, value))
            ++read;
        else if (!incremental)
            value = 0.0;
    };
    readInt("currentIndex", counters.currentIndex);
    readInt("mask", counters.mask);
    readInt("pointsCount", counters.pointsCount);
    readDouble("duration", counters.duration);
    readDouble("pointsPerSecond", counters.pointsPerSecond);
    return read;
}

} // namespace Tovik::Math::Detail
