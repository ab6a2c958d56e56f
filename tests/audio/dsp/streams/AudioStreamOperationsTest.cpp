/*
 * Checks the free functions that mix, copy, silence, cross-fade, compare and measure audio streams
 * against samples worked out by hand. CChannels supplies streams that own their samples,
 * CAudioStream views add strides and overlapping memory, and the empty streams stand for one
 * constant value repeated over a length. A test builds its own streams, so no state passes between
 * tests, but within a test later steps often work on what earlier ones left behind, so their order
 * matters. Samples and the silent flag are checked separately, since an operation can get one
 * right and the other wrong.
 */
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/dsp/streams/EmptyStream.h"

#include "audio/dsp/streams/TestChannels.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Tovik::Audio::DSP;

namespace {

using Tovik::Testing::CChannels;

using Samples = std::vector<float>;

TEST(AudioStreamOperationsTest, MixingFansOutAndSkipsSilentSources) {
    CChannels mono({{1, 2, 3}});
    CChannels out({{10, 10, 10}, {20, 20, 20}});
    MixAudioStreams(mono, out, 3);
    EXPECT_EQ(out.Get(0), (Samples{11, 12, 13}));
    EXPECT_EQ(out.Get(1), (Samples{21, 22, 23}));

    // A silent source must not even make a silent destination audible.
    CChannels silent({{0, 0, 0}});
    // Taking a write buffer clears the silent flag, so a mix that added these zeros through the
    // destination's write buffer would leave out[0] marked audible. The source's flag has to be
    // tested before the destination is touched.
    silent[0].SetSilent(true);
    out[0].SetSilent(true);
    MixAudioStream(silent[0], out[0], 3);
    EXPECT_TRUE(out[0].IsSilent());
}

TEST(AudioStreamOperationsTest, MixingReadsStridedAndConstantStreams) {
    float interleaved[] = {1, 100, 2, 200};
    // Length 2, offset 1 and step 2 select indices 1 and 3, so this view yields 100 and 200. The
    // constant stream below has step 0 and yields 0.5 for both frames, which gives 100.5 and
    // 200.5.
    const CAudioStream right(interleaved, 2, 1, 2, false);
    CEmptyStream constant(2);
    *constant.GetWriteBuffer() = 0.5f;
    CChannels out({{0, 0}});
    MixAudioStream(right, out[0], 2);
    MixAudioStream(constant, out[0], 2);
    EXPECT_EQ(out.Get(0), (Samples{100.5f, 200.5f}));
}

// Contiguous mixing takes whole blocks at once and the rest one by one: every length must give
// each sample's own sum to the bit, and a view that overlaps its destination must still be added
// sample after sample in order.
TEST(AudioStreamOperationsTest, ContiguousMixingIsExactForEveryLengthAndOverlap) {
    auto sample = [](int i, float scale) {
        return scale * std::sin(0.37f * static_cast<float>(i));
    };
    // 15, 16 and 17 lie around a multiple of 16, and 513 is one more than 32 times 16. The list
    // therefore covers lengths with no remainder, a single leftover sample and a long remainder
    // for power-of-two blocks up to 16.
    for (const int length : {1, 15, 16, 17, 37, 64, 513}) {
        Samples a(length), b(length), expected(length);
        for (int i = 0; i < length; ++i) {
            a[i] = sample(i, 1.0f);
            b[i] = sample(i + 5, 3.3f);
            // One float addition per sample, rounded once. The comparison below has no tolerance,
            // so a mix that scales or accumulates in another way would fail.
            expected[i] = b[i] + a[i];
        }
        CChannels in({a});
        CChannels out({b});
        MixAudioStream(in[0], out[0], length);
        EXPECT_EQ(out.Get(0), expected) << length;
    }

    constexpr int kLength = 40;
    Samples memory(kLength + 1);
    for (int i = 0; i <= kLength; ++i) {
        memory[i] = sample(i, 1.0f);
    }
    Samples self = memory;
    Samples shifted = memory;
    // The second update reads a value the previous pass has just changed, so it builds a running
    // sum: 1, 2, 3 becomes 1, 3, 6. Loading several sources before storing would give 1, 3, 5
    // instead.
    for (int i = 0; i < kLength; ++i) {
        self[i] += self[i];
        shifted[i + 1] += shifted[i];
    }
    Samples buffer = memory;
    CAudioStream whole(buffer.data(), kLength, 0, 1, false);
    // Source and destination are the same view, so each sample must be doubled exactly once.
    MixAudioStream(whole, whole, kLength);
    EXPECT_EQ(buffer, self);

    buffer = memory;
    const CAudioStream front(buffer.data(), kLength, 0, 1, false);
    // Starts one sample after front, which is why the memory holds kLength + 1 samples: the last
    // write lands on index kLength.
    CAudioStream back(buffer.data(), kLength, 1, 1, false);
    MixAudioStream(front, back, kLength);
    EXPECT_EQ(buffer, shifted);
}

TEST(AudioStreamOperationsTest, CopyOfASilentSourcePropagatesTheFlagOnlyAtFullLength) {
    CChannels source(1, 512);
    source[0].SetSilent(true);

    // The ones make a skipped write visible. The flag speaks for the whole stream, so it may be
    // passed on only when the copy covers the whole destination; in the longer stream samples 512
    // to 1023 keep their ones and the flag must stay false.
    CChannels exact({Samples(512, 1.0f)});
    CopyAudioStream(source[0], exact[0], 512);
    EXPECT_TRUE(exact[0].IsSilent());

    CChannels longer({Samples(1024, 1.0f)});
    CopyAudioStream(source[0], longer[0], 512);
    EXPECT_FALSE(longer[0].IsSilent());
    const Samples written = longer.Get(0);
    EXPECT_EQ(written[511], 0.0f);
    EXPECT_EQ(written[512], 1.0f);
}

TEST(AudioStreamOperationsTest, CopyVariantsTreatExtraChannels) {
    struct Case {
        const char* name;
        int sources;
        int destinations;
        bool silenceRest;
        std::vector<Samples> expected;
        std::vector<bool> silent;
    };
    const Case cases[] = {
        {"2 into 1", 2, 1, false, {{1, 1}}, {false}},
        {"1 into 3, fan-out", 1, 3, false, {{1, 1}, {1, 1}, {1, 1}}, {false, false, false}},
        {"1 into 3, rest silenced", 1, 3, true, {{1, 1}, {0, 0}, {0, 0}}, {false, true, true}},
        {"none into 2, rest silenced", 0, 2, true, {{0, 0}, {0, 0}}, {true, true}},
        {"none into 2", 0, 2, false, {{9, 9}, {9, 9}}, {false, false}},
    };
    for (const Case& c : cases) {
        const std::vector<Samples> all{{1, 1}, {2, 2}};
        // The first source holds ones and the second twos, so a 2 in a destination would show that
        // the wrong source was used.
        CChannels sources(std::vector<Samples>(all.begin(), all.begin() + c.sources));
        // The nines mark samples nobody wrote: "none into 2" must leave them, while the silencing
        // variant must replace them with zeros.
        CChannels dst(std::vector<Samples>(c.destinations, Samples{9, 9}));
        if (c.silenceRest) {
            CopyAudioStreamsAndSilenceRest(sources, dst, 2);
        } else {
            CopyAudioStreams(sources, dst, 2);
        }
        for (int i = 0; i < c.destinations; ++i) {
            EXPECT_EQ(dst.Get(i), c.expected[i]) << c.name << " channel " << i;
            EXPECT_EQ(dst[i].IsSilent(), c.silent[i]) << c.name << " channel " << i;
        }
    }
}

// A count past a stream's end must stop at the end (AddressSanitizer reports an overrun).
TEST(AudioStreamOperationsTest, CountsStopAtTheStreamEnds) {
    CChannels shortSource({{1, 2}});
    CChannels out({{0, 0, 0, 5}});
    // Only two of the four requested samples exist, so out keeps its own 0 and 5 at the end. The
    // mix back is then bounded by the destination instead, giving 1 + 1 and 2 + 2.
    CopyAudioStream(shortSource[0], out[0], 4);
    EXPECT_EQ(out.Get(0), (Samples{1, 2, 0, 5}));
    MixAudioStream(out[0], shortSource[0], 4);
    EXPECT_EQ(shortSource.Get(0), (Samples{2, 4}));
    SilenceAudioStream(shortSource[0], 8);
    EXPECT_EQ(shortSource.Get(0), (Samples{0, 0}));
}

TEST(AudioStreamOperationsTest, ClearAndSilence) {
    CChannels streams({{1, 2, 3}, {4, 5, 6}});
    // Two of three samples are zeroed, and the remaining 3 is still audible, so the flag may not
    // be set. With a count of 3 below, both streams are covered and both flags go up.
    SilenceAudioStream(streams[0], 2);
    EXPECT_EQ(streams.Get(0), (Samples{0, 0, 3}));
    EXPECT_FALSE(streams[0].IsSilent());

    SilenceAudioStreams(streams, 3);
    EXPECT_TRUE(streams[0].IsSilent());
    EXPECT_TRUE(streams[1].IsSilent());
    EXPECT_EQ(streams.Get(1), (Samples{0, 0, 0}));

    float interleaved[] = {1, 2, 3, 4};
    CAudioStream left(interleaved, 2, 0, 2, false);
    ClearAudioStream(left);
    EXPECT_TRUE(left.IsSilent());
    EXPECT_EQ(Samples(interleaved, interleaved + 4), (Samples{0, 2, 0, 4}));
}

TEST(AudioStreamOperationsTest, CrossFadeRampsTheMixAndClampsIt) {
    CChannels a({Samples(8, 0.0f)});
    CChannels b({Samples(8, 8.0f)});
    CChannels out(2, 8);
    float mix = 0.0f;
    // The mix grows by 0.25 per sample and weights b, so the output is 8 times the mix: 0, 2, 4,
    // 6, 8. From there it is held at 1, and the fade reports false because it has arrived.
    EXPECT_FALSE(CrossFadeAudioStreams(a, b, out, 8, mix, 0.25f, -1));
    EXPECT_EQ(mix, 1.0f);
    const Samples expected{0, 2, 4, 6, 8, 8, 8, 8};
    EXPECT_EQ(out.Get(0), expected);
    // The second output has no sources: silence into silence.
    EXPECT_EQ(out.Get(1), Samples(8, 0.0f));

    CChannels c({{2, 4}});
    CChannels d({{4, 8}});
    CChannels average(1, 2);
    mix = 0.5f;
    // A step of 0 holds the mix at 0.5, so the result is the plain average, (2 + 4) / 2 and (4 +
    // 8) / 2, and the fade counts as still running.
    EXPECT_TRUE(CrossFadeAudioStreams(c, d, average, 2, mix, 0.0f, 1));
    EXPECT_EQ(average.Get(0), (Samples{3, 6}));
    EXPECT_EQ(mix, 0.5f);

    mix = 0.5f;
    // With no samples no step is taken, so the mix has not reached an end and the result stays
    // true. A NaN mix must yield false.
    EXPECT_TRUE(CrossFadeAudioStreams(c, d, average, 0, mix, 0.25f, 1));
    mix = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CrossFadeAudioStreams(c, d, average, 2, mix, 0.0f, 0));
}

TEST(AudioStreamOperationsTest, CrossFadeFlushesSubnormalsAndStopsAtShortStreams) {
    // Both values lie below the smallest normal float, about 1.2e-38, and a mix of 0 would pass
    // them straight through. The sign is tested as well because -0.0 compares equal to 0.0.
    CChannels a({{2e-40f, -1e-40f, 0.0f}});
    CChannels b({{0, 0, 0}});
    CChannels out({{1, 1, 1}});
    float mix = 0.0f;
    CrossFadeAudioStreams(a, b, out, 3, mix, 0.0f, -1);
    for (float sample : out.Get(0)) {
        EXPECT_EQ(sample, 0.0f);
        EXPECT_FALSE(std::signbit(sample));
    }

    // A short output is written to its end only, but the mix moves through all n samples.
    CChannels shortOut({{7, 7}});
    mix = 0.0f;
    // Four steps of 0.125 bring the mix to 0.5, although the output has room for two samples and
    // the sources for three.
    EXPECT_TRUE(CrossFadeAudioStreams(a, b, shortOut, 4, mix, 0.125f, -1));
    EXPECT_EQ(mix, 0.5f);
}

TEST(AudioStreamOperationsTest, SilenceTestUsesTheThreshold) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Samples samples;
        bool constant;
        bool silent;
    };
    // A sample exactly at the threshold is silent in an ordinary stream but audible as a constant,
    // where 5e-11 passes as silent. NaN counts as audible in both.
    const Case cases[] = {
        {{1e-10f, -1e-10f}, false, true}, {{0, 2e-10f}, false, false}, {{1e-10f}, true, false},
        {{0, nan}, false, false},         {{nan}, true, false},        {{5e-11f}, true, true},
    };
    for (const Case& c : cases) {
        if (c.constant) {
            CEmptyStreams constant(1, 4);
            *constant.GetItem(0)->GetWriteBuffer() = c.samples[0];
            EXPECT_EQ(AreAudioStreamsSilent(constant, 1e-10f), c.silent) << c.samples[0];
        } else {
            // The failure message reads the second sample, so a case that is not constant needs at
            // least two.
            EXPECT_EQ(AreAudioStreamsSilent(CChannels({c.samples}), 1e-10f), c.silent)
                << c.samples[1];
        }
    }
    CChannels flagged({{1, 1}});
    // Deferral has to be on before SetSilent, so that the ones are still in memory when the
    // silence test starts. An empty set of channels has nothing audible and is silent too.
    flagged[0].SetDeferredClear(true);
    flagged[0].SetSilent(true);
    EXPECT_TRUE(AreAudioStreamsSilent(flagged, 1e-10f));
    EXPECT_TRUE(AreAudioStreamsSilent(CChannels(0, 0), 1e-10f));
}

TEST(AudioStreamOperationsTest, EqualityComparesTheCommonLength) {
    CChannels streams({{1, 2, 3, 4}, {1, 2, 3, 4, 5}, {1, 2, 3, 4}, {1, 2, 9, 4}});
    // A count of -1 compares whole streams, so lengths 4 and 5 differ at once, while a count of 4
    // stops before the extra sample. Streams 0 and 3 first differ at index 2, just past a count of
    // 2.
    EXPECT_FALSE(AreAudioStreamsEqual(streams[0], streams[1], -1));
    EXPECT_TRUE(AreAudioStreamsEqual(streams[0], streams[1], 4));
    EXPECT_TRUE(AreAudioStreamsEqual(streams[0], streams[2], -1));
    EXPECT_FALSE(AreAudioStreamsEqual(streams[0], streams[3], -1));
    EXPECT_TRUE(AreAudioStreamsEqual(streams[0], streams[3], 2));
}

TEST(AudioStreamOperationsTest, TailLengthEndsAtTheLastAudibleSample) {
    CChannels streams({{0, 0, 0, 0, 0, 0.5f, 0, 0}, {0, 1, 0}});
    // The result is one past the last audible index, taken over the longest channel: 0.5 at index
    // 5 gives 6. With that channel silent, the 1 at index 1 of the other gives 2.
    EXPECT_EQ(GetAudioStreamsTailLength(streams, 1e-10f), 6);
    streams[0].SetSilent(true);
    EXPECT_EQ(GetAudioStreamsTailLength(streams, 1e-10f), 2);

    CEmptyStreams constant(1, 300);
    EXPECT_EQ(GetAudioStreamsTailLength(constant, 1e-10f), 0);
    *constant.GetItem(0)->GetWriteBuffer() = 0.25f;
    // A constant has no last audible sample before its end, so any audible value gives the full
    // length.
    EXPECT_EQ(GetAudioStreamsTailLength(constant, 1e-10f), 300);
}

TEST(AudioStreamOperationsTest, BlockOperationsNeverAllocate) {
    CChannels a(2, 256);
    CChannels b(2, 256);
    CChannels out(2, 256);
    CEmptyStreams empty(2, 256);
    float mix = 0.0f;
    // Created after the streams, so that the memory they need for their setup stays out of the
    // count.
    Tovik::Testing::CAllocationCounter counter;
    MixAudioStreams(a, out, 256);
    CopyAudioStreams(b, out, 256);
    CopyAudioStreamsAndSilenceRest(empty, out, 256);
    CrossFadeAudioStreams(a, b, out, 256, mix, 0.01f, -1);
    SilenceAudioStreams(out, 128);
    ClearAudioStreams(out);
    EXPECT_TRUE(AreAudioStreamsSilent(out, 1e-10f));
    EXPECT_EQ(GetAudioStreamsTailLength(a, 1e-10f), 0);
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
