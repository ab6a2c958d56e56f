/*
 * Checks adapters that show a range of an array of concrete objects as a vector of interface
 * pointers. They refer to the array instead of copying it, so growth, shrinking and writes are
 * visible through them at once. Read collects the values through the read-only interface, which
 * serves both the constant and the writable adapter.
 */
#include "core/VectorAdapter.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tovik::Containers {
namespace {

class INumber {
public:
    virtual int Get() const = 0;
    virtual void Set(int value) = 0;
    virtual ~INumber() = default;
};

class CNumber : public INumber {
public:
    CNumber(int value = 0)
        : m_value(value) {}
    int Get() const override { return m_value; }
    void Set(int value) override { m_value = value; }

private:
    int m_value;
};

using Numbers = std::vector<CNumber>;

std::vector<int> Read(const IConstVector<INumber>& vector) {
    std::vector<int> values;
    for (int i = 0; i < vector.GetCount(); ++i)
        values.push_back(vector.GetItem(i)->Get());
    return values;
}

TEST(VectorAdapter, ShowsItsRangeOfTheArrayAsItIsNow) {
    Numbers numbers{10, 11, 12, 13};
    struct Case {
        int start;
        int count;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {0, -1, {10, 11, 12, 13}}, {1, -1, {11, 12, 13}}, {1, 2, {11, 12}},
        {2, 9, {12, 13}},          {5, -1, {}},           {0, 0, {}},
    };
    // The range is cut to the array: start 2 with count 9 shows the two items from index 2, and
    // start 5 lies past the four items and shows none.
    for (const Case& c : cases) {
        TConstVectorAdapter<CNumber, INumber, Numbers> view(numbers, c.start, c.count);
        EXPECT_EQ(Read(view), c.shown) << c.start << ", " << c.count;
    }

    // -1 follows the array; a fixed count never reaches past its end.
    TConstVectorAdapter<CNumber, INumber, Numbers> all(numbers);
    TConstVectorAdapter<CNumber, INumber, Numbers> three(numbers, 0, 3);
    numbers.push_back(14);
    EXPECT_EQ(all.GetCount(), 5);
    // With two items left, the fixed count of 3 yields only 2.
    numbers.resize(2);
    EXPECT_EQ(Read(all), (std::vector<int>{10, 11}));
    EXPECT_EQ(Read(three), (std::vector<int>{10, 11}));
    three.SetCount(1);
    EXPECT_EQ(Read(three), std::vector<int>{10});
}

TEST(VectorAdapter, WritesThroughToTheArray) {
    Numbers numbers{1, 2, 3};
    // Indexes count from the start of the range, so item 0 of the tail is numbers[1].
    TVectorAdapter<CNumber, INumber, Numbers> tail(numbers, 1);
    ASSERT_EQ(tail.GetCount(), 2);
    tail.GetItem(0)->Set(20);
    tail.GetItem(1)->Set(30);
    EXPECT_EQ(numbers[1].Get(), 20);
    EXPECT_EQ(numbers[2].Get(), 30);
    const IConstVector<INumber>& readOnly = tail;
    EXPECT_EQ(Read(readOnly), (std::vector<int>{20, 30}));
}

} // namespace
} // namespace Tovik::Containers
