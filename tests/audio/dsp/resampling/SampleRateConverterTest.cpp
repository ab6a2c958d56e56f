/*
 * Drives a sample rate converter with constant signals and checks how many samples come out, what
 * they hold and when a call is refused. Helper channels own the buffers and present them as
 * streams. The converter carries state from one Process call to the next, so the tests feed it
 * many blocks and look at the total or the steady result. Process and GetLatency both answer a
 * failure with -1.
 */
#include "audio/dsp/resampling/SampleRateConverter.h"

#include "audio/dsp/streams/AudioStreams.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Tovik::Audio::DSP;

namespace {

// Compared exactly, so that a write to the sample shows; it lies far from the inputs used here,
// which run from 0 to 0.5.
constexpr float Untouched = 12345.0f;

// Channels of exactly the given length on the heap (so that a write past one is caught), each
// filled with a value, seen as a stream vector.
class CConverterChannels {
public:
    CConverterChannels(int count, int length, float value = Untouched, int step = 1)
        : m_buffers(count) {
        m_streams.reserve(count);
        for (auto& buffer : m_buffers) {
            buffer = std::make_unique<float[]>(static_cast<std::size_t>(length) * step);
            std::fill_n(buffer.get(), static_cast<std::size_t>(length) * step, value);
            m_streams.emplace_back(buffer.get(), length, 0, step, false);
        }
        // Built after the loop, when m_streams has its final size, because it is given a pointer
        // into that vector.
        m_vector = std::make_unique<CAudioStreams>(count, m_streams.data(), false);
    }

    CAudioStreams& Streams() { return *m_vector; }
    float* operator[](int channel) { return m_buffers[channel].get(); }

private:
    // Members are destroyed in reverse order: the stream vector goes first, then the streams, then
    // the samples they point to.
    std::vector<std::unique_ptr<float[]>> m_buffers;
    std::vector<CAudioStream> m_streams;
    std::unique_ptr<CAudioStreams> m_vector;
};

// Converts `blocks` blocks of frames samples of a constant input; answers the total produced.
int Convert(CSampleRateConverter& converter, double ratio, int frames, int blocks, float value,
            CConverterChannels& outputs) {
    CConverterChannels inputs(1, frames, value);
    int total = 0;
    for (int block = 0; block < blocks; ++block) {
        // Each block overwrites the outputs from the start, so they need room for one block, not
        // the total.
        const int produced = converter.Process(inputs.Streams(), outputs.Streams(), frames, ratio);
        EXPECT_GE(produced, 0);
        total += produced;
    }
    return total;
}

} // namespace

TEST(SampleRateConverter, QualitySelectsTheConverter) {
    // Latency tells the qualities apart: it rises from quality 0 through 2, and the out-of-range 7
    // and -1 behave as 1.
    auto latency = [](int quality) {
        return CSampleRateConverter(1, quality).GetLatency(2.0);
    };
    const double medium = latency(1);
    EXPECT_GT(medium, 0.0);
    EXPECT_EQ(latency(7), medium);
    EXPECT_EQ(latency(-1), medium);
    EXPECT_LT(latency(0), medium);
    EXPECT_GT(latency(2), medium);
}

TEST(SampleRateConverter, LatencyIsTheOutputTheConverterHoldsBack) {
    for (double ratio : {4.0, 2.0, 1.0, 0.5, 0.25}) {
        SCOPED_TRACE(ratio);
        const double latency = CSampleRateConverter(1, 1).GetLatency(ratio);
        EXPECT_GT(latency, 0.0);

        // A fresh converter fed n samples gives back n * ratio less what it holds back.
        CSampleRateConverter fresh(1, 1);
        CConverterChannels outputs(1, 4096);
        const int produced = Convert(fresh, ratio, 64, 100, 0.0f, outputs);
        // 100 blocks of 64 make 6400 samples in, so at ratio 0.5 about 3200 less the latency come
        // out; the margin of 2 absorbs rounding.
        EXPECT_NEAR(produced, 6400 * ratio - latency, 2.0);
    }
}

TEST(SampleRateConverter, ConvertsTheChannelsThatHaveStateInputAndOutput) {
    // State for three channels, two inputs and four outputs: the smallest count, two, is
    // converted, and the other outputs stay untouched.
    CSampleRateConverter converter(3, 0);
    ASSERT_GE(converter.GetLatency(1.5), 0.0);
    CConverterChannels inputs(2, 64, 0.5f);
    CConverterChannels outputs(4, 200);
    int produced = 0;
    for (int block = 0; block < 20; ++block)
        produced = converter.Process(inputs.Streams(), outputs.Streams(), 64, 1.5);

    // 64 samples at 1.5 make 96; a steady converter gives all of them.
    EXPECT_EQ(produced, 96);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_NEAR(outputs[channel][0], 0.5f, 1e-3f);
        EXPECT_NEAR(outputs[channel][95], 0.5f, 1e-3f);
        EXPECT_EQ(outputs[channel][96], Untouched);
        EXPECT_FALSE(outputs.Streams().GetItem(channel)->IsSilent());
    }
    for (int channel = 2; channel < 4; ++channel)
        EXPECT_EQ(outputs[channel][0], Untouched);
}

TEST(SampleRateConverter, OffersNoMoreRoomThanTheRatioOrTheOutputHolds) {
    struct SCase {
        double ratio;
        int outputLength;
        int produced;
    };
    // ceil(64 * 0.3) = 20; outputs of 10 and 0 samples take no more than that.
    for (const SCase& c :
         {SCase{0.3, 64, 20}, SCase{1.5, 10, 10}, SCase{4.0, 1, 1}, SCase{1.5, 0, 0}}) {
        SCOPED_TRACE(c.ratio);
        SCOPED_TRACE(c.outputLength);
        CSampleRateConverter converter(1, 0);
        ASSERT_GE(converter.GetLatency(c.ratio), 0.0);
        CConverterChannels inputs(1, 64, 0.25f);
        CConverterChannels outputs(1, c.outputLength);
        // The largest block counts, since early ones can come out short while the converter holds
        // samples back. At 1.5 the 64 samples could make 96, but an output of 10 caps the block at
        // 10.
        int most = 0;
        for (int block = 0; block < 20; ++block)
            most =
                std::max(most, converter.Process(inputs.Streams(), outputs.Streams(), 64, c.ratio));
        EXPECT_EQ(most, c.produced);
    }
}

TEST(SampleRateConverter, ReportsAFailureOnAnyChannel) {
    CSampleRateConverter converter(2, 0);
    CConverterChannels inputs(2, 64, 0.5f);
    CConverterChannels outputs(2, 128);
    CConverterChannels strided(2, 128, Untouched, 2);
    // The plain call succeeds first, so the refusals below come from the changed argument.
    EXPECT_GE(converter.Process(inputs.Streams(), outputs.Streams(), 64, 2.0), 0);
    // The first channel converts; the second cannot take a strided output.
    CAudioStream mixed[2] = {CAudioStream(outputs[0], 128, 0, 1, false),
                             CAudioStream(strided[1], 128, 0, 2, false)};
    CAudioStreams mixedStreams(2, mixed, false);
    EXPECT_EQ(converter.Process(inputs.Streams(), mixedStreams, 64, 2.0), -1);
    EXPECT_EQ(converter.Process(inputs.Streams(), outputs.Streams(), -1, 2.0), -1);
    // Zero, negative and non-finite ratios are refused, and so are 1/300 and 300, which lie
    // outside the accepted range.
    for (double ratio : {0.0, -2.0, 1.0 / 300, 300.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(converter.Process(inputs.Streams(), outputs.Streams(), 64, ratio), -1);
        EXPECT_EQ(converter.GetLatency(ratio), -1.0);
    }
}

TEST(SampleRateConverter, WithoutChannelsThereIsNothingToDo) {
    CSampleRateConverter converter(0, 1);
    CConverterChannels inputs(1, 64, 0.5f);
    CConverterChannels outputs(1, 128);
    // Having no channels is not an error: the answers are 0, not -1, and the output is left alone.
    EXPECT_EQ(converter.GetLatency(2.0), 0.0);
    EXPECT_EQ(converter.Process(inputs.Streams(), outputs.Streams(), 64, 2.0), 0);
    EXPECT_EQ(outputs[0][0], Untouched);
}

TEST(SampleRateConverter, ProcessDoesNotAllocate) {
    CSampleRateConverter converter(2, 2);
    ASSERT_GE(converter.GetLatency(0.5), 0.0);
    CConverterChannels inputs(2, 256, 0.5f);
    CConverterChannels outputs(2, 128);
    // Counting starts once the converter and buffers exist, since building them allocates. 256
    // samples at 0.5 fill the 128-sample outputs exactly.
    Tovik::Testing::CAllocationCounter counter;
    for (int block = 0; block < 8; ++block)
        EXPECT_GE(converter.Process(inputs.Streams(), outputs.Streams(), 256, 0.5), 0);
    EXPECT_EQ(counter.GetCount(), 0u);
}
