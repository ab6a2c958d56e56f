// The two sides of a parameter shown through timer-refreshed proxies.
// - Audio side: SetValue on a thread-safe parameter watched by 1 or 4 timer proxies (each
//   listener stores one flag), against the same parameter without listeners.
// - GUI side: one timer tick over 300 proxies, with no source changed and with every source
//   changed since the last tick, against a tick of 300 commands that do nothing.
// - The object proxies (curves) beside the double ones, timed alternately in one run and
//   reported as "..._ratio" counters (curve proxy time over double proxy time): the audio side's
//   SetValue with 0, 1 and 4 proxies attached, and one GUI tick over 300 proxies, idle and with
//   every source changed (a changed curve proxy drops its copy; nobody reads it here).
// - The editor's ticks: one GUI tick over every timer of the wah editor's skin widget (the
//   proxies of the plug-in's export into the default skin tick on the model's timers, which share
//   timers of the widget, found by tracing its timer messages for a second; "proxies" counts the
//   exported objects of the model, one proxy each), idle and with every parameter, output and curve
//   changed by the host and a rendered block; and one tick over 1,000 parameter proxies and 200
//   curve proxies. Each against the bare loop that reads and clears as many atomic flags in the
//   same iterations: "per_proxy_ns", "bare_ns" (per flag) and "ratio".

#include "WahEditorRun.h"

#include "audio/plugin/MTCaptureObjectFactory.h"
#include "core/Command.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/CaptureObjectTimerProxy.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "gui/widgets/GUIWin32TimerProvider.h"
#include "math/functions/ConstantFunction.h"
#include "win/Messages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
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

// Curves set from the audio side, as the plug-in core's multi-thread factories hold them.
using CCurveFactory =
    Tovik::Audio::Plugin::TMTCaptureObjectFactory<const Tovik::Math::IFunction&,
                                                  Tovik::DataModel::Objects::IConstCurveInfo,
                                                  Tovik::DataModel::Objects::CCurveInfo>;
using Tovik::DataModel::CConstCaptureCurveTimerProxy;
using Clock = std::chrono::steady_clock;

// Accumulates the time of a batch of calls: a clock read per call would cost as much as the call.
template <class F>
double TimeBatch(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::unique_ptr<CCurveFactory> MakeCurveFactory() {
    auto factory = std::make_unique<CCurveFactory>();
    factory->Init(Tovik::DataModel::Objects::CCurveInfo(), Tovik::Math::CConstantFunction(0.0),
                  nullptr);
    return factory;
}

void BM_AudioSetValueCurveOverDoubleRatio(benchmark::State& state) {
    const int proxyCount = static_cast<int>(state.range(0));
    auto curve = MakeCurveFactory();
    CMTCaptureParam param;
    param.m_info.SetMax(1.0);
    CTickedTimers timers;
    std::vector<std::unique_ptr<CConstCaptureCurveTimerProxy>> curveProxies;
    std::vector<std::unique_ptr<CConstCaptureParamTimerProxy>> paramProxies;
    for (int i = 0; i < proxyCount; ++i) {
        curveProxies.push_back(
            std::make_unique<CConstCaptureCurveTimerProxy>(curve.get(), &timers));
        paramProxies.push_back(std::make_unique<CConstCaptureParamTimerProxy>(&param, &timers));
    }
    const Tovik::Math::CConstantFunction low(0.25), high(0.75);
    constexpr int Batch = 64;
    double curveSeconds = 0.0, paramSeconds = 0.0;
    for (auto _ : state) {
        curveSeconds += TimeBatch([&] {
            for (int i = 0; i < Batch; ++i)
                curve->SetValue(i % 2 ? low : high);
        });
        paramSeconds += TimeBatch([&] {
            for (int i = 0; i < Batch; ++i)
                param.SetValue(i % 2 ? 0.25 : 0.75);
        });
    }
    state.counters["curve_ns"] = curveSeconds * 1e9 / (state.iterations() * Batch);
    state.counters["double_ns"] = paramSeconds * 1e9 / (state.iterations() * Batch);
    state.counters["curve_over_double_ratio"] = curveSeconds / paramSeconds;
}

void BM_GuiTickOver300CurveProxiesOverDoubleRatio(benchmark::State& state) {
    const bool changeAll = state.range(0) != 0;
    std::vector<std::unique_ptr<CCurveFactory>> curves;
    std::vector<std::unique_ptr<CMTCaptureParam>> params;
    std::vector<std::unique_ptr<CConstCaptureCurveTimerProxy>> curveProxies;
    std::vector<std::unique_ptr<CConstCaptureParamTimerProxy>> paramProxies;
    CTickedTimers curveTimers, paramTimers;
    CCounter notified;
    for (int i = 0; i < ProxyCount; ++i) {
        curves.push_back(MakeCurveFactory());
        curveProxies.push_back(
            std::make_unique<CConstCaptureCurveTimerProxy>(curves.back().get(), &curveTimers));
        curveProxies.back()->GetValueChangedEvent().AddListener(&notified);
        params.push_back(std::make_unique<CMTCaptureParam>());
        params.back()->m_info.SetMax(1.0);
        paramProxies.push_back(
            std::make_unique<CConstCaptureParamTimerProxy>(params.back().get(), &paramTimers));
        paramProxies.back()->GetValueChangedEvent().AddListener(&notified);
    }
    const Tovik::Math::CConstantFunction low(0.25), high(0.75);
    double curveSeconds = 0.0, paramSeconds = 0.0;
    bool flip = false;
    for (auto _ : state) {
        if (changeAll) {
            flip = !flip;
            for (auto& curve : curves)
                curve->SetValue(flip ? low : high);
            for (auto& param : params)
                param->SetValue(flip ? 0.25 : 0.75);
        }
        curveSeconds += TimeBatch([&] { curveTimers.Tick(); });
        paramSeconds += TimeBatch([&] { paramTimers.Tick(); });
    }
    for (auto& proxy : curveProxies)
        proxy->GetValueChangedEvent().RemoveListener(&notified);
    for (auto& proxy : paramProxies)
        proxy->GetValueChangedEvent().RemoveListener(&notified);
    state.counters["curve_tick_us"] = curveSeconds * 1e6 / state.iterations();
    state.counters["double_tick_us"] = paramSeconds * 1e6 / state.iterations();
    state.counters["curve_over_double_ratio"] = curveSeconds / paramSeconds;
}

// The bare side of a tick: as many flags read and cleared, as a proxy reads the flag its source's
// change set.
class CEditorTickFlags {
public:
    explicit CEditorTickFlags(std::size_t count)
        : m_flags(count) {}
    void SetAll() {
        for (auto& flag : m_flags)
            flag.store(true, std::memory_order_relaxed);
    }
    int Read() {
        int changed = 0;
        for (auto& flag : m_flags)
            changed += flag.exchange(false, std::memory_order_acquire) ? 1 : 0;
        benchmark::DoNotOptimize(changed);
        return changed;
    }

private:
    std::vector<std::atomic<bool>> m_flags;
};

void ReportEditorTick(benchmark::State& state, double proxies, double tickSeconds,
                      double bareSeconds) {
    const double n = static_cast<double>(state.iterations());
    state.counters["proxies"] = proxies;
    state.counters["tick_us"] = tickSeconds * 1e6 / n;
    state.counters["per_proxy_ns"] = tickSeconds * 1e9 / n / proxies;
    state.counters["bare_ns"] = bareSeconds * 1e9 / n / proxies;
    state.counters["ratio"] = bareSeconds > 0.0 ? tickSeconds / bareSeconds : 0.0;
}

// The objects the export of the plug-in put into the editor's model ("dsp." and "midi."), their
// ".paused" companions left out: one timer proxy each.
bool IsExportedProxyName(const std::string& name) {
    const bool exported = name.rfind("dsp.", 0) == 0 || name.rfind("midi.", 0) == 0;
    const bool companion = name.size() > 7 && name.compare(name.size() - 7, 7, ".paused") == 0;
    return exported && !companion;
}

void BM_GuiTickEditorProxies(benchmark::State& state) {
    namespace Win = Tovik::Platform::Win;
    const bool changeAll = state.range(0) != 0;
    WahEditorBench::SWahEditorRun run;
    {
        WahHost::CWahInstance wah;
        Tovik::GUI::CGUIWin32TimerProviderBase* timers = nullptr;
        std::vector<Win::WPARAM> ids;
        double proxies = 0.0;
        if (run.OpenChecked(wah)) {
            auto& widget = wah.Editor()->GetSkinWidget();
            timers =
                dynamic_cast<Tovik::GUI::CGUIWin32TimerProviderBase*>(&widget.GetTimerProvider());
            // Every timer of the skin widget fires within a second.
            run.driver.Trace(nullptr, {Win::WM_TIMER});
            run.driver.RunFor(1000);
            std::set<Win::WPARAM> seen;
            for (const Win::STraceEntry& entry : run.driver.TakeTrace())
                if (entry.kind == Win::STraceEntry::EKind::Dispatched &&
                    entry.hwnd == widget.GetHandle())
                    seen.insert(entry.wParam);
            run.driver.StopTrace();
            ids.assign(seen.begin(), seen.end());
            proxies = WahEditorBench::SWahEditorRun::ModelObjects(widget, IsExportedProxyName);
            // The proxies tick on the model's timers, which share one timer of the widget.
            if (timers == nullptr || ids.empty() ||
                proxies < static_cast<double>(wah.ParameterIDs().size()))
                run.Fail("the skin widget's timers or the export's objects were not found");
        }
        const std::vector<std::string> parameters =
            run.error.empty() ? wah.ParameterIDs() : std::vector<std::string>();
        CEditorTickFlags flags(static_cast<std::size_t>(proxies));
        double tickSeconds = 0.0;
        double bareSeconds = 0.0;
        bool flip = false;
        for (auto _ : state) {
            if (!run.error.empty())
                break;
            if (changeAll) {
                state.PauseTiming();
                flip = !flip;
                for (const std::string& id : parameters)
                    wah.Parameters().SetParameterNormalizedValue(id.c_str(), flip ? 0.2 : 0.8);
                wah.Render(1);
                flags.SetAll();
                state.ResumeTiming();
            }
            tickSeconds += TimeBatch([&] {
                for (const Win::WPARAM id : ids)
                    timers->Execute(id);
            });
            bareSeconds += TimeBatch([&] { flags.Read(); });
        }
        if (run.error.empty()) {
            state.counters["timers"] = static_cast<double>(ids.size());
            ReportEditorTick(state, proxies, tickSeconds, bareSeconds);
        }
    }
    if (!run.error.empty())
        state.SkipWithError(run.error.c_str());
}

void BM_GuiTickEditorProxies1000Params200Curves(benchmark::State& state) {
    constexpr int kParams = 1000;
    constexpr int kCurves = 200;
    const bool changeAll = state.range(0) != 0;
    std::vector<std::unique_ptr<CMTCaptureParam>> params;
    std::vector<std::unique_ptr<CCurveFactory>> curves;
    std::vector<std::unique_ptr<CConstCaptureParamTimerProxy>> paramProxies;
    std::vector<std::unique_ptr<CConstCaptureCurveTimerProxy>> curveProxies;
    CTickedTimers timers;
    CCounter notified;
    for (int i = 0; i < kParams; ++i) {
        params.push_back(std::make_unique<CMTCaptureParam>());
        params.back()->m_info.SetMax(1.0);
        paramProxies.push_back(
            std::make_unique<CConstCaptureParamTimerProxy>(params.back().get(), &timers));
        paramProxies.back()->GetValueChangedEvent().AddListener(&notified);
    }
    for (int i = 0; i < kCurves; ++i) {
        curves.push_back(MakeCurveFactory());
        curveProxies.push_back(
            std::make_unique<CConstCaptureCurveTimerProxy>(curves.back().get(), &timers));
        curveProxies.back()->GetValueChangedEvent().AddListener(&notified);
    }
    CEditorTickFlags flags(kParams + kCurves);
    const Tovik::Math::CConstantFunction low(0.25), high(0.75);
    double tickSeconds = 0.0;
    double bareSeconds = 0.0;
    bool flip = false;
    for (auto _ : state) {
        if (changeAll) {
            state.PauseTiming();
            flip = !flip;
            for (auto& param : params)
                param->SetValue(flip ? 0.25 : 0.75);
            for (auto& curve : curves)
                curve->SetValue(flip ? low : high);
            flags.SetAll();
            state.ResumeTiming();
        }
        tickSeconds += TimeBatch([&] { timers.Tick(); });
        bareSeconds += TimeBatch([&] { flags.Read(); });
    }
    for (auto& proxy : paramProxies)
        proxy->GetValueChangedEvent().RemoveListener(&notified);
    for (auto& proxy : curveProxies)
        proxy->GetValueChangedEvent().RemoveListener(&notified);
    // Each changed proxy notifies once per tick; idle ones never after the first.
    const long long all = kParams + kCurves;
    const bool once = changeAll ? notified.count == static_cast<long long>(state.iterations()) * all
                                : notified.count <= all;
    if (!once) {
        state.SkipWithError("a tick did not notify each changed proxy once");
        return;
    }
    ReportEditorTick(state, kParams + kCurves, tickSeconds, bareSeconds);
}

} // namespace

BENCHMARK(BM_GuiTickEditorProxies)->Arg(0)->Arg(1);
BENCHMARK(BM_GuiTickEditorProxies1000Params200Curves)->Arg(0)->Arg(1);
BENCHMARK(BM_AudioSetValueSeenByTimerProxies)->Arg(1)->Arg(4);
BENCHMARK(BM_ReferenceAudioSetValueUnwatched);
BENCHMARK(BM_GuiTickOver300Proxies)->Arg(0)->Arg(1);
BENCHMARK(BM_ReferenceGuiTickOf300EmptyCommands);
BENCHMARK(BM_AudioSetValueCurveOverDoubleRatio)->Arg(0)->Arg(1)->Arg(4);
BENCHMARK(BM_GuiTickOver300CurveProxiesOverDoubleRatio)->Arg(0)->Arg(1);
