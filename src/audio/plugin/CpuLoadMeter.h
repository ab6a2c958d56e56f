#pragma once

#include "core/threads/PreciseCPUWatch.h"

#include <atomic>

namespace Tovik::Audio::Plugin {

// The processing load of a plug-in instance: how long a block took against how long it lasts
// (1.0 means the block took its own duration), smoothed so that the old value's weight falls to
// a tenth in 1.5 seconds, and a peak that holds for about 2 seconds before it follows the load
// down again. A load above 1.0 latches the overload flag for good.
//
// Threads: Start, Stop and Update run on the audio thread (under the instance's processing lock)
// and neither allocate nor block; the loads are read from the editor's thread (atomics).
class CCpuLoadMeter {
public:
    CCpuLoadMeter() = default;
    CCpuLoadMeter(const CCpuLoadMeter&) = delete;
    CCpuLoadMeter& operator=(const CCpuLoadMeter&) = delete;

    void Start() noexcept { m_watch.Start(); }
    // Freezes the block's time; does nothing when not started.
    void Stop() noexcept { m_watch.Stop(); }
    bool IsRunning() const noexcept { return m_watch.IsRunning(); }

    // Measures the block timed by the last Start and Stop. Nothing for an empty block or a sample
    // rate that is not positive.
    void Update(int samplesCount, double sampleRate) noexcept;
    // The same with the block's processing time given, in seconds.
    void Update(double elapsedSeconds, int samplesCount, double sampleRate) noexcept;

    double GetLoad() const noexcept { return m_load.load(std::memory_order_relaxed); }
    double GetPeak() const noexcept { return m_peak.load(std::memory_order_relaxed); }
    bool IsOverloaded() const noexcept { return m_overloaded.load(std::memory_order_relaxed); }

private:
    System::CPreciseCPUWatch m_watch;
    int m_peakHoldCount = 0;
    std::atomic<double> m_peak{0.0};
    std::atomic<double> m_load{0.0};
    std::atomic<bool> m_overloaded{false};
};

} // namespace Tovik::Audio::Plugin
