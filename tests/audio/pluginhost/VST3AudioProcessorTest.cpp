// The VST3 audio processor over the VST3-shaped gain test module (its component, processor and
// controller created through the module's factory), and over a small component of the test's own
// for layouts the module does not offer. The shared loop thread's timers are driven by hand: the
// fixture freezes the clock before the loop thread is built, so its timers never fire by
// themselves, and the tests run the timer commands and pump this thread's window messages.

#include "HostedTestBlock.h"
#include "platform/vst/Vst3GainModuleFixture.h"
#include "platform/vst/Vst3TableController.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "support/AllocationCounter.h"
#include "support/FunctionCommand.h"
#include "support/LockCounter.h"
#include "support/WindowMessages.h"

#include "audio/dsp/io/IOConfigurationQueries.h"
#include "audio/pluginhost/vst3/VST3AudioProcessor.h"
#include "system/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace Vst = Steinberg::Vst;
namespace Vst3Test = Tovik::Testing::Vst3;
using Tovik::Audio::DSP::CAudioInitSettings;
using Tovik::Audio::DSP::IIOConfiguration;
using Tovik::Audio::VST3Host::CVST3AudioProcessor;
using Tovik::Testing::CVstTestBlock;

// A clock that does not move: the loop thread's timers built with it never come due.
class CVst3ProcFrozenClock : public Tovik::System::IClock {
public:
    long long GetCounter() const noexcept override { return 1000; }
    long long GetFrequency() const noexcept override { return 1000; }
};

CAudioInitSettings Vst3ProcSettings(int index, int blockSize, int inputs = -1, int outputs = -1) {
    CAudioInitSettings settings;
    settings.ioConfigurationIndex = index;
    settings.maxBlockSize = blockSize;
    settings.inputChannels = inputs;
    settings.outputChannels = outputs;
    return settings;
}

// The index of the configuration with these channel and input bus counts, -1 when none.
int Vst3ProcFindConfiguration(const CVST3AudioProcessor& processor, int inputs, int outputs,
                              int inputBusses) {
    const auto& list = processor.GetProcessInfo()->GetIOConfigurations();
    for (int i = 0; i < list.GetCount(); ++i) {
        const IIOConfiguration& config = *list.GetItem(i);
        if (config.GetInputs().GetCount() == inputs && config.GetOutputs().GetCount() == outputs &&
            config.GetInputBusses().GetCount() == inputBusses)
            return i;
    }
    return -1;
}

std::vector<std::string> Vst3ProcCalls(const std::vector<std::string>& log, const char* prefix) {
    std::vector<std::string> calls;
    for (const std::string& call : log)
        if (call.rfind(prefix, 0) == 0)
            calls.push_back(call);
    return calls;
}

// Counts how often an event fires.
struct SVst3ProcEventCount {
    explicit SVst3ProcEventCount(Tovik::Core::IEventProvider& event)
        : provider(event)
        , command([this] { ++count; }) {
        provider.AddListener(&command);
    }
    ~SVst3ProcEventCount() { provider.RemoveListener(&command); }
    SVst3ProcEventCount(const SVst3ProcEventCount&) = delete;
    SVst3ProcEventCount& operator=(const SVst3ProcEventCount&) = delete;

    Tovik::Core::IEventProvider& provider;
    std::atomic<int> count{0};
    Tovik::Testing::CFunctionCommand command;
};

class Vst3AudioProcessorTest : public Vst3Test::CVst3GainModuleFixture {
protected:
    void SetUp() override {
        m_previousClock = Tovik::System::SetClock(&m_clock);
        CVst3GainModuleFixture::SetUp();
        m_control(Vst3Test::kControlSetLatency, 0, nullptr);
        m_control(Vst3Test::kControlSetTail, 0, nullptr);
        Make(Vst3Test::kGainComponentClassId, Vst3Test::kGainControllerClassId);
    }
    void TearDown() override {
        Destroy();
        m_control(Vst3Test::kControlQuiet, 0, nullptr);
        CVst3GainModuleFixture::TearDown();
        Tovik::System::SetClock(m_previousClock);
    }

    void Make(const Steinberg::TUID componentId, const Steinberg::TUID controllerId) {
        Destroy();
        m_component = Create<Vst::IComponent>(componentId);
        m_controller = Create<Vst::IEditController>(controllerId);
        ASSERT_NE(m_component, nullptr);
        ASSERT_NE(m_controller, nullptr);
        m_component->initialize(nullptr);
        m_controller->initialize(nullptr);
        m_component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&m_audio));
        ASSERT_NE(m_audio, nullptr);
        processor = std::make_unique<CVST3AudioProcessor>(m_audio, m_component, m_controller);
        TakeLog();
    }
    void Destroy() {
        processor.reset();
        Tovik::Tests::DispatchPendingMessages();
        if (m_audio != nullptr)
            m_audio->release();
        if (m_controller != nullptr) {
            m_controller->terminate();
            EXPECT_EQ(m_controller->release(), 0u);
        }
        if (m_component != nullptr) {
            m_component->terminate();
            EXPECT_EQ(m_component->release(), 0u);
        }
        m_audio = nullptr;
        m_controller = nullptr;
        m_component = nullptr;
    }

    Vst::IComponent* m_component = nullptr;
    Vst::IEditController* m_controller = nullptr;
    Vst::IAudioProcessor* m_audio = nullptr;
    std::unique_ptr<CVST3AudioProcessor> processor;
    CVst3ProcFrozenClock m_clock;
    Tovik::System::IClock* m_previousClock = nullptr;
};

TEST_F(Vst3AudioProcessorTest, ProbingRecordsEveryAcceptedLayoutOnce) {
    const auto& info = *processor->GetProcessInfo();
    const auto& list = info.GetIOConfigurations();
    // 8 x 8 channel pairs without the side chain and 8 x 8 with it; the default stereo pair is
    // the first configuration and is not added again.
    ASSERT_EQ(list.GetCount(), 128);
    const IIOConfiguration& first = *list.GetItem(0);
    EXPECT_EQ(first.GetInputs().GetCount(), 2);
    EXPECT_EQ(first.GetOutputs().GetCount(), 2);
    EXPECT_EQ(first.GetInputBusses().GetCount(), 1);
    std::set<std::tuple<int, int, int>> seen;
    for (int i = 0; i < list.GetCount(); ++i) {
        const IIOConfiguration& config = *list.GetItem(i);
        const int busses = config.GetInputBusses().GetCount();
        const int inputs = config.GetInputs().GetCount() - (busses == 2 ? 1 : 0);
        EXPECT_TRUE(seen.insert({inputs, config.GetOutputs().GetCount(), busses}).second) << i;
        EXPECT_TRUE(inputs >= 1 && inputs <= 8 && busses >= 1 && busses <= 2) << i;
        if (busses == 2) {
            const auto& side = *config.GetInputBusses().GetItem(1);
            EXPECT_STREQ(side.GetName(), "Side Chain");
            EXPECT_EQ(side.GetChannelsCount(), 1);
            EXPECT_EQ(side.GetFirstChannel(), inputs);
        }
    }
    // The main configuration: the widest busses and the most channels of the list.
    EXPECT_EQ(info.GetInputs().GetCount(), 9);
    EXPECT_EQ(info.GetOutputs().GetCount(), 8);
    ASSERT_EQ(info.GetInputBusses().GetCount(), 2);
    EXPECT_EQ(info.GetInputBusses().GetItem(0)->GetChannelsCount(), 8);
    EXPECT_EQ(processor->GetCurrentIOConfiguration(), &info);
}

TEST_F(Vst3AudioProcessorTest, InitAppliesARecordAndActivatesTheBussesTheChannelsNeed) {
    // Stereo with the side chain in use, but the host connects 2 inputs: the side chain goes.
    const int withSideChain = Vst3ProcFindConfiguration(*processor, 3, 2, 2);
    ASSERT_GE(withSideChain, 0);
    processor->Init(48000.0, Vst3ProcSettings(withSideChain, 256, 2, 2));
    EXPECT_EQ(processor->GetCurrentIOConfiguration(),
              processor->GetProcessInfo()->GetIOConfigurations().GetItem(withSideChain));
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(
        Vst3ProcCalls(log, "component.activateBus"),
        (std::vector<std::string>{"component.activateBus 0 0 0 1", "component.activateBus 0 0 1 0",
                                  "component.activateBus 0 1 0 1"}));
    EXPECT_EQ(Vst3ProcCalls(log, "component.setupProcessing"),
              std::vector<std::string>{"component.setupProcessing 0 256 48000"});

    // Index -1: the closest record for mono in and out, the main configuration reported.
    processor->Init(44100.0, Vst3ProcSettings(-1, 0, 1, 1));
    EXPECT_EQ(processor->GetCurrentIOConfiguration(), processor->GetProcessInfo());
    Vst::SpeakerArrangement input = 0;
    Vst::SpeakerArrangement output = 0;
    EXPECT_EQ(m_audio->getBusArrangement(Vst::kInput, 0, input), Steinberg::kResultOk);
    EXPECT_EQ(m_audio->getBusArrangement(Vst::kOutput, 0, output), Steinberg::kResultOk);
    EXPECT_EQ(input, Vst::SpeakerArr::kMono);
    EXPECT_EQ(output, Vst::SpeakerArr::kMono);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.setupProcessing"),
              std::vector<std::string>{"component.setupProcessing 0 1024 44100"});
}

TEST_F(Vst3AudioProcessorTest, BlocksGoInChunksWithTheirMIDIAndParameterChanges) {
    // Before the first Init the plug-in has no buffers: silence, and no call.
    CVstTestBlock early(2, 2, 32);
    processor->Process(early.data);
    EXPECT_EQ(early.Out(1, 31), 0.0f);
    processor->Init(48000.0, Vst3ProcSettings(0, 0));
    processor->GetParamsAdapter().GetParam(0).SetValue(-6.0); // gain, dB
    CVstTestBlock block(2, 2, 3000);
    block.AddMIDI({0x90, 60, 100}, 1500.0);
    block.AddMIDI({0xE0, 0x00, 0x40}, 2100.0); // centred pitch bend, mapped to the mode
    block.AddMIDI({0xF0, 1, 2, 3}, 2200.0);    // a system-exclusive message of 7 bytes
    block.AddMIDI({4, 5, 0xF7}, 2200.0);
    EXPECT_TRUE(Vst3ProcCalls(TakeLog(), "component.process").empty());
    processor->Process(block.data);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.process"),
              (std::vector<std::string>{"component.process 1024 p100=0.75",
                                        "component.process 1024 e0@476",
                                        "component.process 952 p101=0.500031 e2@152"}));
    // The plug-in's echo, at block times: the note and the system-exclusive message in pieces.
    const auto& out = block.midiOut.GetEvents();
    ASSERT_EQ(out.GetCount(), 3);
    EXPECT_EQ(out.GetItem(0)->GetTime(), 1500.0);
    EXPECT_EQ(out.GetItem(0)->GetBytes()[0], 0x90);
    EXPECT_EQ(out.GetItem(1)->GetTime(), 2200.0);
    EXPECT_EQ(out.GetItem(2)->GetBytes()[2], 0xF7); // 7 bytes: the second piece padded
    EXPECT_EQ(out.GetItem(2)->GetBytes()[3], 0);
    // -6 dB on the host outputs, written in place.
    EXPECT_NEAR(block.Out(1, 2999), (1000.0f + 2999.0f) * 0.501187f, 0.01f);
    // Unchanged values are not sent again.
    CVstTestBlock next(2, 2, 16);
    processor->Process(next.data);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.process"),
              std::vector<std::string>{"component.process 16"});
}

TEST_F(Vst3AudioProcessorTest, ValuesReachTheControllerOnTheMainThread) {
    processor->Init(48000.0, Vst3ProcSettings(0, 64));
    auto& params = processor->GetParamsAdapter();
    SVst3ProcEventCount meterChanges(params.GetParam(4).GetValueChangedEvent());
    CVstTestBlock block(2, 2, 64);
    processor->Process(block.data);
    // The meter the plug-in reported waits in the cache for the update check.
    const double meter = params.GetNormalizedValue(4);
    EXPECT_GT(meter, 0.9);
    EXPECT_EQ(m_controller->getParamNormalized(Vst3Test::kMeterParam), 0.0);
    // A value set on another thread waits too.
    std::thread([&] { params.GetParam(0).SetValue(-12.0); }).join();
    EXPECT_DOUBLE_EQ(m_controller->getParamNormalized(Vst3Test::kGainParam), 60.0 / 72.0);
    processor->RunUpdateCheck();
    processor->RunUpdateCheck(); // one command queued at most
    EXPECT_EQ(meterChanges.count, 0);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_EQ(m_controller->getParamNormalized(Vst3Test::kMeterParam), meter);
    EXPECT_DOUBLE_EQ(m_controller->getParamNormalized(Vst3Test::kGainParam), 48.0 / 72.0);
    EXPECT_EQ(meterChanges.count, 1);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "controller.setParamNormalized").size(), 2u);
    // The reported value is not sent back to the plug-in; the host's change is.
    processor->Process(block.data);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.process"),
              std::vector<std::string>{"component.process 64 p100=0.666667"});
}

TEST_F(Vst3AudioProcessorTest, BypassFollowsTheBypassParameterBothWays) {
    processor->Init(48000.0, Vst3ProcSettings(0, 64));
    SVst3ProcEventCount changes(*processor->GetBypassChangedEvent());
    processor->SetBypass(true);
    EXPECT_TRUE(processor->IsBypassed());
    EXPECT_EQ(m_controller->getParamNormalized(Vst3Test::kBypassParam), 1.0);
    EXPECT_EQ(changes.count, 1);
    // The plug-in's editor moves it to 0.3.
    m_controller->setParamNormalized(Vst3Test::kBypassParam, 0.3);
    processor->GetParamsAdapter().OnPerformEdit(Vst3Test::kBypassParam, 0.3);
    EXPECT_FALSE(processor->IsBypassed());
    EXPECT_EQ(changes.count, 2);
    // The plug-in bypasses itself: it is still called.
    processor->SetBypass(true);
    CVstTestBlock block(2, 2, 8);
    TakeLog();
    processor->Process(block.data);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.process"),
              std::vector<std::string>{"component.process 8 p102=1"});
}

TEST_F(Vst3AudioProcessorTest, BypassWithoutAParameterDelaysAndStillDeliversChanges) {
    Make(Vst3Test::kWideComponentClassId, Vst3Test::kWideControllerClassId);
    m_control(Vst3Test::kControlSetLatency, 3, nullptr);
    processor->Init(48000.0, Vst3ProcSettings(0, 64));
    processor->SetBypass(true);
    processor->GetParamsAdapter().GetParam(5).SetValue(0.875);
    CVstTestBlock block(2, 2, 8);
    block.AddMIDI({0x90, 64, 1}, 2.0);
    TakeLog();
    processor->Process(block.data);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.process"),
              std::vector<std::string>{"component.process 0 p5=0.875"});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block.Out(1, i), i < 3 ? 0.0f : 1000.0f + static_cast<float>(i - 3)) << i;
    ASSERT_EQ(block.midiOut.GetEvents().GetCount(), 1); // MIDI passes through
}

TEST_F(Vst3AudioProcessorTest, AMonoPluginFeedsEveryHostOutputAndTailsRead) {
    const int monoOut = Vst3ProcFindConfiguration(*processor, 2, 1, 1);
    ASSERT_GE(monoOut, 0);
    processor->Init(48000.0, Vst3ProcSettings(monoOut, 64));
    CVstTestBlock block(2, 2, 32);
    processor->Process(block.data);
    for (int i : {0, 31}) {
        EXPECT_EQ(block.Out(0, i), static_cast<float>(i));
        EXPECT_EQ(block.Out(1, i), static_cast<float>(i));
    }
    for (const auto& [answer, tail] : {std::pair{0u, 0}, {300u, 300}, {Vst::kInfiniteTail, -1}}) {
        m_control(Vst3Test::kControlSetTail, static_cast<std::intptr_t>(answer), nullptr);
        EXPECT_EQ(processor->GetTailSize(), tail) << answer;
    }
}

TEST_F(Vst3AudioProcessorTest, TheIdleFlushDeliversChangesAfterBlocksStop) {
    processor->Init(48000.0, Vst3ProcSettings(0, 64));
    CVstTestBlock block(2, 2, 64);
    processor->Process(block.data);
    processor->GetParamsAdapter().GetParam(0).SetValue(-12.0);
    TakeLog();
    // The first tick sees the block; the tenth idle one ends "processing active" and delivers.
    for (int tick = 0; tick < 10; ++tick)
        processor->RunIdleFlush();
    EXPECT_TRUE(Vst3ProcCalls(TakeLog(), "component.process").empty());
    processor->RunIdleFlush();
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.process"),
              std::vector<std::string>{"component.process 0 p100=0.666667"});
    processor->RunIdleFlush();
    EXPECT_TRUE(Vst3ProcCalls(TakeLog(), "component.process").empty());
    // Blocks take over again.
    processor->Process(block.data);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "component.process").size(), 1u);
}

TEST_F(Vst3AudioProcessorTest, ProcessorsShareOneLoopThreadAndDetachCutsThePlugin) {
    EXPECT_EQ(CVST3AudioProcessor::CSharedLoopThread::GetHoldersCount(), 1);
    {
        CVST3AudioProcessor second(m_audio, m_component, m_controller);
        EXPECT_EQ(CVST3AudioProcessor::CSharedLoopThread::GetHoldersCount(), 2);
    }
    EXPECT_EQ(CVST3AudioProcessor::CSharedLoopThread::GetHoldersCount(), 1);

    processor->Init(48000.0, Vst3ProcSettings(0, 64));
    std::thread([&] { processor->GetParamsAdapter().GetParam(0).SetValue(-12.0); }).join();
    processor->RunUpdateCheck(); // an update command waits on this thread
    TakeLog();
    processor->Detach();
    Tovik::Tests::DispatchPendingMessages();
    CVstTestBlock block(2, 2, 16);
    processor->Process(block.data);
    processor->RunIdleFlush();
    processor->SetBypass(true);
    processor->Init(48000.0, Vst3ProcSettings(0, 64));
    EXPECT_EQ(block.Out(0, 5), 0.0f);
    EXPECT_EQ(processor->GetTailSize(), 0);
    EXPECT_EQ(Vst3ProcCalls(TakeLog(), "co"), std::vector<std::string>{});
    // Detach gave back the processor's references: ours are the last.
    processor.reset();
    EXPECT_EQ(CVST3AudioProcessor::CSharedLoopThread::GetHoldersCount(), 0);
}

TEST_F(Vst3AudioProcessorTest, ProcessNeitherAllocatesNorLocks) {
    m_control(Vst3Test::kControlQuiet, 1, nullptr);
    processor->Init(48000.0, Vst3ProcSettings(0, 256));
    CVstTestBlock block(2, 2, 1000);
    processor->Process(block.data); // the plug-in's first report
    block.AddMIDI({0x90, 60, 100}, 10.0);
    block.AddMIDI({0xB0, 7, 64}, 300.0);
    block.AddMIDI({0xF0, 1, 2, 3}, 700.0);
    block.AddMIDI({0xF7}, 700.0);
    processor->GetParamsAdapter().GetParam(0).SetValue(-12.0);
    block.midiOut.Clear();
    {
        Tovik::Testing::CAllocationCounter allocations;
        Tovik::Testing::CLockCounter locks;
        processor->Process(block.data);
        EXPECT_EQ(allocations.GetCount(), 0u);
        EXPECT_EQ(locks.GetCount(), 0u);
    }
    // The echoed note and the system-exclusive message in two pieces.
    EXPECT_EQ(block.midiOut.GetEvents().GetCount(), 3);
}

// A component of the test's own: one input bus of 36 channels whose arrangement cannot be read
// (or as many busses as asked), refusing every proposal and counting them.
class CVst3ProcWideBusComponent final : public Vst::IComponent, public Vst::IAudioProcessor {
public:
    CVst3ProcWideBusComponent(int inputs, int outputs)
        : m_inputs(inputs)
        , m_outputs(outputs) {}

    Steinberg::tresult queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 addRef() override { return ++m_refs; }
    Steinberg::uint32 release() override {
        // Set to 1, the next release stays (at 2) until the test lets it go (back to 0): as a
        // plug-in that takes its time to let go while Detach holds the processing lock.
        int held = 1;
        if (releaseGate.compare_exchange_strong(held, 2))
            while (releaseGate.load() == 2)
                std::this_thread::yield();
        return --m_refs;
    }
    Steinberg::tresult initialize(Steinberg::FUnknown*) override { return Steinberg::kResultOk; }
    Steinberg::tresult terminate() override { return Steinberg::kResultOk; }
    Steinberg::tresult getControllerClassId(Steinberg::TUID) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::int32 getBusCount(Vst::MediaType type, Vst::BusDirection dir) override {
        return type == Vst::kAudio ? (dir == Vst::kInput ? m_inputs : m_outputs) : 0;
    }
    Steinberg::tresult getBusInfo(Vst::MediaType, Vst::BusDirection dir, Steinberg::int32 index,
                                  Vst::BusInfo& bus) override {
        bus = Vst::BusInfo{};
        bus.channelCount = dir == Vst::kInput && index == 0 ? 36 : 2;
        bus.flags = Vst::BusInfo::kDefaultActive;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult activateBus(Vst::MediaType, Vst::BusDirection, Steinberg::int32,
                                   Steinberg::TBool) override {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult setActive(Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult setState(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
    Steinberg::tresult getState(Steinberg::IBStream*) override { return Steinberg::kResultOk; }

    Steinberg::tresult setBusArrangements(Vst::SpeakerArrangement* inputs, Steinberg::int32,
                                          Vst::SpeakerArrangement*, Steinberg::int32) override {
        ++proposals;
        lastInput = inputs[0];
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult getBusArrangement(Vst::BusDirection, Steinberg::int32,
                                         Vst::SpeakerArrangement&) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::uint32 getLatencySamples() override {
        ++latencyQueries;
        return latency.load();
    }
    Steinberg::tresult setupProcessing(Vst::ProcessSetup&) override { return Steinberg::kResultOk; }
    Steinberg::tresult setProcessing(Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult process(Vst::ProcessData& data) override {
        if (data.numSamples == 0) {
            // A call without audio waits while the gate is closed.
            insideSilentCall = true;
            while (gateClosed)
                std::this_thread::yield();
            insideSilentCall = false;
            return Steinberg::kResultOk;
        }
        processedChannels = data.numInputs > 0 ? data.inputs[0].numChannels : -1;
        ++processCalls;
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 getTailSamples() override { return 0; }

    int proposals = 0;
    Vst::SpeakerArrangement lastInput = 0;
    int processedChannels = 0;
    int processCalls = 0;
    std::atomic<bool> gateClosed{false};
    std::atomic<bool> insideSilentCall{false};
    std::atomic<Steinberg::uint32> latency{0};
    std::atomic<int> latencyQueries{0};
    std::atomic<int> releaseGate{0};
    std::atomic<Steinberg::uint32> m_refs{1};

private:
    int m_inputs;
    int m_outputs;
};

TEST(Vst3AudioProcessorBusses, UnreadableArrangementsAndTheProbeBounds) {
    {
        CVst3ProcWideBusComponent plugin(1, 1);
        CVST3AudioProcessor processor(&plugin, &plugin, nullptr);
        EXPECT_EQ(plugin.proposals, 64); // 8 x 8 arrangements of the two groups
        processor.Init(48000.0, Vst3ProcSettings(0, 64));
        EXPECT_EQ(plugin.lastInput, (Vst::SpeakerArrangement{1} << 36) - 1);
        CVstTestBlock block(2, 2, 16);
        processor.Process(block.data);
        EXPECT_EQ(plugin.processedChannels, 36);
        EXPECT_EQ(processor.GetProcessInfo()->GetInputs().GetCount(), 36);
    }
    for (const auto& [busses, proposals] : {std::pair{2, 8 * 8 * 8 * 8 * 2 * 2}, {16, 65536}}) {
        CVst3ProcWideBusComponent plugin(busses, busses);
        CVST3AudioProcessor processor(&plugin, &plugin, nullptr);
        EXPECT_EQ(plugin.proposals, proposals) << busses;
        EXPECT_TRUE(CVST3AudioProcessor::HasAcceptableBusCounts(&plugin));
    }
    CVst3ProcWideBusComponent tooMany(17, 1);
    EXPECT_FALSE(CVST3AudioProcessor::HasAcceptableBusCounts(&tooMany));
}

// While the idle flush talks to the plug-in after a pause, a block never waits for it: it passes
// through the delay (here of no latency), and the plug-in is not called.
TEST(Vst3AudioProcessorBusses, ABlockNeverWaitsForTheIdleFlush) {
    CVst3ProcFrozenClock clock;
    Tovik::System::IClock* previous = Tovik::System::SetClock(&clock);
    {
        CVst3ProcWideBusComponent plugin(1, 1);
        auto* controller = new Vst3Test::CVst3TableController(4, std::vector<int>{0});
        CVST3AudioProcessor processor(&plugin, &plugin, controller);
        processor.Init(48000.0, Vst3ProcSettings(0, 64));
        CVstTestBlock block(2, 2, 16);
        processor.Process(block.data);
        processor.GetParamsAdapter().GetParam(0).SetValue(5.0);
        plugin.gateClosed = true;
        std::thread flush([&] {
            for (int tick = 0; tick <= CVST3AudioProcessor::kIdleTicksToStop; ++tick)
                processor.RunIdleFlush();
        });
        while (!plugin.insideSilentCall)
            std::this_thread::yield();
        CVstTestBlock during(2, 2, 16);
        {
            Tovik::Testing::CLockCounter locks;
            processor.Process(during.data);
            EXPECT_EQ(locks.GetCount(), 0u);
        }
        plugin.gateClosed = false;
        flush.join();
        EXPECT_EQ(plugin.processCalls, 1);
        EXPECT_EQ(during.Out(1, 7), 1007.0f);
        processor.Detach();
        EXPECT_EQ(controller->release(), 0u);
    }
    Tovik::System::SetClock(previous);
}

// A block that arrives while Detach lets the plug-in go (here held inside its release) never
// reaches the plug-in, not even for its latency: it passes through the delay at the latency Init
// found (3, where the plug-in now says 1). Then processors are made, started and detached again
// and again under a stream of blocks from another thread, which ThreadSanitizer watches.
TEST(Vst3AudioProcessorBusses, ABlockDuringDetachFollowsTheLatencyInitFound) {
    CVst3ProcWideBusComponent plugin(1, 1);
    plugin.latency = 3;
    {
        CVST3AudioProcessor processor(&plugin, &plugin, nullptr);
        processor.Init(48000.0, Vst3ProcSettings(0, 64));
        plugin.latency = 1;
        plugin.releaseGate = 1;
        CVstTestBlock during(2, 2, 16);
        int queries = -1;
        int calls = -1;
        std::thread audio([&] {
            while (plugin.releaseGate.load() != 2)
                std::this_thread::yield();
            queries = plugin.latencyQueries.load();
            calls = plugin.processCalls;
            processor.Process(during.data);
            queries = plugin.latencyQueries.load() - queries;
            calls = plugin.processCalls - calls;
            plugin.releaseGate = 0;
        });
        processor.Detach();
        audio.join();
        EXPECT_EQ(queries, 0);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(during.Out(1, 7), 1004.0f);
        CVstTestBlock after(2, 2, 16);
        processor.Process(after.data);
        EXPECT_EQ(after.Out(1, 7), 0.0f);
    }
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        CVST3AudioProcessor processor(&plugin, &plugin, nullptr);
        processor.Init(48000.0, Vst3ProcSettings(0, 64));
        std::atomic<int> blocks{0};
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            CVstTestBlock block(2, 2, 16);
            while (!stop.load()) {
                processor.Process(block.data);
                ++blocks;
            }
        });
        while (blocks.load() < 4)
            std::this_thread::yield();
        processor.Detach();
        const int detachedAt = blocks.load();
        while (blocks.load() < detachedAt + 4)
            std::this_thread::yield();
        stop = true;
        audio.join();
    }
    EXPECT_EQ(plugin.m_refs, 1u);
}

// Under ThreadSanitizer: Detach while the real timers fire and another thread asks for updates.
TEST(Vst3AudioProcessorBusses, DetachWhileTheTimersFire) {
    CVst3ProcWideBusComponent plugin(1, 1);
    auto processor = std::make_unique<CVST3AudioProcessor>(&plugin, &plugin, nullptr);
    processor->Init(48000.0, Vst3ProcSettings(0, 64));
    std::atomic<bool> stop{false};
    std::thread requester([&] {
        while (!stop)
            processor->RequestUpdate();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    processor->Detach();
    stop = true;
    requester.join();
    Tovik::Tests::DispatchPendingMessages();
    processor.reset();
    EXPECT_EQ(plugin.m_refs, 1u);
}

} // namespace
