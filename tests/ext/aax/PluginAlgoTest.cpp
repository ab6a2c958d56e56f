/*
 * Plays the host for one algorithm instance and checks what a block does to the audio, the MIDI
 * and the reported latency. Fixture tests set samples, packets or the processor's layouts, call
 * Start to fix the host channel counts, then push blocks through the host instance and read the
 * output buffers and the slices the test processor recorded. Layouts are set before Start, because
 * the configuration is picked during it. The last test exercises the MIDI output target alone,
 * without the fixture.
 */
#include "ext/aax/PluginAlgo.h"
#include "ext/aax/AdapterComponent.h"

#include "ext/aax/TestProcessor.h"

#include "aax/CallLog.h"
#include "aax/HostInstance.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"
#include "aax/RecordingTransport.h"
#include "audio/dsp/AudioInit.h"
#include "audio/dsp/TransportInfo.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "ext/aax/BlockProcessor.h"
#include "ext/aax/ContextFields.h"
#include "ext/aax/MIDITarget.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace TovikExt::AAXPlugin;
using Tovik::Audio::DSP::CAudioProcessData;
using Tovik::Audio::DSP::CBusInfo;
using Tovik::Audio::DSP::CIOConfiguration;
using Tovik::Audio::DSP::CProcessInfo;
using Tovik::Audio::MIDI::IConstMIDIEvent;
using Tovik::Audio::MIDI::IMIDITarget;
using Tovik::Platform::AAXHost::CCallLog;
using Tovik::Platform::AAXHost::CHostInstance;
using Tovik::Platform::AAXHost::CRecordingComponentDescriptor;
using Tovik::Platform::AAXHost::CRecordingController;
using Tovik::Platform::AAXHost::CRecordingMIDINode;
using Tovik::Platform::AAXHost::CRecordingPropertyMap;
using Tovik::Platform::AAXHost::CRecordingTransport;
using Tovik::Testing::CTestProcessor;

// A MIDI output node that counts what it is given, without allocating.
class CCountingNode final : public AAX_IMIDINode {
public:
    // The algorithm posts to this node and is given its input by another one, so there is no
    // stream to offer.
    const AAX_CMidiStream* GetNodeBuffer() const override { return nullptr; }
    AAX_Result PostMIDIPacket(const AAX_CMidiPacket& packet) override {
        ++posted;
        // Keeping one packet by value instead of a growing list leaves the heap alone. The
        // allocation test counts across the whole of Run, so an allocation here would be charged
        // to the render.
        last = packet;
        return AAX_SUCCESS;
    }
    int posted = 0;
    AAX_CMidiPacket last;
};

// The host side of one instance: a component with the adapter's fields, the controller holding
// the algorithm's address in field 1, and buffers for up to 4 channels of up to 4096 samples.
class PluginAlgoTest : public ::testing::Test {
protected:
    static constexpr int kMaxFrames = 4096;

    PluginAlgoTest() {
        // Logging stays off unless a test needs to count host calls; the latency test switches it
        // on just before the block it is interested in.
        log.SetEnabled(false);
        Tovik::Testing::DeclareAdapterFields(component, true);
        for (int c = 0; c < 4; ++c) {
            in[c].assign(kMaxFrames, 0.0f);
            // -7 marks a sample nobody wrote. It differs from the 0 of a silenced block and from
            // the results the tests expect, so an untouched sample can be told from a silenced
            // one.
            out[c].assign(kMaxFrames, -7.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }

    // Initialises the algorithm for host channels (inputs, outputs).
    void Start(int hostInputs, int hostOutputs) {
        // A test may call Start again with other channel counts: algorithm and host instance are
        // both replaced, while the processor, its layouts and the sample buffers carry over.
        algo = std::make_unique<CAAXPluginAlgo>(processor);
        algo->SetHostChannels(hostInputs, hostOutputs);
        algo->Init(48000.0, &controller, &transport);
        CAAXPluginAlgo* address = algo.get();
        // The packet is the pointer itself, not the object, hence the size of a pointer. It is
        // posted before the host instance is built from the controller.
        controller.PostPacket(kAlgorithmField, &address, sizeof address);
        instance = std::make_unique<CHostInstance>(component, controller);
        instance->SetMIDINode(kMIDIInField, &midiIn);
        instance->SetMIDINode(kMIDIOutField, &midiOut);
    }
    void Run(int frames) {
        instance->SetAudio(inputs, outputs, frames);
        // A fatal assertion in a helper leaves the helper, not the calling test, so the
        // expectations after Run still execute when processing fails.
        ASSERT_TRUE(instance->Process());
    }
    static AAX_CMidiPacket Packet(std::uint32_t time, std::uint32_t length, std::uint8_t status) {
        AAX_CMidiPacket packet;
        packet.timestamp = time;
        // The length is stored as given, even above the four data bytes, so that a test can
        // present a packet that claims too much.
        packet.length = length;
        packet.data[0] = status;
        packet.data[1] = 7;
        packet.data[2] = 100;
        packet.data[3] = 1;
        return packet;
    }

    // Declaration order matters here: the log and the map list are handed to the members below as
    // they are constructed, so both have to come first.
    CCallLog log;
    std::vector<std::unique_ptr<CRecordingPropertyMap>> maps;
    CRecordingComponentDescriptor component{log, maps};
    CRecordingController controller{log};
    CRecordingTransport transport{log};
    CRecordingMIDINode midiIn{log};
    CCountingNode midiOut;
    CTestProcessor processor;
    std::unique_ptr<CAAXPluginAlgo> algo;
    // Declared after the algorithm and so destroyed before it; the instance was set up with the
    // algorithm's address.
    std::unique_ptr<CHostInstance> instance;
    std::vector<float> in[4];
    std::vector<float> out[4];
    const float* inputs[4] = {};
    float* outputs[4] = {};
};

TEST_F(PluginAlgoTest, StereoBlockRunsThroughTheInstance) {
    Start(2, 2);
    // The slice limit is 1024 samples, well below the 4096 the buffers hold; longer host blocks
    // are split.
    EXPECT_EQ(processor.settings.maxBlockSize, 1024);
    // With the default process info no listed configuration is chosen, which gives -1. The
    // side-chain test lists two and gets an index.
    EXPECT_EQ(processor.settings.ioConfigurationIndex, -1);
    EXPECT_EQ(processor.settings.inputChannels, 2);
    EXPECT_EQ(processor.settings.outputChannels, 2);
    in[0][0] = 0.25f;
    // The first sample of one channel and the last of the other cover both ends of the 64-sample
    // block: doubled, they become 0.5 and -1.0.
    in[1][63] = -0.5f;
    Run(64);
    ASSERT_EQ(processor.slices.size(), 1u);
    EXPECT_EQ(processor.slices[0].samples, 64);
    EXPECT_FALSE(processor.slices[0].silent);
    EXPECT_TRUE(processor.slices[0].hasTransport);
    EXPECT_EQ(out[0][0], 0.5f);
    EXPECT_EQ(out[1][63], -1.0f);
    EXPECT_EQ(out[0][64], -7.0f); // nothing beyond the block
    EXPECT_EQ(processor.begun, 1);
    EXPECT_EQ(processor.ended, 1);
    EXPECT_EQ(processor.midiOutputCalls, 1);
    EXPECT_EQ(processor.flushes, 1);
}

// Whatever the instance wrote (the test processor doubles its input), the host gets no NaN,
// infinity or denormal back; normal samples pass unchanged.
TEST_F(PluginAlgoTest, TheHostGetsNoNonFiniteOrDenormalOutput) {
    Start(1, 1);
    using Limits = std::numeric_limits<float>;
    const float input[] = {Limits::quiet_NaN(),  Limits::infinity(), -Limits::infinity(),
                           Limits::denorm_min(), Limits::max(),      0.25f};
    std::copy(std::begin(input), std::end(input), in[0].begin());
    Run(6);
    // The largest float doubles to infinity and the smallest denormal doubles to another denormal,
    // so both end as 0 although they entered as finite values. 0.25 is the one normal result.
    const float expected[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[0][static_cast<std::size_t>(i)], expected[i]) << i;
}

TEST_F(PluginAlgoTest, ABlockTheInstanceCannotBeginIsSilencedAndRunsNothingElse) {
    Start(2, 2);
    in[0][0] = 0.25f;
    midiIn.SetInput({Packet(0, 3, 0xB0)});
    processor.refuseBlocks = true;
    Run(64);
    // The refused attempt still counts as begun but gets no matching end, so a processor must not
    // expect a closing call for a block it turned down.
    EXPECT_EQ(processor.begun, 1);
    EXPECT_TRUE(processor.slices.empty());
    EXPECT_EQ(processor.handled, 0);
    EXPECT_EQ(processor.flushes, 0);
    EXPECT_EQ(processor.ended, 0);
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(out[1][63], 0.0f);
    EXPECT_EQ(out[0][64], -7.0f); // nothing beyond the block

    // A refusal holds for its own block: the next one runs normally on the same input, and 0.25
    // comes out as 0.5.
    processor.refuseBlocks = false;
    Run(64);
    ASSERT_EQ(processor.slices.size(), 1u);
    EXPECT_EQ(out[0][0], 0.5f);
    EXPECT_EQ(processor.ended, 1);
}

TEST_F(PluginAlgoTest, SilenceIsAtMostOneTenBillionth) {
    Start(2, 2);
    struct Case {
        float sample;
        bool silent;
    };
    // The limit is inclusive and applies to the magnitude: 1e-10 of either sign is silent, 2e-10
    // is not.
    for (const Case c : {Case{0.0f, true}, Case{1e-10f, true}, Case{-1e-10f, true},
                         Case{2e-10f, false}, Case{-2e-10f, false}}) {
        // The same sample is overwritten in each round and the rest of the input is zero, so it
        // alone decides the flag. It sits on the second channel to show that the search goes
        // beyond the first.
        in[1][5] = c.sample;
        Run(32);
        EXPECT_EQ(processor.slices.back().silent, c.silent) << c.sample;
    }
}

TEST_F(PluginAlgoTest, MasterBypassAndTransportFlagReachTheBlock) {
    Start(2, 2);
    processor.bypass = true;
    // The bypass is asked of the processor, while this flag is pushed into the algorithm and shows
    // up as the recording state. Both are cleared again below to show that neither sticks from one
    // block to the next.
    algo->SetTransportFlag(true);
    Run(16);
    EXPECT_TRUE(processor.slices.back().bypassed);
    EXPECT_TRUE(processor.slices.back().recording);
    processor.bypass = false;
    algo->SetTransportFlag(false);
    Run(16);
    EXPECT_FALSE(processor.slices.back().bypassed);
    EXPECT_FALSE(processor.slices.back().recording);
}

TEST_F(PluginAlgoTest, InputsTheHostLacksReadSilence) {
    in[0][0] = 0.5f;
    in[1][0] = 0.75f; // memory beyond the host's one input: never read
    Start(1, 2);      // mono in, stereo out: no layout matches, the main 2/2 layout serves
    Run(8);
    // The layout, not the host, sets how many inputs the instance sees. The second one reads 0
    // rather than the 0.75 lying in memory.
    ASSERT_EQ(processor.slices.back().inputs, 2);
    EXPECT_EQ(processor.slices.back().firstInputSamples[0], 0.5f);
    EXPECT_EQ(processor.slices.back().firstInputSamples[1], 0.0f);
}

TEST_F(PluginAlgoTest, OutputsBeyondTheHostsGoToSpareBuffers) {
    processor.processInfo = CProcessInfo(2, 4);
    in[0][0] = 0.25f;
    Start(2, 2);
    EXPECT_EQ(algo->GetOutputChannels(), 4);
    // Only two host output buffers exist: binding a third would write out of bounds.
    float* twoOutputs[2] = {out[0].data(), out[1].data()};
    // Run would bind all four fixture buffers, so the two-entry array is bound directly.
    instance->SetAudio(inputs, twoOutputs, 16);
    ASSERT_TRUE(instance->Process());
    EXPECT_EQ(out[0][0], 0.5f);
    // The surplus channels did not land in the fixture's other buffers either.
    EXPECT_EQ(out[2][0], -7.0f);
    EXPECT_EQ(out[3][0], -7.0f);
}

TEST_F(PluginAlgoTest, ALayoutWithoutOutputsPassesTheInputsThroughAndSilencesTheRest) {
    processor.processInfo = CProcessInfo(2, 0);
    in[0][3] = 0.25f;
    in[1][3] = 0.5f;
    Start(2, 3);
    // With no outputs in the layout the instance produces no audio, so the host's outputs are
    // filled from its inputs: the first two are copied and the third, which has no input, is
    // zeroed for the block's 8 samples.
    EXPECT_EQ(algo->GetOutputChannels(), 0);
    Run(8);
    EXPECT_EQ(out[0][3], 0.25f);
    EXPECT_EQ(out[1][3], 0.5f);
    EXPECT_EQ(out[2][3], 0.0f);
    EXPECT_EQ(out[2][8], -7.0f);

    // More host inputs than outputs: only as many as there are outputs are copied.
    for (auto& buffer : out)
        std::fill(buffer.begin(), buffer.end(), -7.0f);
    in[2][3] = 0.75f;
    // The 2/0 layout is still in place; just the host side changes, to three inputs and one
    // output.
    Start(3, 1);
    Run(8);
    EXPECT_EQ(out[0][3], 0.25f);
    EXPECT_EQ(out[1][3], -7.0f); // not one of the host's outputs now
    EXPECT_EQ(out[2][3], -7.0f);
}

TEST_F(PluginAlgoTest, ASideChainFeedsEverySideChainChannelFromItsHostChannel) {
    CIOConfiguration layout(3, 2);
    layout.GetInputBusses().SetSize(2, false);
    // The main bus covers channels 0 and 1, the side chain channel 2. A stereo host matches on the
    // main bus, although the layout has three inputs in total.
    layout.GetInputBusses()[0] = CBusInfo(2, "Main", 0);
    layout.GetInputBusses()[1] = CBusInfo(1, "Side", 2);
    processor.processInfo.GetIOConfigurations().SetSize(2, false);
    // A mono entry comes first so that index 1 has to be found by matching and cannot be a
    // default.
    processor.processInfo.GetIOConfigurations()[0] = CIOConfiguration(1, 1);
    processor.processInfo.GetIOConfigurations()[1] = layout;
    Start(2, 2);
    EXPECT_EQ(algo->GetConfigurationIndex(), 1);
    EXPECT_TRUE(algo->HasSideChain());
    EXPECT_EQ(processor.settings.inputChannels, 3);

    in[2][0] = 0.75f; // the side chain arrives on host channel 2
    instance->SetSideChainChannel(2);
    Run(8);
    ASSERT_EQ(processor.slices.back().inputs, 3);
    EXPECT_EQ(processor.slices.back().firstInputSamples[2], 0.75f);
    EXPECT_FALSE(processor.slices.back().silent); // the side chain alone is signal

    // The 0.75 is still in host channel 2, so the zero and the silence below come from the
    // selection and not from the data.
    instance->SetSideChainChannel(0); // 0 names no side chain
    Run(8);
    EXPECT_EQ(processor.slices.back().firstInputSamples[2], 0.0f);
    EXPECT_TRUE(processor.slices.back().silent);
}

TEST_F(PluginAlgoTest, ALatencyChangeIsReportedOnceAfterItsBlock) {
    Start(2, 2);
    Run(8);
    EXPECT_EQ(log.Count("SetSignalLatency"), 0u);
    log.SetEnabled(true);
    processor.nextLatency = 32;
    Run(8);
    EXPECT_EQ(controller.SignalLatency(), 32);
    // The latency stays at 32 in this block, so no second call is made and the count remains 1.
    Run(8);
    EXPECT_EQ(log.Count("SetSignalLatency"), 1u);
}

TEST_F(PluginAlgoTest, MIDIPacketsBecomeEventsOfAtMostFourBytes) {
    Start(2, 2);
    // The packets arrive out of order and the first claims 5 bytes, so one input covers both the
    // sorting and the cut.
    midiIn.SetInput({Packet(9, 5, 0xB0), Packet(3, 2, 0x90)});
    Run(16);
    const CTestProcessor::SSlice& slice = processor.slices.back();
    EXPECT_EQ(slice.midiCount, 2);
    EXPECT_EQ(slice.firstMIDITime, 3.0); // sorted by time
    EXPECT_EQ(processor.handled, 2);
    EXPECT_EQ(processor.applied, 1); // the control change asked for it
    // Echoed to the output node: the 5-byte packet leaves with 4.
    EXPECT_EQ(midiOut.posted, 2);
    // Time 9 on the last posted packet shows that the echo too follows time order, not arrival
    // order.
    EXPECT_EQ(midiOut.last.length, 4u);
    EXPECT_EQ(midiOut.last.timestamp, 9u);
    // The buffer does not carry events into the next block.
    midiIn.SetInput({});
    Run(16);
    EXPECT_EQ(processor.slices.back().midiCount, 0);
}

TEST_F(PluginAlgoTest, LongBlocksRunInSlicesAndMIDIFollowsItsSlice) {
    Start(2, 2);
    for (int s = 0; s < 3000; ++s)
        in[0][s] = 0.125f;
    // Time 2000 falls in the second slice, which covers 1024 to 2047, and is passed on as 976
    // relative to that slice's start.
    midiIn.SetInput({Packet(2000, 3, 0x90)});
    Run(3000);
    ASSERT_EQ(processor.slices.size(), 3u);
    EXPECT_EQ(processor.slices[0].samples, 1024);
    EXPECT_EQ(processor.slices[1].samples, 1024);
    // 3000 samples make two full slices of 1024 and a remainder of 952.
    EXPECT_EQ(processor.slices[2].samples, 952);
    EXPECT_EQ(processor.slices[0].midiCount, 0);
    EXPECT_EQ(processor.slices[1].midiCount, 1);
    EXPECT_EQ(processor.slices[1].firstMIDITime, 2000.0 - 1024.0);
    EXPECT_EQ(processor.slices[2].midiCount, 0);
    EXPECT_EQ(out[0][0], 0.25f);
    EXPECT_EQ(out[0][2999], 0.25f);
    EXPECT_EQ(out[0][3000], -7.0f);
    // However the block is cut, each begin has its end.
    EXPECT_EQ(processor.begun, processor.ended);
}

TEST_F(PluginAlgoTest, RenderAllocatesNothingWhateverTheMIDILoad) {
    Start(2, 2);
    for (const int packets : {0, 100, 4096, 5000}) {
        std::vector<AAX_CMidiPacket> input;
        // Times stay below 512, so the events belong to the first slice whether the block has 512
        // or 3000 frames. That is why the count further down looks at the front slice.
        for (int i = 0; i < packets; ++i)
            input.push_back(Packet(static_cast<std::uint32_t>(i % 512), 3, 0xB0));
        // The input is built and handed over before the counter exists, so its own allocations are
        // not counted.
        midiIn.SetInput(std::move(input));
        for (const int frames : {512, 3000}) {
            processor.slices.clear();
            Tovik::Testing::CAllocationCounter counter;
            Run(frames);
            EXPECT_EQ(counter.GetCount(), 0u) << packets << " packets, " << frames << " frames";
        }
        // Beyond the buffer's capacity events are dropped, not stored.
        EXPECT_EQ(processor.slices.front().midiCount, std::min(packets, 4096));
    }
}

TEST_F(PluginAlgoTest, TheProcessProcedureSkipsContextsWithoutAnAlgorithm) {
    Start(2, 2);
    AAX_SAlgorithmContext empty;
    const CAAXPluginAlgo* none = nullptr;
    AAX_SAlgorithmContext noAlgorithm;
    // The field holds the address of a pointer, so there are two levels that can be null: the
    // field itself, as in the empty context, and the pointer it leads to, as here.
    noAlgorithm.fields[kAlgorithmField] = &none;
    instance->SetAudio(inputs, outputs, 8);
    AAX_SAlgorithmContext* contexts[] = {nullptr, &empty, &noAlgorithm, &instance->Context()};
    // The second argument points one past the last context. Of the four entries just the fixture's
    // own reaches the processor, which leaves a single slice.
    CAAXPluginAlgo::ProcessProc(contexts, contexts + 4);
    EXPECT_EQ(processor.slices.size(), 1u);
}

// An event that claims more bytes than a packet carries.
class CLongEvent final : public IConstMIDIEvent {
public:
    int GetSize() const override { return 5; }
    const std::uint8_t* GetBytes() const override { return bytes; }
    double GetTime() const override { return 17.0; }
    int GetExtra() const override { return -1; }
    // 0xF0 opens and 0xF7 closes a system exclusive message. Cut to four bytes it loses the
    // closing byte, and the last one sent is 3.
    std::uint8_t bytes[5] = {0xF0, 1, 2, 3, 0xF7};
};

TEST(AAXMIDITargetTest, PostsAtMostFourBytesAndReportsRefusals) {
    CLongEvent event;
    CAAXMIDITarget noNode(nullptr);
    EXPECT_FALSE(noNode.SendEvent(event));

    CCallLog log;
    CRecordingMIDINode node(log);
    CAAXMIDITarget target(&node);
    EXPECT_TRUE(target.SendEvent(event));
    ASSERT_EQ(node.Posted().size(), 1u);
    EXPECT_EQ(node.Posted()[0].length, 4u);
    EXPECT_EQ(node.Posted()[0].timestamp, 17u);
    EXPECT_EQ(node.Posted()[0].data[3], 3);

    // A refusal by the host has to come back as false, the same answer as for a missing node.
    log.FailOn("PostMIDIPacket", AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_FALSE(target.SendEvent(event));
}

} // namespace
