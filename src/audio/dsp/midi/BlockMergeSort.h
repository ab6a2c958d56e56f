#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

// The engine of SortEvents, kept generic so that it can be checked with any cache size: a stable
// in-place block merge sort with a small fixed cache. Groups of 4 to 8 elements are sorted by
// sorting networks and short runs merged through the cache; once runs outgrow the cache, each
// pair of runs is merged by rolling sqrt(n)-sized blocks of A through B, with one or two internal
// buffers of distinct values taken from the runs themselves (tags for the A blocks, and swap space
// for the local merges). Where the runs hold too few distinct values for the buffers, local
// merges fall back to rotations. O(n log n) comparisons, no memory beyond the caller's cache.
// Include it only where a sort is instantiated.
namespace Tovik::Audio::MIDI::Detail {

struct SRange {
    int start = 0;
    int end = 0;

    int Length() const { return end - start; }
};

// Walks the array in 2^k ranges of nearly equal length (they differ by at most one element),
// stepping by a fraction so that no range is ever more than one element longer than another.
class CLevelIterator {
public:
    CLevelIterator(int size, int minLevel)
        : m_size(size) {
        int powerOfTwo = 1;
        while (powerOfTwo * 2 <= size) {
            powerOfTwo *= 2;
        }
        m_denominator = powerOfTwo / minLevel;
        m_numeratorStep = size % m_denominator;
        m_decimalStep = size / m_denominator;
        Begin();
    }

    void Begin() { m_numerator = m_decimal = 0; }

    SRange NextRange() {
        const int start = m_decimal;
        m_decimal += m_decimalStep;
        m_numerator += m_numeratorStep;
        if (m_numerator >= m_denominator) {
            m_numerator -= m_denominator;
            ++m_decimal;
        }
        return {start, m_decimal};
    }

    bool Finished() const { return m_decimal >= m_size; }

    bool NextLevel() {
        m_decimalStep += m_decimalStep;
        m_numeratorStep += m_numeratorStep;
        if (m_numeratorStep >= m_denominator) {
            m_numeratorStep -= m_denominator;
            ++m_decimalStep;
        }
        return m_decimalStep < m_size;
    }

    int Length() const { return m_decimalStep; }

private:
    int m_size;
    int m_decimal = 0;
    int m_numerator = 0;
    int m_denominator = 1;
    int m_decimalStep = 0;
    int m_numeratorStep = 0;
};

template <typename T, typename Less>
class TBlockMergeSort {
public:
    TBlockMergeSort(T* array, Less less, T* cache, int cacheSize)
        : a(array)
        , less(less)
        , cache(cache)
        , cacheSize(cacheSize) {}

    void MergeLevels(CLevelIterator& iterator, int size) {
        while (true) {
            if (iterator.Length() < cacheSize) {
                if ((iterator.Length() + 1) * 4 <= cacheSize && iterator.Length() * 4 <= size) {
                    MergeFourThroughCache(iterator);
                    // Two levels were merged at once.
                    iterator.NextLevel();
                } else {
                    MergeTwoThroughCache(iterator);
                }
            } else {
                MergeBlocks(iterator);
            }
            if (!iterator.NextLevel()) {
                break;
            }
        }
    }

private:
    // Where the values of an internal buffer are pulled from and to, within which range.
    struct SPull {
        int from = 0;
        int to = 0;
        int count = 0;
        SRange range;
    };

    // Index of the first element of the range that is not below value.
    int BinaryFirst(const T& value, SRange range) const {
        return static_cast<int>(std::lower_bound(a + range.start, a + range.end, value, less) - a);
    }

    // Index of the first element of the range that is above value.
    int BinaryLast(const T& value, SRange range) const {
        return static_cast<int>(std::upper_bound(a + range.start, a + range.end, value, less) - a);
    }

    // Galloping searches that expect about `unique` distinct values in the range: they step by
    // range / unique, then bisect the last step.
    int FindFirstForward(const T& value, SRange range, int unique) const {
        if (range.Length() == 0) {
            return range.start;
        }
        const int skip = std::max(range.Length() / unique, 1);
        int index = range.start + skip;
        for (; less(a[index - 1], value); index += skip) {
            if (index >= range.end - skip) {
                return BinaryFirst(value, {index, range.end});
            }
        }
        return BinaryFirst(value, {index - skip, index});
    }

    int FindLastForward(const T& value, SRange range, int unique) const {
        if (range.Length() == 0) {
            return range.start;
        }
        const int skip = std::max(range.Length() / unique, 1);
        int index = range.start + skip;
        for (; !less(value, a[index - 1]); index += skip) {
            if (index >= range.end - skip) {
                return BinaryLast(value, {index, range.end});
            }
        }
        return BinaryLast(value, {index - skip, index});
    }

    int FindFirstBackward(const T& value, SRange range, int unique) const {
        if (range.Length() == 0) {
            return range.start;
        }
        const int skip = std::max(range.Length() / unique, 1);
        int index = range.end - skip;
        for (; index > range.start && !less(a[index - 1], value); index -= skip) {
            if (index < range.start + skip) {
                return BinaryFirst(value, {range.start, index});
            }
        }
        return BinaryFirst(value, {index, index + skip});
    }

    int FindLastBackward(const T& value, SRange range, int unique) const {
        if (range.Length() == 0) {
            return range.start;
        }
        const int skip = std::max(range.Length() / unique, 1);
        int index = range.end - skip;
        for (; index > range.start && less(value, a[index - 1]); index -= skip) {
            if (index < range.start + skip) {
                return BinaryLast(value, {range.start, index});
            }
        }
        return BinaryLast(value, {index, index + skip});
    }

    void Reverse(int start, int end) {
        for (int i = start, j = end - 1; i < j; ++i, --j) {
            std::swap(a[i], a[j]);
        }
    }

    void BlockSwap(int start1, int start2, int length) {
        std::swap_ranges(a + start1, a + start1 + length, a + start2);
    }

    // Rotates the range left by amount: through the cache when the shorter side fits (and the
    // cache may be used), otherwise by three reversals.
    void Rotate(int amount, SRange range, bool useCache) {
        if (range.Length() == 0) {
            return;
        }
        const int split = range.start + amount;
        const SRange left{range.start, split};
        const SRange right{split, range.end};
        if (useCache) {
            if (left.Length() <= right.Length() && left.Length() <= cacheSize) {
                std::copy(a + left.start, a + left.end, cache);
                std::copy(a + right.start, a + right.end, a + range.start);
                std::copy(cache, cache + left.Length(), a + range.start + right.Length());
                return;
            }
            if (left.Length() > right.Length() && right.Length() <= cacheSize) {
                std::copy(a + right.start, a + right.end, cache);
                std::copy_backward(a + left.start, a + left.end, a + range.end);
                std::copy(cache, cache + right.Length(), a + range.start);
                return;
            }
        }
        Reverse(left.start, left.end);
        Reverse(right.start, right.end);
        Reverse(range.start, range.end);
    }

    // Merges the sorted ranges from[A] and from[B] into `into`; equal values keep A first.
    void MergeInto(const T* from, SRange A, SRange B, T* into) const {
        const T* x = from + A.start;
        const T* const xEnd = from + A.end;
        const T* y = from + B.start;
        const T* const yEnd = from + B.end;
        while (x != xEnd && y != yEnd) {
            if (!less(*y, *x)) {
                *into++ = *x++;
            } else {
                *into++ = *y++;
            }
        }
        into = std::copy(x, xEnd, into);
        std::copy(y, yEnd, into);
    }

    // Merges A, whose values wait in the cache, with B into the array from A.start.
    void MergeExternal(SRange A, SRange B) {
        const T* x = cache;
        const T* const xEnd = cache + A.Length();
        int y = B.start;
        int insert = A.start;
        while (x != xEnd && y != B.end) {
            if (!less(a[y], *x)) {
                a[insert++] = *x++;
            } else {
                a[insert++] = a[y++];
            }
        }
        std::copy(x, xEnd, a + insert);
    }

    // Merges A, whose values were swapped into the internal buffer, with B, by swaps (the
    // buffer's values end up where they were, in some order).
    void MergeInternal(SRange A, SRange B, SRange buffer) {
        int aCount = 0;
        int bCount = 0;
        int insert = 0;
        if (B.Length() > 0 && A.Length() > 0) {
            while (true) {
                if (!less(a[B.start + bCount], a[buffer.start + aCount])) {
                    std::swap(a[A.start + insert], a[buffer.start + aCount]);
                    ++aCount;
                    ++insert;
                    if (aCount >= A.Length()) {
                        break;
                    }
                } else {
                    std::swap(a[A.start + insert], a[B.start + bCount]);
                    ++bCount;
                    ++insert;
                    if (bCount >= B.Length()) {
                        break;
                    }
                }
            }
        }
        BlockSwap(buffer.start + aCount, A.start + insert, A.Length() - aCount);
    }

    // Merges by bisection and rotation, without any buffer.
    void MergeInPlace(SRange A, SRange B) {
        if (A.Length() == 0 || B.Length() == 0) {
            return;
        }
        while (true) {
            const int mid = BinaryFirst(a[A.start], B);
            const int amount = mid - A.end;
            Rotate(A.Length(), {A.start, mid}, true);
            if (B.end == mid) {
                break;
            }
            B.start = mid;
            A = {A.start + amount, B.start};
            A.start = BinaryLast(a[A.start], A);
            if (A.Length() == 0) {
                break;
            }
        }
    }

    void InsertionSort(SRange range) {
        for (int i = range.start + 1; i < range.end; ++i) {
            T value = a[i];
            int j = i;
            for (; j > range.start && less(value, a[j - 1]); --j) {
                a[j] = a[j - 1];
            }
            a[j] = value;
        }
    }

    // Merges four runs at a time: A1+B1 and A2+B2 into the cache, then both back.
    void MergeFourThroughCache(CLevelIterator& iterator) {
        iterator.Begin();
        while (!iterator.Finished()) {
            SRange A1 = iterator.NextRange();
            const SRange B1 = iterator.NextRange();
            SRange A2 = iterator.NextRange();
            const SRange B2 = iterator.NextRange();

            if (less(a[B1.end - 1], a[A1.start])) {
                std::copy(a + A1.start, a + A1.end, cache + B1.Length());
                std::copy(a + B1.start, a + B1.end, cache);
            } else if (less(a[B1.start], a[A1.end - 1])) {
                MergeInto(a, A1, B1, cache);
            } else {
                if (!less(a[B2.start], a[A2.end - 1]) && !less(a[A2.start], a[B1.end - 1])) {
                    continue;
                }
                std::copy(a + A1.start, a + A1.end, cache);
                std::copy(a + B1.start, a + B1.end, cache + A1.Length());
            }
            A1 = {A1.start, B1.end};

            T* const second = cache + A1.Length();
            if (less(a[B2.end - 1], a[A2.start])) {
                std::copy(a + A2.start, a + A2.end, second + B2.Length());
                std::copy(a + B2.start, a + B2.end, second);
            } else if (less(a[B2.start], a[A2.end - 1])) {
                MergeInto(a, A2, B2, second);
            } else {
                std::copy(a + A2.start, a + A2.end, second);
                std::copy(a + B2.start, a + B2.end, second + A2.Length());
            }
            A2 = {A2.start, B2.end};

            const SRange A3{0, A1.Length()};
            const SRange B3{A1.Length(), A1.Length() + A2.Length()};
            if (less(cache[B3.end - 1], cache[A3.start])) {
                std::copy(cache + A3.start, cache + A3.end, a + A1.start + A2.Length());
                std::copy(cache + B3.start, cache + B3.end, a + A1.start);
            } else if (less(cache[B3.start], cache[A3.end - 1])) {
                MergeInto(cache, A3, B3, a + A1.start);
            } else {
                std::copy(cache + A3.start, cache + A3.end, a + A1.start);
                std::copy(cache + B3.start, cache + B3.end, a + A1.start + A1.Length());
            }
        }
    }

    void MergeTwoThroughCache(CLevelIterator& iterator) {
        iterator.Begin();
        while (!iterator.Finished()) {
            const SRange A = iterator.NextRange();
            const SRange B = iterator.NextRange();
            if (less(a[B.end - 1], a[A.start])) {
                Rotate(A.Length(), {A.start, B.end}, true);
            } else if (less(a[B.start], a[A.end - 1])) {
                std::copy(a + A.start, a + A.end, cache);
                MergeExternal(A, B);
            }
        }
    }

    // Looks for the internal buffers in every A and B run of the level; fills pull[] and the
    // buffers with the best it finds.
    void FindBuffers(CLevelIterator& iterator, int blockSize, int bufferSize, SPull (&pull)[2],
                     SRange& buffer1, SRange& buffer2) {
        int pullIndex = 0;
        int find = bufferSize + bufferSize;
        bool findSeparately = false;
        if (blockSize <= cacheSize) {
            // Every A block fits the cache: only the tag buffer is needed.
            find = bufferSize;
        } else if (find > iterator.Length()) {
            // Both buffers cannot come from one run: look for them separately.
            find = bufferSize;
            findSeparately = true;
        }

        auto record = [&](int from, int to, int count, SRange range) {
            pull[pullIndex] = {from, to, count, range};
        };

        iterator.Begin();
        while (!iterator.Finished()) {
            const SRange A = iterator.NextRange();
            const SRange B = iterator.NextRange();

            // Distinct values at the start of A, to be pulled out to A's start.
            int last = A.start;
            int count = 1;
            int index = 0;
            for (; count < find; last = index, ++count) {
                index = FindLastForward(a[last], {last + 1, A.end}, find - count);
                if (index == A.end) {
                    break;
                }
            }
            index = last;
            if (count >= bufferSize) {
                record(index, A.start, count, {A.start, B.end});
                pullIndex = 1;
                if (count == bufferSize + bufferSize) {
                    buffer1 = {A.start, A.start + bufferSize};
                    buffer2 = {A.start + bufferSize, A.start + count};
                    break;
                }
                if (find == bufferSize + bufferSize) {
                    buffer1 = {A.start, A.start + count};
                    find = bufferSize;
                } else if (blockSize <= cacheSize) {
                    buffer1 = {A.start, A.start + count};
                    break;
                } else if (findSeparately) {
                    buffer1 = {A.start, A.start + count};
                    findSeparately = false;
                } else {
                    buffer2 = {A.start, A.start + count};
                    break;
                }
            } else if (pullIndex == 0 && count > buffer1.Length()) {
                buffer1 = {A.start, A.start + count};
                record(index, A.start, count, {A.start, B.end});
            }

            // Distinct values at the end of B, to be pulled out to B's end.
            last = B.end - 1;
            count = 1;
            for (; count < find; last = index - 1, ++count) {
                index = FindFirstBackward(a[last], {B.start, last}, find - count);
                if (index == B.start) {
                    break;
                }
            }
            index = last;
            if (count >= bufferSize) {
                record(index, B.end, count, {A.start, B.end});
                pullIndex = 1;
                if (count == bufferSize + bufferSize) {
                    buffer1 = {B.end - count, B.end - bufferSize};
                    buffer2 = {B.end - bufferSize, B.end};
                    break;
                }
                if (find == bufferSize + bufferSize) {
                    buffer1 = {B.end - count, B.end};
                    find = bufferSize;
                } else if (blockSize <= cacheSize) {
                    buffer1 = {B.end - count, B.end};
                    break;
                } else if (findSeparately) {
                    buffer1 = {B.end - count, B.end};
                    findSeparately = false;
                } else {
                    // The first buffer came from this A run: its redistribution must stop
                    // before this second buffer.
                    if (pull[0].range.start == A.start) {
                        pull[0].range.end -= pull[1].count;
                    }
                    buffer2 = {B.end - count, B.end};
                    break;
                }
            } else if (pullIndex == 0 && count > buffer1.Length()) {
                buffer1 = {B.end - count, B.end};
                record(index, B.end, count, {A.start, B.end});
            }
        }
    }

    // Moves the distinct values of each buffer together at the start of its A run (or the end of
    // its B run), keeping everything else in order.
    void PullOut(SPull& pull) {
        const int length = pull.count;
        if (pull.to < pull.from) {
            int index = pull.from;
            for (int count = 1; count < length; ++count) {
                index = FindFirstBackward(a[index - 1], {pull.to, pull.from - (count - 1)},
                                          length - count);
                const SRange range{index + 1, pull.from + 1};
                Rotate(range.Length() - count, range, true);
                pull.from = index + count;
            }
        } else if (pull.to > pull.from) {
            int index = pull.from + 1;
            for (int count = 1; count < length; ++count) {
                index = FindLastForward(a[index], {index, pull.to}, length - count);
                const SRange range{pull.from, index - 1};
                Rotate(count, range, true);
                pull.from = index - 1 - count;
            }
        }
    }

    // Puts the buffer values back among the run they were taken from.
    void Redistribute(const SPull& pull) {
        int unique = pull.count * 2;
        if (pull.from > pull.to) {
            SRange buffer{pull.range.start, pull.range.start + pull.count};
            while (buffer.Length() > 0) {
                const int index =
                    FindFirstForward(a[buffer.start], {buffer.end, pull.range.end}, unique);
                const int amount = index - buffer.end;
                Rotate(buffer.Length(), {buffer.start, index}, true);
                buffer.start += amount + 1;
                buffer.end += amount;
                unique -= 2;
            }
        } else if (pull.from < pull.to) {
            SRange buffer{pull.range.end - pull.count, pull.range.end};
            while (buffer.Length() > 0) {
                const int index =
                    FindLastBackward(a[buffer.end - 1], {pull.range.start, buffer.start}, unique);
                const int amount = buffer.start - index;
                Rotate(amount, {index, buffer.end}, true);
                buffer.start -= amount;
                buffer.end -= amount + 1;
                unique -= 2;
            }
        }
    }

    // Merges the previous A block with the B values that follow it: through the cache when it
    // fits, through the second buffer when there is one, else by rotations.
    void MergeLocal(SRange lastA, SRange B, SRange buffer2) {
        if (lastA.Length() <= cacheSize) {
            MergeExternal(lastA, B);
        } else if (buffer2.Length() > 0) {
            MergeInternal(lastA, B, buffer2);
        } else {
            MergeInPlace(lastA, B);
        }
    }

    void MergeBlocks(CLevelIterator& iterator) {
        int blockSize = static_cast<int>(std::sqrt(static_cast<double>(iterator.Length())));
        int bufferSize = iterator.Length() / blockSize + 1;

        SPull pull[2];
        SRange buffer1;
        SRange buffer2;
        FindBuffers(iterator, blockSize, bufferSize, pull, buffer1, buffer2);
        PullOut(pull[0]);
        PullOut(pull[1]);

        // The tag buffer must hold one value per A block.
        bufferSize = buffer1.Length();
        blockSize = iterator.Length() / bufferSize + 1;

        iterator.Begin();
        while (!iterator.Finished()) {
            SRange A = iterator.NextRange();
            SRange B = iterator.NextRange();

            // Leave out what the internal buffers occupy.
            const int start = A.start;
            bool empty = false;
            for (const SPull& p : pull) {
                if (empty || start != p.range.start) {
                    continue;
                }
                if (p.from > p.to) {
                    A.start += p.count;
                    empty = A.Length() == 0;
                } else if (p.from < p.to) {
                    B.end -= p.count;
                    empty = B.Length() == 0;
                }
            }
            if (empty) {
                continue;
            }

            if (less(a[B.end - 1], a[A.start])) {
                Rotate(A.Length(), {A.start, B.end}, true);
            } else if (less(a[A.end], a[A.end - 1])) {
                MergeRuns(A, B, blockSize, buffer1, buffer2);
            }
        }

        InsertionSort(buffer2);
        Redistribute(pull[0]);
        Redistribute(pull[1]);
    }

    // Rolls the A blocks through B, dropping each behind where it belongs and merging it
    // locally with the B values that follow it.
    void MergeRuns(SRange A, SRange B, int blockSize, SRange buffer1, SRange buffer2) {
        SRange blockA{A.start, A.end};
        const SRange firstA{A.start, A.start + blockA.Length() % blockSize};

        // Tag each even A block by swapping its first value with one of buffer1.
        for (int indexA = buffer1.start, index = firstA.end; index < blockA.end;
             ++indexA, index += blockSize) {
            std::swap(a[indexA], a[index]);
        }

        SRange lastA = firstA;
        SRange lastB{0, 0};
        SRange blockB{B.start, B.start + std::min(blockSize, B.Length())};
        blockA.start += firstA.Length();
        int indexA = buffer1.start;

        if (lastA.Length() <= cacheSize) {
            std::copy(a + lastA.start, a + lastA.end, cache);
        } else if (buffer2.Length() > 0) {
            BlockSwap(lastA.start, buffer2.start, lastA.Length());
        }

        while (blockA.Length() > 0) {
            if ((lastB.Length() > 0 && !less(a[lastB.end - 1], a[indexA])) ||
                blockB.Length() == 0) {
                // Drop the smallest A block behind, splitting the previous B block around it.
                const int bSplit = BinaryFirst(a[indexA], lastB);
                const int bRemaining = lastB.end - bSplit;

                int minA = blockA.start;
                for (int findA = minA + blockSize; findA < blockA.end; findA += blockSize) {
                    if (less(a[findA], a[minA])) {
                        minA = findA;
                    }
                }
                BlockSwap(blockA.start, minA, blockSize);

                // Restore the block's first value from its tag.
                std::swap(a[blockA.start], a[indexA]);
                ++indexA;

                MergeLocal(lastA, {lastA.end, bSplit}, buffer2);

                if (buffer2.Length() > 0 || blockSize <= cacheSize) {
                    // Keep the A block where its next merge wants it; the space it leaves
                    // needs no order, so B moves by a block swap instead of a rotation.
                    if (blockSize <= cacheSize) {
                        std::copy(a + blockA.start, a + blockA.start + blockSize, cache);
                    } else {
                        BlockSwap(blockA.start, buffer2.start, blockSize);
                    }
                    BlockSwap(bSplit, blockA.start + blockSize - bRemaining, bRemaining);
                } else {
                    Rotate(blockA.start - bSplit, {bSplit, blockA.start + blockSize}, true);
                }

                lastA = {blockA.start - bRemaining, blockA.start - bRemaining + blockSize};
                lastB = {lastA.end, lastA.end + bRemaining};
                blockA.start += blockSize;
            } else if (blockB.Length() < blockSize) {
                // Move the uneven last B block before the remaining A blocks. The cache may hold
                // the previous A block, so it is not used.
                Rotate(blockB.start - blockA.start, {blockA.start, blockB.end}, false);
                lastB = {blockA.start, blockA.start + blockB.Length()};
                blockA.start += blockB.Length();
                blockA.end += blockB.Length();
                blockB.end = blockB.start;
            } else {
                // Roll the leftmost A block to the end by swapping it with the next B block.
                BlockSwap(blockA.start, blockB.start, blockSize);
                lastB = {blockA.start, blockA.start + blockSize};
                blockA.start += blockSize;
                blockA.end += blockSize;
                blockB.start += blockSize;
                blockB.end = blockB.end > B.end - blockSize ? B.end : blockB.end + blockSize;
            }
        }

        MergeLocal(lastA, {lastA.end, B.end}, buffer2);
    }

    T* a;
    Less less;
    T* cache;
    int cacheSize;
};

// Sorts each group of 4 to 8 elements with a sorting network; ties are broken by the original
// position, which makes the network stable.
template <typename T, typename Less>
void SortGroups(T* a, int size, Less less) {
    CLevelIterator iterator(size, 4);
    while (!iterator.Finished()) {
        int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        const SRange range = iterator.NextRange();
        T* g = a + range.start;
        auto swap = [&](int x, int y) {
            if (less(g[y], g[x]) || (order[x] > order[y] && !less(g[x], g[y]))) {
                std::swap(g[x], g[y]);
                std::swap(order[x], order[y]);
            }
        };
        auto network = [&](std::initializer_list<std::pair<int, int>> pairs) {
            for (const auto& [x, y] : pairs) {
                swap(x, y);
            }
        };
        switch (range.Length()) {
        case 8:
            network({{0, 1},
                     {2, 3},
                     {4, 5},
                     {6, 7},
                     {0, 2},
                     {1, 3},
                     {4, 6},
                     {5, 7},
                     {1, 2},
                     {5, 6},
                     {0, 4},
                     {3, 7},
                     {1, 5},
                     {2, 6},
                     {1, 4},
                     {3, 6},
                     {2, 4},
                     {3, 5},
                     {3, 4}});
            break;
        case 7:
            network({{1, 2},
                     {3, 4},
                     {5, 6},
                     {0, 2},
                     {3, 5},
                     {4, 6},
                     {0, 1},
                     {4, 5},
                     {2, 6},
                     {0, 4},
                     {1, 5},
                     {0, 3},
                     {2, 5},
                     {1, 3},
                     {2, 4},
                     {2, 3}});
            break;
        case 6:
            network({{1, 2},
                     {4, 5},
                     {0, 2},
                     {3, 5},
                     {0, 1},
                     {3, 4},
                     {2, 5},
                     {0, 3},
                     {1, 4},
                     {2, 4},
                     {1, 3},
                     {2, 3}});
            break;
        case 5:
            network({{0, 1}, {3, 4}, {2, 4}, {2, 3}, {1, 4}, {0, 3}, {0, 2}, {1, 3}, {1, 2}});
            break;
        case 4:
            network({{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}});
            break;
        default:
            break;
        }
    }
}

// Sorts count elements of a stably by less, using cache[0..cacheSize-1] as scratch (cacheSize may
// be 0). Never allocates.
template <typename T, typename Less>
void BlockMergeSort(T* a, int count, Less less, T* cache, int cacheSize) {
    if (a == nullptr || count <= 1) {
        return;
    }
    if (count < 4) {
        if (count == 3) {
            if (less(a[1], a[0])) {
                std::swap(a[0], a[1]);
            }
            if (less(a[2], a[1])) {
                std::swap(a[1], a[2]);
                if (less(a[1], a[0])) {
                    std::swap(a[0], a[1]);
                }
            }
        } else if (less(a[1], a[0])) {
            std::swap(a[0], a[1]);
        }
        return;
    }
    SortGroups(a, count, less);
    if (count < 8) {
        return;
    }
    CLevelIterator iterator(count, 4);
    TBlockMergeSort<T, Less>(a, less, cache, cacheSize).MergeLevels(iterator, count);
}

} // namespace Tovik::Audio::MIDI::Detail
