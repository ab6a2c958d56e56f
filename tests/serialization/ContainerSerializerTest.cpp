/*
 * Checks how lists and vectors are stored as a count entry plus numbered item entries, and how
 * they are read back into containers that may already hold elements. Existing elements are
 * overwritten in place, surplus ones are cut and absent ones are appended. Most tests turn on the
 * difference between a complete stream, where a missing entry is a failure, and an incremental
 * view, where it means "unchanged". The rest feed in wrong counts, wrong entry types and failing
 * elements, and check both the result and what remains in the container.
 */
#include "serialization/ContainerSerializer.h"

#include "TestStreams.h"
#include "core/DynamicVector.h"
#include "serialization/IncrementalMemDataObject.h"
#include "serialization/MemDataObject.h"
#include "serialization/NamedValue.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <list>
#include <string>
#include <vector>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

using CIntVector = Tovik::Core::TDynamicVector<int, Tovik::Core::CStepGrowthStrategy,
                                               Tovik::Core::TEqualOperatorCopier>;
using CNamedInt = TSerializableNamedValue<int>;

// Allocates with new[] because COwnedTexts releases its items with delete[]; the two must stay
// matched.
char* Copy(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// A list of owned texts that frees them when it goes.
struct COwnedTexts {
    // The destructor frees every pointer in this list, so the struct must not be copied: both
    // copies would free the same texts.
    std::list<char*> items;
    ~COwnedTexts() {
        for (char* text : items)
            delete[] text;
    }
    std::vector<std::string> Values() const {
        std::vector<std::string> values;
        // A null item is shown as a marker, since building a std::string from a null pointer is
        // not allowed.
        for (const char* text : items)
            values.emplace_back(text ? text : "<null>");
        return values;
    }
};

// A stored list: the count and then one int per given value.
void WriteInts(CMemDataObject& stream, int count, std::vector<int> values) {
    // The count is written independently of the values, so a test can claim more items than it
    // stores, or a negative number.
    stream.WriteInt("itemCount", count);
    for (std::size_t i = 0; i < values.size(); ++i)
        stream.WriteInt(("item" + std::to_string(i)).c_str(), values[i]);
}

// Sets the name and leaves the value alone. A record without a name then shows whether the
// initializer ran and whether its effect survived the read.
class CSetValue : public Tovik::Core::TIArgCommand<CNamedInt&> {
public:
    void Execute(CNamedInt& item) override { item.SetName("initialized"); }
};

} // namespace

TEST(ContainerSerializer, WritesTheCountAndNumberedItems) {
    std::list<const char*> texts{"x", "y", "z"};
    CMemDataObject stream;
    EXPECT_TRUE(TStdContainerSerializer<std::list<const char*>>(texts, "item").Serialize(stream));
    EXPECT_EQ(ReadIntOr(stream, "itemCount", -1), 3);
    EXPECT_EQ(ReadText(stream, "item0"), "x");
    EXPECT_EQ(ReadText(stream, "item2"), "z");
    EXPECT_FALSE(stream.HasValue("item3"));

    COwnedTexts read;
    // Starts one element longer than the stored list, so the read has to replace three texts and
    // drop the fourth.
    for (const char* text : {"a", "b", "c", "d"})
        read.items.push_back(Copy(text));
    EXPECT_TRUE((TStdContainerDeSerializer<char*>(read.items, "item").DeSerialize(stream)));
    EXPECT_EQ(read.Values(), (std::vector<std::string>{"x", "y", "z"}));

    // Only the count changes; item1 and item2 are still in the stream. The result {"x"} shows that
    // the count, not the entries present, decides the length.
    stream.WriteInt("itemCount", 1);
    EXPECT_TRUE((TStdContainerDeSerializer<char*>(read.items, "item").DeSerialize(stream)));
    EXPECT_EQ(read.Values(), (std::vector<std::string>{"x"}));
}

TEST(ContainerSerializer, RoundTripsIntsTextsAndObjects) {
    CMemDataObject stream;
    std::vector<int> ints{3, -1, 7};
    std::vector<Tovik::Core::CCharString> texts{"one", "", "three"};
    std::list<CNamedInt> objects{CNamedInt("a", 1), CNamedInt("b", 2)};
    EXPECT_TRUE(stream.WriteObject("ints", TStdContainerSerializer<std::vector<int>>(ints, "i")));
    EXPECT_TRUE(stream.WriteObject(
        "texts", TStdContainerSerializer<std::vector<Tovik::Core::CCharString>>(texts, "t")));
    EXPECT_TRUE(
        stream.WriteObject("objects", TStdContainerSerializer<std::list<CNamedInt>>(objects, "o")));

    std::vector<int> intsRead;
    // Starts with one text, so this read both overwrites an element and appends two, while the
    // other two targets grow from empty.
    std::vector<Tovik::Core::CCharString> textsRead{"old"};
    std::list<CNamedInt> objectsRead;
    TStdContainerDeSerializer<int, std::vector<int>> intReader(intsRead, "i");
    TStdContainerDeSerializer<Tovik::Core::CCharString, std::vector<Tovik::Core::CCharString>>
        textReader(textsRead, "t");
    TStdContainerDeSerializer<CNamedInt> objectReader(objectsRead, "o");
    EXPECT_TRUE(stream.ReadObject("ints", intReader));
    EXPECT_TRUE(stream.ReadObject("texts", textReader));
    EXPECT_TRUE(stream.ReadObject("objects", objectReader));
    EXPECT_EQ(intsRead, ints);
    ASSERT_EQ(textsRead.size(), 3u);
    EXPECT_STREQ(textsRead[0], "one");
    EXPECT_STREQ(textsRead[1], "");
    EXPECT_STREQ(textsRead[2], "three");
    ASSERT_EQ(objectsRead.size(), 2u);
    EXPECT_STREQ(objectsRead.back().GetName(), "b");
    EXPECT_EQ(objectsRead.back().GetValue(), 2);
}

TEST(ContainerSerializer, FrameworkVectorsRoundTripAndRunTheInitializerOnNewElements) {
    CIntVector ints(2);
    ints[0] = 4;
    ints[1] = 5;
    CMemDataObject stream;
    EXPECT_TRUE(TVectorSerializer<CIntVector>(ints, "item").Serialize(stream));

    CIntVector read(5); // longer: cut to the count
    EXPECT_TRUE(TVectorDeSerializer<CIntVector>(read, "item").DeSerialize(stream));
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[0], 4);
    EXPECT_EQ(read[1], 5);

    using CNamedVector = Tovik::Core::TDynamicVector<CNamedInt, Tovik::Core::CStepGrowthStrategy,
                                                     Tovik::Core::TEqualOperatorCopier>;
    // This record is built by hand so that its item can lack the name entry that a CNamedInt read
    // asks for.
    CMemDataObject records;
    records.WriteInt("itemCount", 1);
    records.WriteObject("item0",
                        MakeWriter([](IWriteDataStream& s) { return s.WriteInt("value", 8); }));
    CNamedVector named;
    CSetValue initializer;
    // The record holds no name: it fails on this complete stream, and nothing is appended.
    EXPECT_FALSE(
        TDynamicVectorDeSerializer<CNamedVector>(named, "item", &initializer).DeSerialize(records));
    EXPECT_EQ(named.GetSize(), 0);
    // In the incremental view the missing name is no failure: the new element keeps the name the
    // initializer gave it and takes 8 from the record.
    EXPECT_TRUE(TDynamicVectorDeSerializer<CNamedVector>(named, "item", &initializer)
                    .DeSerialize(CIncrementalView(records)));
    ASSERT_EQ(named.GetSize(), 1);
    EXPECT_STREQ(named[0].GetName(), "initialized");
    EXPECT_EQ(named[0].GetValue(), 8);
}

TEST(ContainerSerializer, MissingCountFailsACompleteReadAndKeepsTheSizeOfAnIncrementalOne) {
    CMemDataObject stream;
    // Neither a count nor item0 is stored, so the complete read fails before touching the list.
    stream.WriteInt("item1", 20);
    std::list<int> list{1, 2, 3};
    EXPECT_FALSE((TStdContainerDeSerializer<int>(list, "item").DeSerialize(stream)));
    EXPECT_EQ(list, (std::list<int>{1, 2, 3}));

    // Without a count the three elements stay, and each looks for its own entry. Only index 1
    // finds one, so {1, 2, 3} becomes {1, 20, 3}.
    EXPECT_TRUE(
        (TStdContainerDeSerializer<int>(list, "item").DeSerialize(CIncrementalView(stream))));
    EXPECT_EQ(list, (std::list<int>{1, 20, 3}));
}

TEST(ContainerSerializer, RefusesNegativeAndAbsurdCounts) {
    CMemDataObject negative;
    // One readable item is present, so the refusal can only come from the count of -2, in either
    // kind of stream.
    WriteInts(negative, -2, {9});
    std::list<int> list{1};
    EXPECT_FALSE((TStdContainerDeSerializer<int>(list, "item").DeSerialize(negative)));
    EXPECT_FALSE(
        (TStdContainerDeSerializer<int>(list, "item").DeSerialize(CIncrementalView(negative))));
    EXPECT_EQ(list, std::list<int>{1});

    // The count claims far more items than the stream holds: the reader neither allocates nor
    // loops past the entries present.
    CMemDataObject absurd;
    WriteInts(absurd, INT_MAX, {5, 6});
    const auto start = Tovik::Testing::ThreadTime();
    std::vector<int> complete;
    // The two items present are read and kept, but the third is missing, which makes the complete
    // read fail.
    EXPECT_FALSE(
        (TStdContainerDeSerializer<int, std::vector<int>>(complete, "item").DeSerialize(absurd)));
    EXPECT_EQ(complete, (std::vector<int>{5, 6}));
    CIntVector incremental;
    // The same stream succeeds incrementally, and the size still ends at 2 rather than at the
    // claimed count.
    EXPECT_TRUE(
        TVectorDeSerializer<CIntVector>(incremental, "item").DeSerialize(CIncrementalView(absurd)));
    EXPECT_EQ(incremental.GetSize(), 2);
    // A loop over all claimed items would risk breaking this limit, even if it appended nothing.
    EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(1));
}

TEST(ContainerSerializer, PartialReadsKeepWhatWasRead) {
    // item1 is a text in a list of ints.
    CMemDataObject stream;
    WriteInts(stream, 3, {7});
    stream.WriteString("item1", "8");
    stream.WriteInt("item2", 9);

    // Starting from empty, the read stops at the first element it cannot append. The 9 in item2 is
    // not taken, as it would otherwise land at index 1.
    std::list<int> growing;
    EXPECT_FALSE((TStdContainerDeSerializer<int>(growing, "item").DeSerialize(stream)));
    EXPECT_EQ(growing, std::list<int>{7});

    // With elements already in place, a failed item does not stop the read: 1 becomes 7, 2 stays
    // because item1 is a text, 3 becomes 9, and 4 is cut by the count of three.
    std::list<int> existing{1, 2, 3, 4};
    EXPECT_FALSE((TStdContainerDeSerializer<int>(existing, "item").DeSerialize(stream)));
    EXPECT_EQ(existing, (std::list<int>{7, 2, 9}));

    // Texts that cannot be read keep their value and are freed with the list.
    COwnedTexts texts;
    texts.items.push_back(Copy("kept"));
    CMemDataObject wrong;
    wrong.WriteInt("itemCount", 1);
    wrong.WriteInt("item0", 1);
    EXPECT_FALSE((TStdContainerDeSerializer<char*>(texts.items, "item").DeSerialize(wrong)));
    EXPECT_EQ(texts.Values(), std::vector<std::string>{"kept"});
}

namespace {

// An element that writes its entry first and then reports m_ok as its result, so a failing one
// still leaves data behind.
class CWritesOrFails : public virtual ISerialize {
public:
    explicit CWritesOrFails(bool ok)
        : m_ok(ok) {}
    bool Serialize(IWriteDataStream& stream) const override {
        return stream.WriteBool("ok", m_ok) && m_ok;
    }

private:
    bool m_ok;
};

} // namespace

TEST(ContainerSerializer, WritesGoOnAfterAFailedElement) {
    // The failing element keeps what it wrote; the one after it is written all the same.
    CIncrementalMemDataObject stream;
    const std::list<CWritesOrFails> items{CWritesOrFails(true), CWritesOrFails(false),
                                          CWritesOrFails(true)};
    // One failing element makes the whole result false, but the count still covers all three, so
    // the numbering has no gap.
    EXPECT_FALSE(
        TStdContainerSerializer<std::list<CWritesOrFails>>(items, "item").Serialize(stream));
    EXPECT_EQ(ReadIntOr(stream, "itemCount", -1), 3);
    EXPECT_TRUE(stream.HasValue("item0"));
    EXPECT_TRUE(stream.HasValue("item1"));
    EXPECT_TRUE(stream.HasValue("item2"));
}
