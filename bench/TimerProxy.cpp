// The two sides of a parameter shown through timer-refreshed proxies.
// - Audio side: SetValue on a thread-safe parameter watched by 1 or 4 timer proxies (each
//   listener stores one flag), against the same parameter without listeners.
// - GUI side: one timer tick over 300 proxies, with no source changed and with every source
//   changed since the last tick, against a tick of 300 commands that do nothing.

#include "core/Command.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/capture/MTCaptureParam.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Tovik::DataModel::Objects::CConstCaptureParamTimerProxy;
using Tovik::DataModel::Objects::CMTCaptureParam;

// Timers that tick when told to.
class CTickedTimers : public Tovik::System::ITimerProvider {
public:
    void AddTimer(int, Tovik::Core::ICommand* command) override { m_commands.push_back(command); }
    void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) override {
        std::erase(m_commands, command);
        if (deleteCommand)
            delete command;
    }
    void Tick() {
        for (Tovik::Core::ICommand* command : m_commands)
            command->Execute();
    }

private:
    std::vector<Tovik::Core::ICommand*> m_commands;
};

class CNothing : public Tovik::Core::ICommand {
public:
    void Execute() override { benchmark::ClobberMemory(); }
};

class CCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

void RunAudioSide(benchmark::State& state, int proxyCount) {
    CMTCaptureParam source;
    source.m_info.SetMax(1.0);
    CTickedTimers timers;
    std::vector<std::unique_ptr<CConstCaptureParamTimerProxy>> proxies;
    for (int i = 0; i < proxyCount; ++i)
        proxies.push_back(std::make_unique<CConstCaptureParamTimerProxy>(&source, &timers));
    double value = 0.0;
    for (auto _ : state) {
        value = value > 0.5 ? 0.25 : 0.75;
        source.SetValue(value);
    }
}

void BM_AudioSetValueSeenByTimerProxies(benchmark::State& state) {
    RunAudioSide(state, static_cast<int>(state.range(0)));
}

void BM_ReferenceAudioSetValueUnwatched(benchmark::State& state) {
    RunAudioSide(state, 0);
}

constexpr int ProxyCount = 300;

void BM_GuiTickOver300Proxies(benchmark::State& state) {
    const bool changeAll = state.range(0) != 0;
    std::vector<std::unique_ptr<CMTCaptureParam>> sources;
    std::vector<std::unique_ptr<CConstCaptureParamTimerProxy>> proxies;
    CTickedTimers timers;
    CCounter notified;
    for (int i = 0; i < ProxyCount; ++i) {
        sources.push_back(std::make_unique<CMTCaptureParam>());
        sources.back()->m_info.SetMax(1.0);
        proxies.push_back(
            std::make_unique<CConstCaptureParamTimerProxy>(sources.back().get(), &timers));
        proxies.back()->GetValueChangedEvent().AddListener(&notified);
    }
    double value = 0.0;
    for (auto _ : state) {
        if (changeAll) {
            state.PauseTiming();
            value = value > 0.5 ? 0.25 : 0.75;
            for (auto& source : sources)
                source->SetValue(value);
            state.ResumeTiming();
        }
        timers.Tick();
    }
    for (auto& proxy : proxies)
        proxy->GetValueChangedEvent().RemoveListener(&notified);
    state.counters["notified_per_tick"] =
        static_cast<double>(notified.count) / static_cast<double>(state.iterations());
}

void BM_ReferenceGuiTickOf300EmptyCommands(benchmark::State& state) {
    CTickedTimers timers;
    std::vector<CNothing> commands(ProxyCount);
    for (CNothing& command : commands)
        timers.AddTimer(50, &command);
    for (auto _ : state)
        timers.Tick();
}

} // namespace

BENCHMARK(BM_AudioSetValueSeenByTimerProxies)->Arg(1)->Arg(4);
BENCHMARK(BM_ReferenceAudioSetValueUnwatched);
BENCHMARK(BM_GuiTickOver300Proxies)->Arg(0)->Arg(1);
BENCHMARK(BM_ReferenceGuiTickOf300EmptyCommands);
