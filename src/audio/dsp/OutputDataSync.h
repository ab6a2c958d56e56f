#pragma once

#include <atomic>

namespace Tovik::Audio::DSP {

// Paces how often a plug-in publishes its output values (meters, curves) to the host and the
// editor, counted in audio samples: the publication is due once a period of samples has been
// processed since the last one. A filter that paces itself returns its own pacer from
// GetOutputDataSync; otherwise the plug-in core keeps one.
//
// Threads: the counter is advanced, tested and reset by whoever holds the instance's processing
// lock (the audio thread, or the idle watchdog); the refresh rate may be set from any thread.
// Nothing here allocates or blocks.
class IOutputDataSync {
public:
    // The counter has reached the period.
    virtual bool IsSyncDue() const = 0;
    virtual void ResetCounter() = 0;
    // Publications per second; the period follows at once, the counter is left as it is. A rate
    // of 0 (or one that is not a positive number) makes every test due.
    virtual void SetRefreshRate(double rate) = 0;
    virtual double GetRefreshRate() const = 0;
    virtual ~IOutputDataSync() = default;
};

// The plug-in core's pacer. Starts with everything at 0 (due at once).
class COutputDataSync : public IOutputDataSync {
public:
    COutputDataSync() = default;
    COutputDataSync(const COutputDataSync&) = delete;
    COutputDataSync& operator=(const COutputDataSync&) = delete;

    bool IsSyncDue() const override { return m_counter.load() >= m_period.load(); }
    void ResetCounter() override { m_counter.store(0); }
    void SetRefreshRate(double rate) override {
        m_refreshRate.store(rate);
        m_period.store(Period(m_sampleRate.load(), rate));
    }
    double GetRefreshRate() const override { return m_refreshRate.load(); }

    // Saturates, so an instance that never publishes cannot wrap its counter round.
    void AddSamples(int count) {
        if (count <= 0)
            return;
        const int counter = m_counter.load();
        m_counter.store(counter > kMaxSamples - count ? kMaxSamples : counter + count);
    }
    // The next test is due at once, so a fresh initialisation publishes its outputs right away.
    void SetSampleRate(double rate) {
        m_sampleRate.store(rate);
        const int period = Period(rate, m_refreshRate.load());
        m_period.store(period);
        m_counter.store(period);
    }
    int GetPeriod() const { return m_period.load(); }

private:
    static constexpr int kMaxSamples = 1 << 30;

    // Samples per publication; 0 (every block) for a rate that is not positive, and capped so that
    // a tiny rate cannot overflow.
    static int Period(double sampleRate, double refreshRate) {
        if (!(refreshRate > 0.0) || !(sampleRate > 0.0))
            return 0;
        const double samples = sampleRate / refreshRate;
        return samples < kMaxSamples ? static_cast<int>(samples) : kMaxSamples;
    }

    std::atomic<int> m_counter{0};
    std::atomic<int> m_period{0};
    std::atomic<double> m_refreshRate{0.0};
    std::atomic<double> m_sampleRate{0.0};
};

} // namespace Tovik::Audio::DSP
