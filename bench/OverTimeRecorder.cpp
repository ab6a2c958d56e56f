// The over-time recorder of a parameter: one timer tick (what a 50 ms refresh costs each time:
// read the source, stamp, store, notify one listener) against storing one sample straight into
// the history, and one drawing-rate read of a full 256-point history (a graph 512 pixels wide
// evaluates the curve once per pixel) against linear interpolation in a plain array.

#include "datamodel/capture/time/OverTimeRecorder.h"
#include "datamodel/capture/CaptureParam.h"

#include "core/threads/TimerProvider.h"
#include "system/Clock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

using Tovik::Core::ICommand;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCurveFromParamOverTime;

constexpr int kPixels = 512;

// Keeps the one command a recorder registers, so the benchmark can run it.
class CHeldTimer : public Tovik::System::ITimerProvider {
public:
    void AddTimer(int, ICommand* command) override { this->command = command; }
    void RemoveTimer(ICommand* command, bool) override {
        if (this->command == command)
            this->command = nullptr;
    }
    ICommand* command = nullptr;
};

// 50 ms per read, so a filled history spans its whole duration.
class CSteppingClock : public Tovik::System::IClock {
public:
    long long GetCounter() const noexcept override { return m_counter.fetch_add(50); }
    long long GetFrequency() const noexcept override { return 1000; }

private:
    mutable std::atomic<long long> m_counter{0};
};

class CCountingListener : public ICommand {
public:
    void Execute() override { ++count; }
    long long count = 0;
};

void BM_RecorderTick(benchmark::State& state) {
    CHeldTimer timer;
    CCaptureParam source;
    source.m_clipValue = false;
    CCurveFromParamOverTime recorder(&source, &timer);
    CCountingListener listener;
    recorder.GetValueChangedEvent().AddListener(&listener);
    double value = 0.0;
    for (auto _ : state) {
        source.SetValue(value += 1.0);
        timer.command->Execute();
    }
    recorder.GetValueChangedEvent().RemoveListener(&listener);
    benchmark::DoNotOptimize(listener.count);
}

void BM_ReferenceAddPoint(benchmark::State& state) {
    CCaptureParam source;
    source.m_clipValue = false;
    Tovik::Math::CSweptValues history;
    history.SetBufferSize(256);
    const auto start = std::chrono::steady_clock::now();
    double value = 0.0;
    for (auto _ : state) {
        source.SetValue(value += 1.0);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        history.AddPoint(seconds.count(), source.GetValue());
    }
    benchmark::DoNotOptimize(history);
}

void BM_EvaluateHistory256(benchmark::State& state) {
    CSteppingClock clock;
    Tovik::System::IClock* previous = Tovik::System::SetClock(&clock);
    {
        CHeldTimer timer;
        CCaptureParam source;
        source.m_clipValue = false;
        CCurveFromParamOverTime recorder(&source, &timer); // 10 s at 50 ms: 256 points
        for (int i = 0; i < 300; ++i) {
            source.SetValue(i % 7);
            timer.command->Execute();
        }
        const Tovik::Math::IFunction& curve = recorder.GetValue();
        for (auto _ : state) {
            double sum = 0.0;
            for (int pixel = 0; pixel < kPixels; ++pixel)
                sum += curve.Evaluate(-10.0 + 10.0 * pixel / (kPixels - 1));
            benchmark::DoNotOptimize(sum);
        }
    }
    Tovik::System::SetClock(previous);
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_ReferenceInterpolateArray256(benchmark::State& state) {
    std::vector<double> samples(256);
    for (int i = 0; i < 256; ++i)
        samples[i] = i % 7;
    for (auto _ : state) {
        double sum = 0.0;
        for (int pixel = 0; pixel < kPixels; ++pixel) {
            const double position = 255.0 * pixel / (kPixels - 1);
            const int lower = static_cast<int>(position);
            const int upper = lower < 255 ? lower + 1 : lower;
            const double fraction = position - lower;
            sum += samples[lower] + fraction * (samples[upper] - samples[lower]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

} // namespace

BENCHMARK(BM_RecorderTick);
BENCHMARK(BM_ReferenceAddPoint);
BENCHMARK(BM_EvaluateHistory256);
BENCHMARK(BM_ReferenceInterpolateArray256);
