/*
 * Checks the sample ring used by audio algorithms: its size is a power of two, its mask is derived
 * from the size and its samples start at zero. Resizing only grows the storage, and a failed
 * resize leaves an empty buffer that can be used again.
 */
#include "audio/dsp/algorithm/CircularAudioBuffer.h"

#include <gtest/gtest.h>

#include <climits>

using Tovik::Audio::DSP::Algorithm::CCircularAudioBuffer;

namespace {

TEST(CircularAudioBufferTest, SizeIsTheRequestRaisedToAPowerOfTwo) {
    const struct {
        int request;
        int size;
    } cases[] = {{4096, 4096}, {1000, 1024}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {4097, 8192}, {0, 0}};
    for (const auto& c : cases) {
        const CCircularAudioBuffer buffer(c.request);
        EXPECT_EQ(buffer.GetSize(), c.size) << c.request;
        // An empty buffer has mask 0, not -1.
        EXPECT_EQ(buffer.GetMask(), c.size > 0 ? c.size - 1 : 0) << c.request;
        EXPECT_EQ(buffer.GetSamples() == nullptr, c.size == 0) << c.request;
        for (int i = 0; i < c.size; ++i) {
            // Stops at the first wrong sample instead of reporting thousands.
            ASSERT_EQ(buffer.GetSamples()[i], 0.0f) << c.request;
        }
    }
}

TEST(CircularAudioBufferTest, ResizeGrowsOnlyAndReportsSuccess) {
    CCircularAudioBuffer buffer(0);
    EXPECT_TRUE(buffer.Resize(16));
    EXPECT_EQ(buffer.GetSize(), 16);
    EXPECT_EQ(buffer.GetMask(), 15);

    CCircularAudioBuffer large(128);
    large.GetSamples()[5] = 1.0f;
    const float* before = large.GetSamples();
    // 100 fits into the existing 128, so address, size and content all stay.
    EXPECT_TRUE(large.Resize(100));
    EXPECT_EQ(large.GetSamples(), before);
    EXPECT_EQ(large.GetSize(), 128);
    EXPECT_EQ(large.GetSamples()[5], 1.0f);

    large.Clear();
    EXPECT_EQ(large.GetSamples()[5], 0.0f);
}

TEST(CircularAudioBufferTest, AFailedResizeLeavesNoStorage) {
    CCircularAudioBuffer buffer(64);
    // The next power of two above INT_MAX is 2^31, which an int cannot hold.
    EXPECT_FALSE(buffer.Resize(INT_MAX));
    EXPECT_EQ(buffer.GetSize(), 0);
    EXPECT_EQ(buffer.GetMask(), 0);
    EXPECT_EQ(buffer.GetSamples(), nullptr);
    // Must work without storage.
    buffer.Clear();

    EXPECT_TRUE(buffer.Resize(8));
    EXPECT_EQ(buffer.GetSize(), 8);
}

} // namespace
