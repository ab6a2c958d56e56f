// A hosted plug-in run oversampled: ns per 512-frame stereo block at 48 kHz through the
// oversampling wrapper (2x and 4x, medium quality) around the pass-through test plug-in, against
// the two sample-rate conversions alone (up into the oversampled buffers, down from them) on the
// same kind of buffers, timed block by block in the same loop. The "ratio" counter is the
// wrapper's time over the bare conversions' (goal: at most 1.1): what the wrapper adds around
// the resampling is its bookkeeping, the copy the pass-through plug-in makes, MIDI and transport.
//
// A hosted VST2 plug-in: ns per stereo block (64 and 512 frames, without and with 100 MIDI
// events per block) through the VST2 audio processor around the VST2-shaped gain plug-in of the
// tests, against handing the plug-in the same events (a prepared list) and calling its
// processReplacing directly with the same channel pointers, timed block by block in the same
// loop. "ratio" is the processor's time over the direct calls'; "processor_ns" its time per block
// and "own_ns" what it adds to the direct calls.
//
// Listing a VST2 library in the scanner's child process: ms per listing of the gain plug-in
// through the scanner (nothing kept, so every listing starts the program), against the same
// listing in this process (the shell iterator) and against a run of "tovik-host --version"
// through the same RunProgram, in the same loop. "x_host" is the child's listing over the host
// run (goal: at most 2), "x_in_process" over the in-process listing; "scan_ms" the child's
// listing per library.
//
// A hosted VST3 plug-in: ns per stereo block (64 and 512 frames) through the VST3 audio processor
// around the VST3-shaped gain class of the tests, and per 512-frame block around its class with
// 1,000 parameters (none changed, and all changed before every block), against calling the
// plug-in's process directly with the same channel pointers (and, for the changed parameters, a
// prepared list of the same changes), timed block by block in the same loop. The counters are
// those of the VST2 figure.

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/resampling/SampleRateConverter.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/pluginhost/AudioPluginWrapper.h"
#include "audio/pluginhost/ModuleLoading.h"
#include "audio/pluginhost/TestPlugin.h"
#include "audio/pluginhost/VSTTestHost.h"
#include "audio/pluginhost/scan/PluginScanner.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst3/VST3AudioProcessor.h"
#include "core/Collection.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "system/Process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Tovik;
using namespace Tovik::Audio::DSP;

constexpr int kBlock = 512;
constexpr int kChannels = 2;
constexpr double kRate = 48000.0;
constexpr int kQuality = 1;

using CStreams = CoreUtilities::TDynamicCollection<CDynamicAudioStream, IAudioStream,
                                                   Containers::IVector<IAudioStream>>;

// Contiguous host channels, in and out.
struct SHostBlock {
    std::vector<float> memory = std::vector<float>(2 * kChannels * kBlock);
    CAudioStream streams[2 * kChannels];
    CAudioStreams in{kChannels, streams, false};
    CAudioStreams out{kChannels, streams + kChannels, false};

    SHostBlock() {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> samples(-1.0f, 1.0f);
        for (float& sample : memory)
            sample = samples(random);
        for (int i = 0; i < 2 * kChannels; ++i)
            streams[i] = CAudioStream(memory.data() + i * kBlock, kBlock, 0, 1, false);
    }
};

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A hosted plug-in's processor against direct calls on the same buffers, block by block in one
// loop (prepare runs untimed before each block): the ratio, its time per block and what it adds
// to the direct calls.
template <class TPrepare, class TProcess, class TDirect>
void TimeAgainstDirectCalls(benchmark::State& state, int frames, TPrepare prepare, TProcess process,
                            TDirect direct) {
    double processorTime = 0.0;
    double directTime = 0.0;
    for (auto _ : state) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        process();
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        direct();
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        processorTime += Seconds(middle - start);
        directTime += Seconds(end - middle);
        state.SetIterationTime(Seconds(middle - start));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = directTime > 0.0 ? processorTime / directTime : 0.0;
    state.counters["processor_ns"] = processorTime * 1e9 / iterations;
    state.counters["own_ns"] = (processorTime - directTime) * 1e9 / iterations;
    state.SetItemsProcessed(state.iterations() * kChannels * frames);
}

void BM_Hosting(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0));

    std::unique_ptr<Audio::Plugin::IAudioPlugin> inner =
        std::make_unique<Testing::CTestPlugin>(kChannels, kChannels);
    const auto wrapper = Audio::PluginHost::CAudioPluginWrapper::Create(inner, ratio, kQuality);
    Audio::Plugin::IAudioProcessor& processor = *wrapper->GetAudioProcessor();
    CAudioInitSettings settings;
    settings.maxBlockSize = kBlock;
    processor.Init(kRate, settings);
    SHostBlock hosted;
    CAudioProcessData data;
    data.inputs = &hosted.in;
    data.outputs = &hosted.out;
    data.samplesCount = kBlock;

    CSampleRateConverter up(kChannels, kQuality), down(kChannels, kQuality);
    up.GetLatency(ratio);
    down.GetLatency(1.0 / ratio);
    CStreams oversampled;
    oversampled.SetSize(kChannels, false);
    for (int i = 0; i < kChannels; ++i)
        oversampled[i].SetSize(static_cast<int>(std::ceil(kBlock * ratio)), false);
    SHostBlock bare;

    double wrapperTime = 0.0;
    double bareTime = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        processor.Process(data);
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        const int produced = up.Process(bare.in, oversampled, kBlock, ratio);
        down.Process(oversampled, bare.out, produced, 1.0 / ratio);
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        wrapperTime += Seconds(middle - start);
        bareTime += Seconds(end - middle);
        state.SetIterationTime(Seconds(middle - start));
    }
    state.counters["ratio"] = bareTime > 0.0 ? wrapperTime / bareTime : 0.0;
    state.counters["bare_ns"] = bareTime * 1e9 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kChannels * kBlock);
}

#ifdef TOVIK_TEST_VST2_GAIN
void BM_HostingVST2(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const int midiEvents = static_cast<int>(state.range(1));
    Testing::CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    if (host.effect == nullptr) {
        state.SkipWithError("the VST2 gain plug-in did not load");
        return;
    }
    host.Control(Testing::Vst2::kControlQuiet, 0, 1); // its call log would allocate
    Audio::VSTHost::CVSTAudioProcessor& processor = host.Open();
    CAudioInitSettings settings;
    settings.maxBlockSize = frames;
    processor.Init(kRate, settings);

    SHostBlock hosted;
    for (CAudioStream& stream : hosted.streams)
        stream = CAudioStream(stream.GetWriteBuffer(), frames, 0, 1, false);
    Audio::MIDI::CBufferMIDITarget midiIn(midiEvents);
    Audio::MIDI::CMIDIEvent note;
    for (int i = 0; i < midiEvents; ++i) {
        note.GetBytes()[0] = 0x90;
        note.GetBytes()[1] = static_cast<std::uint8_t>(i % 128);
        note.GetBytes()[2] = 64;
        note.SetTime(i % frames);
        midiIn.SendEvent(note);
    }
    CAudioProcessData data;
    data.inputs = &hosted.in;
    data.outputs = &hosted.out;
    data.samplesCount = frames;
    data.midiIn = &midiIn.GetEvents();

    // The direct calls: the same pointers, the same events as a ready list.
    float* inputs[kChannels];
    float* outputs[kChannels];
    for (int i = 0; i < kChannels; ++i) {
        inputs[i] = hosted.streams[i].GetWriteBuffer();
        outputs[i] = hosted.streams[kChannels + i].GetWriteBuffer();
    }
    std::vector<VstMidiEvent> records(static_cast<std::size_t>(midiEvents));
    std::vector<std::byte> list(offsetof(VstEvents, events) +
                                sizeof(VstEvent*) * static_cast<std::size_t>(midiEvents + 2));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = midiEvents;
    VstEvent** slots = events->events;
    for (int i = 0; i < midiEvents; ++i) {
        VstMidiEvent& record = records[static_cast<std::size_t>(i)];
        record.type = kVstMidiType;
        record.byteSize = sizeof record;
        record.deltaFrames = i % frames;
        record.midiData[0] = static_cast<char>(0x90);
        record.midiData[1] = static_cast<char>(i % 128);
        record.midiData[2] = 64;
        slots[i] = reinterpret_cast<VstEvent*>(&record);
    }
    AEffect* effect = host.effect;

    TimeAgainstDirectCalls(
        state, frames, [] {}, [&] { processor.Process(data); },
        [&] {
            if (midiEvents > 0)
                effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);
            effect->processReplacing(effect, inputs, outputs, frames);
        });
}
#endif

#ifdef TOVIK_TEST_VST3_GAIN
// The gain test module loaded for one run, with one component and controller of a class.
class CBenchVst3Module {
public:
    CBenchVst3Module(bool wide) {
        bool firstLoad = false;
        m_module = Audio::PluginHost::LoadModule(TOVIK_TEST_VST3_GAIN, &firstLoad);
        if (m_module == nullptr)
            return;
        auto init = reinterpret_cast<Steinberg::InitModuleProc>(
            Audio::PluginHost::GetModuleProc(m_module, Steinberg::kInitModuleProcName));
        if (firstLoad && init != nullptr)
            init();
        auto getFactory = reinterpret_cast<Steinberg::GetFactoryProc>(
            Audio::PluginHost::GetModuleProc(m_module, Steinberg::kGetFactoryProcName));
        auto control = reinterpret_cast<Testing::Vst3::ControlProc>(
            Audio::PluginHost::GetModuleProc(m_module, Testing::Vst3::kControlProcName));
        if (getFactory == nullptr || control == nullptr)
            return;
        control(Testing::Vst3::kControlQuiet, 1, nullptr); // its call log would allocate
        m_factory = getFactory();
        void* object = nullptr;
        m_factory->createInstance(wide ? Testing::Vst3::kWideComponentClassId
                                       : Testing::Vst3::kGainComponentClassId,
                                  Steinberg::Vst::IComponent::iid, &object);
        component = static_cast<Steinberg::Vst::IComponent*>(object);
        object = nullptr;
        m_factory->createInstance(wide ? Testing::Vst3::kWideControllerClassId
                                       : Testing::Vst3::kGainControllerClassId,
                                  Steinberg::Vst::IEditController::iid, &object);
        controller = static_cast<Steinberg::Vst::IEditController*>(object);
        if (component == nullptr || controller == nullptr)
            return;
        component->initialize(nullptr);
        controller->initialize(nullptr);
        component->queryInterface(Steinberg::Vst::IAudioProcessor::iid, &object);
        audio = static_cast<Steinberg::Vst::IAudioProcessor*>(object);
    }
    ~CBenchVst3Module() {
        if (audio != nullptr)
            audio->release();
        for (Steinberg::IPluginBase* base : {static_cast<Steinberg::IPluginBase*>(controller),
                                             static_cast<Steinberg::IPluginBase*>(component)})
            if (base != nullptr) {
                base->terminate();
                base->release();
            }
        if (m_factory != nullptr)
            m_factory->release();
        if (m_module != nullptr)
            Audio::PluginHost::FreeModule(m_module);
    }
    CBenchVst3Module(const CBenchVst3Module&) = delete;
    CBenchVst3Module& operator=(const CBenchVst3Module&) = delete;

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* audio = nullptr;

private:
    Audio::PluginHost::ModuleHandle m_module = nullptr;
    Steinberg::IPluginFactory* m_factory = nullptr;
};

// range(1): 0 the gain class; 1 the class with 1,000 parameters, none changed; 2 all changed.
void BM_HostingVST3(benchmark::State& state) {
    namespace Vst = Steinberg::Vst;
    const int frames = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    {
        CBenchVst3Module module(mode != 0);
        if (module.audio == nullptr) {
            state.SkipWithError("the VST3 gain module did not load");
            return;
        }
        auto processor = std::make_unique<Audio::VST3Host::CVST3AudioProcessor>(
            module.audio, module.component, module.controller);
        CAudioInitSettings settings;
        settings.maxBlockSize = frames;
        settings.ioConfigurationIndex = 0;
        processor->Init(kRate, settings);
        Audio::VST3Host::CVST3HostParamsAdapter& params = processor->GetParamsAdapter();

        SHostBlock hosted;
        for (CAudioStream& stream : hosted.streams)
            stream = CAudioStream(stream.GetWriteBuffer(), frames, 0, 1, false);
        CAudioProcessData data;
        data.inputs = &hosted.in;
        data.outputs = &hosted.out;
        data.samplesCount = frames;

        // The direct call: the processor's layout (stereo in, an inactive mono side chain,
        // stereo out) on the same pointers, and the changes as a ready list.
        std::vector<float> sideChain(static_cast<std::size_t>(frames));
        float* inputs[kChannels + 1];
        float* outputs[kChannels];
        for (int i = 0; i < kChannels; ++i) {
            inputs[i] = hosted.streams[i].GetWriteBuffer();
            outputs[i] = hosted.streams[kChannels + i].GetWriteBuffer();
        }
        inputs[kChannels] = sideChain.data();
        Vst::AudioBusBuffers in[2];
        in[0].numChannels = kChannels;
        in[0].channelBuffers32 = inputs;
        in[1].numChannels = 1;
        in[1].channelBuffers32 = inputs + kChannels;
        Vst::AudioBusBuffers out[1];
        out[0].numChannels = kChannels;
        out[0].channelBuffers32 = outputs;
        const int count = params.GetParameterCount();
        auto* changes = new Vst::ParameterChanges(count);
        auto* outputChanges = new Vst::ParameterChanges(count);
        auto* inputEvents = new Vst::EventList(16);
        auto* outputEvents = new Vst::EventList(16);
        for (int i = 0; mode == 2 && i < count; ++i) {
            Steinberg::int32 index = 0;
            if (Vst::IParamValueQueue* queue =
                    changes->addParameterData(params.GetParamId(i), index))
                queue->addPoint(0, 0.25, index);
        }
        Vst::ProcessContext context{};
        context.sampleRate = kRate;
        Vst::ProcessData direct;
        direct.numSamples = frames;
        direct.numInputs = 2;
        direct.numOutputs = 1;
        direct.inputs = in;
        direct.outputs = out;
        direct.inputParameterChanges = mode == 2 ? changes : nullptr;
        direct.outputParameterChanges = outputChanges;
        direct.inputEvents = inputEvents;
        direct.outputEvents = outputEvents;
        direct.processContext = &context;

        double value = 0.25;
        TimeAgainstDirectCalls(
            state, frames,
            [&] {
                if (mode != 2)
                    return;
                value = value == 0.25 ? 0.75 : 0.25;
                for (int i = 0; i < count; ++i)
                    params.GetParam(i).SetValue(value);
            },
            [&] { processor->Process(data); },
            [&] {
                module.audio->process(direct);
                outputChanges->clearQueue();
                outputEvents->clear();
            });
        processor.reset();
        changes->release();
        outputChanges->release();
        inputEvents->release();
        outputEvents->release();
    }
}
#endif

#if defined(TOVIK_TEST_VST2_GAIN) && defined(TOVIK_HOST_PROGRAM)
void BM_HostingScan(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto& scanner = Audio::PluginHost::CPluginScanner::Get();
    auto seconds = [](Clock::duration d) {
        return std::chrono::duration<double>(d).count();
    };
    double scanTime = 0.0;
    double inProcessTime = 0.0;
    double hostTime = 0.0;
    for (auto _ : state) {
        scanner.Forget();
        const auto start = Clock::now();
        const auto scanned = scanner.List("vst2", TOVIK_TEST_VST2_GAIN);
        const auto scannedEnd = Clock::now();
        Audio::VSTHost::CVSTPluginAdapter::CVSTShellIterator iterator(TOVIK_TEST_VST2_GAIN);
        int listed = 0;
        for (iterator.First(); !iterator.IsEnd(); iterator.Next())
            ++listed;
        iterator.Close();
        const auto listedEnd = Clock::now();
        const auto host = Platform::RunProgram({TOVIK_HOST_PROGRAM, "--version"}, 1 << 16, 10000);
        const auto hostEnd = Clock::now();
        if (!scanned.IsDone() || scanned.plugins.size() != 1 || listed != 1 ||
            host.end != Platform::EProgramEnd::Exited || host.code != 0) {
            state.SkipWithError(("the listings or the host run failed: " + scanned.reason).c_str());
            return;
        }
        scanTime += seconds(scannedEnd - start);
        inProcessTime += seconds(listedEnd - scannedEnd);
        hostTime += seconds(hostEnd - listedEnd);
        state.SetIterationTime(seconds(scannedEnd - start));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["x_host"] = hostTime > 0.0 ? scanTime / hostTime : 0.0;
    state.counters["x_in_process"] = inProcessTime > 0.0 ? scanTime / inProcessTime : 0.0;
    state.counters["scan_ms"] = scanTime * 1e3 / iterations;
    state.counters["host_ms"] = hostTime * 1e3 / iterations;
    state.counters["in_process_ms"] = inProcessTime * 1e3 / iterations;
}
#endif

} // namespace

BENCHMARK(BM_Hosting)->Arg(2)->Arg(4)->ArgNames({"ratio"})->UseManualTime();
#ifdef TOVIK_TEST_VST2_GAIN
BENCHMARK(BM_HostingVST2)
    ->Args({64, 0})
    ->Args({512, 0})
    ->Args({64, 100})
    ->Args({512, 100})
    ->ArgNames({"frames", "midi"})
    ->UseManualTime();
#endif
#if defined(TOVIK_TEST_VST2_GAIN) && defined(TOVIK_HOST_PROGRAM)
BENCHMARK(BM_HostingScan)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif
#ifdef TOVIK_TEST_VST3_GAIN
BENCHMARK(BM_HostingVST3)
    ->Args({64, 0})
    ->Args({512, 0})
    ->Args({512, 1})
    ->Args({512, 2})
    ->ArgNames({"frames", "params"})
    ->UseManualTime();
#endif
