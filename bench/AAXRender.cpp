// The host adapter's render: ns per stereo block of 32, 128, 512 and 1024 samples through the
// components' process procedure (context fields, MIDI gathering, channel binding, silence test,
// transport information, MIDI output target, latency check) into an instance whose processing is
// a plain gain, against the same gain called directly on the same buffers in the same run. The
// difference is the adapter's own overhead per block; the ratio is reported as "ratio".
// BM_RenderWah does the same with the product inside: the whole instance (effect-parameters
// object, plug-in internals, wah) against a wah filter of its own called directly.
// BM_RenderWahEditor: the audio thread's cost of being watched by the editor: blocks rendered
// through the adapter into an instance whose editor is open (the factory skin, its proxies ticking
// between iterations) against the same blocks into an instance of the same run whose view was
// never opened, in turn within each iteration ("ratio"). The tests of the wah's editor assert that
// these render calls neither allocate nor lock; here the time.

#include "aax/CallLog.h"
#include "aax/HostInstance.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"
#include "aax/RecordingTransport.h"
#include "audio/dsp/AudioInit.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/streams/AudioStream.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "ext/aax/BlockProcessor.h"
#include "ext/aax/ContextFields.h"
#include "ext/aax/PluginAlgo.h"
#include "ext/aax/PluginDefinition.h"
#include "ext/aax/PluginParameters.h"

#include "WahEditorRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TovikExt::AAXPlugin;
using namespace Tovik::Platform::AAXHost;
using Tovik::Audio::DSP::CAudioProcessData;

constexpr int kChannels = 2;
constexpr int kMaxLength = 1024;

void Gain(const float* in, float* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = 0.5f * in[i];
}

class CGainProcessor final : public IAAXBlockProcessor {
public:
    const Tovik::Audio::DSP::IProcessInfo* GetProcessInfo() const override { return &m_info; }
    void InitProcessing(double, const Tovik::Audio::DSP::CAudioInitSettings&) override {}
    bool BeginBlock() override { return true; }
    bool TakeOwnMIDIEvents(Tovik::Audio::MIDI::IMIDITarget&, int) override { return false; }
    bool HandleMIDIEvent(const Tovik::Audio::MIDI::IConstMIDIEvent&) override { return false; }
    void ApplyMIDIChanges() override {}
    bool IsBypassRequested() const override { return false; }
    void Process(const CAudioProcessData& data, bool, bool) override {
        for (int c = 0; c < data.outputs->GetCount(); ++c)
            Gain(data.inputs->GetItem(c)->GetReadBuffer(),
                 data.outputs->GetItem(c)->GetWriteBuffer(), data.samplesCount);
    }
    void EndBlock(int) override {}
    void FlushOutputs(Tovik::Audio::MIDI::IMIDITarget*) override {}
    int GetLatency() const override { return 0; }

private:
    Tovik::Audio::DSP::CProcessInfo m_info{kChannels, kChannels};
};

struct SHost {
    SHost() {
        log.SetEnabled(false);
        component.AddDataInPort(kBypassField, 4, 1);
        component.AddDataInPort(kAlgorithmField, 8, 1);
        component.AddAudioIn(kAudioInField);
        component.AddAudioOut(kAudioOutField);
        component.AddAudioBufferLength(kBufferLengthField);
        component.AddMIDINode(kMIDIInField, AAX_eMIDINode_Input, "in", 0xFFFF);
        component.AddMIDINode(kMIDIOutField, AAX_eMIDINode_Output, "out", 0xFFFF);
        component.AddProcessProc(&CAAXPluginAlgo::ProcessProc, nullptr);
        controller.SetTransport(&transport);
        algo.SetHostChannels(kChannels, kChannels);
        algo.Init(48000.0, &controller, &transport);
        CAAXPluginAlgo* address = &algo;
        controller.PostPacket(kAlgorithmField, &address, sizeof address);
        instance = std::make_unique<CHostInstance>(component, controller);
        instance->SetMIDINode(kMIDIInField, &midiIn);
        instance->SetMIDINode(kMIDIOutField, &midiOut);
        for (int c = 0; c < kChannels; ++c) {
            for (int i = 0; i < kMaxLength; ++i)
                in[c][i] = 0.25f * static_cast<float>((i * 7 + c) % 13) - 1.0f;
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }

    CCallLog log;
    std::vector<std::unique_ptr<CRecordingPropertyMap>> maps;
    CRecordingComponentDescriptor component{log, maps};
    CRecordingController controller{log};
    CRecordingTransport transport{log};
    CRecordingMIDINode midiIn{log};
    CRecordingMIDINode midiOut{log};
    CGainProcessor processor;
    CAAXPluginAlgo algo{processor};
    std::unique_ptr<CHostInstance> instance;
    std::vector<float> in[kChannels] = {std::vector<float>(kMaxLength),
                                        std::vector<float>(kMaxLength)};
    std::vector<float> out[kChannels] = {std::vector<float>(kMaxLength),
                                         std::vector<float>(kMaxLength)};
    const float* inputs[kChannels] = {};
    float* outputs[kChannels] = {};
};

// Times adapterBlock and directBlock, each kRepeats times per iteration, one after the other so
// that both share the machine's state, and reports per-block figures.
template <class A, class D>
void TimeBoth(benchmark::State& state, int repeats, A&& adapterBlock, D&& directBlock) {
    double adapter = 0.0;
    double direct = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeats; ++r)
            adapterBlock();
        auto t1 = std::chrono::steady_clock::now();
        for (int r = 0; r < repeats; ++r) {
            directBlock();
            benchmark::ClobberMemory();
        }
        auto t2 = std::chrono::steady_clock::now();
        adapter += std::chrono::duration<double, std::nano>(t1 - t0).count();
        direct += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double blocks = static_cast<double>(state.iterations()) * repeats;
    state.counters["adapter_ns"] = adapter / blocks;
    state.counters["direct_ns"] = direct / blocks;
    state.counters["overhead_ns"] = (adapter - direct) / blocks;
    state.counters["ratio"] = direct > 0.0 ? adapter / direct : 0.0;
}

void BM_Render(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    SHost host;
    host.instance->SetAudio(host.inputs, host.outputs, length);
    TimeBoth(
        state, 64, [&] { host.instance->Process(); },
        [&] {
            for (int c = 0; c < kChannels; ++c)
                Gain(host.inputs[c], host.outputs[c], length);
        });
}
BENCHMARK(BM_Render)->Arg(32)->Arg(128)->Arg(512)->Arg(1024);

// The product's instance as the host creates it, against its filter run directly.
void BM_RenderWah(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const SAAXPluginDefinition* definition = GetPluginDefinition();
    if (!definition) {
        state.SkipWithError("no product registered");
        return;
    }
    SHost host;
    std::unique_ptr<AAX_IEffectParameters> parameters(CAAXPluginParameters::Create());
    parameters->Initialize(&host.controller); // posts the instance's algorithm to field 1
    host.instance = std::make_unique<CHostInstance>(host.component, host.controller);
    host.instance->SetMIDINode(kMIDIInField, &host.midiIn);
    host.instance->SetMIDINode(kMIDIOutField, &host.midiOut);
    host.instance->SetAudio(host.inputs, host.outputs, length);

    std::unique_ptr<Tovik::Audio::DSP::IFilter> wah(definition->createFilter());
    Tovik::Audio::DSP::CAudioInitSettings settings;
    settings.maxBlockSize = kMaxLength;
    wah->Init(48000.0, settings);
    Tovik::Audio::DSP::CAudioStream ins[kChannels];
    Tovik::Audio::DSP::CAudioStream outs[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        ins[c] = Tovik::Audio::DSP::CAudioStream(host.in[c].data(), length, 0, 1, false);
        outs[c] = Tovik::Audio::DSP::CAudioStream(host.out[c].data(), length, 0, 1, false);
    }
    Tovik::Audio::DSP::CAudioStreams inputStreams(kChannels, ins, false);
    Tovik::Audio::DSP::CAudioStreams outputStreams(kChannels, outs, false);
    CAudioProcessData data;
    data.inputs = &inputStreams;
    data.outputs = &outputStreams;
    data.samplesCount = length;

    TimeBoth(
        state, 16, [&] { host.instance->Process(); }, [&] { wah->Process(data); });
    host.instance.reset();
    parameters->Uninitialize();
}
BENCHMARK(BM_RenderWah)->Arg(32)->Arg(128)->Arg(512)->Arg(1024);

void BM_RenderWahEditor(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    WahEditorBench::SWahEditorRun run;
    {
        WahHost::CWahInstance watched;
        WahHost::CWahInstance unwatched;
        if (watched.render == nullptr || unwatched.render == nullptr)
            run.Fail("no render context");
        else if (run.OpenChecked(watched) && (unwatched.Editor() == nullptr ||
                                              unwatched.Editor()->GetWindowHandle() != nullptr))
            run.Fail("the unwatched instance's editor is not closed");
        watched.FillTone(length);
        unwatched.FillTone(length);
        constexpr int kRepeats = 16;
        double watchedNs = 0.0;
        double unwatchedNs = 0.0;
        for (auto _ : state) {
            if (!run.error.empty())
                break;
            const auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < kRepeats; ++r)
                watched.Process(length);
            const auto t1 = std::chrono::steady_clock::now();
            for (int r = 0; r < kRepeats; ++r)
                unwatched.Process(length);
            const auto t2 = std::chrono::steady_clock::now();
            watchedNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            unwatchedNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
            // The editor's proxies read what the blocks wrote, as their timer does.
            state.PauseTiming();
            run.driver.RunFor(20);
            state.ResumeTiming();
        }
        const double blocks = static_cast<double>(state.iterations()) * kRepeats;
        state.counters["watched_ns"] = watchedNs / blocks;
        state.counters["unwatched_ns"] = unwatchedNs / blocks;
        state.counters["ratio"] = unwatchedNs > 0.0 ? watchedNs / unwatchedNs : 0.0;
    }
    if (!run.error.empty())
        state.SkipWithError(run.error.c_str());
}
BENCHMARK(BM_RenderWahEditor)->Arg(32)->Arg(256)->Arg(1024);

} // namespace
