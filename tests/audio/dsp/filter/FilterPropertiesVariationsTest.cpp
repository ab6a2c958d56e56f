/*
 * Checks the start and end snapshots between which a filter glides its values across a block. The
 * order matters: write an end value and flag it, call ComputeVariations to get the change per
 * sample, then Commit to make the end the next start. Limits given to ComputeVariations can hold a
 * change back, and the end value is then moved to what the block really reaches. A kind without a
 * flagged change presents no set.
 */
#include "audio/dsp/filter/FilterPropertiesVariations.h"

#include "audio/dsp/ParamsValues.h"
#include "audio/dsp/filter/TestFilter.h"
#include "datamodel/info/StringInfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

using namespace Tovik::Audio::DSP;
using Tovik::Containers::IConstValueVector;
using Tovik::Testing::CAllocationCounter;
using Tovik::Testing::CTestFilter;

namespace {

// A filter with two parameters (defaults 1 and 0.5) and two strings; variations prepared as the
// plug-in core prepares them when it is built.
class FilterPropertiesVariationsTest : public ::testing::Test {
protected:
    // The strings are set up before Resize and ResetToDefaults, since both work from the filter
    // they are given. The closing Commit leaves no change pending, so a test starts with start and
    // end equal.
    FilterPropertiesVariationsTest()
        : filter(2, 2, 2) {
        filter.InputStringsInfo().SetSize(2, false);
        filter.InputStringsInfo()[0] = Tovik::DataModel::Objects::CStringInfo("a", nullptr, "x");
        filter.InputStringsInfo()[1] = Tovik::DataModel::Objects::CStringInfo("b", nullptr, "y");
        variations.Resize(filter, 2);
        variations.ResetToDefaults(filter, 2);
        variations.Commit(true);
    }

    // What the plug-in core does before a block: write a new end value and flag it.
    void Write(int index, double value) {
        variations.GetEndSnapshot().GetParamValues().SetValue(index, value);
        variations.GetEndSnapshot().GetDirtyFlags(kKindParams).GetItem(index)->SetDirty();
    }
    double End(int index) const {
        return variations.GetEndProperties()->GetParamValues().GetValue(index);
    }
    double Start(int index) const {
        return variations.GetStartProperties()->GetParamValues().GetValue(index);
    }
    // The empty optional tells a kind without a set from an unchanged value, which sits in a set
    // with a variation of 0.
    std::optional<double> Variation(int kind, int index) const {
        const auto& set = variations.GetVariations(kind);
        if (set.GetCount() == 0) {
            return std::nullopt;
        }
        return set.GetItem(0)->GetValue(index);
    }

    CTestFilter filter;
    CFilterPropertiesVariations variations;
};

TEST_F(FilterPropertiesVariationsTest, RisingLimitSpreadsAJumpOverSeveralBlocks) {
    const CParamsValues rising(2, std::array<double, 2>{0.001, 0.0}.data());
    Write(0, 0.0);
    // This makes 0 the start value; without it the ramp would begin at the default 1 and have
    // nowhere to go.
    variations.Commit(true);
    Write(0, 1.0);
    // A jump from 0 to 1 over 100 samples needs 0.01 per sample. The limit allows 0.001, so the
    // block ends at 100 * 0.001 = 0.1, and the end snapshot is pulled back to that.
    variations.ComputeVariations(100, &rising, nullptr);
    EXPECT_DOUBLE_EQ(*Variation(kKindParams, 0), 0.001);
    EXPECT_DOUBLE_EQ(End(0), 0.1);
    variations.Commit(true);
    EXPECT_DOUBLE_EQ(Start(0), 0.1);

    // The core writes the full target again; the ramp continues from where the block ended.
    Write(0, 1.0);
    // The start is now 0.1, and another 100 * 0.001 brings the end to 0.2.
    variations.ComputeVariations(100, &rising, nullptr);
    EXPECT_DOUBLE_EQ(*Variation(kKindParams, 0), 0.001);
    EXPECT_DOUBLE_EQ(End(0), 0.2);
}

// Parameter 1 moves from "from" to "to" over 100 samples. A limit vector of size -1 is absent;
// otherwise it holds that many entries, all equal to the limit (size 1 stops short of index 1).
TEST_F(FilterPropertiesVariationsTest, LimitsApplyOnlyToTheirDirection) {
    // Limits are amounts per sample, written as positive numbers for both directions; variation is
    // the signed change per sample that should come out.
    struct SCase {
        const char* name;
        double from, to;
        int risingSize;
        double rising;
        int fallingSize;
        double falling;
        double variation;
    };
    // Without a limit the change is 1 / 100 = 0.01 per sample. The falling limit of 0.002 gives
    // -0.002, so that value ends at 1 - 0.2 = 0.8. A limit of 0.5 lies above 0.01 and changes
    // nothing.
    const SCase cases[] = {
        {"no limits", 0, 1, -1, 0, -1, 0, 0.01},
        {"rising change limited", 0, 1, 2, 0.002, 2, 0.001, 0.002},
        {"falling change limited", 1, 0, 2, 0.001, 2, 0.002, -0.002},
        {"falling change, only a rising limit", 1, 0, 2, 0.001, -1, 0, -0.01},
        {"rising change, rising entry 0", 0, 1, 2, 0.0, -1, 0, 0.01},
        {"index beyond the limit vector", 0, 1, 1, 0.001, -1, 0, 0.01},
        {"negative entry counts as none", 0, 1, 2, -0.001, -1, 0, 0.01},
        {"limit above the change", 0, 1, 2, 0.5, -1, 0, 0.01},
    };
    for (const SCase& c : cases) {
        // Writing and committing the start value first fixes where the ramp begins, whatever the
        // case before left behind.
        Write(1, c.from);
        variations.Commit(true);
        Write(1, c.to);
        // A size of -1 would turn into a huge unsigned count, so it is raised to 0 here; the call
        // below passes nullptr for that case.
        const std::vector<double> rising(std::max(c.risingSize, 0), c.rising);
        const std::vector<double> falling(std::max(c.fallingSize, 0), c.falling);
        const CParamsValues risingLimits(c.risingSize, rising.data());
        const CParamsValues fallingLimits(c.fallingSize, falling.data());
        variations.ComputeVariations(100, c.risingSize < 0 ? nullptr : &risingLimits,
                                     c.fallingSize < 0 ? nullptr : &fallingLimits);
        EXPECT_DOUBLE_EQ(*Variation(kKindParams, 1), c.variation) << c.name;
        EXPECT_DOUBLE_EQ(End(1), c.from + 100 * c.variation) << c.name;
        // Parameter 0 did not change.
        EXPECT_EQ(*Variation(kKindParams, 0), 0.0) << c.name;
        variations.Commit(true);
    }
}

TEST_F(FilterPropertiesVariationsTest, OnlyChangedKindsPresentASet) {
    variations.GetEndSnapshot().GetDirtyFlags(kKindStrings).GetItem(1)->SetDirty();
    variations.ComputeVariations(4, nullptr, nullptr);
    EXPECT_EQ(variations.GetVariations(kKindParams).GetCount(), 0);
    ASSERT_EQ(variations.GetVariations(kKindStrings).GetCount(), 1);
    EXPECT_EQ(*Variation(kKindStrings, 0), 0.0);
    // A string has no values in between, so a changed one gets 1 / n, here 1 / 4, and an unchanged
    // one 0.
    EXPECT_EQ(*Variation(kKindStrings, 1), 0.25);
    EXPECT_EQ(variations.GetVariations(kKindCurves).GetCount(), 0);

    // With n = 0 the changed kinds hold one element of zeros.
    Write(0, 3.0);
    // No Commit came since the first computation, so the string flag still stands and both kinds
    // have a set. An ordinary 1 / n would divide by zero here.
    variations.ComputeVariations(0, nullptr, nullptr);
    EXPECT_EQ(*Variation(kKindParams, 0), 0.0);
    EXPECT_EQ(*Variation(kKindStrings, 1), 0.0);

    variations.Commit(true);
    for (int kind = 0; kind < kFilterObjectKindCount; ++kind) {
        EXPECT_EQ(variations.GetVariations(kind).GetCount(), 0) << kind;
    }
}

TEST_F(FilterPropertiesVariationsTest, FirstBlockAppliesTheNewValuesAtOnce) {
    Write(0, 4.0);
    // Commit(false) moves the new value and its flag to the start snapshot, so the block begins at
    // 4 instead of gliding there from 1. The Commit(true) below drops the flag and keeps the
    // value.
    variations.Commit(false);
    EXPECT_EQ(Start(0), 4.0);
    EXPECT_TRUE(variations.GetStartProperties()->IsAnyDirty(kKindParams));
    EXPECT_FALSE(variations.GetEndProperties()->IsAnyDirty(kKindParams));
    EXPECT_EQ(variations.GetVariations(kKindParams).GetCount(), 0);

    variations.Commit(true);
    EXPECT_EQ(Start(0), 4.0);
    EXPECT_EQ(End(0), 4.0);
    EXPECT_FALSE(variations.GetStartProperties()->IsAnyDirty(kKindParams));
}

TEST_F(FilterPropertiesVariationsTest, CommitSharesChangedObjectValues) {
    auto& end = variations.GetEndSnapshot();
    auto* item = new Tovik::Core::MTRefCountItem<const char*, Tovik::Core::CCharString>("new");
    end.GetStringValues().SetValue(0, item);
    // The snapshot holds its own reference by now, so the creator's can go. After Commit the start
    // and end snapshots hold one each, which makes the count 2.
    item->Release();
    end.GetDirtyFlags(kKindStrings).GetItem(0)->SetDirty();
    variations.Commit(true);
    EXPECT_EQ(variations.GetStartProperties()->GetStringValues().GetValue(0), item);
    EXPECT_EQ(variations.GetEndProperties()->GetStringValues().GetValue(0), item);
    EXPECT_EQ(item->GetRefCount(), 2);
    // String 1 was not flagged, so it keeps its default.
    EXPECT_STREQ(variations.GetStartProperties()->GetStringValues().GetValue(1)->Get(), "y");

    // The item may be gone after this, so the checks look at the emptied slot and not at the item.
    // The slots themselves stay, 2 in number.
    variations.ReleaseObjectValues();
    EXPECT_EQ(variations.GetStartProperties()->GetStringValues().GetValue(0), nullptr);
    EXPECT_EQ(variations.GetStartProperties()->GetStringValues().GetCount(), 2);
}

TEST_F(FilterPropertiesVariationsTest, UnknownKindsGetTheSharedEmptySet) {
    const auto& empty = variations.GetVariations(-1);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(&variations.GetVariations(5), &empty);
    CFilterPropertiesVariations other;
    // A second object gives the same address, so the empty set belongs to no single instance.
    EXPECT_EQ(&other.GetVariations(1000), &empty);
}

// A sub-block count of 0 or a wild one still leaves storage for the one set a block uses, and
// never more than a filter reads: the block path allocates nothing in either case.
TEST_F(FilterPropertiesVariationsTest, BlocksAllocateNothingWhateverTheSetCount) {
    for (int count : {0, -5, 1, 1000000}) {
        CFilterPropertiesVariations fresh;
        fresh.ResetToDefaults(filter, count);
        // Counting starts after ResetToDefaults, by which time the storage has to be in place.
        // Going through three blocks shows that it can be used again after a Commit.
        CAllocationCounter counter;
        for (int block = 0; block < 3; ++block) {
            fresh.GetEndSnapshot().GetParamValues().SetValue(0, block);
            fresh.GetEndSnapshot().GetDirtyFlags(kKindParams).GetItem(0)->SetDirty();
            fresh.GetEndSnapshot().GetDirtyFlags(kKindStrings).GetItem(0)->SetDirty();
            fresh.GetStartSnapshot().ClearDirtyFlags();
            fresh.ComputeVariations(64, nullptr, nullptr);
            EXPECT_EQ(fresh.GetVariations(kKindParams).GetCount(), 1);
            fresh.Commit(true);
        }
        EXPECT_EQ(counter.GetCount(), 0u) << "count " << count;
    }
}

} // namespace
