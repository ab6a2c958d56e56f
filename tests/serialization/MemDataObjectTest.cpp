/*
 * Puts an in-memory object store through three ways of passing on its content: a self-describing
 * form with an "ids" list beside "data", a plain form with each entry under its own name, and
 * copying. FillAllKinds and ExpectAllKinds belong together: one writes a fixed set of entries, the
 * other looks for those same names and values, so a change to one needs the matching change in the
 * other. Hand-built forms then lead the reader through partial, malformed and incremental input.
 * There, a complete read drops entries that are not listed, while an incremental read keeps them.
 */
#include "serialization/MemDataObject.h"

#include "TestStreams.h"
#include "core/text/NamedAttributes.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

// The leading zero would cut the data short if it were handled as text, and 0x80 and 0xFF have
// their top bit set.
const char kBytes[] = {'\x00', '\x7F', '\x80', '\xFF', 'z'};

// One entry of every kind, a nested object among them.
void FillAllKinds(CMemDataObject& object) {
    object.WriteBool("bool", true);
    object.WriteInt("int", -7);
    // Needs more than 32 bits, so a detour through int would lose it.
    object.WriteInt64("int64", std::int64_t(1) << 50);
    // 0.25 is exact in binary, so the reading side can compare with ==.
    object.WriteFloat("float", 0.25f);
    // Far beyond the range of a float, so narrowing on the way would show.
    object.WriteDouble("double", 1e300);
    // The euro sign is three bytes in UTF-8. The space ends the \xAC escape, which would otherwise
    // take in following hex digits such as an "e".
    object.WriteString("text", "\xE2\x82\xAC uro");
    object.WriteString("empty", "");
    object.WriteData("bytes", kBytes, sizeof kBytes);
    // A valid pointer with length zero: the entry must still exist and read back with size 0.
    object.WriteData("noBytes", kBytes, 0);
    object.WriteObject("nested", MakeWriter([](IWriteDataStream& s) {
                           return s.WriteInt("x", 1) &&
                                  s.WriteObject("deeper", MakeWriter([](IWriteDataStream& d) {
                                                    return d.WriteString("leaf", "y");
                                                }));
                       }));
}

// The locals start with values other than the stored ones, so a read that reports success without
// setting its output is caught. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectAllKinds(const IReadDataStream& object) {
    bool b = false;
    int i = 0;
    std::int64_t l = 0;
    float f = 0;
    double d = 0;
    EXPECT_TRUE(object.ReadBool("bool", b) && b);
    EXPECT_TRUE(object.ReadInt("int", i) && i == -7);
    EXPECT_TRUE(object.ReadInt64("int64", l) && l == std::int64_t(1) << 50);
    EXPECT_TRUE(object.ReadFloat("float", f) && f == 0.25f);
    EXPECT_TRUE(object.ReadDouble("double", d) && d == 1e300);
    EXPECT_EQ(ReadText(object, "text"), "\xE2\x82\xAC uro");
    // ReadString hands over an array that the caller must delete[]. An empty text comes back as an
    // allocated "" and not as null, which is checked before the pointer is used.
    char* empty = nullptr;
    EXPECT_TRUE(object.ReadString("empty", empty));
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    delete[] empty;

    void* data = nullptr;
    int size = 0;
    ASSERT_TRUE(object.ReadDataWithIntSize("bytes", data, size));
    // Building the string with an explicit size compares all five bytes; without it the text would
    // end at the leading zero.
    EXPECT_EQ(std::string(static_cast<char*>(data), size), std::string(kBytes, sizeof kBytes));
    delete[] static_cast<char*>(data);
    EXPECT_TRUE(object.ReadDataWithIntSize("noBytes", data, size));
    EXPECT_EQ(size, 0);

    std::string leaf;
    int x = 0;
    // The readers are built from the inside out: nested captures deeper by reference, so deeper
    // has to exist first and live until ReadObject returns.
    auto deeper = MakeReader([&](const IReadDataStream& s) {
        leaf = ReadText(s, "leaf");
        return true;
    });
    auto nested = MakeReader([&](const IReadDataStream& s) {
        return s.ReadInt("x", x) && s.ReadObject("deeper", deeper);
    });
    EXPECT_TRUE(object.ReadObject("nested", nested));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(leaf, "y");
}

// The names listed in a self-describing form's "ids" entry.
std::vector<std::string> ListedIds(const CMemDataObject& form, int* count = nullptr) {
    // Opens the "ids" object directly instead of going through DeSerialize. With idCount 3 it
    // reads id0, id1 and id2, in that order.
    std::vector<std::string> ids;
    auto reader = MakeReader([&](const IReadDataStream& s) {
        // The fallback of -1 keeps a missing count apart from a stored 0, and the loop below then
        // does not run.
        const int n = ReadIntOr(s, "idCount", -1);
        if (count)
            *count = n;
        for (int i = 0; i < n; ++i)
            ids.push_back(ReadText(s, ("id" + std::to_string(i)).c_str()));
        return true;
    });
    form.ReadObject("ids", reader);
    return ids;
}

} // namespace

TEST(MemDataObject, WritingANameReplacesTheEntryWhateverItsType) {
    CMemDataObject object;
    EXPECT_TRUE(object.WriteInt("a", 1));
    // The text takes over the name, so the int is gone and not merely hidden.
    EXPECT_TRUE(object.WriteString("a", "x"));
    int i = 5;
    EXPECT_FALSE(object.ReadInt("a", i));
    // A failed read leaves the caller's variable as it was, here 5.
    EXPECT_EQ(i, 5);
    EXPECT_EQ(ReadText(object, "a"), "x");

    // 1.5 would convert to double without loss, yet the read is refused: the requested type must
    // be the stored one.
    object.WriteFloat("f", 1.5f);
    double d = 0;
    EXPECT_FALSE(object.ReadDouble("f", d)); // no conversion
    EXPECT_FALSE(object.ReadDouble("missing", d));
}

TEST(MemDataObject, EmptyNamesStoreNothing) {
    CMemDataObject object;
    // Writing under an empty or null name reports success although nothing is stored, so a true
    // result does not prove that the value can be read back.
    EXPECT_TRUE(object.WriteInt("", 1));
    EXPECT_TRUE(object.WriteInt(nullptr, 1));
    EXPECT_FALSE(object.HasValue(""));
    EXPECT_FALSE(object.HasValue(nullptr));
    EXPECT_TRUE(object.RemoveValue(nullptr));

    // A failed write leaves no entry of that name.
    object.WriteInt("b", 2);
    // Null data with a length of 3 is refused, and the earlier value 2 is lost as well.
    EXPECT_FALSE(object.WriteData("b", nullptr, 3));
    EXPECT_FALSE(object.HasValue("b"));
}

TEST(MemDataObject, EveryKindRoundTripsThroughTheSelfDescribingForm) {
    CMemDataObject source;
    FillAllKinds(source);
    CMemDataObject form;
    EXPECT_TRUE(source.Serialize(form));

    CMemDataObject copy;
    // This entry is not in the form, so it has to disappear: a complete read replaces the content
    // and does not merge into it.
    copy.WriteInt("stale", 1);
    EXPECT_TRUE(copy.DeSerialize(form));
    ExpectAllKinds(copy);
    EXPECT_FALSE(copy.HasValue("stale"));
}

TEST(MemDataObject, SelfDescribingFormInAnXmlDocument) {
    // The stored text: "ids" lists the names, "data" holds each entry's "type" and "value".
    CMemDataObject object;
    // One double inside one object keeps the expected text short enough to write out in full while
    // still covering nesting.
    object.WriteObject("o",
                       MakeWriter([](IWriteDataStream& s) { return s.WriteDouble("d", 0.5); }));
    CXmlDataObject document("Preset", CXmlBaseDataObject::kAttributeMode);
    EXPECT_TRUE(document.WriteObject("mem", object));
    char* text = nullptr;
    document.ToString(text);
    // The caller has to free the array from ToString. The unique_ptr does so on leaving the test,
    // while text remains a plain view of it.
    const std::unique_ptr<char[]> owned(text);
    // In attribute mode the scalars become attributes and the objects child elements. The value of
    // "o" is again a complete form with its own "ids" and "data", so nested objects follow the
    // same layout.
    EXPECT_STREQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Preset><mem>"
                       "<ids idCount=\"1\" id0=\"o\"/><data><o type=\"Object\"><value>"
                       "<ids idCount=\"1\" id0=\"d\"/><data><d type=\"Float64\" value=\"0.5\"/>"
                       "</data></value></o></data></mem></Preset>");

    // Every kind survives the text.
    CMemDataObject source;
    FillAllKinds(source);
    CXmlDataObject written("Preset", CXmlBaseDataObject::kAttributeMode);
    EXPECT_TRUE(written.WriteObject("mem", source));
    // text now points to a second array; the first still belongs to owned, so nothing is lost by
    // reusing the variable.
    written.ToString(text);
    const std::unique_ptr<char[]> allKinds(text);
    // Constructed with a root name other than the one in the text, so parsing must not depend on
    // the two being equal.
    CXmlDataObject parsed("Root", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(parsed.Parse(text));
    CMemDataObject copy;
    EXPECT_TRUE(parsed.ReadObject("mem", copy));
    ExpectAllKinds(copy);
}

TEST(MemDataObject, ListsItsNamesInByteOrder) {
    CMemDataObject object;
    // Written as b, a, B and expected as B, a, b: "B" is 0x42, "a" is 0x61 and "b" is 0x62.
    // Neither the order of writing nor an order that ignores case would give this result.
    object.WriteInt("b", 1);
    object.WriteInt("a", 2);
    object.WriteInt("B", 3);
    CMemDataObject form;
    object.Serialize(form);
    int count = 0;
    EXPECT_EQ(ListedIds(form, &count), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(count, 3);

    int value = 0;
    // Entries in "data" are found by name and not by position, and each carries its type beside
    // its value.
    auto entryA = MakeReader([&](const IReadDataStream& s) {
        return ReadText(s, "type") == "Int32" && s.ReadInt("value", value);
    });
    auto data = MakeReader([&](const IReadDataStream& s) { return s.ReadObject("a", entryA); });
    EXPECT_TRUE(form.ReadObject("data", data));
    EXPECT_EQ(value, 2);
}

TEST(MemDataObject, EmptyObjectRoundTrips) {
    CMemDataObject empty;
    CMemDataObject form;
    EXPECT_TRUE(empty.Serialize(form));
    // Starts at -1 so that the 0 expected below must come from a stored count.
    int count = -1;
    EXPECT_TRUE(ListedIds(form, &count).empty());
    EXPECT_EQ(count, 0);
    // "data" is written even when there is nothing to put in it.
    EXPECT_TRUE(form.HasValue("data"));

    CMemDataObject target;
    target.WriteInt("a", 1);
    EXPECT_TRUE(target.DeSerialize(form));
    EXPECT_FALSE(target.HasValue("a"));
}

TEST(MemDataObject, ReadingAShorterListRemovesTheOthersAndRereadsInPlace) {
    CMemDataObject source;
    source.WriteInt("a", 10);
    CMemDataObject form;
    source.Serialize(form);

    CMemDataObject target;
    target.WriteInt("a", 1);
    target.WriteInt("b", 2);
    EXPECT_TRUE(target.DeSerialize(form));
    // The form lists only a, so a goes from 1 to 10 and b is removed.
    EXPECT_EQ(ReadIntOr(target, "a", 0), 10);
    EXPECT_FALSE(target.HasValue("b"));
}

TEST(MemDataObject, IncrementalStreamWithoutNamesKeepsEveryEntry) {
    // "ids" holds neither "idCount" nor any "id"; "data" holds a new value for a only.
    CMemDataObject form;
    form.WriteObject("ids", MakeWriter([](IWriteDataStream&) { return true; }));
    form.WriteObject("data", MakeWriter([](IWriteDataStream& s) {
                         return s.WriteObject("a", MakeWriter([](IWriteDataStream& e) {
                                                  return e.WriteString("type", "Int32") &&
                                                         e.WriteInt("value", 9);
                                              }));
                     }));

    CMemDataObject target;
    target.WriteInt("a", 1);
    target.WriteInt("b", 2);
    // The view presents the same form as an incremental stream. Only a has data, so it changes
    // from 1 to 9, and b keeps its 2.
    EXPECT_TRUE(target.DeSerialize(CIncrementalView(form)));
    EXPECT_EQ(ReadIntOr(target, "a", 0), 9);
    EXPECT_EQ(ReadIntOr(target, "b", 0), 2);

    // The same stream read as complete fails: no count.
    EXPECT_FALSE(target.DeSerialize(form));
    EXPECT_FALSE(target.HasValue("a"));
    EXPECT_FALSE(target.HasValue("b"));
}

TEST(MemDataObject, StreamWithoutIdsEmptiesACompleteReadAndKeepsAnIncrementalOne) {
    CMemDataObject nothing;
    CMemDataObject target;
    target.WriteInt("a", 1);
    // Both reads report failure, but only the complete one empties the target. The result alone
    // therefore does not tell whether the old content survived.
    EXPECT_FALSE(target.DeSerialize(CIncrementalView(nothing)));
    EXPECT_TRUE(target.HasValue("a"));
    EXPECT_FALSE(target.DeSerialize(nothing));
    EXPECT_FALSE(target.HasValue("a"));
}

TEST(MemDataObject, SucceedsWhenTheNamesWereReadEvenIfTheValuesWereNot) {
    CMemDataObject form;
    std::vector<const char*> names{"a"};
    // The container serializer with the prefix "id" builds the list of names, here with the single
    // name "a".
    form.WriteObject("ids", TStdContainerSerializer<std::vector<const char*>>(names, "id"));
    // "data" lacks the entry: a listed entry is created even though its value cannot be read.
    form.WriteObject("data", MakeWriter([](IWriteDataStream&) { return true; }));
    CMemDataObject target;
    EXPECT_TRUE(target.DeSerialize(form));
    EXPECT_TRUE(target.HasValue("a"));
    int i = 0;
    // The entry exists but holds no readable int, so HasValue returning true does not promise that
    // a typed read will succeed.
    EXPECT_FALSE(target.ReadInt("a", i));
}

TEST(MemDataObject, RefusesMalformedNameLists) {
    // Each case supplies its own "ids", while "data" holds valid entries for a and b. A failure
    // can then come only from the list of names.
    const auto read = [](auto fillIds, CMemDataObject& target) {
        CMemDataObject form;
        form.WriteObject("ids", MakeWriter(fillIds));
        form.WriteObject("data", MakeWriter([](IWriteDataStream& s) {
                             const auto entry = MakeWriter([](IWriteDataStream& e) {
                                 return e.WriteString("type", "Int32") && e.WriteInt("value", 4);
                             });
                             return s.WriteObject("a", entry) && s.WriteObject("b", entry);
                         }));
        return target.DeSerialize(form);
    };

    CMemDataObject negative;
    negative.WriteInt("keep", 1);
    EXPECT_FALSE(read(
        [](IWriteDataStream& s) { return s.WriteInt("idCount", -1) && s.WriteString("id0", "a"); },
        negative));

    // An absurd count neither allocates nor loops beyond the names present.
    const auto start = Tovik::Testing::ThreadTime();
    CMemDataObject absurd;
    // The count does not match the two names present, so the read fails. Even so, both names are
    // taken over with their value 4, which makes this a partial result and not an empty one.
    EXPECT_FALSE(read(
        [](IWriteDataStream& s) {
            return s.WriteInt("idCount", INT_MAX) && s.WriteString("id0", "a") &&
                   s.WriteString("id1", "b");
        },
        absurd));
    EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(1));
    EXPECT_EQ(ReadIntOr(absurd, "a", 0), 4);
    EXPECT_EQ(ReadIntOr(absurd, "b", 0), 4);

    // Names of the wrong type name nothing.
    CMemDataObject wrongType;
    // The count is right but id0 is an int. Although "data" does hold an "a", the entry is not
    // created, because the list of names decides what is read.
    EXPECT_FALSE(
        read([](IWriteDataStream& s) { return s.WriteInt("idCount", 1) && s.WriteInt("id0", 7); },
             wrongType));
    EXPECT_FALSE(wrongType.HasValue("a"));

    // "ids" that is not an object.
    CMemDataObject form;
    form.WriteString("ids", "a");
    CMemDataObject target;
    target.WriteInt("a", 1);
    EXPECT_FALSE(target.DeSerialize(form));
    EXPECT_FALSE(target.HasValue("a"));
}

TEST(MemDataObject, CopiesDeeplyAndLeavesOutValuesWithoutStorage) {
    CMemDataObject source;
    FillAllKinds(source);
    // A null text has no storage, so the copy leaves it out. That differs from "noBytes", which
    // has length zero but remains an entry.
    source.WriteString("nullText", nullptr);

    CMemDataObject copy(source);
    ExpectAllKinds(copy);
    EXPECT_FALSE(copy.HasValue("nullText"));
    EXPECT_TRUE(copy.HasValue("noBytes"));

    // The nested copy is independent of the source's.
    auto change = MakeReader([](const IReadDataStream& s) {
        return const_cast<CMemDataObject&>(dynamic_cast<const CMemDataObject&>(s)).WriteInt("x", 2);
    });
    ASSERT_TRUE(copy.ReadObject("nested", change));
    // The write set x to 2 through the copy, and the source must still give x as 1.
    ExpectAllKinds(source);
}

TEST(MemDataObject, PlainFormWritesEachEntryUnderItsOwnName) {
    CMemDataObject source;
    FillAllKinds(source);
    CMemDataObject target;
    // This form has no "ids" or "data" around the entries, so the target can be checked directly
    // without a DeSerialize step.
    EXPECT_TRUE(CMemDataObjectWriter(&source).Serialize(target));
    ExpectAllKinds(target);

    source.WriteString("nullText", nullptr);
    // The target still holds the entries of the first write, so only the result can show the
    // failure here. A null source also gives false.
    EXPECT_FALSE(CMemDataObjectWriter(&source).Serialize(target)); // that entry cannot be written
    EXPECT_FALSE(CMemDataObjectWriter(nullptr).Serialize(target));
}

TEST(MemDataObject, HandsItsMetadataToNestedObjects) {
    // Declared before the object, so it outlives it: the checks below compare addresses, which
    // means the object passes on this very instance.
    Tovik::Containers::CNamedAttributes metadata;
    metadata.SetAttribute("ApplicativeContext", "Test");
    CMemDataObject object(&metadata);
    object.WriteObject("nested", MakeWriter([](IWriteDataStream&) { return true; }));
    const Tovik::Containers::IConstNamedAttributes* seen = nullptr;
    auto reader = MakeReader([&](const IReadDataStream& s) {
        seen = s.GetMetadata();
        return true;
    });
    object.ReadObject("nested", reader);
    EXPECT_EQ(seen, &metadata);
    // Copying the object hands on the same metadata pointer and does not duplicate the attributes.
    EXPECT_EQ(CMemDataObject(object).GetMetadata(), &metadata);
}

TEST(MemDataObject, RemoveAndClear) {
    CMemDataObject object;
    FillAllKinds(object);
    EXPECT_TRUE(object.RemoveValue("nested"));
    EXPECT_FALSE(object.HasValue("nested"));
    // Removing a name that is already gone still succeeds, so the result does not say whether an
    // entry was there.
    EXPECT_TRUE(object.RemoveValue("nested"));
    object.Clear();
    EXPECT_FALSE(object.HasValue("int"));
    // The object itself counts as a complete stream, which is why the tests wrap it in
    // CIncrementalView when they need the other mode.
    EXPECT_FALSE(object.IsIncremental());
}

TEST(MemDataObject, ReadsBytesIntoTheCallersBufferByName) {
    CMemDataObject object;
    object.WriteData("b", kBytes, sizeof kBytes);
    char buffer[2];
    // The size works both ways: it goes in as the room available, 2, and comes back as the length
    // needed, 5, so a caller can allocate and try again.
    std::size_t size = sizeof buffer;
    EXPECT_FALSE(object.ReadDataIntoBuffer("b", buffer, size));
    EXPECT_EQ(size, sizeof kBytes);
}

TEST(MemDataObject, StoredTextDoesNotDependOnTheOrderOfWrites) {
    // Entries are stored in name order, whatever order they were written in and however the
    // hash map happens to iterate, so the same contents always give the same text.
    auto textOf = [](const std::vector<std::string>& names) {
        CMemDataObject object;
        for (const std::string& name : names)
            object.WriteInt(name.c_str(), static_cast<int>(name.size()));
        CXmlDataObject document("Preset", CXmlBaseDataObject::kAttributeMode);
        EXPECT_TRUE(document.WriteObject("mem", object));
        char* text = nullptr;
        document.ToString(text);
        const std::unique_ptr<char[]> owned(text);
        // Constructing a std::string from a null pointer is undefined, so a null text becomes an
        // empty one.
        return std::string(text ? text : "");
    };
    std::vector<std::string> names;
    // 17 and 40 share no factor, so each number from 0 to 39 comes up exactly once, in a scattered
    // order: 0, 17, 34, 11 and so on.
    for (int i = 0; i < 40; ++i)
        names.push_back("entry" + std::to_string((i * 17) % 40));
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const std::string text = textOf(names);
    EXPECT_EQ(textOf(reversed), text);
    // The space after each name keeps "<entry1 " from matching "<entry10 ". In byte order a name
    // comes before the longer names that begin with it, so entry1 precedes entry10.
    EXPECT_LT(text.find("<entry0 "), text.find("<entry1 "));
    EXPECT_LT(text.find("<entry1 "), text.find("<entry10 "));
}
