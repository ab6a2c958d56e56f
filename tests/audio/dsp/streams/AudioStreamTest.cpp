/*
 * Checks the stream classes themselves: how offset and step address memory, how the silent flag,
 * deferred clearing and buffer access affect each other, and who owns the samples. Fill loads a
 * dynamic stream and Read collects the samples a stream presents. Read takes the read buffer and
 * so carries out a pending clear; a test that wants to see untouched memory must look at the array
 * before calling it. The plain and the dynamic stream differ on purpose in what un-silencing does,
 * and the tests pin down both.
 */
#include "audio/dsp/streams/AudioStream.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/dsp/streams/EmptyStream.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Tovik::Audio::DSP;

namespace {

// Follows the stream's step, so interleaved channels come out as contiguous samples and a step of
// 0 repeats one value.
std::vector<float> Read(const IAudioStream& stream) {
    std::vector<float> samples;
    const float* buffer = stream.GetReadBuffer();
    for (int i = 0; i < stream.GetLength(); ++i) {
        samples.push_back(buffer[i * stream.GetStep()]);
    }
    return samples;
}

// The size is set before the buffer is taken, since resizing may move the samples. Taking the
// write buffer also leaves the stream marked audible.
void Fill(CDynamicAudioStream& stream, std::vector<float> values) {
    stream.SetSize(static_cast<int>(values.size()), false);
    float* buffer = stream.GetWriteBuffer();
    for (std::size_t i = 0; i < values.size(); ++i) {
        buffer[i] = values[i];
    }
}

const std::vector<float> kZeros4{0.0f, 0.0f, 0.0f, 0.0f};

TEST(AudioStreamTest, StridedViewReadsEveryStepFromTheOffset) {
    float memory[] = {0, 1, 2, 3, 4, 5, 6};
    CAudioStream stream(memory, 3, 1, 2, false);
    EXPECT_EQ(Read(stream), (std::vector<float>{1, 3, 5}));

    // Silencing a strided channel must leave the other channel of the interleaved block alone.
    stream.SetSilent(true);
    EXPECT_EQ(std::vector<float>(memory, memory + 7), (std::vector<float>{0, 0, 2, 0, 4, 0, 6}));
}

TEST(AudioStreamTest, SilencingZeroesButUnsilencingLeavesTheContent) {
    float memory[] = {1, 2, 3, 4};
    CAudioStream stream(memory, 4, 0, 1, false);
    stream.SetSilent(true);
    EXPECT_TRUE(stream.IsSilent());
    EXPECT_EQ(Read(stream), kZeros4);

    // Asking for a write buffer already drops the silent flag, as the caller may write anything.
    // The later SetSilent(false) therefore changes nothing and must not zero the new samples.
    float* buffer = stream.GetWriteBuffer();
    EXPECT_FALSE(stream.IsSilent());
    for (int i = 0; i < 4; ++i) {
        buffer[i] = 5.0f + i;
    }
    stream.SetSilent(false);
    EXPECT_EQ(Read(stream), (std::vector<float>{5, 6, 7, 8}));
}

TEST(AudioStreamTest, DeferredClearWaitsForTheNextBufferAccess) {
    float memory[] = {1, 2, 3, 4};
    CAudioStream stream(memory, 4, 0, 1, false);
    stream.SetDeferredClear(true);
    stream.SetSilent(true);
    // Looks at the array directly, because reading through the stream would trigger the very clear
    // that should still be waiting.
    EXPECT_EQ(memory[0], 1.0f);
    EXPECT_EQ(Read(stream), kZeros4);
    EXPECT_TRUE(stream.IsSilent());

    // Unsilencing before the access cancels the clear.
    memory[0] = 9.0f;
    stream.SetSilent(false);
    // Schedules a new clear that the next call withdraws before any buffer is taken. If it were
    // still pending, Read would return 0 instead of 9.
    stream.SetSilent(true);
    stream.SetSilent(false);
    EXPECT_EQ(Read(stream)[0], 9.0f);
}

// An interleaved channel's memory ends right after its last sample: an owning copy must not
// read one step beyond it (AddressSanitizer reports the overread).
TEST(AudioStreamTest, OwningCopyDuplicatesOnlyTheSampleExtent) {
    // The samples sit at indices 1, 3 and 5, so their extent is (3 - 1) * 2 + 1 = 5 floats.
    // Copying 3 * 2 floats from the offset would read index 6, past the end. The owner releases
    // this array, and the write of 100 proves that the copy has its own.
    auto* memory = new float[6]{0, 1, 2, 3, 4, 5};
    CAudioStream owner(memory, 3, 1, 2, true);
    CAudioStream copy(owner);
    memory[1] = 100.0f;
    EXPECT_EQ(Read(copy), (std::vector<float>{1, 3, 5}));

    float shared[] = {7, 8};
    const CAudioStream view(shared, 2, 0, 1, false);
    CAudioStream viewCopy(view);
    EXPECT_EQ(viewCopy.GetReadBuffer(), shared);

    // The host adapter refills its streams by assignment each block; that never allocates.
    Tovik::Testing::CAllocationCounter counter;
    // Until here copy owned a block of its own; afterwards it borrows the view's memory.
    copy = view;
    EXPECT_EQ(counter.GetCount(), 0u);
    EXPECT_EQ(copy.GetReadBuffer(), shared);
}

TEST(DynamicAudioStreamTest, EveryChangeOfTheSilentFlagZeroes) {
    CDynamicAudioStream stream;
    Fill(stream, {1, 2, 3, 4});
    stream.SetSilent(true);
    EXPECT_EQ(Read(stream), kZeros4);

    float* buffer = stream.GetWriteBuffer();
    buffer[0] = 3.0f;
    EXPECT_FALSE(stream.IsSilent());
    stream.SetSilent(true);
    // The old pointer still reaches the samples, but writing through it does not update the flag.
    // Un-silencing zeroes a dynamic stream, unlike a plain CAudioStream, so the stray 3 must
    // vanish.
    buffer[0] = 3.0f; // written behind the flag's back
    stream.SetSilent(false);
    EXPECT_FALSE(stream.IsSilent());
    EXPECT_EQ(Read(stream), kZeros4);
}

TEST(DynamicAudioStreamTest, GrowingMakesASilentStreamAudibleAndKeepsItsSamples) {
    CDynamicAudioStream stream;
    Fill(stream, {1, 2, 3, 4});
    stream.SetSilent(true);
    // The silent flag cannot vouch for the four added samples, so it has to fall. Only the first
    // four are compared.
    stream.SetSize(8, false);
    EXPECT_FALSE(stream.IsSilent());
    ASSERT_EQ(stream.GetLength(), 8);
    EXPECT_EQ(std::vector<float>(stream.GetReadBuffer(), stream.GetReadBuffer() + 4), kZeros4);

    Fill(stream, {1, 2, 3, 4, 5, 6, 7, 8});
    // Shrinking to 3 and growing to 4 must keep the first three samples, so index 2 still holds 3.
    stream.SetSize(3, true);
    stream.SetSize(4, false);
    EXPECT_EQ(Read(stream)[2], 3.0f);
}

TEST(DynamicAudioStreamTest, ClearAndAssignmentKeepTheirFlags) {
    CDynamicAudioStream source;
    Fill(source, {1, 2, 3, 4});
    source.SetDeferredClear(true);
    source.SetSilent(true); // clear pending

    CDynamicAudioStream target;
    target.SetDeferredClear(false);
    // Assignment brings over the samples, the silent flag and the pending clear, but not the
    // source's choice to defer.
    target = source;
    EXPECT_TRUE(target.IsSilent());
    EXPECT_EQ(Read(target), kZeros4); // the pending clear travelled with the samples

    // The target kept its own immediate clear.
    target.GetWriteBuffer()[0] = 1.0f;
    target.SetSilent(true);
    EXPECT_EQ(target.GetReadBuffer()[0], 0.0f);

    CDynamicAudioStream audible;
    Fill(audible, {1, 2, 3, 4});
    // Clear zeroes the samples without raising the silent flag.
    audible.Clear();
    EXPECT_FALSE(audible.IsSilent());
    EXPECT_EQ(Read(audible), kZeros4);
}

TEST(EmptyStreamTest, AnyIndexSharesOneSilentSample) {
    CEmptyStreams streams(2, 512);
    EXPECT_EQ(streams.GetCount(), 2);
    const IAudioStream* first = streams.GetItem(0);
    // Index 5 lies beyond the count of 2 and still yields the same object. Its step of 0 lets one
    // stored sample serve all 512 positions.
    EXPECT_EQ(first, streams.GetItem(5));
    EXPECT_EQ(first->GetLength(), 512);
    EXPECT_EQ(first->GetStep(), 0);
    EXPECT_TRUE(first->IsSilent());

    streams.SetCount(6);
    streams.SetLength(64);
    EXPECT_EQ(streams.GetCount(), 6);
    EXPECT_EQ(streams.GetItem(3)->GetLength(), 64);
}

TEST(EmptyStreamTest, OnlyZeroIsSilent) {
    CEmptyStream stream(4);
    // Silence follows from the stored value here: SetSilent(false) leaves it alone, and
    // SetSilent(true) has to replace it with zero. Negative zero compares equal to zero and so
    // counts as silent.
    for (float value : {0.5f, std::numeric_limits<float>::quiet_NaN(), -1e-30f}) {
        *stream.GetWriteBuffer() = value;
        EXPECT_FALSE(stream.IsSilent()) << value;
        stream.SetSilent(false);
        EXPECT_FALSE(stream.IsSilent()) << value;
        stream.SetSilent(true);
        EXPECT_TRUE(stream.IsSilent()) << value;
    }
    *stream.GetWriteBuffer() = -0.0f;
    EXPECT_TRUE(stream.IsSilent());
}

TEST(AudioStreamsTest, PresentsTheArrayAndANullArrayIsEmpty) {
    // The count must drop to 0 despite the 4 passed in, so that loops over the streams never index
    // the null array.
    EXPECT_EQ(CAudioStreams(4, nullptr, false).GetCount(), 0);

    float left[] = {1, 2};
    float right[] = {3, 4};
    CAudioStream borrowed[] = {CAudioStream(left, 2, 0, 1, false),
                               CAudioStream(right, 2, 0, 1, false)};
    CAudioStreams view(2, borrowed, false);
    ASSERT_EQ(view.GetCount(), 2);
    EXPECT_EQ(view.GetItem(1)->GetReadBuffer(), right);

    // An owned array is released with the vector (LeakSanitizer checks it).
    CAudioStreams owned(3, new CAudioStream[3], true);
    EXPECT_EQ(owned.GetCount(), 3);
}

} // namespace
