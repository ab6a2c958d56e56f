// SetValue on a thread-safe parameter (CMTCaptureParam) with 0, 1 and 5 listeners, alone and
// while another thread keeps adding and removing a listener on the same value-changed event
// (as an editor does when it opens and closes), against the single-thread parameter
// (CCaptureParam) with the same listeners. Each call is timed on its own: the mean is the
// benchmark's time, worst_ns the slowest single call, so a wait for the listener-changing thread
// shows there even when it is rare.

#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/CaptureParam.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Tovik::Core::ICommand;

class CFlagListener : public ICommand {
public:
    void Execute() override { changed.store(true, std::memory_order_relaxed); }
    std::atomic<bool> changed{false};
};

// Adds and removes a listener of the event over and over until it is destroyed.
class CListenerChurn {
public:
    explicit CListenerChurn(Tovik::Core::IEventProvider& event)
        : m_thread([this, &event] {
            while (!m_stop.load(std::memory_order_relaxed)) {
                event.AppendListener(&m_listener);
                event.RemoveListener(&m_listener);
            }
        }) {}
    ~CListenerChurn() {
        m_stop = true;
        m_thread.join();
    }

private:
    CFlagListener m_listener;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

template <class TParam>
void RunSetValue(benchmark::State& state, TParam& param) {
    const int listenerCount = static_cast<int>(state.range(0));
    std::vector<CFlagListener> listeners(listenerCount);
    for (CFlagListener& listener : listeners)
        param.GetValueChangedEvent().AppendListener(&listener);
    param.m_info.SetMax(1.0);
    std::chrono::nanoseconds worst{0};
    double value = 0.0;
    for (auto _ : state) {
        value = value > 0.5 ? 0.25 : 0.75;
        const auto start = std::chrono::steady_clock::now();
        param.SetValue(value);
        worst = std::max(worst, std::chrono::steady_clock::now() - start);
    }
    for (CFlagListener& listener : listeners)
        param.GetValueChangedEvent().RemoveListener(&listener);
    state.counters["worst_ns"] = static_cast<double>(worst.count());
}

void BM_MTSetValue(benchmark::State& state) {
    Tovik::DataModel::Objects::CMTCaptureParam param;
    RunSetValue(state, param);
}

void BM_MTSetValueWhileListenersChange(benchmark::State& state) {
    Tovik::DataModel::Objects::CMTCaptureParam param;
    CListenerChurn churn(param.GetValueChangedEvent());
    RunSetValue(state, param);
}

void BM_ReferenceSetValue(benchmark::State& state) {
    Tovik::DataModel::Objects::CCaptureParam param;
    RunSetValue(state, param);
}

} // namespace

BENCHMARK(BM_MTSetValue)->Arg(0)->Arg(1)->Arg(5);
BENCHMARK(BM_MTSetValueWhileListenersChange)->Arg(0)->Arg(1)->Arg(5)->UseRealTime();
BENCHMARK(BM_ReferenceSetValue)->Arg(0)->Arg(1)->Arg(5);
