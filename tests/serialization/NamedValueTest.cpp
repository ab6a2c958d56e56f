/*
 * Checks named values and named pointers to shared objects, which are stored as a "name" entry
 * beside a "value" entry. RoundTrip writes one to a memory stream, checks the stored name and
 * reads it into a default-built instance; tests of both sorts use it. The pointer tests also
 * follow lifetime: copies share one object, the last holder deletes it, and CTestSquare::s_live
 * has to return to its starting count. What a read does to an object already held depends on the
 * stored class and on whether the stream is incremental.
 */
#include "serialization/NamedValue.h"

#include "TestStreams.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

using CNamedShape = TSerializableNamedTypedPointer<ITestShape>;

// A serializable value for the object form of named values.
class CPoint : public virtual ISerializable {
public:
    // The && stops at the first failure, so y is not written when x could not be.
    bool Serialize(IWriteDataStream& stream) const override {
        return stream.WriteInt("x", x) && stream.WriteInt("y", y);
    }
    bool DeSerialize(const IReadDataStream& stream) override {
        // If y cannot be read, x has already been changed: a failed read may leave the point half
        // updated.
        return stream.ReadInt("x", x) && stream.ReadInt("y", y);
    }
    int x = 0;
    int y = 0;
};

// T needs a default constructor, GetName, Serialize and DeSerialize. The checks are EXPECT and not
// ASSERT because an ASSERT returns without a value, which a function returning T does not allow.
template <class T>
T RoundTrip(const T& source) {
    CMemDataObject stream;
    EXPECT_TRUE(source.Serialize(stream));
    EXPECT_EQ(ReadText(stream, "name"), source.GetName());
    T copy;
    EXPECT_TRUE(copy.DeSerialize(stream));
    return copy;
}

// Counts its calls and does not touch the object passed in. It holds the counter by reference, so
// the counter must outlive the command.
class CCountCreations : public Tovik::Core::TIArgCommand<ITestShape*> {
public:
    explicit CCountCreations(int& count)
        : m_count(count) {}
    void Execute(ITestShape*) override { ++m_count; }

private:
    int& m_count;
};

} // namespace

TEST(NamedValue, EveryValueKindRoundTrips) {
    EXPECT_EQ(RoundTrip(TSerializableNamedValue<int>("i", -3)).GetValue(), -3);
    EXPECT_EQ(RoundTrip(TSerializableNamedValue<double>("d", 0.5)).GetValue(), 0.5);
    // The temporary lives until the end of the comparison, so the pointer from GetValue is still
    // valid while the texts are compared.
    EXPECT_STREQ(RoundTrip(TSerializableNamedValue<char*>("t", "text")).GetValue(), "text");
    CPoint point;
    point.x = 4;
    point.y = 5;
    const auto copy = RoundTrip(TSerializableNamedValue<CPoint>("p", point));
    EXPECT_STREQ(copy.GetName(), "p");
    EXPECT_EQ(copy.GetValue().y, 5);

    TSerializableNamedValue<int> defaults;
    // An unset name is an empty text and not null, so it can be compared without a null check.
    EXPECT_STREQ(defaults.GetName(), "");
    EXPECT_EQ(defaults.GetValue(), 0);
}

TEST(NamedValue, MissingEntriesKeepTheCurrentNameAndValue) {
    CMemDataObject onlyValue;
    onlyValue.WriteInt("value", 9);
    TSerializableNamedValue<int> number("kept", 1);
    // The result is false because the name is missing, yet the value has already gone from 1 to 9.
    // A failed read can still change the object.
    EXPECT_FALSE(number.DeSerialize(onlyValue));
    EXPECT_STREQ(number.GetName(), "kept");
    EXPECT_EQ(number.GetValue(), 9);

    // A text that is missing is no failure on an incremental stream; other values are.
    CMemDataObject onlyName;
    onlyName.WriteString("name", "n");
    TSerializableNamedValue<char*> text("t", "old");
    // The same object goes through both reads, so finding "old" at the end shows that the failed
    // complete read kept it too.
    EXPECT_FALSE(text.DeSerialize(onlyName));
    EXPECT_TRUE(text.DeSerialize(CIncrementalView(onlyName)));
    EXPECT_STREQ(text.GetValue(), "old");
    EXPECT_FALSE(number.DeSerialize(CIncrementalView(onlyName)));
}

TEST(NamedTypedPointer, RoundTripsAndSharesTheObjectBetweenCopies) {
    // Compared again after the inner block, whose end destroys every holder. Any square still
    // alive then would show as a difference.
    const int liveBefore = CTestSquare::s_live;
    {
        CNamedShape source("curve", new CTestSquare(2));
        CNamedShape shared(source);
        EXPECT_EQ(shared.GetValue(), source.GetValue());

        const CNamedShape copy = RoundTrip(source);
        ASSERT_NE(copy.GetValue(), nullptr);
        // Reading creates an object of its own, whereas copying the named pointer shares the
        // existing one.
        EXPECT_NE(copy.GetValue(), source.GetValue());
        EXPECT_EQ(copy.GetValue()->GetSize(), 2);

        ITestShape* held = source.GetValue();
        source.SetValue(held); // the pointer already held changes nothing
        EXPECT_EQ(shared.GetValue(), held);
        source.SetValue(nullptr);
        EXPECT_EQ(shared.GetValue(), held); // the other copy keeps it alive
        // A null pointer is a valid value: writing and reading both succeed, and the result is
        // null again.
        EXPECT_EQ(RoundTrip(source).GetValue(), nullptr);
    }
    EXPECT_EQ(CTestSquare::s_live, liveBefore);
}

TEST(NamedTypedPointer, RunsItsCreatedCommandOnObjectsItCreates) {
    CMemDataObject stream;
    CNamedShape("s", new CTestSquare(3)).Serialize(stream);

    // Declared before target, so the counter is still there for as long as the command inside
    // target may refer to it.
    int created = 0;
    CNamedShape target;
    target.SetCreatedCommand(new CCountCreations(created));
    EXPECT_TRUE(target.DeSerialize(stream));
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(target.DeSerialize(stream)); // same class: read in place
    EXPECT_EQ(created, 1);
}

TEST(NamedTypedPointer, FailedReadsDropTheObjectOnlyOnCompleteStreams) {
    CMemDataObject stream;
    stream.WriteString("name", "s");
    // Built by hand, because no live object is needed: "isNull" as false announces an object, and
    // "type" names its class.
    stream.WriteObject("value", MakeWriter([](IWriteDataStream& s) {
                           return s.WriteBool("isNull", false) &&
                                  s.WriteString("type", CTestTriangle::ClassGUID);
                       }));

    // The class is unknown: an incremental read keeps what it holds, a complete one drops it.
    CNamedShape incremental("s", new CTestSquare(1));
    // The read reports success although no object could be created, so the result does not show
    // that the stored value was skipped.
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(stream)));
    EXPECT_NE(dynamic_cast<CTestSquare*>(incremental.GetValue()), nullptr);
    CNamedShape unknown("s", new CTestSquare(1));
    EXPECT_FALSE(unknown.DeSerialize(stream));
    EXPECT_EQ(unknown.GetValue(), nullptr);

    CMemDataObject noValue;
    noValue.WriteString("name", "s");
    CNamedShape kept("s", new CTestSquare(1));
    EXPECT_TRUE(kept.DeSerialize(CIncrementalView(noValue)));
    EXPECT_NE(kept.GetValue(), nullptr);

    CNamedShape complete("s", new CTestSquare(1));
    // With "value" missing altogether, a complete read fails and drops the object. A named text
    // behaves differently: it keeps its old value after the same failure.
    EXPECT_FALSE(complete.DeSerialize(noValue));
    EXPECT_EQ(complete.GetValue(), nullptr);
}

TEST(NamedTypedPointer, AReadThatReplacesTheObjectDisposesOfTheOldOne) {
    CMemDataObject circle;
    CNamedShape("c", new CTestCircle()).Serialize(circle);
    const int liveBefore = CTestSquare::s_live;
    // Both modes must act alike here. The stored class can be created, so being incremental does
    // not protect an object of another class.
    for (const bool incremental : {false, true}) {
        CNamedShape named("s", new CTestSquare(1));
        CNamedShape copy(named);
        // Two holders but one square, so the count rises by 1 and not by 2.
        ASSERT_EQ(CTestSquare::s_live, liveBefore + 1);
        EXPECT_TRUE(incremental ? named.DeSerialize(CIncrementalView(circle))
                                : named.DeSerialize(circle));
        EXPECT_STREQ(named.GetName(), "c");
        EXPECT_NE(dynamic_cast<CTestCircle*>(named.GetValue()), nullptr);
        // The copy still holds the square; the last holder deletes it.
        EXPECT_NE(dynamic_cast<CTestSquare*>(copy.GetValue()), nullptr);
        // Assigning releases the last hold on the square, so it is deleted at this point and not
        // only when the loop body ends.
        copy = named;
        EXPECT_EQ(CTestSquare::s_live, liveBefore);
    }
}
