#include "audio/dsp/midi/BlockMergeSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct SItem {
    int key = 0;
    int arrival = 0;
};

const auto kByKey = [](const SItem& a, const SItem& b) {
    return a.key < b.key;
};

// With small caches even short runs outgrow the cache, so every way of merging runs is taken:
// internal buffers found in A runs or B runs, one or two of them, local merges through the
// second buffer or by rotations when there are too few distinct keys.
TEST(BlockMergeSortTest, MatchesStableSortWithAnyCacheSize) {
    std::mt19937 random(1027);
    for (int cacheSize : {0, 1, 3, 8, 32}) {
        std::vector<SItem> cache(cacheSize > 0 ? cacheSize : 1);
        for (int size : {8, 9, 17, 40, 100, 257, 1000, 2500}) {
            // Negative counts of distinct keys ask for descending keys, 0 for ascending ones.
            for (int distinct : {-3, 0, 1, 2, 4, 9, 30, 400, 1 << 30}) {
                std::uniform_int_distribution<int> keys(0, std::max(distinct - 1, 0));
                std::vector<SItem> items(size);
                for (int i = 0; i < size; ++i) {
                    const int key = distinct < 0    ? (size - i) / -distinct
                                    : distinct == 0 ? i / 2
                                                    : keys(random);
                    items[i] = {key, i};
                }
                std::vector<SItem> expected = items;
                std::stable_sort(expected.begin(), expected.end(), kByKey);
                Tovik::Audio::MIDI::Detail::BlockMergeSort(items.data(), size, kByKey, cache.data(),
                                                           cacheSize);
                for (int i = 0; i < size; ++i) {
                    ASSERT_EQ(items[i].arrival, expected[i].arrival)
                        << "cache " << cacheSize << ", " << size << " items, " << distinct
                        << " keys, position " << i;
                }
            }
        }
    }
}

} // namespace
