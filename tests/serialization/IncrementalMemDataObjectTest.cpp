#include "serialization/IncrementalMemDataObject.h"

#include "TestStreams.h"
#include "serialization/IncrementalDataBuffer.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

constexpr int kValueCount = 10;

std::string Name(int i) {
    return "v" + std::to_string(i);
}

// Writes ten ints, value i + offset, except that entry `changed` gets 100.
void WriteTen(IWriteDataStream& state, int changed = -1, int count = kValueCount) {
    for (int i = 0; i < count; ++i)
        state.WriteInt(Name(i).c_str(), i == changed ? 100 : i);
}

std::unique_ptr<CIncrementalMemDataObject> State(const CIncrementalMemDataObject* reference) {
    return std::make_unique<CIncrementalMemDataObject>(reference, false, nullptr);
}

int CountEntries(const CIncrementalMemDataObject& state) {
    int count = 0;
    for (int i = 0; i < kValueCount; ++i)
        count += state.HasValue(Name(i).c_str()) ? 1 : 0;
    return count;
}

// An object with a nested part, to exercise object entries.
const auto kNested = [](int inner) {
    return MakeWriter([inner](IWriteDataStream& s) {
        return s.WriteString("label", "same") && s.WriteInt("inner", inner);
    });
};

} // namespace

TEST(IncrementalMemDataObject, SameValuesAgainShareEveryNodeAndLeaveTheStateUnchanged) {
    auto first = State(nullptr);
    EXPECT_FALSE(first->IsUnchanged()); // a first state always counts as changed
    WriteTen(*first);
    first->WriteObject("nested", kNested(1));

    auto second = State(first.get());
    EXPECT_TRUE(second->IsUnchanged());
    WriteTen(*second);
    second->WriteObject("nested", kNested(1));
    EXPECT_TRUE(second->IsUnchanged());

    CIncrementalMemDataObject difference;
    EXPECT_TRUE(first->ComputeDifference(*second, difference));
    EXPECT_EQ(CountEntries(difference), 0);
    EXPECT_FALSE(difference.HasValue("nested")); // the same node as the reference's
    EXPECT_TRUE(difference.IsIncremental());
}

TEST(IncrementalMemDataObject, OneChangedValueMakesOneNewNodeAndSurvivesItsReference) {
    auto first = State(nullptr);
    WriteTen(*first);
    auto second = State(first.get());
    WriteTen(*second, 3);
    EXPECT_FALSE(second->IsUnchanged());

    CIncrementalMemDataObject difference;
    EXPECT_TRUE(first->ComputeDifference(*second, difference));
    EXPECT_EQ(CountEntries(difference), 1);
    EXPECT_EQ(ReadIntOr(difference, "v3", 0), 100);
    EXPECT_TRUE(difference.IsIncremental());

    first.reset(); // the shared values now belong to the second state alone
    second->SetReference(nullptr);
    for (int i = 0; i < kValueCount; ++i)
        EXPECT_EQ(ReadIntOr(*second, Name(i).c_str(), -1), i == 3 ? 100 : i);
}

TEST(IncrementalMemDataObject, FewerEntriesAllEqualIsUnchanged) {
    auto first = State(nullptr);
    WriteTen(*first);
    auto second = State(first.get());
    WriteTen(*second, -1, 4);
    EXPECT_TRUE(second->IsUnchanged());
}

TEST(IncrementalMemDataObject, DifferenceWithEverythingChangedIsComplete) {
    auto first = State(nullptr);
    WriteTen(*first);
    auto second = State(first.get());
    for (int i = 0; i < kValueCount; ++i)
        second->WriteInt(Name(i).c_str(), -i - 1);
    second->WriteString("added", "x");

    CIncrementalMemDataObject difference;
    EXPECT_TRUE(first->ComputeDifference(*second, difference));
    EXPECT_EQ(CountEntries(difference), kValueCount);
    EXPECT_EQ(ReadText(difference, "added"), "x");
    EXPECT_FALSE(difference.IsIncremental());

    // Either direction works; the difference holds what the other state holds.
    CIncrementalMemDataObject back;
    EXPECT_TRUE(second->ComputeDifference(*first, back));
    EXPECT_EQ(ReadIntOr(back, "v0", -1), 0);
    EXPECT_FALSE(back.HasValue("added"));
}

TEST(IncrementalMemDataObject, ComparesOnlyStatesThatReferToEachOther) {
    auto a = State(nullptr);
    auto b = State(nullptr);
    WriteTen(*a);
    WriteTen(*b, 1);
    CIncrementalMemDataObject difference;
    EXPECT_FALSE(a->ComputeDifference(*b, difference));
    EXPECT_EQ(CountEntries(difference), 0);
    EXPECT_FALSE(difference.IsIncremental());
}

TEST(IncrementalMemDataObject, NestedObjectsAreComparedEntryByEntry) {
    auto first = State(nullptr);
    first->WriteObject("nested", kNested(1));
    auto second = State(first.get());
    second->WriteObject("nested", kNested(2));
    EXPECT_FALSE(second->IsUnchanged());

    CIncrementalMemDataObject difference;
    ASSERT_TRUE(first->ComputeDifference(*second, difference));
    EXPECT_TRUE(difference.IsIncremental()); // the nested label was left out
    int inner = 0;
    bool hasLabel = true;
    bool nestedIncremental = false;
    auto reader = MakeReader([&](const IReadDataStream& s) {
        hasLabel = !ReadText(s, "label").empty();
        nestedIncremental = s.IsIncremental();
        return s.ReadInt("inner", inner);
    });
    EXPECT_TRUE(difference.ReadObject("nested", reader));
    EXPECT_EQ(inner, 2);
    EXPECT_FALSE(hasLabel);
    EXPECT_TRUE(nestedIncremental);
}

TEST(IncrementalMemDataObject, NestedDifferenceKeepsTheOtherStatesEntriesWhateverTheirReference) {
    // The nested object of `second` was written against another state than the one compared.
    auto first = State(nullptr);
    first->WriteObject("nested", kNested(1));
    auto unrelated = State(nullptr);
    unrelated->WriteObject("nested", kNested(1));
    auto second = State(unrelated.get());
    second->WriteObject("nested", kNested(2));
    second->SetReference(first.get());

    CIncrementalMemDataObject difference;
    ASSERT_TRUE(first->ComputeDifference(*second, difference));
    int inner = 0;
    std::string label;
    auto reader = MakeReader([&](const IReadDataStream& s) {
        label = ReadText(s, "label");
        return s.ReadInt("inner", inner);
    });
    EXPECT_TRUE(difference.ReadObject("nested", reader));
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(label, "same"); // a node of its own: not left out
}

TEST(IncrementalMemDataObject, NaNChangesAreRecorded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto number = State(nullptr);
    number->WriteDouble("d", 1.0);
    auto toNaN = State(number.get());
    toNaN->WriteDouble("d", nan);
    EXPECT_FALSE(toNaN->IsUnchanged());
    auto stillNaN = State(toNaN.get());
    stillNaN->WriteDouble("d", nan);
    EXPECT_TRUE(stillNaN->IsUnchanged());
    auto backToNumber = State(stillNaN.get());
    backToNumber->WriteDouble("d", 1.0);
    EXPECT_FALSE(backToNumber->IsUnchanged());

    auto floats = State(nullptr);
    floats->WriteFloat("f", std::numeric_limits<float>::quiet_NaN());
    auto floatNumber = State(floats.get());
    floatNumber->WriteFloat("f", 0.0f);
    EXPECT_FALSE(floatNumber->IsUnchanged());
}

TEST(IncrementalMemDataObject, UndoRestoresAMemDataObjectThroughTheDifference) {
    // The managed object: a memory data object with values of every kind, written in its
    // self-describing form into each recorded state.
    CMemDataObject managed;
    managed.WriteInt("a", 1);
    managed.WriteString("s", "text");
    managed.WriteData("b", "\x01\x02", 2);
    managed.WriteObject("o", kNested(5));
    auto before = State(nullptr);
    managed.Serialize(*before);

    managed.WriteInt("a", 2);
    auto after = State(before.get());
    managed.Serialize(*after);
    EXPECT_FALSE(after->IsUnchanged());

    CIncrementalMemDataObject difference;
    ASSERT_TRUE(after->ComputeDifference(*before, difference));
    EXPECT_TRUE(difference.IsIncremental());
    managed.DeSerialize(difference);
    EXPECT_EQ(ReadIntOr(managed, "a", 0), 1);
    EXPECT_EQ(ReadText(managed, "s"), "text");
    std::size_t size = 0;
    EXPECT_TRUE(managed.ReadDataIntoBuffer("b", nullptr, size));
    EXPECT_EQ(size, 2u);
    EXPECT_TRUE(managed.HasValue("o"));

    // A state written from the restored object equals the first one.
    auto again = State(before.get());
    managed.Serialize(*again);
    EXPECT_TRUE(again->IsUnchanged());
}

TEST(IncrementalMemDataObject, ReadsAndWritesEveryKind) {
    CIncrementalMemDataObject state;
    EXPECT_TRUE(state.WriteBool("b", true));
    EXPECT_TRUE(state.WriteInt64("l", -9));
    EXPECT_TRUE(state.WriteFloat("f", 0.5f));
    EXPECT_TRUE(state.WriteData("bytes", "xyz", 3));
    EXPECT_TRUE(state.WriteString("s", nullptr));
    bool b = false;
    std::int64_t l = 0;
    float f = 0;
    char* text = reinterpret_cast<char*>(1);
    double d = 0;
    char buffer[3];
    std::size_t size = sizeof buffer;
    EXPECT_TRUE(state.ReadBool("b", b) && b);
    EXPECT_TRUE(state.ReadInt64("l", l) && l == -9);
    EXPECT_TRUE(state.ReadFloat("f", f) && f == 0.5f);
    EXPECT_FALSE(state.ReadDouble("f", d));
    EXPECT_TRUE(state.ReadDataIntoBuffer("bytes", buffer, size));
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    EXPECT_TRUE(state.ReadString("s", text));
    EXPECT_EQ(text, nullptr);

    EXPECT_FALSE(state.WriteData("bytes", nullptr, 2)); // refused: no entry left
    EXPECT_FALSE(state.HasValue("bytes"));
    EXPECT_FALSE(state.WriteObject("o", MakeWriter([](IWriteDataStream&) { return false; })));
    EXPECT_FALSE(state.HasValue("o"));
    EXPECT_TRUE(state.WriteInt("", 1));
    EXPECT_FALSE(state.HasValue(""));

    state.Clear();
    EXPECT_FALSE(state.HasValue("b"));
    EXPECT_FALSE(state.IsUnchanged());
}

TEST(IncrementalMemDataObject, ReferenceAndUnchangedFlag) {
    auto first = State(nullptr);
    WriteTen(*first);
    auto second = State(first.get());
    WriteTen(*second);
    EXPECT_TRUE(second->IsUnchanged());
    second->Clear();
    EXPECT_FALSE(second->IsUnchanged());
    second->ResetUnchangedFlag();
    EXPECT_TRUE(second->IsUnchanged());
    second->SetReference(nullptr);
    EXPECT_FALSE(second->IsUnchanged());
    second->ResetUnchangedFlag();
    EXPECT_FALSE(second->IsUnchanged());
}

TEST(IncrementalDataBuffer, ComparesWholeValues) {
    CIncrementalDataBuffer a;
    CIncrementalDataBuffer b;
    EXPECT_TRUE(a.IsEqual(b)); // both None
    a.WriteInt(3);
    b.WriteInt(3);
    EXPECT_TRUE(a.IsEqual(b));
    b.WriteInt64(3);
    EXPECT_FALSE(a.IsEqual(b));
    a.WriteString("x");
    b.WriteString("x");
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_TRUE(a.IsEqualString("x"));
    EXPECT_FALSE(a.IsEqualString(nullptr));

    bool unchanged = true;
    EXPECT_TRUE(a.WriteObject(kNested(1), nullptr, unchanged));
    EXPECT_FALSE(unchanged); // no reference to be equal to
    EXPECT_TRUE(b.WriteObject(kNested(1), &a, unchanged));
    EXPECT_TRUE(unchanged);
    EXPECT_FALSE(a.IsEqual(b)); // different nested states
}
