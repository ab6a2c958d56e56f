/*
 * Checks how a dynamic vector chooses its capacity and what happens to its elements when storage
 * is replaced. The growth strategies are first tested alone as functions from capacity and size to
 * a target capacity, then through SetSize on real vectors, where the shrink flag decides whether a
 * smaller target is applied. The remaining tests follow element lifetimes with Tracked, which
 * counts live instances and can be told to fail on assignment. Their fixture resets that shared
 * state before a test and checks afterwards that no element is left.
 */
#include "core/DynamicVector.h"

#include "core/CharString.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

using Tovik::Core::CCharString;
using Tovik::Core::CExpGrowthStrategy;
using Tovik::Core::CStepGrowthStrategy;
using Tovik::Core::TDynamicVector;
using Tovik::Core::TEqualOperatorCopier;
using Tovik::Core::TMemoryCopier;
using Tovik::Core::TNCDynamicVector;

namespace {

// Counts live instances so tests can see when a vector builds and destroys its elements.
struct Tracked {
    static inline int alive = 0;
    // While true, assignment throws. This lets a test interrupt a growth at the point where old
    // elements are copied into new storage.
    static inline bool failAssignment = false;
    // The value -1 marks an element that was default constructed and never assigned.
    int value = -1;

    Tracked() { ++alive; }
    Tracked(const Tracked& other)
        : value(other.value) {
        ++alive;
    }
    // Throws before changing anything, and does not touch the count because assignment neither
    // creates nor ends an object.
    Tracked& operator=(const Tracked& other) {
        if (failAssignment) {
            throw std::runtime_error("assignment failed");
        }
        value = other.value;
        return *this;
    }
    ~Tracked() { --alive; }
};

using StringVector = TDynamicVector<CCharString, CStepGrowthStrategy, TEqualOperatorCopier>;
using TrackedVector = TDynamicVector<Tracked, CStepGrowthStrategy, TEqualOperatorCopier>;

struct DynamicVectorElements : ::testing::Test {
    void SetUp() override {
        Tracked::alive = 0;
        Tracked::failAssignment = false;
    }
    // Runs after the locals of the test body are destroyed, so a count other than 0 means a leaked
    // or doubly destroyed element. The flag is reset here as well in case a test ended before
    // doing so.
    void TearDown() override {
        Tracked::failAssignment = false;
        EXPECT_EQ(Tracked::alive, 0) << "every element is destroyed with its vector";
    }
};

} // namespace

// Growing 100 to 101 adds half, giving 150, and rounds up to 152; from 0 there is no half to add,
// so 51 becomes 52. On the way down, 66 of 100 keeps the capacity while 65 gives 68, which is 65
// rounded up to a multiple of 4.
TEST(DynamicVector, ExponentialCapacityRule) {
    struct Case {
        int capacity;
        int size;
        int expected;
    };
    for (const Case& c :
         {Case{0, 1, 4}, Case{4, 5, 8}, Case{100, 101, 152}, Case{100, 66, 100}, Case{100, 65, 68},
          Case{8, 0, 0}, Case{1, 0, 1}, Case{0, 0, 0}, Case{0, 51, 52}}) {
        EXPECT_EQ(CExpGrowthStrategy::GetTargetCapacity(c.capacity, c.size), c.expected)
            << c.capacity << " -> " << c.size;
    }
    // Near the top of the int range the target stays representable and never below the size.
    EXPECT_GE(CExpGrowthStrategy::GetTargetCapacity(2000000000, 2000000001), 2000000001);
    // INT_MAX is not a multiple of 4 and rounding it up would overflow int, so the target has to
    // stop at the size itself.
    EXPECT_EQ(CExpGrowthStrategy::GetTargetCapacity(10, INT_MAX), INT_MAX);
}

// One spare element is tolerated: capacity 10 stays for size 9 and drops to 8 for size 8. For the
// same reason capacity 1 survives size 0, while capacity 2 is released.
TEST(DynamicVector, StepCapacityRule) {
    const CStepGrowthStrategy step;
    struct Case {
        int capacity;
        int size;
        int expected;
    };
    for (const Case& c : {Case{3, 4, 4}, Case{3, 10, 10}, Case{10, 9, 10}, Case{10, 8, 8},
                          Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 0, 0}}) {
        EXPECT_EQ(step.GetTargetCapacity(c.capacity, c.size), c.expected)
            << c.capacity << " -> " << c.size;
    }
}

// What SetSize does to a vector's capacity, for both rules, with and without the shrink flag: the
// storage moves exactly when the capacity changes, and the size is always the one asked for.
TEST(DynamicVector, ExponentialShrinkNeverGrowsAnOddCapacity) {
    // Rounding size 1 up to 4 would exceed the present capacity of 3, so a request to shrink would
    // allocate more. The capacity stays at 3 instead.
    EXPECT_EQ(CExpGrowthStrategy::GetTargetCapacity(3, 1), 3);
    EXPECT_EQ(CExpGrowthStrategy::GetTargetCapacity(7, 3), 4);
    EXPECT_EQ(CExpGrowthStrategy::GetTargetCapacity(10, 1), 4);
}

TEST(DynamicVector, SetSizeFollowsTheRuleAsATableOfCapacities) {
    struct Case {
        bool exponential;
        int capacity;
        int size;
        bool shrink;
        int expected;
    };
    const Case cases[] = {
        // exponential: growth by half at least, rounded up to 4; shrink below two thirds only
        {true, 0, 1, false, 4},
        {true, 4, 5, false, 8},
        {true, 100, 101, false, 152},
        {true, 100, 66, true, 100},
        {true, 100, 65, true, 68},
        {true, 100, 65, false, 100},
        {true, 8, 0, true, 0},
        {true, 8, 0, false, 8},
        {true, 8, -4, true, 0},
        // step 1: growth to the size or one more element; shrink below capacity - 1 only
        {false, 3, 4, false, 4},
        {false, 3, 10, false, 10},
        {false, 10, 9, true, 10},
        {false, 10, 8, true, 8},
        {false, 10, 8, false, 10},
        {false, 10, 11, true, 11},
        {false, 2, 0, true, 0},
        {false, 2, -7, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.exponential ? "exponential " : "step ") << c.capacity
                                        << " -> " << c.size << (c.shrink ? " shrink" : ""));
        // Generic because the two strategies are tested on different vector types. The old data
        // pointer is only compared, not dereferenced, since SetSize may have freed that block.
        auto check = [&c](auto& vector) {
            // Guards the setup: a row means nothing unless the vector really starts at the
            // capacity it names.
            ASSERT_EQ(vector.GetCapacity(), c.capacity);
            const auto* before = vector.GetData();
            vector.SetSize(c.size, c.shrink);
            // Negative sizes in the table, such as -4 and -7, must end as size 0.
            EXPECT_EQ(vector.GetSize(), c.size < 0 ? 0 : c.size);
            EXPECT_EQ(vector.GetCapacity(), c.expected);
            EXPECT_EQ(vector.GetData() != before, c.expected != c.capacity);
            EXPECT_EQ(vector.GetData() == nullptr, c.expected == 0);
        };
        if (c.exponential) {
            TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier> bytes;
            bytes.SetSize(c.capacity, false); // from 0, a multiple of 4 is taken as it is
            check(bytes);
        } else {
            TNCDynamicVector<int*, CStepGrowthStrategy> pointers(c.capacity);
            check(pointers);
        }
    }
}

TEST(DynamicVector, ShrinkIsAppliedOnlyWhenAsked) {
    TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier> bytes;
    bytes.SetSize(100, false);
    EXPECT_EQ(bytes.GetCapacity(), 100);
    bytes.SetSize(65, false);
    EXPECT_EQ(bytes.GetCapacity(), 100);
    EXPECT_EQ(bytes.GetSize(), 65);
    bytes.SetSize(65, true);
    EXPECT_EQ(bytes.GetCapacity(), 68);

    bytes.SetSize(8, true);
    EXPECT_EQ(bytes.GetCapacity(), 8);
    bytes.SetSize(0, false);
    // Size 0 without the flag keeps the block, so a later growth within the capacity needs no
    // allocation. Only the shrinking call below releases it and leaves a null pointer.
    EXPECT_NE(bytes.GetData(), nullptr);
    bytes.SetSize(0, true);
    EXPECT_EQ(bytes.GetCapacity(), 0);
    EXPECT_EQ(bytes.GetData(), nullptr);

    bytes.SetSize(-3, false); // a negative size counts as 0
    EXPECT_EQ(bytes.GetSize(), 0);
}

TEST(DynamicVector, CopyingVectorKeepsElementsThatFitAcrossReallocation) {
    const char* texts[] = {"one", "two", "three", "four", "five"};
    StringVector shrunk(5);
    for (int i = 0; i < 5; ++i) {
        shrunk[i] = texts[i];
    }
    // Copied before any resize, so that both vectors start from the same five strings and differ
    // only in whether their storage is replaced.
    StringVector kept(shrunk);

    shrunk.SetSize(3, true);
    EXPECT_EQ(shrunk.GetCapacity(), 3);
    // Shrinking to 3 discarded the last two strings. Growing again copies the three that remain
    // and leaves default elements, here empty strings, in the new places.
    shrunk.SetSize(5, false);
    EXPECT_EQ(shrunk.GetCapacity(), 5);
    EXPECT_STREQ(shrunk[2], "three");
    EXPECT_STREQ(shrunk[3], "");
    EXPECT_STREQ(shrunk[4], "");

    kept.SetSize(3, false); // no reallocation: the later strings are still there
    kept.SetSize(5, false);
    EXPECT_STREQ(kept[3], "four");
    EXPECT_STREQ(kept[4], "five");

    TDynamicVector<double, CStepGrowthStrategy, TMemoryCopier> values(2);
    values[0] = 1.5;
    values[1] = -2.0;
    values.SetSize(4, false);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2.0);
}

TEST_F(DynamicVectorElements, ClassElementsAreConstructedUpToTheCapacity) {
    {
        TrackedVector vector(3);
        EXPECT_EQ(Tracked::alive, 3);
        vector[0].value = 7;
        // Ten alive, not thirteen: the three old elements are destroyed once their values have
        // been copied into the new block.
        vector.SetSize(10, false);
        EXPECT_EQ(Tracked::alive, 10);
        EXPECT_EQ(vector[0].value, 7);
        vector.SetSize(2, false);
        EXPECT_EQ(Tracked::alive, 10); // resizing within the capacity builds and clears nothing
        // Size is already 2, but the flag now brings the capacity down from 10 as well. The first
        // value must move to the smaller block.
        vector.SetSize(2, true);
        EXPECT_EQ(Tracked::alive, 2);
        EXPECT_EQ(vector[0].value, 7);
    }
    {
        TNCDynamicVector<Tracked, CStepGrowthStrategy> raw(2);
        raw[0].value = 5;
        // The new block is not filled from the old one, so the 5 is lost and all four elements
        // read -1.
        raw.SetSize(4, false);
        EXPECT_EQ(Tracked::alive, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(raw[i].value, -1) << "a no-copy vector holds only default elements";
        }
    }
}

TEST_F(DynamicVectorElements, ConstructorsAndAssignmentCopyElements) {
    Tracked source[3];
    for (int i = 0; i < 3; ++i) {
        source[i].value = 10 + i;
    }
    TrackedVector fromArray(3, source);
    source[0].value = 99;
    EXPECT_EQ(fromArray[0].value, 10);
    EXPECT_EQ(fromArray[2].value, 12);

    // A null source array is allowed and means default elements.
    const TrackedVector defaults(2, nullptr);
    EXPECT_EQ(defaults[1].value, -1);

    TrackedVector copy(fromArray);
    EXPECT_EQ(copy.GetSize(), 3);
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_EQ(copy[1].value, 11);

    TrackedVector assigned(1);
    assigned = fromArray;
    EXPECT_EQ(assigned.GetSize(), 3);
    EXPECT_EQ(assigned[2].value, 12);
    const auto& itself = assigned;
    // Self-assignment must keep the elements. An assignment that freed its storage before copying
    // would read destroyed values here.
    assigned = itself;
    EXPECT_EQ(assigned[2].value, 12);

    const TrackedVector empty;
    const TrackedVector emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);
}

// Growth from 2 to 3 builds a new block and then fails while copying into it. The vector must
// still hold its old block, size and values, and the new block must be cleaned up: elements left
// in it would show in the fixture's final count.
TEST_F(DynamicVectorElements, FailedCopyDuringGrowthLeavesTheVectorAsItWas) {
    TrackedVector vector(2);
    vector[0].value = 1;
    Tracked* data = vector.GetData();
    Tracked::failAssignment = true;
    EXPECT_THROW(vector.SetSize(3, false), std::runtime_error);
    Tracked::failAssignment = false;
    EXPECT_EQ(vector.GetData(), data);
    EXPECT_EQ(vector.GetSize(), 2);
    EXPECT_EQ(vector.GetCapacity(), 2);
    EXPECT_EQ(vector[0].value, 1);
}
