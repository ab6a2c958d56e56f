// The stored analysis: its layout, reading it back with the decomposition rebuilt, and the
// refusal of damaged stored values.

#include "appengine/actions/PCADataPropertyValue.h"

#include "math/functions/EmptyDynamicPropertyValue.h"
#include "math/geometry/PointSetMapping.h"
#include "math/geometry/PrincipalComponents.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/IncrementalView.h"
#include "support/Mutation.h"

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Testing {
namespace {

using AppEngine::ModelActions::CPCADataPropertyValue;
using Serialization::CMemDataObject;

// AddSample gets a bare pointer without a length, so the variable count is set first and every
// inner vector must hold at least that many values. Update comes last so that it works on the
// complete set of samples.
void AddSamples(CPCADataPropertyValue& value, int variables,
                const std::vector<std::vector<double>>& samples) {
    value.GetModel().SetVariablesCount(variables);
    for (const auto& sample : samples)
        value.GetModel().AddSample(sample.data());
    value.Update();
}

// Four files spread over three variables: enough for a triangulated plane.
void AddFourFiles(CPCADataPropertyValue& value) {
    // One third and two thirds have no exact binary form, so a store that rounds its numbers would
    // alter them.
    AddSamples(value, 3, {{0, 0, 0}, {1.0 / 3, 0, 0}, {0, 2.0 / 3, 0}, {0, 0, 1}});
}

// Both counts must be zero. A value with variables but no samples is a valid state of its own and
// does not pass as empty.
bool IsEmpty(const CPCADataPropertyValue& value) {
    return value.GetModel().GetVariablesCount() == 0 && value.GetModel().GetSamples().size() == 0;
}

// Samples are the rows of the matrix, variables its columns. The files (1, 2) and (3, 4) are
// therefore stored as 1, 3, 2, 4; writing row after row would give 1, 2, 3, 4.
TEST(PCADataPropertyValue, StoresTheSamplesColumnAfterColumn) {
    CPCADataPropertyValue value;
    AddSamples(value, 2, {{1, 2}, {3, 4}});
    CMemDataObject stored;
    ASSERT_TRUE(value.Serialize(stored));

    std::int64_t variables = 0;
    std::int64_t values = 0;
    EXPECT_TRUE(stored.ReadInt64("variables_count", variables));
    EXPECT_TRUE(stored.ReadInt64("values_count", values));
    EXPECT_EQ(variables, 2);
    EXPECT_EQ(values, 2);
    double data[4] = {};
    // Four doubles take 32 bytes; size goes in as 32 and must still be 32 after the read.
    std::size_t size = sizeof(data);
    ASSERT_TRUE(stored.ReadDataIntoBuffer("binary_data", data, size));
    ASSERT_EQ(size, sizeof(data));
    EXPECT_EQ(std::vector<double>(data, data + 4), (std::vector<double>{1, 3, 2, 4}));

    CPCADataPropertyValue read;
    ASSERT_TRUE(read.DeSerialize(stored));
    EXPECT_TRUE(read.IsEqual(value));
    EXPECT_TRUE(value.IsEqual(read));
    EXPECT_FALSE(read.IsEqual(CPCADataPropertyValue()));
    // Comparing with a value of another class must give false, not fail.
    EXPECT_FALSE(read.IsEqual(DataModel::Objects::CEmptyDynamicPropertyValue()));
}

TEST(PCADataPropertyValue, ReadingRebuildsTheAnalysisOverAnyEarlierOne) {
    CPCADataPropertyValue value;
    AddFourFiles(value);
    CMemDataObject stored;
    value.Serialize(stored);

    // The reader held other samples of the same width: none of them may survive.
    CPCADataPropertyValue read;
    // Five samples against the four stored ones: a reader that appended, or overwrote rows without
    // shrinking the matrix, would leave some of these behind and fail the comparison.
    AddSamples(read, 3, {{5, 5, 5}, {6, 7, 8}, {1, 9, 2}, {4, 4, 0}, {3, 1, 1}});
    ASSERT_TRUE(read.DeSerialize(stored));
    EXPECT_TRUE(read.IsEqual(value));
    EXPECT_TRUE(read.GetModel().HasDecomposition());
    // Share of the variance held by the first two of three components. Around the mean, the
    // squared deviations sum to 1/12 + 1/3 + 3/4 = 7/6, and the smallest eigenvalue of that
    // scatter matrix is about 0.05007, so the share is 1 - 0.05007 / 1.16667, about 0.95708.
    EXPECT_NEAR(read.GetModel().GetExplainedVariance(2), 0.957081, 1e-6);

    // The mapping works on the read samples: a file's own position gives that file back.
    std::vector<double> sample = {0, 0, 1};
    double x = -1;
    double y = -1;
    read.GetMapping().Project(sample.data(), x, y);
    std::vector<double> values(3);
    EXPECT_EQ(read.GetMapping().Interpolate(x, y, values.data()), 3);
    EXPECT_NEAR(values[2], 1.0, 1e-9);

    // So does a clone.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(read.Clone());
    EXPECT_TRUE(clone->IsEqual(read));
    // The class GUID selects the concrete type, and the null check stops the test before a wrong
    // type is used. The clone's mapping must work without a call to Update here.
    const auto* cloned =
        static_cast<const CPCADataPropertyValue*>(clone->GetConstInterface(read.GetClassGUID()));
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetMapping().Interpolate(x, y, values.data()), 3);
}

TEST(PCADataPropertyValue, EmptyValuesRoundTrip) {
    CPCADataPropertyValue empty;
    CMemDataObject stored;
    empty.Serialize(stored);
    CPCADataPropertyValue read;
    // The reader starts with four files, so an empty stored value has to clear it; success alone
    // would not show that.
    AddFourFiles(read);
    EXPECT_TRUE(read.DeSerialize(stored));
    EXPECT_TRUE(IsEmpty(read));
    EXPECT_TRUE(read.IsEqual(empty));

    // Variables without samples keep their count.
    CPCADataPropertyValue noSamples;
    // Set directly on the model, since no samples are added. The width of 3 has to survive
    // although there is no data from which to derive it.
    noSamples.GetModel().SetVariablesCount(3);
    CMemDataObject storedNoSamples;
    noSamples.Serialize(storedNoSamples);
    EXPECT_TRUE(read.DeSerialize(storedNoSamples));
    EXPECT_EQ(read.GetModel().GetVariablesCount(), 3);
    EXPECT_TRUE(read.IsEqual(noSamples));
}

// The intact value has 2 variables and 2 samples, so its data must be 2 * 2 * 8 = 32 bytes. The
// cases break one of the counts, the data or their agreement, and reading must then fail and empty
// the reader.
TEST(PCADataPropertyValue, DamagedStoredValuesAreRefusedAndLeaveItEmpty) {
    const double data[4] = {1, 3, 2, 4};
    using Damage = std::function<void(CMemDataObject&)>;
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {
        {"negative variables",
         [](CMemDataObject& s) {
             s.WriteInt64("variables_count", -2);
         }},
        {"negative values",
         [](CMemDataObject& s) {
             s.WriteInt64("values_count", -2);
         }},
        {"huge variables",
         [](CMemDataObject& s) {
             // 2^40 fits the stored 64-bit integer, but cut down to 32 bits it would become 0.
             s.WriteInt64("variables_count", std::int64_t(1) << 40);
         }},
        {"overflowing product",
         [](CMemDataObject& s) {
             // 2^31 * 2^33 = 2^64, which wraps to 0 in 64-bit arithmetic, although neither count
             // is out of range for its own field.
             s.WriteInt64("variables_count", std::int64_t(1) << 31);
             s.WriteInt64("values_count", std::int64_t(1) << 33);
         }},
        {"more values than data",
         [](CMemDataObject& s) {
             // Three samples would need 48 bytes, more than the 32 present.
             s.WriteInt64("values_count", 3);
         }},
        {"fewer values than data",
         [](CMemDataObject& s) {
             // One sample needs only 16 bytes; the surplus is refused too, not ignored.
             s.WriteInt64("values_count", 1);
         }},
        {"short data",
         [&](CMemDataObject& s) {
             // 24 bytes are three whole doubles, so the size is a multiple of 8 and still wrong
             // for the counts.
             s.WriteData("binary_data", data, 24);
         }},
        {"long data",
         [&](CMemDataObject& s) {
             const double more[5] = {1, 3, 2, 4, 5};
             s.WriteData("binary_data", more, sizeof(more));
         }},
        {"missing data",
         [](CMemDataObject& s) {
             s.RemoveValue("binary_data");
         }},
        {"missing count",
         [](CMemDataObject& s) {
             s.RemoveValue("values_count");
         }},
        {"count as text",
         [](CMemDataObject& s) {
             // The text spells the correct number, but the count must be stored as an integer.
             s.WriteString("variables_count", "2");
         }},
    };
    CPCADataPropertyValue original;
    AddSamples(original, 2, {{1, 2}, {3, 4}});
    for (const auto& c : cases) {
        CMemDataObject stored;
        original.Serialize(stored);
        c.damage(stored);
        CPCADataPropertyValue read;
        // Filled beforehand, so that the check for emptiness shows that a refusal clears the old
        // analysis instead of leaving it in place.
        AddFourFiles(read);
        EXPECT_FALSE(read.DeSerialize(stored)) << c.name;
        EXPECT_TRUE(IsEmpty(read)) << c.name;
    }
}

// In an incremental stream a missing entry means "unchanged", whereas the same gap in a full one
// is refused, as in the missing data case above.
TEST(PCADataPropertyValue, IncrementalStreamKeepsWhatItLeavesOut) {
    CPCADataPropertyValue value;
    AddFourFiles(value);
    CMemDataObject nothing;
    EXPECT_TRUE(value.DeSerialize(CIncrementalView(nothing)));
    EXPECT_EQ(value.GetModel().GetSamples().rows(), 4);

    // A new shape without its data cannot be kept.
    CMemDataObject countsOnly;
    // The value holds four samples. A count of 2 without new data no longer fits them, so the read
    // fails and, as with a full stream, leaves the value empty.
    countsOnly.WriteInt64("values_count", 2);
    EXPECT_FALSE(value.DeSerialize(CIncrementalView(countsOnly)));
    EXPECT_TRUE(IsEmpty(value));
}

TEST(PCADataPropertyValue, MutatedStoredValuesReadCleanly) {
    CPCADataPropertyValue original;
    AddFourFiles(original);
    Serialization::CXmlDataObject document("PCA",
                                           Serialization::CXmlBaseDataObject::kAttributeMode);
    original.Serialize(document);
    char* text = nullptr;
    document.ToString(text);
    // ToString hands over an array that the caller frees with delete[], so the text is copied
    // before that.
    const std::string stored = text;
    delete[] text;

    CMutator mutator;
    int refused = 0;
    for (CFuzzBudget budget; budget.Next();) {
        // Each round damages the intact text again, so changes do not pile up from one round to
        // the next.
        const std::string damaged = mutator.MutateRepeatedly(stored, 3);
        Serialization::CXmlDataObject read("PCA",
                                           Serialization::CXmlBaseDataObject::kAttributeMode);
        // Text that no longer parses as XML never reaches the value, so it counts neither as
        // refused nor as read.
        if (!read.Parse(damaged.c_str()))
            continue;
        CPCADataPropertyValue value;
        if (!value.DeSerialize(read)) {
            ++refused;
            EXPECT_TRUE(IsEmpty(value)) << damaged;
            continue;
        }
        // Damage may still give a readable value with other numbers. What must hold is the shape:
        // one column per variable, unless there are no samples at all.
        const auto& samples = value.GetModel().GetSamples();
        EXPECT_TRUE(samples.size() == 0 || samples.cols() == value.GetModel().GetVariablesCount())
            << damaged;
    }
    // Without a single refusal the loop would never have checked that a refused value ends up
    // empty.
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace Tovik::Testing
