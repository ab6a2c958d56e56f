/*
 * Checks how a resizable array of plain values fills, grows, shrinks and frees its storage. The
 * first tests look at size, capacity and contents; the last passes in an allocator object that
 * logs its calls, to show which blocks are requested and freed, and with what byte counts. New
 * elements are expected to read as zero, whether they lie in a fresh block or come back into use
 * in an old one.
 */
#include "core/ValueArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using Tovik::Core::CValueArray;
using Tovik::Core::IValueArrayAllocator;

namespace {

// Records every call so tests can check what the array asks of its allocator object; every
// clone shares the same record.
struct AllocatorLog {
    int allocations = 0;
    std::vector<std::size_t> freedBytes;
    std::vector<void*> freedData;
    int clones = 0;
    int deleted = 0;
};

class CLoggingAllocator : public IValueArrayAllocator {
public:
    explicit CLoggingAllocator(AllocatorLog* log)
        : m_log(log) {}
    // The log is written even here, so it must outlive every allocator and every array that holds
    // a clone.
    ~CLoggingAllocator() override { ++m_log->deleted; }

    void* Allocate(std::size_t byteCount) override {
        ++m_log->allocations;
        return std::malloc(byteCount);
    }
    void Free(void* data, std::size_t byteCount) override {
        m_log->freedData.push_back(data);
        m_log->freedBytes.push_back(byteCount);
        std::free(data);
    }
    // The clone gets the same log pointer, so calls made through the array's own allocator show up
    // in the test's record.
    IValueArrayAllocator* Clone() const override {
        ++m_log->clones;
        return new CLoggingAllocator(m_log);
    }

private:
    AllocatorLog* m_log;
};

} // namespace

TEST(ValueArray, ConstructionCopiesOrZeroesTheValues) {
    const CValueArray<double> zeros(3, nullptr, nullptr);
    EXPECT_EQ(zeros.GetCapacity(), 3);
    EXPECT_EQ(zeros.GetSize(), 3);
    EXPECT_TRUE(zeros.IsZeroFill());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(zeros[i], 0.0);
    }

    double source[] = {1.5, 2.5, 3.5, 4.5};
    const CValueArray<double> copy(3, source, nullptr);
    // The array holds its own copy, so this write must not reach it. The fourth source value lies
    // past the count of 3 and is not taken.
    source[0] = 9;
    EXPECT_EQ(copy[0], 1.5);
    EXPECT_EQ(copy[2], 3.5);

    const CValueArray<double> empty(0);
    EXPECT_EQ(empty.GetData(), nullptr);
    // The size can be read through its address even when there is no data block.
    EXPECT_EQ(*empty.GetSizePointer(), 0);
}

TEST(ValueArray, SetSizeGrowsExactlyAndZeroesNewElements) {
    double source[] = {1, 2, 3};
    CValueArray<double> array(3, source, nullptr);
    // Both addresses are taken once and read again after resizing, so they must point at the
    // array's own fields and follow a change of block.
    const int* size = array.GetSizePointer();
    double* const* data = array.GetDataPointer();

    array.SetSize(5);
    EXPECT_EQ(array.GetCapacity(), 5);
    EXPECT_EQ(*size, 5);
    EXPECT_EQ(*data, array.GetData());
    EXPECT_EQ((*data)[2], 3.0);
    EXPECT_EQ((*data)[3], 0.0);
    EXPECT_EQ((*data)[4], 0.0);

    // A nonzero value in the last slot, so that the zero expected after shrinking to 2 and growing
    // to 5 proves the slot was cleared; the capacity of 5 already fits.
    array[4] = 7;
    array.SetSize(2); // keeps capacity and data
    EXPECT_EQ(array.GetCapacity(), 5);
    EXPECT_EQ(*size, 2);
    array.SetSize(5); // elements coming back into use start at zero
    EXPECT_EQ(array[1], 2.0);
    EXPECT_EQ(array[2], 0.0);
    EXPECT_EQ(array[4], 0.0);

    CValueArray<double> fromEmpty(0);
    fromEmpty.SetSize(2);
    ASSERT_NE(fromEmpty.GetData(), nullptr);
    EXPECT_EQ(fromEmpty[1], 0.0);
    // A negative size is treated as zero.
    fromEmpty.SetSize(-1);
    EXPECT_EQ(fromEmpty.GetSize(), 0);

    // A negative size holds nothing; growing it later writes only inside the new block.
    CValueArray<double> negative(-3);
    EXPECT_EQ(negative.GetSize(), 0);
    EXPECT_EQ(negative.GetCapacity(), 0);
    EXPECT_EQ(negative.GetData(), nullptr);
    negative.SetSize(2);
    EXPECT_EQ(negative.GetCapacity(), 2);
    EXPECT_EQ(negative[0], 0.0);
    EXPECT_EQ(negative[1], 0.0);
}

TEST(ValueArray, AllocatorObjectIsClonedUsedAndDeleted) {
    AllocatorLog log;
    {
        double* freedFirst = nullptr;
        {
            auto* given = new CLoggingAllocator(&log);
            double values[] = {1, 2};
            CValueArray<double> array(2, values, given);
            delete given; // the array keeps its own clone
            EXPECT_EQ(log.clones, 1);
            EXPECT_EQ(log.allocations, 1);
            // Kept for comparison with the log after growth; the pointer is not followed once the
            // block is freed.
            freedFirst = array.GetData();

            // Growing past the capacity of 2 takes a second block, carries the two values over and
            // frees the first block with its old byte count, not the new one.
            array.SetSize(3);
            EXPECT_EQ(log.allocations, 2);
            ASSERT_EQ(log.freedBytes.size(), 1u);
            EXPECT_EQ(log.freedData[0], freedFirst);
            EXPECT_EQ(log.freedBytes[0], 2 * sizeof(double));
            EXPECT_EQ(array[1], 2.0);
            EXPECT_EQ(array[2], 0.0);
        }
        ASSERT_EQ(log.freedBytes.size(), 2u);
        // The array's end frees the grown block, now sized for 3 elements.
        EXPECT_EQ(log.freedBytes[1], 3 * sizeof(double));
        EXPECT_EQ(log.deleted, 2); // the given object and the array's clone
    }

    struct Pair {
        double a;
        double b;
    };
    AllocatorLog pairLog;
    {
        // The array works through a clone, so a const allocator is enough.
        const CLoggingAllocator allocator(&pairLog);
        const CValueArray<Pair> pairs(4, nullptr, &allocator);
    }
    ASSERT_EQ(pairLog.freedBytes.size(), 1u);
    // Byte counts scale with the element type: 4 pairs, not 4 doubles.
    EXPECT_EQ(pairLog.freedBytes[0], 4 * sizeof(Pair));
}
