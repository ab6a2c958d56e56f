/*
 * Checks how a set of name and value pairs is stored in a stream and read back. The stored form is
 * a "namedValues" object with an "itemCount" and one numbered object for each pair, in name order.
 * Item and StoredCount open that form directly, so the first writing test does not rely on the
 * reading code. A complete read replaces the whole set and leaves it empty on failure, while an
 * incremental read starts from the pairs already there.
 */
#include "serialization/NamedAttributesSerializer.h"

#include "TestStreams.h"
#include "core/text/NamedAttributes.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"

#include <memory>

#include <gtest/gtest.h>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;
using Tovik::Containers::CNamedAttributes;

namespace {

// Name and value of item i of the stored set.
std::pair<std::string, std::string> Item(const CMemDataObject& stream, int i) {
    // Both strings stay empty if the item is not reached, so a missing item looks the same as one
    // with an empty name and value.
    std::pair<std::string, std::string> pair;
    auto item = MakeReader([&](const IReadDataStream& s) {
        pair = {ReadText(s, "name"), ReadText(s, "value")};
        return true;
    });
    auto values = MakeReader([&](const IReadDataStream& s) {
        // The temporary string lives until the end of the full expression, so its c_str() stays
        // valid for the whole ReadObject call.
        return s.ReadObject(("item" + std::to_string(i)).c_str(), item);
    });
    stream.ReadObject("namedValues", values);
    return pair;
}

int StoredCount(const CMemDataObject& stream) {
    // Stays at -1 when no count is found, which differs from a stored 0.
    int count = -1;
    auto values =
        MakeReader([&](const IReadDataStream& s) { return s.ReadInt("itemCount", count); });
    stream.ReadObject("namedValues", values);
    return count;
}

} // namespace

TEST(NamedAttributesSerializer, WritesThePairsSortedByName) {
    CNamedAttributes attributes;
    // Set as b before a, so the order expected below can only come from sorting.
    attributes.SetAttribute("b", "2");
    attributes.SetAttribute("a", "1");
    // A null value does not drop the pair: it is counted among the three and reads back as an
    // empty text.
    attributes.SetAttribute("n", nullptr);
    CMemDataObject stream;
    EXPECT_TRUE(CNamedAttributesSerializer(attributes).Serialize(stream));
    EXPECT_EQ(StoredCount(stream), 3);
    EXPECT_EQ(Item(stream, 0), (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(Item(stream, 1), (std::pair<std::string, std::string>{"b", "2"}));
    EXPECT_EQ(Item(stream, 2), (std::pair<std::string, std::string>{"n", ""}));
}

TEST(NamedAttributesSerializer, StoredFormInAnXmlDocument) {
    CNamedAttributes attributes;
    attributes.SetAttribute("b", "2");
    // The ampersand has to become &amp; in the document and turn back into a single character on
    // reading.
    attributes.SetAttribute("a", "1 & 2");
    CXmlDataObject document("Preset", CXmlBaseDataObject::kAttributeMode);
    EXPECT_TRUE(document.WriteObject("attributes", CNamedAttributesSerializer(attributes)));
    char* text = nullptr;
    document.ToString(text);
    const std::unique_ptr<char[]> owned(text);
    EXPECT_STREQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Preset><attributes>"
                       "<namedValues itemCount=\"2\"><item0 name=\"a\" value=\"1 &amp; 2\"/>"
                       "<item1 name=\"b\" value=\"2\"/></namedValues></attributes></Preset>");

    CXmlDataObject parsed("Root", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(parsed.Parse(text));
    CNamedAttributes read;
    // The deserializer fills the set it was built on, so the results are looked up in read.
    CNamedAttributesDeSerializer reader(read);
    EXPECT_TRUE(parsed.ReadObject("attributes", reader));
    EXPECT_STREQ(read.GetAttribute("a"), "1 & 2");
    EXPECT_STREQ(read.GetAttribute("b"), "2");
}

TEST(NamedAttributesSerializer, ReadingReplacesThePairs) {
    CNamedAttributes source;
    source.SetAttribute("x", "1");
    source.SetAttribute("y", "2");
    CMemDataObject stream;
    CNamedAttributesSerializer(source).Serialize(stream);

    CNamedAttributes target;
    // Must be gone after the read; a merge would leave three pairs instead of two.
    target.SetAttribute("old", "gone");
    EXPECT_TRUE(CNamedAttributesDeSerializer(target).DeSerialize(stream));
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_STREQ(target.GetAttribute("y"), "2");
    // A name that is not in the set gives null, not an empty text.
    EXPECT_EQ(target.GetAttribute("old"), nullptr);
}

TEST(NamedAttributesSerializer, IncrementalItemsUpdateTheCurrentPairsInNameOrder) {
    // Item 1 of the sorted pairs (b) gets a new value; the count is missing.
    CMemDataObject stream;
    stream.WriteObject("namedValues", MakeWriter([](IWriteDataStream& s) {
                           return s.WriteObject("item1", MakeWriter([](IWriteDataStream& i) {
                                                    return i.WriteString("value", "B");
                                                }));
                       }));
    // b is set first but sorts second, so item1 means b. Numbering by order of insertion would
    // give a the value "B" instead. Reader and writer must therefore agree on the name order.
    CNamedAttributes target;
    target.SetAttribute("b", "2");
    target.SetAttribute("a", "1");
    EXPECT_TRUE(CNamedAttributesDeSerializer(target).DeSerialize(CIncrementalView(stream)));
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_STREQ(target.GetAttribute("a"), "1");
    EXPECT_STREQ(target.GetAttribute("b"), "B");
}

TEST(NamedAttributesSerializer, FailedCompleteReadLeavesTheSetEmpty) {
    CNamedAttributes target;
    target.SetAttribute("a", "1");
    CMemDataObject nothing;
    // Without "namedValues" a complete read fails and also clears the set, so the earlier pair a
    // is lost.
    EXPECT_FALSE(CNamedAttributesDeSerializer(target).DeSerialize(nothing));
    EXPECT_EQ(target.GetCount(), 0);

    // The failed read removed the pair, so it is set again for the incremental case. There a
    // missing "namedValues" means no change and counts as success.
    target.SetAttribute("a", "1");
    EXPECT_TRUE(CNamedAttributesDeSerializer(target).DeSerialize(CIncrementalView(nothing)));
    EXPECT_STREQ(target.GetAttribute("a"), "1");
}
