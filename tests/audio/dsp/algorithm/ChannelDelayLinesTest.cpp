/*
 * Checks delay lines that hold one ring buffer per channel. SetDelay and Init size the rings;
 * Write only stores input, Process stores input and produces delayed output, and ProcessSilence
 * plays out what is still stored. History lives in the lines between calls, so tests that need a
 * fresh start build new lines. RunInBlocks feeds a signal in pieces to show that the block sizes
 * do not influence the result.
 */
#include "audio/dsp/algorithm/ChannelDelayLines.h"

#include "../streams/TestChannels.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using Tovik::Audio::DSP::CAudioProcessData;
using Tovik::Audio::DSP::CChannelDelayLines;
using Tovik::Testing::CChannels;

namespace {

// Either side may be null: Write needs no outputs, and processing without inputs counts as
// silence.
CAudioProcessData Block(CChannels* inputs, CChannels* outputs, int n) {
    CAudioProcessData data;
    data.inputs = inputs;
    data.outputs = outputs;
    data.samplesCount = n;
    return data;
}

// 1, 2, 3, ... as a signal that shows every shift.
std::vector<float> Ramp(int count, float first = 1.0f) {
    std::vector<float> ramp(count);
    for (int i = 0; i < count; ++i)
        ramp[i] = first + i;
    return ramp;
}

// Runs the signal through one line in blocks of the given sizes and returns what came out.
std::vector<float> RunInBlocks(CChannelDelayLines& lines, const std::vector<float>& signal,
                               const std::vector<int>& blockSizes) {
    std::vector<float> result;
    int start = 0;
    for (int size : blockSizes) {
        // Each block gets new channels, so whatever carries over from one block to the next comes
        // from the lines.
        CChannels in({std::vector<float>(signal.begin() + start, signal.begin() + start + size)});
        CChannels out(1, size);
        lines.Process(Block(&in, &out, size));
        const std::vector<float> produced = out.Get(0);
        result.insert(result.end(), produced.begin(), produced.end());
        start += size;
    }
    return result;
}

TEST(CircularBuffer, SizesArePowersOfTwo) {
    // A positive request is raised to the next power of two, with 2 as the smallest ring, so 5
    // becomes 8. Zero and negative requests give an empty ring. With such sizes, position & mask
    // wraps without a division.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {-3, 0}, {4, 4}, {5, 8}, {1000, 1024}};
    for (const auto& [requested, expected] : cases) {
        Tovik::Core::TCircularBuffer<float> ring;
        EXPECT_EQ(ring.SetCount(requested), expected) << requested;
        EXPECT_EQ(ring.GetMask(), expected > 0 ? expected - 1 : 0);
    }
}

TEST(ChannelDelayLines, RingSizesFollowDelayAndMinimumSize) {
    struct Case {
        int minimumSize;
        int delay;
        int expectedDelay;
        int expectedRing;
    };
    // The ring is the larger need of minimum size and delay, raised to a power of two. A delay of
    // 4 fits a ring of exactly 4. Negative delays count as 0, and too large ones are cut to
    // kMaxDelay, which is itself the ring size then.
    const Case cases[] = {
        {0, 3, 3, 4},
        {0, 4, 4, 4},
        {0, -5, 0, 2},
        {100, 10, 10, 128},
        {100, -5, 0, 128},
        {0, 1 << 30, CChannelDelayLines::kMaxDelay, CChannelDelayLines::kMaxDelay},
    };
    for (const Case& c : cases) {
        CChannelDelayLines lines(2);
        lines.Init(c.minimumSize, 2);
        lines.SetDelay(c.delay);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(lines.GetLine(i).GetDelay(), c.expectedDelay) << c.delay;
            EXPECT_EQ(lines.GetLine(i).GetRing().GetCount(), c.expectedRing) << c.delay;
        }
    }
}

TEST(ChannelDelayLines, DelaysByExactlyTheDelayAcrossBlockSplits) {
    const std::vector<float> signal = Ramp(20);
    // Three zeros and the first 17 samples: the output is as long as the input, and the last three
    // samples stay in the line.
    std::vector<float> expected(3, 0.0f);
    expected.insert(expected.end(), signal.begin(), signal.end() - 3);
    // The ring has only 4 entries here, so the single block of 20 also covers a block much longer
    // than the ring.
    for (const std::vector<int>& split :
         {std::vector<int>{20}, std::vector<int>(20, 1), std::vector<int>{1, 5, 7, 7}}) {
        CChannelDelayLines lines(1);
        lines.SetDelay(3);
        EXPECT_EQ(RunInBlocks(lines, signal, split), expected) << split.size();
    }
}

TEST(ChannelDelayLines, WrittenInputFeedsTheLaterDelayedOutput) {
    CChannelDelayLines lines(1);
    lines.SetDelay(2);
    CChannels in({{1.0f, 2.0f, 3.0f}});
    lines.Write(Block(&in, nullptr, 3));
    // Write has stored 1, 2 and 3. Two samples back from the first new position lies the 2, then
    // the 3, while 7 and 8 stay in the line.
    EXPECT_EQ(RunInBlocks(lines, {7.0f, 8.0f}, {2}), (std::vector<float>{2.0f, 3.0f}));
}

TEST(ChannelDelayLines, ARingRestartsFromZerosOnlyWhenItsSizeChanges) {
    CChannelDelayLines lines(1);
    lines.SetDelay(3);
    RunInBlocks(lines, Ramp(4), {4});
    lines.SetDelay(4); // still a ring of 4: the history stays
    // In a ring of 4, the sample four steps back occupies the very entry the new sample will take.
    // It has to be read before the 9 is written, or the output would be 9.
    EXPECT_EQ(RunInBlocks(lines, {9.0f}, {1}), (std::vector<float>{1.0f}));
    lines.SetDelay(5); // a ring of 8, from zeros
    EXPECT_EQ(lines.GetLine(0).GetRing().GetCount(), 8);
    EXPECT_EQ(RunInBlocks(lines, Ramp(6, 10.0f), {6}), (std::vector<float>{0, 0, 0, 0, 0, 10.0f}));
}

TEST(ChannelDelayLines, AtDelayZeroInputIsCopied) {
    CChannelDelayLines lines(1);
    lines.Init(4, 1);
    EXPECT_EQ(RunInBlocks(lines, {1.0f, 2.0f}, {2}), (std::vector<float>{1.0f, 2.0f}));
}

TEST(ChannelDelayLines, SilenceProducesTheTailUntilItHasPassed) {
    CChannelDelayLines lines(1);
    lines.SetDelay(5);
    RunInBlocks(lines, Ramp(5), {5});
    CChannels out(1, 2);
    std::vector<float> tail;
    std::vector<bool> results;
    for (int block = 0; block < 4; ++block) {
        // Five samples are still stored. The third block carries the 5 and a zero and therefore
        // still reports true; the fourth has nothing left to play.
        results.push_back(lines.ProcessSilence(Block(nullptr, &out, 2)));
        const std::vector<float> produced = out.Get(0);
        tail.insert(tail.end(), produced.begin(), produced.end());
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(tail, (std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0}));

    CChannels noInputs(1, 2);
    lines.Process(Block(nullptr, &noInputs, 2)); // without inputs: silence as well
    EXPECT_EQ(noInputs.Get(0), (std::vector<float>{0.0f, 0.0f}));
}

TEST(ChannelDelayLines, OutputsNoLineProducesAreSilenced) {
    // With 3 lines the third output lacks an input, and with 2 lines it lacks a line. Both must
    // end in silence and not in the old content.
    for (int lineCount : {3, 2}) {
        CChannelDelayLines lines(lineCount);
        lines.SetDelay(1);
        CChannels in({{1.0f, 2.0f}, {3.0f, 4.0f}});
        CChannels out({{9.0f, 9.0f}, {9.0f, 9.0f}, {9.0f, 9.0f}}); // stale content
        lines.Process(Block(&in, &out, 2));
        EXPECT_EQ(out.Get(1), (std::vector<float>{0.0f, 3.0f}));
        EXPECT_EQ(out.Get(2), (std::vector<float>{0.0f, 0.0f})) << lineCount;
        // The channel has to be flagged as silent too, besides holding zeros.
        EXPECT_TRUE(out[2].IsSilent());

        CChannels stale({{9.0f}, {9.0f}, {9.0f}});
        lines.ProcessSilence(Block(nullptr, &stale, 1));
        EXPECT_EQ(stale.Get(2), (std::vector<float>{0.0f})) << lineCount;
    }
}

TEST(ChannelDelayLines, BlockProcessingNeverAllocates) {
    CChannelDelayLines lines(2);
    // Init and SetDelay do the allocating, so both come before the counter.
    lines.Init(64, 2);
    lines.SetDelay(10);
    CChannels in(2, 32);
    // The third output has no line, which brings the silencing of spare outputs into the
    // measurement.
    CChannels out(3, 32);
    Tovik::Testing::CAllocationCounter counter;
    lines.Write(Block(&in, nullptr, 32));
    lines.Process(Block(&in, &out, 32));
    lines.ProcessSilence(Block(nullptr, &out, 32));
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
