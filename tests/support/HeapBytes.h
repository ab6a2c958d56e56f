#pragma once

#include "system/HeapBytes.h"

#include <atomic>
#include <chrono>
#include <thread>

// The bytes the heap holds for the program now, for tests that bound what an operation keeps.
namespace Tovik::Testing {

inline long long LiveHeapBytes() {
    return System::HeapBytesInUse();
}

// The most bytes the heap held above its level at construction while the object lived, sampled
// every millisecond by a thread of its own: an operation that decodes or lays out gigabytes
// holds them for far longer than that, even when it lets them go before it returns.
class CHeapPeak {
public:
    CHeapPeak()
        : m_start(LiveHeapBytes())
        , m_peak(m_start)
        , m_sampler([this] {
            while (!m_stop.load(std::memory_order_relaxed)) {
                Sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }) {}
    ~CHeapPeak() { Stop(); }
    CHeapPeak(const CHeapPeak&) = delete;
    CHeapPeak& operator=(const CHeapPeak&) = delete;

    // The peak above the start; the sampling ends with the first call.
    long long Stop() {
        if (!m_stop.exchange(true))
            m_sampler.join();
        Sample();
        return m_peak.load() - m_start;
    }

private:
    void Sample() {
        const long long now = LiveHeapBytes();
        long long peak = m_peak.load(std::memory_order_relaxed);
        while (now > peak && !m_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }

    const long long m_start;
    std::atomic<long long> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};

} // namespace Tovik::Testing
