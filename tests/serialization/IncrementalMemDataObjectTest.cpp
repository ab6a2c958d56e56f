/*
 * Exercises recorded states that share equal values with a reference state instead of storing them
 * again. The usual path is to write a first state without a reference, write a second one against
 * it, check the unchanged flag, and compute the difference between the two. A difference holds
 * what the state passed as argument holds differently, and it is incremental when equal entries
 * were left out of it. Undo and redo apply such differences to a live object. States point to
 * their reference without owning it, so a test that destroys a reference calls SetReference on its
 * follower before using that again.
 */
#include "serialization/IncrementalMemDataObject.h"

#include "TestStreams.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/IncrementalDataBuffer.h"
#include "serialization/MemDataObject.h"
#include "serialization/TypeSerializer.h"

#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <memory>
#include <string>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

// WriteTen, CountEntries and the loops in the tests share this number, so they cover the same
// names, v0 to v9.
constexpr int kValueCount = 10;

std::string Name(int i) {
    return "v" + std::to_string(i);
}

// Writes ten ints, value i + offset, except that entry `changed` gets 100.
void WriteTen(IWriteDataStream& state, int changed = -1, int count = kValueCount) {
    // The default changed = -1 matches no index, so v0 to v9 get 0 to 9. With changed = 3, v3 gets
    // 100 instead of 3; with count = 4, writing stops after v3.
    for (int i = 0; i < count; ++i)
        state.WriteInt(Name(i).c_str(), i == changed ? 100 : i);
}

// Each state lives on the heap so that a test can end one with reset() while others that share its
// values live on. The reference is passed as a raw pointer, and the caller keeps it alive or
// replaces it.
std::unique_ptr<CIncrementalMemDataObject> State(const CIncrementalMemDataObject* reference) {
    return std::make_unique<CIncrementalMemDataObject>(reference, false, nullptr);
}

int CountEntries(const CIncrementalMemDataObject& state) {
    int count = 0;
    // Looks at v0 to v9 alone, so entries such as "nested" or "added" never enter the count and
    // need a check of their own.
    for (int i = 0; i < kValueCount; ++i)
        count += state.HasValue(Name(i).c_str()) ? 1 : 0;
    return count;
}

// An object with a nested part, to exercise object entries.
const auto kNested = [](int inner) {
    return MakeWriter([inner](IWriteDataStream& s) {
        // The label is the same for every argument, so kNested(1) and kNested(2) differ in one
        // entry of two. That is what lets a nested difference be partial.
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
    // A state with a reference starts out unchanged, before anything is written; the first write
    // that differs clears the flag.
    EXPECT_TRUE(second->IsUnchanged());
    WriteTen(*second);
    second->WriteObject("nested", kNested(1));
    EXPECT_TRUE(second->IsUnchanged());

    CIncrementalMemDataObject difference;
    // Equal entries are the very nodes of the first state, so there is nothing to hold: none of
    // the ten values and no nested object. The result is still a success, and it is incremental
    // because entries were left out.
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
    // Nine values equal the reference and are left out; v3 went from 3 to 100 and is the single
    // entry here.
    EXPECT_TRUE(first->ComputeDifference(*second, difference));
    EXPECT_EQ(CountEntries(difference), 1);
    EXPECT_EQ(ReadIntOr(difference, "v3", 0), 100);
    EXPECT_TRUE(difference.IsIncremental());

    first.reset(); // the shared values now belong to the second state alone
    // The second state still points to the destroyed one, so the pointer is replaced before the
    // reads below.
    second->SetReference(nullptr);
    for (int i = 0; i < kValueCount; ++i)
        EXPECT_EQ(ReadIntOr(*second, Name(i).c_str(), -1), i == 3 ? 100 : i);
}

TEST(IncrementalMemDataObject, FewerEntriesAllEqualIsUnchanged) {
    auto first = State(nullptr);
    WriteTen(*first);
    auto second = State(first.get());
    // Writes v0 to v3 only. The flag judges the entries that are written, so the six that are
    // missing do not clear it.
    WriteTen(*second, -1, 4);
    EXPECT_TRUE(second->IsUnchanged());
}

TEST(IncrementalMemDataObject, DifferenceWithEverythingChangedIsComplete) {
    auto first = State(nullptr);
    WriteTen(*first);
    auto second = State(first.get());
    // The values run from -1 to -10, and none of them occurs in the reference. A plain -i would
    // leave v0 at 0, which is equal and would be shared, and the difference would then be
    // incremental.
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
    // The first state has no reference, but the second refers to it, and one such link is enough.
    // The entry "added" exists only in the state the call is made on, so the result has no trace
    // of it.
    EXPECT_TRUE(second->ComputeDifference(*first, back));
    // The fallback is -1 because the expected value is 0; a missing entry could not pass for it.
    EXPECT_EQ(ReadIntOr(back, "v0", -1), 0);
    EXPECT_FALSE(back.HasValue("added"));
}

TEST(IncrementalMemDataObject, ComparesOnlyStatesThatReferToEachOther) {
    auto a = State(nullptr);
    auto b = State(nullptr);
    WriteTen(*a);
    WriteTen(*b, 1);
    CIncrementalMemDataObject difference;
    // Both states were written without a reference, so the call is refused although v1 differs (1
    // against 100). The output stays empty and does not claim to be incremental.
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
    // These start with the opposite of what is expected below, so a reader that was never called
    // could not pass the checks.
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
    // This changes the pointer of the outer state. The nested object keeps the nodes it got while
    // it was written against `unrelated`, and its label is shared with that state, not with
    // `first`.
    second->SetReference(first.get());

    CIncrementalMemDataObject difference;
    // Entries are left out by node and not by content: both labels read "same", but they are two
    // nodes, so the label has to be in the difference.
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
    // NaN is not equal to itself under ==, so a comparison by == alone would report a change here
    // on every new state.
    auto stillNaN = State(toNaN.get());
    stillNaN->WriteDouble("d", nan);
    EXPECT_TRUE(stillNaN->IsUnchanged());
    auto backToNumber = State(stillNaN.get());
    // The way back needs its own check, because neither < nor > holds between 1.0 and NaN, and a
    // comparison built on those two would miss the change.
    backToNumber->WriteDouble("d", 1.0);
    EXPECT_FALSE(backToNumber->IsUnchanged());

    auto floats = State(nullptr);
    floats->WriteFloat("f", std::numeric_limits<float>::quiet_NaN());
    // Floats have a write method of their own, so the step from NaN to a number is checked for
    // them too.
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

    // Only "a" changes between the two recorded states; the text, the bytes and the object are
    // written again with equal content.
    managed.WriteInt("a", 2);
    auto after = State(before.get());
    managed.Serialize(*after);
    EXPECT_FALSE(after->IsUnchanged());

    CIncrementalMemDataObject difference;
    // For an undo the target is the argument: the call is made on the newer state and passes the
    // older one, so the difference carries the value 1 for "a".
    ASSERT_TRUE(after->ComputeDifference(*before, difference));
    EXPECT_TRUE(difference.IsIncremental());
    managed.DeSerialize(difference);
    // "a" is back at 1, and the entries that did not change are still in the object, since reading
    // an incremental stream does not drop what the stream lacks.
    EXPECT_EQ(ReadIntOr(managed, "a", 0), 1);
    EXPECT_EQ(ReadText(managed, "s"), "text");
    // With a null buffer and size 0 the call copies nothing and reports the length that is needed,
    // here the 2 bytes written above.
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
    // Starts as a pointer that is not null and is never followed, so that the null found at the
    // end must have been stored by ReadString.
    char* text = reinterpret_cast<char*>(1);
    double d = 0;
    char buffer[3];
    // Passes in the room in the buffer, exactly the 3 bytes of "xyz". No terminator is stored,
    // which is why the text below is built with an explicit length.
    std::size_t size = sizeof buffer;
    EXPECT_TRUE(state.ReadBool("b", b) && b);
    EXPECT_TRUE(state.ReadInt64("l", l) && l == -9);
    EXPECT_TRUE(state.ReadFloat("f", f) && f == 0.5f);
    // A float is not readable as a double: reads do not convert between these kinds.
    EXPECT_FALSE(state.ReadDouble("f", d));
    EXPECT_TRUE(state.ReadDataIntoBuffer("bytes", buffer, size));
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    EXPECT_TRUE(state.ReadString("s", text));
    EXPECT_EQ(text, nullptr);

    // Null data is refused when the length is not 0, and the three bytes stored earlier under this
    // name go with it.
    EXPECT_FALSE(state.WriteData("bytes", nullptr, 2)); // refused: no entry left
    EXPECT_FALSE(state.HasValue("bytes"));
    EXPECT_FALSE(state.WriteObject("o", MakeWriter([](IWriteDataStream&) { return false; })));
    EXPECT_TRUE(state.HasValue("o")); // kept, as every stream keeps what a failing object wrote
    // An empty name reports success but stores nothing.
    EXPECT_TRUE(state.WriteInt("", 1));
    EXPECT_FALSE(state.HasValue(""));

    state.Clear();
    EXPECT_FALSE(state.HasValue("b"));
    // Without a reference a state counts as changed whatever it holds, even when empty.
    EXPECT_FALSE(state.IsUnchanged());
}

TEST(IncrementalMemDataObject, ReferenceAndUnchangedFlag) {
    auto first = State(nullptr);
    WriteTen(*first);
    auto second = State(first.get());
    WriteTen(*second);
    EXPECT_TRUE(second->IsUnchanged());
    // Clearing counts as a change although every value written before was equal to the reference.
    // The reset below can restore the flag because the reference is still set.
    second->Clear();
    EXPECT_FALSE(second->IsUnchanged());
    second->ResetUnchangedFlag();
    EXPECT_TRUE(second->IsUnchanged());
    second->SetReference(nullptr);
    EXPECT_FALSE(second->IsUnchanged());
    // With no reference left the reset has no effect; the flag can be true only for a state that
    // has something to be unchanged against.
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
    // The number is still 3, but the stored type is part of the value, so an int and an int64
    // differ.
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
    // The flag is false from the call before, so this call must set it to true itself. It does so
    // because buffer `a` is given as the reference and its object has equal entries.
    EXPECT_TRUE(b.WriteObject(kNested(1), &a, unchanged));
    EXPECT_TRUE(unchanged);
    EXPECT_FALSE(a.IsEqual(b)); // different nested states
}

TEST(IncrementalMemDataObject, AValueOfAnotherTypeIsAChangeEvenWhenItCompares) {
    using Write = void (*)(IWriteDataStream&);
    // One pair of writes to the entry "e", the first for the reference and the second for the
    // state under test. The lambdas capture nothing, so they convert to the plain function pointer
    // type; kNested is usable in them because it stands at namespace scope.
    struct Case {
        // Printed when a check fails, since the loop below runs every pair through the same lines.
        const char* what;
        Write reference;
        Write state;
        // The expected flag, which also decides whether "e" is left out of the difference.
        bool unchanged;
    };
    // Null and empty are two different texts, but for bytes the length decides: a null pointer
    // with length 0 equals "x" with length 0.
    const Case cases[] = {
        {"int to int64", [](IWriteDataStream& s) { s.WriteInt("e", 1); },
         [](IWriteDataStream& s) { s.WriteInt64("e", 1); }, false},
        {"float to double", [](IWriteDataStream& s) { s.WriteFloat("e", 1); },
         [](IWriteDataStream& s) { s.WriteDouble("e", 1); }, false},
        {"bool to int", [](IWriteDataStream& s) { s.WriteBool("e", true); },
         [](IWriteDataStream& s) { s.WriteInt("e", 1); }, false},
        {"no text to empty text", [](IWriteDataStream& s) { s.WriteString("e", nullptr); },
         [](IWriteDataStream& s) { s.WriteString("e", ""); }, false},
        {"empty text to no text", [](IWriteDataStream& s) { s.WriteString("e", ""); },
         [](IWriteDataStream& s) { s.WriteString("e", nullptr); }, false},
        {"object to int", [](IWriteDataStream& s) { s.WriteObject("e", kNested(1)); },
         [](IWriteDataStream& s) { s.WriteInt("e", 1); }, false},
        {"int to object", [](IWriteDataStream& s) { s.WriteInt("e", 1); },
         [](IWriteDataStream& s) { s.WriteObject("e", kNested(1)); }, false},
        {"bytes to other bytes", [](IWriteDataStream& s) { s.WriteData("e", "ab", 2); },
         [](IWriteDataStream& s) { s.WriteData("e", "ac", 2); }, false},
        {"same text", [](IWriteDataStream& s) { s.WriteString("e", "a"); },
         [](IWriteDataStream& s) { s.WriteString("e", "a"); }, true},
        {"no text twice", [](IWriteDataStream& s) { s.WriteString("e", nullptr); },
         [](IWriteDataStream& s) { s.WriteString("e", nullptr); }, true},
        {"same bytes", [](IWriteDataStream& s) { s.WriteData("e", "ab", 2); },
         [](IWriteDataStream& s) { s.WriteData("e", "ab", 2); }, true},
        {"empty bytes", [](IWriteDataStream& s) { s.WriteData("e", nullptr, 0); },
         [](IWriteDataStream& s) { s.WriteData("e", "x", 0); }, true},
        {"same int64", [](IWriteDataStream& s) { s.WriteInt64("e", -7); },
         [](IWriteDataStream& s) { s.WriteInt64("e", -7); }, true},
        {"same bool", [](IWriteDataStream& s) { s.WriteBool("e", false); },
         [](IWriteDataStream& s) { s.WriteBool("e", false); }, true},
        {"same float", [](IWriteDataStream& s) { s.WriteFloat("e", 0.25f); },
         [](IWriteDataStream& s) { s.WriteFloat("e", 0.25f); }, true},
    };
    for (const Case& c : cases) {
        auto reference = State(nullptr);
        c.reference(*reference);
        auto state = State(reference.get());
        c.state(*state);
        EXPECT_EQ(state->IsUnchanged(), c.unchanged) << c.what;

        // A shared value is left out of the difference; a changed one is there.
        CIncrementalMemDataObject difference;
        ASSERT_TRUE(reference->ComputeDifference(*state, difference)) << c.what;
        // With a single entry the two checks mirror each other. For "same text" there is no entry
        // and the difference is incremental; for "int to int64" the entry is there, nothing was
        // left out, and the difference is complete.
        EXPECT_EQ(difference.HasValue("e"), !c.unchanged) << c.what;
        EXPECT_EQ(difference.IsIncremental(), c.unchanged) << c.what;
    }
}

TEST(IncrementalMemDataObject, AnUnchangedObjectThatWritesLessSharesTheWholeReferenceObject) {
    auto first = State(nullptr);
    first->WriteObject("o", kNested(1));
    auto second = State(first.get());
    // This writer gives the label and not "inner". The label equals the reference's, and a missing
    // entry is no change, so the nested object counts as unchanged and the whole reference node is
    // taken over, with inner = 1.
    second->WriteObject(
        "o", MakeWriter([](IWriteDataStream& s) { return s.WriteString("label", "same"); }));
    EXPECT_TRUE(second->IsUnchanged());
    first.reset();
    second->SetReference(nullptr);
    // The entry is the reference's node, with the entry the second object did not write.
    int inner = 0;
    auto reader = MakeReader([&](const IReadDataStream& s) { return s.ReadInt("inner", inner); });
    EXPECT_TRUE(second->ReadObject("o", reader));
    EXPECT_EQ(inner, 1);
}

TEST(IncrementalMemDataObject, DifferenceOfEveryKindOfEntry) {
    // `other` refers to `state`; the difference holds what `other` holds differently.
    const auto deep = [](int v) {
        return MakeWriter([v](IWriteDataStream& s) { return s.WriteInt("v", v); });
    };
    // One entry for each outcome: "same" is left out, "changed" goes from 1 to 2, "onlyHere"
    // leaves no trace, "becomesObject" turns from an int into an object, and "nested" has an equal
    // entry at one level and a changed one a level deeper.
    auto state = State(nullptr);
    state->WriteInt("same", 1);
    state->WriteInt("changed", 1);
    state->WriteInt("onlyHere", 1);
    state->WriteInt("becomesObject", 1);
    state->WriteObject("nested", MakeWriter([&](IWriteDataStream& s) {
                           return s.WriteInt("keep", 1) && s.WriteObject("deep", deep(1));
                       }));
    auto other = State(state.get());
    other->WriteInt("same", 1);
    other->WriteInt("changed", 2);
    other->WriteInt("onlyThere", 3);
    other->WriteObject("becomesObject", deep(4));
    other->WriteObject("nested", MakeWriter([&](IWriteDataStream& s) {
                           return s.WriteInt("keep", 1) && s.WriteObject("deep", deep(5));
                       }));
    EXPECT_FALSE(other->IsUnchanged());

    CIncrementalMemDataObject difference;
    ASSERT_TRUE(state->ComputeDifference(*other, difference));
    EXPECT_TRUE(difference.IsIncremental());
    EXPECT_FALSE(difference.HasValue("same"));
    EXPECT_FALSE(difference.HasValue("onlyHere"));
    EXPECT_EQ(ReadIntOr(difference, "changed", 0), 2);
    EXPECT_EQ(ReadIntOr(difference, "onlyThere", 0), 3);

    // An object that replaced a value is there whole, as a complete stream.
    bool incremental = true;
    int v = 0;
    auto whole = MakeReader([&](const IReadDataStream& s) {
        incremental = s.IsIncremental();
        return s.ReadInt("v", v);
    });
    // The reference holds an int under this name, so there is no object to compare with and
    // nothing that could be left out.
    EXPECT_TRUE(difference.ReadObject("becomesObject", whole));
    EXPECT_FALSE(incremental);
    EXPECT_EQ(v, 4);

    // Nested objects are compared level by level: each level says whether it left something
    // out ("keep" at the middle level, nothing at the deepest).
    bool middleIncremental = false;
    bool hasKeep = true;
    bool deepIncremental = true;
    auto middle = MakeReader([&](const IReadDataStream& s) {
        middleIncremental = s.IsIncremental();
        int keep = 0;
        // The success of the read is what counts here; the value itself is not looked at.
        hasKeep = s.ReadInt("keep", keep);
        auto inner = MakeReader([&](const IReadDataStream& d) {
            deepIncremental = d.IsIncremental();
            // Writes to the same v as the reader above, which left 4 in it, so the 5 checked below
            // must come from this level.
            return d.ReadInt("v", v);
        });
        return s.ReadObject("deep", inner);
    });
    EXPECT_TRUE(difference.ReadObject("nested", middle));
    EXPECT_TRUE(middleIncremental);
    EXPECT_FALSE(hasKeep);
    EXPECT_FALSE(deepIncremental);
    EXPECT_EQ(v, 5);
}

TEST(IncrementalMemDataObject, StatesOfAChainSurviveTheRemovalOfAnyOther) {
    auto first = State(nullptr);
    WriteTen(*first);
    first->WriteObject("nested", kNested(1));
    auto second = State(first.get());
    WriteTen(*second, 3);
    second->WriteObject("nested", kNested(1)); // shared with the first state
    auto third = State(second.get());
    // v3 is 100 in the second state as well, so it is shared from there; the other nine values
    // have been passed on from the first state. Only the nested object differs.
    WriteTen(*third, 3);
    third->WriteObject("nested", kNested(2));
    EXPECT_FALSE(third->IsUnchanged());

    // The middle state goes; the third now refers to the first.
    second.reset();
    // The old pointer leads to the state just destroyed, so it must be replaced before the
    // comparison, which needs a link between the two states anyway.
    third->SetReference(first.get());
    CIncrementalMemDataObject difference;
    ASSERT_TRUE(third->ComputeDifference(*first, difference));
    // The nine values that came down through the second state are still recognised as those of the
    // first. Only v3 is left, and it carries 3, the value of the first state, which is the
    // argument.
    EXPECT_EQ(CountEntries(difference), 1);
    EXPECT_EQ(ReadIntOr(difference, "v3", 0), 3);

    // Then the first goes as well: the third keeps every value, nested ones included.
    first.reset();
    third->SetReference(nullptr);
    for (int i = 0; i < kValueCount; ++i)
        EXPECT_EQ(ReadIntOr(*third, Name(i).c_str(), -1), i == 3 ? 100 : i);
    int inner = 0;
    std::string label;
    auto reader = MakeReader([&](const IReadDataStream& s) {
        label = ReadText(s, "label");
        return s.ReadInt("inner", inner);
    });
    EXPECT_TRUE(third->ReadObject("nested", reader));
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(label, "same");
}

namespace {

// A managed object as an undo history sees it: a polymorphic member and a list.
class CModel : public virtual ISerializable {
public:
    bool Serialize(IWriteDataStream& stream) const override {
        // The two results are kept apart and joined at the end, so the items are written even if
        // the shape fails. Joining the calls themselves with && would skip them.
        const bool shape = stream.WriteObject("shape", CTypeSerializer(m_shape.get()));
        const bool items =
            stream.WriteObject("items", TStdContainerSerializer<std::list<int>>(m_items, "item"));
        return shape && items;
    }
    bool DeSerialize(const IReadDataStream& stream) override {
        // In an incremental stream an absent entry means that this part did not change, so a
        // failed read below is accepted. In a complete stream both entries must be there.
        const bool incremental = stream.IsIncremental();
        ITestShape* shape = m_shape.get();
        // Gets the address of a local raw pointer that starts at the current shape. The reader can
        // then fill that object in place or put another one in the pointer.
        TRuntimeDeSerializer<ITestShape> shapeReader(&shape);
        const bool shapeRead = stream.ReadObject("shape", shapeReader) || incremental;
        // A different pointer is a new object: reset() takes ownership of it and deletes the old
        // shape. For the same pointer the call must be skipped, as it would delete the object that
        // is still in use.
        if (shape != m_shape.get())
            m_shape.reset(shape);
        // The names "items" and "item" have to match those used in Serialize.
        TStdContainerDeSerializer<int> itemsReader(m_items, "item");
        const bool itemsRead = stream.ReadObject("items", itemsReader) || incremental;
        return shapeRead && itemsRead;
    }

    std::unique_ptr<ITestShape> m_shape;
    std::list<int> m_items;
};

// Brings the model from the state `from` to the state `to` through their difference.
void Restore(CModel& model, const CIncrementalMemDataObject& from,
             const CIncrementalMemDataObject& to) {
    CIncrementalMemDataObject difference;
    // A failed ASSERT_TRUE leaves Restore but not the calling test, which goes on with the model
    // as it was.
    ASSERT_TRUE(from.ComputeDifference(to, difference));
    EXPECT_TRUE(difference.IsIncremental());
    EXPECT_TRUE(model.DeSerialize(difference));
}

} // namespace

TEST(IncrementalMemDataObject, UndoAndRedoThroughDifferencesRestoreTypedPointersAndLists) {
    CModel model;
    model.m_shape = std::make_unique<CTestSquare>(1);
    model.m_items = {1, 2};
    auto first = State(nullptr);
    model.Serialize(*first);

    static_cast<CTestSquare&>(*model.m_shape).m_side = 2;
    model.m_items.push_back(3);
    // The states form a chain, first to second to third, and each step of undo or redo goes
    // between neighbours, because states are compared only when one refers to the other.
    auto second = State(first.get());
    model.Serialize(*second);

    model.m_shape = std::make_unique<CTestCircle>();
    model.m_items = {1};
    auto third = State(second.get());
    model.Serialize(*third);

    // Undo: another class is created again from its stored class, the list grows back.
    Restore(model, *third, *second);
    auto* square = dynamic_cast<CTestSquare*>(model.m_shape.get());
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->m_side, 2);
    EXPECT_EQ(model.m_items, (std::list<int>{1, 2, 3}));

    // Undo again: the same class reads its changed content in place, the list shrinks.
    Restore(model, *second, *first);
    // The pointer taken after the first undo is still valid, since the square was changed from 2
    // to 1 in place. The second redo puts a circle in its place, so it must not be used after
    // that.
    EXPECT_EQ(model.m_shape.get(), square);
    EXPECT_EQ(square->m_side, 1);
    EXPECT_EQ(model.m_items, (std::list<int>{1, 2}));
    auto again = State(first.get());
    model.Serialize(*again);
    EXPECT_TRUE(again->IsUnchanged());

    // Redo twice.
    Restore(model, *first, *second);
    Restore(model, *second, *third);
    EXPECT_NE(dynamic_cast<CTestCircle*>(model.m_shape.get()), nullptr);
    EXPECT_EQ(model.m_items, std::list<int>{1});
    // Written against the third state to show that the redone model, circle and list {1}, records
    // exactly as the original did.
    auto redone = State(third.get());
    model.Serialize(*redone);
    EXPECT_TRUE(redone->IsUnchanged());
}

// A memory data object that cannot write one of its entries (a text without storage) used to
// vanish whole from the undo state, and the next state against it then counted as changed.
TEST(IncrementalMemDataObject, AnObjectThatFailsOneEntryKeepsWhatItWrote) {
    CMemDataObject model(nullptr);
    model.WriteInt("a", 1);
    model.WriteString("s", nullptr);
    const CMemDataObjectWriter writer(&model);

    auto first = State(nullptr);
    EXPECT_FALSE(first->WriteObject("model", writer)); // the object's own result
    int a = 0;
    auto readA = MakeReader([&](const IReadDataStream& s) { return s.ReadInt("a", a); });
    ASSERT_TRUE(first->ReadObject("model", readA));
    EXPECT_EQ(a, 1);

    auto second = State(first.get());
    // Fails on the same entry as before; what it did write, a = 1, equals the reference, so the
    // failure itself does not count as a change.
    second->WriteObject("model", writer);
    EXPECT_TRUE(second->IsUnchanged());

    // Names that enter nothing leave the flag alone.
    const auto writesOne = MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 2); });
    // The cast gives both list elements the type const char*; a bare nullptr has a type of its
    // own, and the list type could not be deduced.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        // Returns the writer's own success although nothing is stored. The reference has no such
        // entry, so an object that did enter would clear the flag.
        EXPECT_TRUE(second->WriteObject(name, writesOne));
        EXPECT_TRUE(second->WriteInt(name, 5));
        EXPECT_TRUE(second->IsUnchanged());
    }
}
