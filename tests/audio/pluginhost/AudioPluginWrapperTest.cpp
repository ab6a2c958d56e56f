/*
 * Runs a pass-through test plug-in inside the oversampling wrapper and checks what crosses between
 * host and plug-in: settings, audio, MIDI, transport, latency and tail. A test builds an SWrapped,
 * calls Init on the wrapper's processor, feeds it blocks over CHostStreams, then reads what the
 * inner processor recorded. Host time t becomes (t + up-sampler delay) * ratio inside, and what
 * comes back out is later by the down-sampler's delay too. The expected delays come from separate
 * converters, which must be given the same channel count, ratio and quality as the wrapper.
 * Without Init the block goes through unchanged.
 */
#include "audio/pluginhost/AudioPluginWrapper.h"

#include "audio/dsp/TransportInfo.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/resampling/SampleRateConverter.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/pluginhost/TestPlugin.h"
#include "core/EventProvider.h"
#include "core/files/FileLoader.h"
#include "serialization/EmptyDataObject.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace Tovik;
using Audio::DSP::CAudioInitSettings;
using Audio::DSP::CAudioProcessData;
using Audio::PluginHost::CAudioPluginWrapper;
using Testing::CTestPlugin;
using Testing::CTestProcessor;

namespace {

// Host sample rate, given to Init and used by CHostTransport to turn samples into seconds. Both
// need the same value, or the positions a test expects would not match the ones the wrapper works
// out.
constexpr double kRate = 48000.0;

// The other settings keep their defaults; a test that cares about one of them sets it on the
// result before Init.
CAudioInitSettings BlockSettings(int blockSize) {
    CAudioInitSettings settings;
    settings.maxBlockSize = blockSize;
    return settings;
}

// A wrapper around a fresh test plug-in, with the plug-in's processor at hand.
struct SWrapped {
    // Holds the plug-in once Create has taken it. The raw pointer below refers to that same object
    // and is valid only as long as the wrapper lives.
    std::unique_ptr<CAudioPluginWrapper> wrapper;
    CTestPlugin* plugin = nullptr;

    // The raw pointer is taken before the move, because Create receives the plug-in through a
    // unique_ptr reference and empties it on success. A ratio that Create refuses would leave
    // wrapper null and Processor() would dereference it, so pass ratios above 1 and up to 16.
    SWrapped(int inputs, int outputs, double ratio, int quality = 1) {
        auto owned = std::make_unique<CTestPlugin>(inputs, outputs);
        plugin = owned.get();
        std::unique_ptr<Audio::Plugin::IAudioPlugin> inner = std::move(owned);
        wrapper = CAudioPluginWrapper::Create(inner, ratio, quality);
    }
    // The plug-in's side, where tests read the recorded blocks, events and settings. Processor()
    // below is the host's side, the one that tests drive.
    CTestProcessor& Inner() { return plugin->GetProcessor(); }
    Audio::Plugin::IAudioProcessor& Processor() { return *wrapper->GetAudioProcessor(); }
};

// Host channels over sample memory of its own: contiguous, or interleaved in one buffer
// (step = channel count). Each channel holds length samples.
class CHostStreams {
public:
    // All channels share one vector of channels * length samples, which starts out as zeros, so a
    // channel that a test does not fill is silent.
    CHostStreams(int channels, int length, bool interleaved = false)
        : m_samples(static_cast<std::size_t>(channels * length))
        , m_streams(new Audio::DSP::CAudioStream[static_cast<std::size_t>(channels)])
        , m_view(channels, m_streams, true) {
        // With 2 channels of 4 samples, interleaved channel 1 starts at offset 1 with step 2 and
        // covers samples 1, 3, 5 and 7. Contiguous channel 1 starts at offset 4 with step 1 and
        // covers samples 4 to 7.
        for (int i = 0; i < channels; ++i) {
            m_streams[i] =
                interleaved
                    ? Audio::DSP::CAudioStream(m_samples.data(), length, i, channels, false)
                    : Audio::DSP::CAudioStream(m_samples.data(), length, i * length, 1, false);
        }
    }
    Containers::IVector<Audio::DSP::IAudioStream>* Get() { return &m_view; }
    // Multiplies the index by the stream's step, so a test addresses both layouts alike. With two
    // interleaved channels, At(1, 3) is three steps of 2 from the start of channel 1, which is
    // sample 7 of the vector.
    float& At(int channel, int index) {
        Audio::DSP::IAudioStream& stream = *m_view.GetItem(channel);
        return stream.GetWriteBuffer()[index * stream.GetStep()];
    }
    void Fill(float value) { std::fill(m_samples.begin(), m_samples.end(), value); }

private:
    // The streams are built on this vector's data pointer, so it must keep its size after
    // construction, and the class is handed around by reference.
    std::vector<float> m_samples;
    // Has to stay declared between m_samples and m_view: members are initialised in declaration
    // order, and m_view takes this pointer in its constructor.
    Audio::DSP::CAudioStream* m_streams;
    Audio::DSP::CAudioStreams m_view;
};

// A block over host channels.
CAudioProcessData Block(CHostStreams& inputs, CHostStreams& outputs, int samplesCount) {
    // Fields not set here, such as midiIn, midiOut and transport, keep their defaults until a test
    // adds them. The block stores pointers, so both stream sets have to outlive it.
    CAudioProcessData data;
    data.inputs = inputs.Get();
    data.outputs = outputs.Get();
    data.samplesCount = samplesCount;
    return data;
}

// The MIDI a host sends with a block. GetItem answers a pointer into the vector, so another Add
// may invalidate pointers handed out earlier.
class CEventList : public Audio::MIDI::IConstMIDIEvents {
public:
    // The time is in host samples from the start of the block. The bytes form a note-on on the
    // first MIDI channel with velocity 100, and the note number serves as the mark by which tests
    // recognise an event later.
    void Add(double time, std::uint8_t note) {
        Audio::MIDI::CMIDIEvent event;
        event.GetBytes()[0] = 0x90;
        event.GetBytes()[1] = note;
        event.GetBytes()[2] = 100;
        event.SetTime(time);
        m_events.push_back(event);
    }
    void Clear() { m_events.clear(); }
    int GetCount() const override { return static_cast<int>(m_events.size()); }
    const Audio::MIDI::IConstMIDIEvent* GetItem(int index) const override {
        return &m_events[static_cast<std::size_t>(index)];
    }

private:
    std::vector<Audio::MIDI::CMIDIEvent> m_events;
};

// Stands for the host's MIDI output and keeps the time and note of what arrives, in order of
// arrival.
class CRecordingTarget : public Audio::MIDI::IMIDITarget {
public:
    struct SReceived {
        double time;
        std::uint8_t note;
    };
    // Room is reserved up front so that recording does not allocate inside Process, which the
    // allocation test would count. That test offers 8 events in each of 9 calls, 72 in all, well
    // under 1024.
    CRecordingTarget() { received.reserve(1024); }
    bool SendEvent(const Audio::MIDI::IConstMIDIEvent& event) override {
        received.push_back({event.GetTime(), event.GetBytes()[1]});
        return true;
    }
    // Goes through SendEvent, so a batch and single events leave the same record.
    bool SendEvents(const Audio::MIDI::IConstMIDIEvents& events) override {
        for (int i = 0; i < events.GetCount(); ++i)
            SendEvent(*events.GetItem(i));
        return true;
    }
    std::vector<SReceived> received;
};

// A host transport whose position moves only when a test changes it. Seconds and quarter notes are
// derived from the sample position: 48000 samples are 1 second, which is 2 quarter notes at tempo
// 120.
class CHostTransport : public Audio::DSP::ITransportInfo {
public:
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    std::int64_t position = 0;

    double GetTempo() const override { return tempo; }
    int GetTimeSigNumerator() const override { return numerator; }
    int GetTimeSigDenominator() const override { return denominator; }
    bool IsPlaying() const override { return true; }
    bool IsCycleActive() const override { return true; }
    bool IsRecording() const override { return false; }
    std::int64_t GetPositionInSamples() const override { return position; }
    double GetPositionInSeconds() const override { return static_cast<double>(position) / kRate; }
    // The time signature has no part in this: quarter notes depend on seconds and tempo alone, and
    // the meter test relies on that.
    double GetPositionInQuarterNotes() const override {
        return GetPositionInSeconds() * tempo / 60.0;
    }
    double GetBarStartInQuarterNotes() const override { return 8.0; }
    double GetCycleStartInQuarterNotes() const override { return 4.0; }
    double GetCycleEndInQuarterNotes() const override { return 12.0; }
    int GetSMPTEFrameRate() const override { return 2; }
    double GetSMPTEOffset() const override { return 1.5; }
};

// The up-sampler's delay in host samples, measured as the wrapper measures it.
double UpSamplerDelay(int channels, double ratio, int quality) {
    Audio::DSP::CSampleRateConverter converter(channels, quality);
    // Dividing by the ratio turns the converter's figure into host samples: a latency of 40 at
    // ratio 2 is 20 host samples.
    return converter.GetLatency(ratio) / ratio;
}

// The converter runs at 1 / ratio here and puts out samples at the host rate, so its latency needs
// no division.
double DownSamplerDelay(int channels, double ratio, int quality) {
    Audio::DSP::CSampleRateConverter converter(channels, quality);
    return converter.GetLatency(1.0 / ratio);
}

// Runs blocks of a mono signal through the processor and answers the host output.
std::vector<float> RunMono(Audio::Plugin::IAudioProcessor& processor,
                           const std::vector<float>& signal, int blockSize) {
    // The streams are new for each block, so whatever carries over from one block to the next
    // lives in the processor. The order of the calls therefore matters, and a second run on the
    // same processor would start from the state the first one left.
    std::vector<float> output;
    for (std::size_t first = 0; first < signal.size(); first += blockSize) {
        // The last block takes what is left: 434 samples in blocks of 128 run as 128, 128, 128 and
        // 50.
        const int length =
            static_cast<int>(std::min<std::size_t>(blockSize, signal.size() - first));
        CHostStreams in(1, length), out(1, length);
        // Copying through the address of the first sample works because these streams are
        // contiguous, with step 1.
        std::copy_n(signal.begin() + static_cast<long>(first), length, &in.At(0, 0));
        CAudioProcessData data = Block(in, out, length);
        processor.Process(data);
        for (int i = 0; i < length; ++i)
            output.push_back(out.At(0, i));
    }
    return output;
}

// The fixed seed gives the same samples on each call, so two processors can be fed equal input and
// compared exactly. The values stay within -0.5 and 0.5.
std::vector<float> Noise(int length) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> samples(-0.5f, 0.5f);
    std::vector<float> noise(static_cast<std::size_t>(length));
    for (float& sample : noise)
        sample = samples(random);
    return noise;
}

TEST(AudioPluginWrapperTest, AcceptsOnlyFiniteRatiosAboveOneUpToSixteen) {
    // NaN compares false with every number, so a check of the form "refuse if ratio <= 1 or ratio
    // > 16" would let it through. The accepted range has to be a condition that must hold.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (double ratio : {1.0, 0.5, -2.0, 0.0, 16.01, nan, infinity}) {
        std::unique_ptr<Audio::Plugin::IAudioPlugin> inner = std::make_unique<CTestPlugin>(1, 1);
        EXPECT_EQ(CAudioPluginWrapper::Create(inner, ratio, 1), nullptr) << ratio;
        EXPECT_NE(inner, nullptr) << "a refused plug-in stays with the caller";
    }
    for (double ratio : {1.5, 2.0, 16.0}) {
        std::unique_ptr<Audio::Plugin::IAudioPlugin> inner = std::make_unique<CTestPlugin>(1, 1);
        // Noted before Create empties the unique_ptr, so that the plug-in inside the wrapper can
        // be compared with the one handed in.
        Audio::Plugin::IAudioPlugin* plugin = inner.get();
        const auto wrapper = CAudioPluginWrapper::Create(inner, ratio, 1);
        ASSERT_NE(wrapper, nullptr) << ratio;
        EXPECT_EQ(inner, nullptr);
        EXPECT_EQ(&wrapper->GetInnerPlugin(), plugin);
    }
    // A missing plug-in is refused even though the ratio is a good one.
    std::unique_ptr<Audio::Plugin::IAudioPlugin> none;
    EXPECT_EQ(CAudioPluginWrapper::Create(none, 2.0, 1), nullptr);
}

TEST(AudioPluginWrapperTest, InitPreparesTheInnerProcessorForTheOversampledRateAndBlock) {
    struct SCase {
        double ratio;
        int blockSize;
        int innerBlockSize;
    };
    for (const SCase& c : {SCase{2.0, 512, 1024}, SCase{1.5, 511, 767}, SCase{4.0, -1, 2048},
                           SCase{16.0, 0, 8192}}) {
        SWrapped wrapped(2, 2, c.ratio);
        CAudioInitSettings settings = BlockSettings(c.blockSize);
        // From here on the settings do not depend on the rate and must arrive as they were given;
        // only the sample rate and the block size are scaled.
        settings.resetInputsToDefaults = true;
        settings.subBlockCount = 2;
        settings.ioConfigurationIndex = 3;
        settings.inputChannels = 1;
        settings.outputChannels = 2;
        settings.offline = true;
        wrapped.Processor().Init(kRate, settings);
        // Stops the test before the first entry is read if Init was not passed on, and also shows
        // that it was passed on just once.
        ASSERT_EQ(wrapped.Inner().GetInits().size(), 1u);
        const CTestProcessor::SInit& init = wrapped.Inner().GetInits()[0];
        EXPECT_DOUBLE_EQ(init.sampleRate, kRate * c.ratio);
        EXPECT_EQ(init.settings.maxBlockSize, c.innerBlockSize) << c.ratio;
        EXPECT_TRUE(init.settings.resetInputsToDefaults);
        EXPECT_EQ(init.settings.subBlockCount, 2);
        EXPECT_EQ(init.settings.ioConfigurationIndex, 3);
        EXPECT_EQ(init.settings.inputChannels, 1);
        EXPECT_EQ(init.settings.outputChannels, 2);
        EXPECT_TRUE(init.settings.offline);
    }
}

// Several blocks run because the up-sampler need not give the same count each time: a block may
// differ from 512 * 2 = 1024 by one sample.
TEST(AudioPluginWrapperTest, ABlockReachesTheInnerProcessorAtTheOversampledLength) {
    SWrapped wrapped(2, 2, 2.0);
    wrapped.Processor().Init(kRate, BlockSettings(512));
    CHostStreams in(2, 512), out(2, 512);
    CAudioProcessData data = Block(in, out, 512);
    for (int block = 0; block < 4; ++block)
        wrapped.Processor().Process(data);
    ASSERT_EQ(wrapped.Inner().GetBlocks().size(), 4u);
    for (const CTestProcessor::SBlock& block : wrapped.Inner().GetBlocks())
        EXPECT_NEAR(block.samplesCount, 1024, 1);
    EXPECT_EQ(wrapped.Inner().GetLastData().inputs->GetCount(), 2);
    // The output stream must have room for the full oversampled block, not merely for the host's
    // 512 samples.
    EXPECT_GE(wrapped.Inner().GetLastData().outputs->GetItem(0)->GetLength(), 1024);
}

// The delay of an impulse through the pass-through plug-in is what the wrapper reports.
TEST(AudioPluginWrapperTest, ReportedLatencyIsTheDelayOfAnImpulse) {
    for (double ratio : {2.0, 4.0, 16.0}) {
        for (int quality : {0, 2}) {
            SWrapped wrapped(1, 1, ratio, quality);
            wrapped.Processor().Init(kRate, BlockSettings(256));
            // 4096 samples make 16 blocks of 256, so the impulse has room to come out some blocks
            // after it went in.
            std::vector<float> signal(4096, 0.0f);
            constexpr int kImpulseAt = 100;
            signal[kImpulseAt] = 1.0f;
            const std::vector<float> output = RunMono(wrapped.Processor(), signal, 256);
            // Compared by magnitude, because a resampling filter rings around the impulse and
            // swings below zero as well.
            const auto peak = std::max_element(output.begin(), output.end(), [](float a, float b) {
                return std::abs(a) < std::abs(b);
            });
            // A peak at index 140 would mean a delay of 40. The reported latency is a whole number
            // while the real delay may be a fraction, hence the tolerance of one sample.
            const int delay = static_cast<int>(peak - output.begin()) - kImpulseAt;
            EXPECT_NEAR(wrapped.Processor().GetLatency(), delay, 1)
                << "ratio " << ratio << " quality " << quality;
            // Guards the search itself: for silent output max_element answers the first sample,
            // and the delay would be a meaningless -100.
            EXPECT_GT(*peak, 0.5f);
        }
    }
}

// The inner plug-in counts in oversampled samples, so its figures are divided by the ratio before
// the host sees them.
TEST(AudioPluginWrapperTest, InnerLatencyAndTailCountAtTheHostRate) {
    SWrapped wrapped(1, 1, 2.0, 0);
    wrapped.Processor().Init(kRate, BlockSettings(512));
    // Read while the inner latency is still at its initial value, to have the resamplers' share
    // alone.
    const int resamplers = wrapped.Processor().GetLatency();
    // The sum is rounded once, not each part: delays of 10.4 and 10.4 make 20.8 and so 21, whereas
    // rounding them first would give 20.
    EXPECT_EQ(resamplers, static_cast<int>(std::lround(UpSamplerDelay(1, 2.0, 0) +
                                                       DownSamplerDelay(1, 2.0, 0))));
    // 20 inner samples at ratio 2 are 10 host samples, added to the resamplers' share.
    wrapped.Inner().SetLatency(20);
    EXPECT_EQ(wrapped.Processor().GetLatency(), resamplers + 10);

    struct SCase {
        int inner;
        int reported;
    };
    // Negative tails pass through as they are, since they are marks and not lengths. Positive ones
    // are halved and rounded up, so that the tail is not cut short: 101 becomes 51 and 99 becomes
    // 50.
    for (const SCase& c : {SCase{-1, -1}, SCase{-7, -7}, SCase{0, 0}, SCase{100, 50},
                           SCase{101, 51}, SCase{99, 50}}) {
        wrapped.Inner().SetTailSize(c.inner);
        EXPECT_EQ(wrapped.Processor().GetTailSize(), c.reported) << c.inner;
    }
}

// A mono pass-through plug-in at twice the rate, in 512-sample blocks.
class AudioPluginWrapperMIDITest : public ::testing::Test {
protected:
    static constexpr double kRatio = 2.0;
    static constexpr int kBlock = 512;

    // Members are initialised before the constructor's body runs, so the wrapper is already there
    // although it is declared further down.
    AudioPluginWrapperMIDITest() { wrapped.Processor().Init(kRate, BlockSettings(kBlock)); }

    // Uses the default quality of 1, and the two delays below pass the same 1 to their converters.
    // Changing one without the other would make the expected times wrong.
    SWrapped wrapped{1, 1, kRatio};
    const double upDelay = UpSamplerDelay(1, kRatio, 1);
    const double downDelay = DownSamplerDelay(1, kRatio, 1);
    CHostStreams in{1, kBlock};
    CHostStreams out{1, kBlock};
};

TEST_F(AudioPluginWrapperMIDITest, HostMIDIMovesOntoTheOversampledTimeLineAndOnToLaterBlocks) {
    // The second event needs this: at host time 511, (511 + upDelay) * 2 passes 1024 only when
    // upDelay is above 1. Otherwise it would fall into the first inner block and the test would
    // not cover carrying over.
    ASSERT_GT(upDelay, 1.0);
    CEventList events;
    events.Add(0.0, 60);
    events.Add(kBlock - 1.0, 62); // beyond the oversampled block once delayed
    CAudioProcessData data = Block(in, out, kBlock);
    data.midiIn = &events;
    wrapped.Processor().Process(data);
    // The second block brings an empty list, so an event found in it can only be the one held back
    // from the first block.
    CEventList none;
    data.midiIn = &none;
    wrapped.Processor().Process(data);

    const CTestProcessor& inner = wrapped.Inner();
    ASSERT_EQ(inner.GetBlocks().size(), 2u);
    ASSERT_EQ(inner.GetBlocks()[0].eventCount, 1u);
    ASSERT_EQ(inner.GetBlocks()[1].eventCount, 1u);
    EXPECT_EQ(inner.GetEvents()[0].data1, 60);
    // An event at host time 0 still moves, because the audio it belongs to leaves the up-sampler
    // that much later.
    EXPECT_DOUBLE_EQ(inner.GetEvents()[0].time, upDelay * kRatio);
    EXPECT_EQ(inner.GetEvents()[1].data1, 62);
    // The carried event is counted from the start of the second inner block, so the length of the
    // first is taken off. The recorded count is used because it may differ from 1024 by one.
    const double firstCount = inner.GetBlocks()[0].samplesCount;
    EXPECT_DOUBLE_EQ(inner.GetEvents()[1].time, (kBlock - 1.0 + upDelay) * kRatio - firstCount);
}

// The pass-through plug-in echoes what it receives: an event the host sends at t comes back at
// t plus both resamplers' delays, in the block where that time falls.
TEST_F(AudioPluginWrapperMIDITest, InnerMIDIReachesTheHostAfterTheDownSamplerDelay) {
    // Both bounds are checked before anything is sent: late + upDelay stays at or below 511,
    // inside the first block, while adding downDelay has to take it to 512 or beyond.
    ASSERT_GT(downDelay, 1.0);
    const double early = 10.0;
    // Reaches the inner processor in the first block, comes back only in the second.
    const double late = std::floor(kBlock - upDelay - 1.0);
    ASSERT_GE(late + upDelay + downDelay, kBlock);
    CEventList events;
    events.Add(early, 60);
    events.Add(late, 62);
    CRecordingTarget host;
    CAudioProcessData data = Block(in, out, kBlock);
    data.midiIn = &events;
    data.midiOut = &host;
    wrapped.Processor().Process(data);
    // The echo of the later event is due after this block's end, so it is held back and not sent
    // early.
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].note, 60);
    EXPECT_NEAR(host.received[0].time, early + upDelay + downDelay, 1e-9);
    ASSERT_EQ(wrapped.Inner().GetBlocks()[0].eventCount, 2u) << "both reach the inner block";

    host.received.clear();
    // No MIDI input at all this time: what was held back has to be delivered even when the host
    // passes a null list.
    data.midiIn = nullptr;
    wrapped.Processor().Process(data);
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].note, 62);
    // Converted back to host samples before it is subtracted: 1024 inner samples at ratio 2 are
    // 512.
    const double firstCount = wrapped.Inner().GetBlocks()[0].samplesCount;
    EXPECT_NEAR(host.received[0].time, late + upDelay + downDelay - firstCount / kRatio, 1e-9);
}

// Quarter notes count at the tempo whatever the meter: the position the inner processor sees,
// moved on by its block, is the one it sees at the next block.
TEST(AudioPluginWrapperTest, TransportPositionsFollowTheOversampledTimeLineInEveryMeter) {
    constexpr double kRatio = 2.0;
    constexpr int kBlock = 512;
    // Three meters with different denominators. A position computed from the beat unit instead of
    // the quarter note would agree in 4/4 and fail in 6/8 and 2/2.
    for (const auto& [numerator, denominator] : {std::pair{4, 4}, {6, 8}, {2, 2}}) {
        SWrapped wrapped(1, 1, kRatio);
        wrapped.Processor().Init(kRate, BlockSettings(kBlock));
        const double upDelay = UpSamplerDelay(1, kRatio, 1);
        CHostTransport transport;
        transport.numerator = numerator;
        transport.denominator = denominator;
        // One second in, so the position stays positive once the up-sampler's delay is taken off.
        transport.position = 48000;
        CHostStreams in(1, kBlock), out(1, kBlock);
        CAudioProcessData data = Block(in, out, kBlock);
        data.transport = &transport;
        for (int block = 0; block < 3; ++block) {
            wrapped.Processor().Process(data);
            // The host's clock moves on after each block; the wrapper reads the transport anew in
            // every Process call.
            transport.position += kBlock;
        }
        const std::vector<CTestProcessor::SBlock>& blocks = wrapped.Inner().GetBlocks();
        ASSERT_EQ(blocks.size(), 3u);
        ASSERT_TRUE(blocks[0].hasTransport);
        const double quartersPerSecond = transport.tempo / 60.0;
        // The inner block starts with audio that entered upDelay host samples earlier, so the
        // delay is subtracted before scaling: with a delay of 20, (48000 - 20) * 2 = 95960.
        EXPECT_EQ(blocks[0].positionInSamples, std::llround((48000 - upDelay) * kRatio));
        EXPECT_NEAR(blocks[0].positionInSeconds, (48000 - upDelay) / kRate, 1e-12);
        EXPECT_NEAR(blocks[0].positionInQuarterNotes, (48000 - upDelay) / kRate * quartersPerSecond,
                    1e-12)
            << numerator << "/" << denominator;
        for (int i = 0; i + 1 < 3; ++i) {
            // A block of 1024 samples at 96000 lasts about 0.01067 seconds, or 0.02133 quarter
            // notes at tempo 120. Using the actual count keeps the sum exact when a block is one
            // sample longer or shorter.
            const double seconds = blocks[i].samplesCount / (kRate * kRatio);
            EXPECT_NEAR(blocks[i].positionInQuarterNotes + seconds * quartersPerSecond,
                        blocks[i + 1].positionInQuarterNotes, 1e-9)
                << numerator << "/" << denominator;
            EXPECT_NEAR(blocks[i].positionInSeconds + seconds, blocks[i + 1].positionInSeconds,
                        1e-9);
            // Sample positions are rounded to whole numbers, so neighbouring blocks may disagree
            // by one; seconds and quarter notes are not, and get a far tighter bound.
            EXPECT_NEAR(static_cast<double>(blocks[i].positionInSamples + blocks[i].samplesCount),
                        static_cast<double>(blocks[i + 1].positionInSamples), 1.0);
        }
    }
}

// Interleaved channels cannot be resampled in place: they go through scratch streams and come
// back with exactly what contiguous channels get.
TEST(AudioPluginWrapperTest, InterleavedHostStreamsSoundLikeContiguousOnes) {
    constexpr int kBlock = 300;
    const std::vector<float> noise = Noise(3 * kBlock);
    std::vector<float> results[2];
    for (int interleaved = 0; interleaved < 2; ++interleaved) {
        // A new wrapper for each layout, so that both runs start from the same resampler state.
        SWrapped wrapped(2, 2, 3.0);
        wrapped.Processor().Init(kRate, BlockSettings(kBlock));
        for (int block = 0; block < 3; ++block) {
            CHostStreams in(2, kBlock, interleaved != 0), out(2, kBlock, interleaved != 0);
            for (int i = 0; i < kBlock; ++i) {
                in.At(0, i) = noise[static_cast<std::size_t>(block * kBlock + i)];
                // The second channel is the first one negated, so channels mixed up in one layout
                // alone would break the comparison.
                in.At(1, i) = -in.At(0, i);
            }
            CAudioProcessData data = Block(in, out, kBlock);
            wrapped.Processor().Process(data);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < kBlock; ++i)
                    results[interleaved].push_back(out.At(channel, i));
        }
    }
    EXPECT_EQ(results[0], results[1]);
    // Two silent results would be equal as well; this makes sure that sound came through.
    EXPECT_GT(*std::max_element(results[0].begin(), results[0].end()), 0.1f);
}

// A block may bring fewer streams than the configuration: missing inputs read silence, a
// missing output is produced and dropped; extra host outputs get the last channel.
TEST(AudioPluginWrapperTest, ABlockWithOtherStreamCountsThanTheConfiguration) {
    constexpr int kBlock = 256;
    const std::vector<float> noise = Noise(kBlock);
    // Two equal processors run side by side. The full one gets a silent second input, which is
    // what the partial one has to assume for the input it is not given.
    SWrapped full(2, 2, 2.0), partial(2, 2, 2.0);
    full.Processor().Init(kRate, BlockSettings(kBlock));
    partial.Processor().Init(kRate, BlockSettings(kBlock));
    for (int block = 0; block < 4; ++block) {
        CHostStreams fullIn(2, kBlock), fullOut(2, kBlock);
        CHostStreams partialIn(1, kBlock), partialOut(1, kBlock), fanOut(3, kBlock);
        for (int i = 0; i < kBlock; ++i)
            fullIn.At(0, i) = partialIn.At(0, i) = noise[static_cast<std::size_t>(i)];
        CAudioProcessData data;
        data.samplesCount = kBlock;
        data.inputs = fullIn.Get();
        data.outputs = fullOut.Get();
        full.Processor().Process(data);
        data.inputs = partialIn.Get();
        // Even blocks offer one output, odd ones three. Changing the count between blocks also
        // shows that the resamplers keep their state, since channel 0 has to match the full
        // processor throughout.
        data.outputs = block % 2 == 0 ? partialOut.Get() : fanOut.Get();
        partial.Processor().Process(data);
        for (int i = 0; i < kBlock; ++i) {
            if (block % 2 == 0) {
                ASSERT_EQ(partialOut.At(0, i), fullOut.At(0, i)) << block << " " << i;
            } else {
                ASSERT_EQ(fanOut.At(0, i), fullOut.At(0, i)) << block << " " << i;
                // Channel 1 carries the silent second input, and channel 2, beyond the
                // configuration, repeats it.
                ASSERT_EQ(fanOut.At(1, i), 0.0f);
                ASSERT_EQ(fanOut.At(2, i), fanOut.At(1, i));
            }
        }
    }
}

// Whatever the ratio, the down-sampler never writes past the block into a host stream.
TEST(AudioPluginWrapperTest, OutputsNeverReachPastTheBlock) {
    // 101 * 1.5 = 151.5, 101 * 3.3 = 333.3 and 101 * 7.7 = 777.7, so the inner count cannot match
    // the block exactly and the remainder changes from block to block.
    constexpr int kBlock = 101; // a fraction of a sample more at every ratio tried
    // Far outside the noise's range of -0.5 to 0.5, so processed audio is not mistaken for an
    // untouched sample.
    constexpr float kGuard = 123.0f;
    for (double ratio : {1.5, 3.3, 7.7}) {
        SWrapped wrapped(1, 1, ratio);
        wrapped.Processor().Init(kRate, BlockSettings(kBlock));
        const std::vector<float> noise = Noise(kBlock);
        for (int block = 0; block < 8; ++block) {
            // The output stream is twice as long as the block. The wrapper has to go by
            // samplesCount, not by the stream's length, to know where to stop.
            CHostStreams in(1, kBlock), out(1, 2 * kBlock);
            out.Fill(kGuard);
            std::copy(noise.begin(), noise.end(), &in.At(0, 0));
            CAudioProcessData data = Block(in, out, kBlock);
            wrapped.Processor().Process(data);
            // The first half must be written completely: producing too few samples is as wrong as
            // producing too many.
            for (int i = 0; i < kBlock; ++i)
                ASSERT_NE(out.At(0, i), kGuard) << ratio << " " << block << " " << i;
            for (int i = kBlock; i < 2 * kBlock; ++i)
                ASSERT_EQ(out.At(0, i), kGuard) << ratio << " " << block << " " << i;
        }
    }
}

// A block longer than the prepared one runs in slices of the prepared size, each with its own
// position and MIDI, and sounds as the same audio in prepared-size blocks does.
TEST(AudioPluginWrapperTest, ALongBlockRunsInSlicesThatSoundLikeShortBlocks) {
    // The 434 samples run as slices of 128, 128, 128 and 50, and the last one gives about 100
    // inner samples.
    constexpr int kBlock = 128;
    const std::vector<float> noise = Noise(3 * kBlock + 50);
    SWrapped whole(1, 1, 2.0), sliced(1, 1, 2.0);
    whole.Processor().Init(kRate, BlockSettings(kBlock));
    sliced.Processor().Init(kRate, BlockSettings(kBlock));
    CHostTransport transport;
    CHostStreams in(1, static_cast<int>(noise.size())), out(1, static_cast<int>(noise.size()));
    std::copy(noise.begin(), noise.end(), &in.At(0, 0));
    CEventList events;
    // Host time 259 lies 3 samples into the third slice, which starts at 256, so the event has to
    // show up in blocks[2].
    events.Add(2.0 * kBlock + 3.0, 64);
    CAudioProcessData data = Block(in, out, static_cast<int>(noise.size()));
    data.transport = &transport;
    data.midiIn = &events;
    whole.Processor().Process(data);

    const std::vector<CTestProcessor::SBlock>& blocks = whole.Inner().GetBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_NEAR(blocks[3].samplesCount, 100, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(blocks[i].samplesCount, 2 * kBlock, 1);
        // The host gives one position for the whole call; the wrapper has to move it on by itself
        // from slice to slice.
        EXPECT_NEAR(static_cast<double>(blocks[i + 1].positionInSamples),
                    static_cast<double>(blocks[i].positionInSamples + blocks[i].samplesCount), 1.0);
    }
    EXPECT_EQ(blocks[2].eventCount, 1u);
    // Slicing must not hand the same event over again with every slice.
    EXPECT_EQ(whole.Inner().GetEvents().size(), 1u);

    // The second processor gets neither MIDI nor transport. The test plug-in passes audio through,
    // so the two outputs still have to be equal sample for sample.
    EXPECT_EQ(RunMono(sliced.Processor(), noise, kBlock),
              std::vector<float>(&out.At(0, 0), &out.At(0, 0) + noise.size()));
}

// Process runs on the audio thread in a host, where waiting for memory or a lock can cause
// dropouts. Everything it needs must therefore be set up by Init.
TEST(AudioPluginWrapperTest, ProcessNeverAllocatesNorLocksUpToAndBeyondThePreparedBlock) {
    constexpr int kBlock = 512;
    SWrapped wrapped(2, 2, 4.0);
    wrapped.Processor().Init(kRate, BlockSettings(kBlock));
    CHostTransport transport;
    CRecordingTarget host;
    CEventList events;
    for (int i = 0; i < 8; ++i)
        events.Add(i * 100.0, static_cast<std::uint8_t>(60 + i));
    // The prepared size, a shorter block, and 3 * 512 + 17 = 1553 samples, which has to be sliced.
    // Events later than a short block's end are offered on purpose.
    for (int length : {kBlock, 64, 3 * kBlock + 17}) {
        // Interleaved inputs take the path through scratch streams while the outputs are
        // contiguous, so one run covers both.
        CHostStreams in(2, length, true), out(2, length);
        CAudioProcessData data = Block(in, out, length);
        data.midiIn = &events;
        data.midiOut = &host;
        data.transport = &transport;
        // The counters start once streams and block exist, so what they see comes from the Process
        // calls.
        Testing::CAllocationCounter allocations;
        Testing::CLockCounter locks;
        for (int block = 0; block < 3; ++block)
            wrapped.Processor().Process(data);
        EXPECT_EQ(allocations.GetCount(), 0u) << length;
        EXPECT_EQ(locks.GetCount(), 0u) << length;
    }
    // Shows that the MIDI path really ran; zero counts would mean little if no event had come
    // back.
    EXPECT_FALSE(host.received.empty());
}

// There is no rate or block size to resample with yet, so the inner processor gets the host's own
// streams, 64 samples and not 128, and the host's own MIDI and transport objects.
TEST(AudioPluginWrapperTest, ProcessBeforeInitHandsTheBlockOverUnchanged) {
    SWrapped wrapped(1, 1, 2.0);
    CHostStreams in(1, 64), out(1, 64);
    CHostTransport transport;
    CEventList events;
    CRecordingTarget host;
    CAudioProcessData data = Block(in, out, 64);
    data.midiIn = &events;
    data.midiOut = &host;
    data.transport = &transport;
    // An arbitrary value that a default is unlikely to equal, to show that this field is carried
    // over too.
    data.editorConnected = 7;
    data.hostFlag = true;
    wrapped.Processor().Process(data);
    const CAudioProcessData& seen = wrapped.Inner().GetLastData();
    EXPECT_EQ(seen.inputs, data.inputs);
    EXPECT_EQ(seen.outputs, data.outputs);
    EXPECT_EQ(seen.samplesCount, 64);
    EXPECT_EQ(seen.midiIn, data.midiIn);
    EXPECT_EQ(seen.midiOut, data.midiOut);
    EXPECT_EQ(seen.transport, data.transport);
    EXPECT_EQ(seen.editorConnected, 7);
    EXPECT_TRUE(seen.hostFlag);
}

// An empty collection used for its address: the test compares pointers and does not look inside.
// The two classes below serve the same purpose.
class CNoPresets : public Containers::IVector<Audio::Plugin::IPreset> {
public:
    int GetCount() const override { return 0; }
    const Audio::Plugin::IPreset* GetItem(int) const override { return nullptr; }
    Audio::Plugin::IPreset* GetItem(int) override { return nullptr; }
};

class CNoParams : public Audio::Plugin::IAudioPluginParams {
public:
    int GetCount() const override { return 0; }
    const DataModel::ICaptureParam* GetItem(int) const override { return nullptr; }
    DataModel::ICaptureParam* GetItem(int) override { return nullptr; }
};

class CNoStrings : public Audio::Plugin::IAudioPluginStrings {
public:
    int GetCount() const override { return 0; }
    const DataModel::TICaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo>*
    GetItem(int) const override {
        return nullptr;
    }
    DataModel::TICaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo>*
    GetItem(int) override {
        return nullptr;
    }
};

// One object serves as loader and as saver, and a single GetFileFilter and GetDefaultFolder
// override both interfaces.
class CFiles : public System::IFileLoader, public System::IFileSaver {
public:
    const char* GetFileFilter() override { return "*.bank"; }
    const char* GetDefaultFolder() override { return ""; }
    bool Load(const char*) override { return true; }
    bool Save(const char*) override { return true; }
};

// Everything but processing is the inner plug-in's, the const parameter and string forms
// included (they answer the inner processor's writable collections).
TEST(AudioPluginWrapperTest, EveryOtherSlotIsTheInnerPluginsOwn) {
    SWrapped wrapped(1, 2, 2.0);
    CNoPresets presets;
    CNoParams params;
    CNoStrings strings;
    CFiles files;
    Core::CEventProvider bypassChanged;
    // Gives the plug-in objects the test knows by address, so that a wrapper answering something
    // of its own would be noticed.
    wrapped.plugin->SetPresets(&presets);
    wrapped.plugin->SetPresetFileLoader(&files);
    wrapped.plugin->SetPresetFileSaver(&files);
    wrapped.Inner().SetParams(&params);
    wrapped.Inner().SetStrings(&strings);
    wrapped.Inner().SetBypassChangedEvent(&bypassChanged);
    CAudioPluginWrapper& wrapper = *wrapped.wrapper;
    // Calls through a const reference pick the const overloads, which are separate virtual methods
    // and need checks of their own.
    const CAudioPluginWrapper& constWrapper = wrapper;
    Audio::Plugin::IAudioProcessor& processor = wrapped.Processor();
    const Audio::Plugin::IAudioProcessor& constProcessor = processor;

    EXPECT_EQ(wrapper.GetProductInfo(), wrapped.plugin->GetProductInfo());
    // The one slot that has to differ: answering the inner processor here would bypass the
    // oversampling.
    EXPECT_NE(wrapper.GetAudioProcessor(), wrapped.plugin->GetAudioProcessor());
    EXPECT_EQ(wrapper.GetEditor(), nullptr);
    EXPECT_EQ(wrapper.GetPresets(), &presets);
    EXPECT_EQ(wrapper.GetParamsAdapter(), nullptr);
    EXPECT_EQ(constWrapper.GetParamsAdapter(), nullptr);
    EXPECT_EQ(wrapper.GetPresetsManager(), nullptr);
    EXPECT_EQ(wrapper.GetPresetFileLoader(), &files);
    EXPECT_EQ(wrapper.GetPresetFileSaver(), &files);
    Serialization::CEmptyDataObject stream(false);
    EXPECT_TRUE(wrapper.Serialize(stream));
    EXPECT_TRUE(wrapper.DeSerialize(stream));
    // A count of exactly 1 also shows that the wrapper forwards a call once and does not repeat
    // it.
    EXPECT_EQ(wrapped.plugin->GetSerializeCount(), 1);
    EXPECT_EQ(wrapped.plugin->GetDeSerializeCount(), 1);

    EXPECT_EQ(processor.GetProcessInfo(), wrapped.Inner().GetProcessInfo());
    EXPECT_EQ(processor.GetCurrentIOConfiguration(), wrapped.Inner().GetCurrentIOConfiguration());
    EXPECT_EQ(processor.GetBypassChangedEvent(), &bypassChanged);
    EXPECT_EQ(processor.GetParams(), &params);
    EXPECT_EQ(constProcessor.GetParams(), &params);
    EXPECT_EQ(processor.GetStrings(), &strings);
    EXPECT_EQ(constProcessor.GetStrings(), &strings);
    processor.Resume();
    processor.ReservedHook();
    processor.Suspend();
    processor.SetBypass(true);
    processor.SetParamValue(3, 0.25);
    EXPECT_EQ(wrapped.Inner().GetResumeCount(), 1);
    EXPECT_EQ(wrapped.Inner().GetReservedHookCount(), 1);
    EXPECT_EQ(wrapped.Inner().GetSuspendCount(), 1);
    // Set and read through the wrapper, so both directions have to reach the same inner state.
    EXPECT_TRUE(processor.IsBypassed());
    EXPECT_EQ(wrapped.Inner().GetLastParamIndex(), 3);
    EXPECT_EQ(wrapped.Inner().GetLastParamValue(), 0.25);
    // The wrapper has to ask the inner processor on each call; a pointer kept from the first
    // answer would still name the old event here.
    wrapped.Inner().SetBypassChangedEvent(nullptr);
    EXPECT_EQ(processor.GetBypassChangedEvent(), nullptr);
}

} // namespace
