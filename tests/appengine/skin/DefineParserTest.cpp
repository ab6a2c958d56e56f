/*
 * Builds small sets of element definitions and checks how they are made, redefined, resolved,
 * copied, stored and read back. Each definition links a tag to a base type and carries attributes
 * for elements of that tag. The tests share no state: each makes its own parsers, with a memory
 * log where messages matter and a null log where only the outcome does. Stored records are
 * composed by hand from nested CEntries writers, so that malformed ones can be fed to the reader.
 * One rule runs through the tests: following base types from a tag must end at a tag without a
 * definition, whether definitions arrive by Define, CopyDefinitions or DeSerialize.
 */
#include "appengine/skin/reader/DefineParser.h"

#include "RecordingHandler.h"
#include "core/log/MemMessageLog.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/AllocationCounter.h"
#include "support/HandMadeRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik::AppEngine;
using namespace Tovik::Serialization;
using Tovik::AppEngine::Testing::MakeAttributes;
using Tovik::Containers::CNamedAttributes;
using Tovik::CoreUtilities::CMemMessageLog;
using Tovik::Testing::CEntries;

namespace {

// An owned copy of a log entry. The defaulted equality compares type and text together, so whole
// message lists can be checked in order with one EXPECT_EQ.
struct Message {
    int type;
    std::string text;
    bool operator==(const Message&) const = default;
};

// The text is copied into a std::string, so that messages compare by content and not by pointer.
std::vector<Message> Messages(const CMemMessageLog& log) {
    std::vector<Message> messages;
    for (const auto& message : log.GetMessages())
        messages.push_back({message.type, std::string(message.text)});
    return messages;
}

// GetBaseType returns null for a tag without a definition, and a std::string must not be built
// from null. The placeholder text also lets a table row state the absence as its expected value.
std::string BaseType(const CDefineParser& defines, const char* tag) {
    const char* base = defines.GetBaseType(tag);
    return base ? base : "(undefined)";
}

// A named attribute set in its stored form.
void WriteSet(IWriteDataStream& stream, const char* entry,
              std::vector<std::pair<const char*, const char*>> pairs) {
    // The layout is entry -> namedValues -> itemCount and item0, item1 and so on, each holding a
    // name and a value. For {{"base_type", "X"}} that gives itemCount 1 and item0 with name
    // "base_type" and value "X".
    stream.WriteObject(entry, CEntries([pairs](IWriteDataStream& set) {
                           set.WriteObject("namedValues", CEntries([pairs](IWriteDataStream& s) {
                                               // The count of an attribute set is "itemCount",
                                               // while the list of definitions uses "itemsCount".
                                               // Keep the two spellings apart when adding records.
                                               s.WriteInt("itemCount", int(pairs.size()));
                                               for (std::size_t i = 0; i < pairs.size(); ++i)
                                                   s.WriteObject(
                                                       ("item" + std::to_string(i)).c_str(),
                                                       CEntries([&, i](IWriteDataStream& p) {
                                                           p.WriteString("name", pairs[i].first);
                                                           p.WriteString("value", pairs[i].second);
                                                       }));
                                           }));
                       }));
}

// One stored definition item.
CEntries Item(const char* tag, const char* baseType) {
    // The lambda runs only when the record is serialized, after Item has returned, so it captures
    // by value. That copies the pointers and not the characters: both arguments must outlive the
    // record, as string literals do.
    return CEntries([=](IWriteDataStream& item) {
        item.WriteString("name", tag);
        WriteSet(item, "value", {{"base_type", baseType}});
    });
}

} // namespace

// The definition only fills gaps: the element's own size 20 wins over the defined 10, its x is
// untouched, and color and base_type are added. The return value is the base type to go on with.
TEST(DefineParser, ADefinedElementIsFilledInUnderItsOwnAttributes) {
    CDefineParser defines(nullptr);
    defines.Define("MY_KNOB",
                   MakeAttributes({{"base_type", "KNOB"}, {"size", "10"}, {"color", "red"}}));
    auto element = MakeAttributes({{"size", "20"}, {"x", "1"}});
    EXPECT_STREQ(defines.ResolveDefinedElement("MY_KNOB", element), "KNOB");
    EXPECT_STREQ(element.GetAttribute("size"), "20");
    EXPECT_STREQ(element.GetAttribute("x"), "1");
    EXPECT_STREQ(element.GetAttribute("color"), "red");
    EXPECT_STREQ(element.GetAttribute("base_type"), "KNOB");

    // KNOB serves as a base type here but has no definition of its own, so resolving it returns
    // null and the element keeps its single attribute.
    auto other = MakeAttributes({{"size", "5"}});
    EXPECT_EQ(defines.ResolveDefinedElement("KNOB", other), nullptr);
    EXPECT_EQ(other.GetCount(), 1);

    // Undefine tells whether there was something to remove, hence false for the second call.
    EXPECT_TRUE(defines.Undefine("MY_KNOB"));
    EXPECT_FALSE(defines.Undefine("MY_KNOB"));
    EXPECT_EQ(defines.GetBaseType("MY_KNOB"), nullptr);
}

// Each row starts from T defined as KNOB and then defines T a second time. The old definition is
// dropped even when the new one is unusable, so three of the four rows leave T undefined.
TEST(DefineParser, DefinitionsAndRedefinitionsReportAsTheyShould) {
    const char* overrides =
        "T: this element has already been defined. The new definition overrides the previous one.";
    const char* missing =
        "T: invalid definition, the mandatory 'base_type' attribute is not defined";
    // Messages are listed in the order they are logged: the type 0 error about the new definition
    // comes before the type 1 notice about the override.
    struct Case {
        const char* second; // base_type of the second definition of T; null: none
        // Separates an attribute that is missing from one that is present but empty. A missing
        // base_type is an error, whereas an empty one logs the override notice alone.
        bool secondHasBaseType;
        std::string expectedBase;
        std::vector<Message> expected;
    };
    const Case cases[] = {
        {"PANEL", true, "PANEL", {{1, overrides}}},
        {nullptr, false, "(undefined)", {{0, missing}, {1, overrides}}},
        {"", true, "(undefined)", {{1, overrides}}},
        {"T",
         true,
         "(undefined)",
         {{0, "T: base_type cannot be the same as the defined element name."}, {1, overrides}}},
    };
    // A new log and parser for each row keep messages and definitions of one row out of the next.
    for (const Case& c : cases) {
        CMemMessageLog log;
        CDefineParser defines(&log);
        defines.Define("T", MakeAttributes({{"base_type", "KNOB"}}));
        CNamedAttributes second;
        if (c.secondHasBaseType)
            second.SetAttribute("base_type", c.second);
        defines.Define("T", second);
        EXPECT_EQ(BaseType(defines, "T"), c.expectedBase) << c.expectedBase;
        EXPECT_EQ(Messages(log), c.expected) << c.expectedBase;
    }
    // A first definition with an empty base type is ignored silently.
    CMemMessageLog log;
    // With no earlier definition to override, not even the notice is logged.
    CDefineParser defines(&log);
    defines.Define("E", MakeAttributes({{"base_type", ""}}));
    EXPECT_EQ(defines.GetBaseType("E"), nullptr);
    EXPECT_TRUE(log.GetMessages().empty());
}

// The definition that would close the loop is dropped with one error, and those made before it
// stay.
TEST(DefineParser, ADefinitionThatWouldCloseACycleIsRefused) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> definitions; // the last one is refused
    };
    // The third row closes its loop through definitions made out of order: B->C, C->D and A->B are
    // accepted, then D->A would give A->B->C->D->A. The check therefore has to follow the whole
    // chain and not just look at the latest definition.
    const Case cases[] = {
        {{{"A", "B"}, {"B", "A"}}},
        {{{"A", "B"}, {"B", "C"}, {"C", "A"}}},
        {{{"B", "C"}, {"C", "D"}, {"A", "B"}, {"D", "A"}}},
    };
    for (const Case& c : cases) {
        CMemMessageLog log;
        CDefineParser defines(&log);
        for (const auto& [tag, base] : c.definitions)
            defines.Define(tag, MakeAttributes({{"base_type", base}}));
        // The rows are arranged so that the last definition is the refused one. Its tag must end
        // up undefined, and the only message must start with that tag; rfind with position 0 is a
        // "starts with" test.
        const char* refused = c.definitions.back().first;
        EXPECT_EQ(defines.GetBaseType(refused), nullptr) << refused;
        ASSERT_EQ(log.GetMessages().size(), 1u) << refused;
        EXPECT_EQ(log.GetMessages()[0].type, 0);
        EXPECT_EQ(std::string(log.GetMessages()[0].text).rfind(std::string(refused) + ": ", 0), 0u);
        // Every remaining chain ends, one definition at a time, at a tag that is not defined.
        for (const auto& [tag, base] : c.definitions) {
            const char* current = tag;
            // The cap keeps the test from hanging if a cycle does get through. In the first row
            // A->B ends after one step, since B->A was refused; a cycle would leave steps at 11
            // and fail the check below.
            int steps = 0;
            while (defines.GetBaseType(current) && steps++ < 10)
                current = defines.GetBaseType(current);
            EXPECT_LT(steps, 10) << tag;
        }
    }

    // Copying into a context may not close one either; the acyclic chain keeps resolving.
    CMemMessageLog log;
    // The target holds A->B->KNOB. The source offers A->KNOB, which loses to the existing A, and
    // K->A, which is new and is taken. The last parser offers KNOB->A, fine by itself, but in the
    // target it would give A->B->KNOB->A and is refused.
    CDefineParser target(&log);
    target.Define("A", MakeAttributes({{"base_type", "B"}}));
    target.Define("B", MakeAttributes({{"base_type", "KNOB"}}));
    CDefineParser source(nullptr);
    source.Define("A", MakeAttributes({{"base_type", "KNOB"}}));
    source.Define("K", MakeAttributes({{"base_type", "A"}}));
    CDefineParser cyclic(nullptr);
    cyclic.Define("KNOB", MakeAttributes({{"base_type", "A"}}));
    target.CopyDefinitions(source);
    target.CopyDefinitions(cyclic);
    EXPECT_EQ(BaseType(target, "A"), "B"); // kept
    EXPECT_EQ(BaseType(target, "K"), "A");
    EXPECT_EQ(target.GetBaseType("KNOB"), nullptr);
    // Both copies together log a single message.
    EXPECT_EQ(log.GetMessages().size(), 1u);
    auto element = MakeAttributes({});
    // Each call resolves one definition only, so K takes three calls to reach KNOB. The same
    // attribute set is passed on: it has a base_type after the first call, yet the next result
    // comes from the definition of the tag and not from that attribute.
    EXPECT_STREQ(target.ResolveDefinedElement("K", element), "A");
    EXPECT_STREQ(target.ResolveDefinedElement("A", element), "B");
    EXPECT_STREQ(target.ResolveDefinedElement("B", element), "KNOB");
}

// The same definitions go through a memory object and through XML text, and both must read back
// alike.
TEST(DefineParser, TheRecordRoundTripsAndKeepsDefinitionsPresent) {
    CDefineParser defines(nullptr);
    // The ampersand makes the XML path escape and unescape a value.
    defines.Define("MY_KNOB", MakeAttributes({{"base_type", "KNOB"}, {"size", "1 & 2"}}));
    defines.Define("MY_TEXT", MakeAttributes({{"base_type", "TEXT"}}));
    defines.Define("MY_PANEL", MakeAttributes({{"base_type", "PANEL"}, {"w", "3"}}));

    CMemDataObject memory;
    ASSERT_TRUE(defines.Serialize(memory));
    int count = 0;
    // Items are numbered from 0 without gaps up to itemsCount, so item2 is the last of three.
    EXPECT_TRUE(memory.ReadInt("itemsCount", count));
    EXPECT_EQ(count, 3);
    for (const char* item : {"item0", "item1", "item2"})
        EXPECT_TRUE(memory.HasValue(item)) << item;
    EXPECT_FALSE(memory.HasValue("item3"));

    CXmlDataObject document("Defines", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(document.WriteObject("defines", defines));
    // ToString hands over a new array that the caller releases with delete[]. It is freed right
    // after parsing, so the reads below rely only on what the parsed document holds.
    char* text = nullptr;
    ASSERT_TRUE(document.ToString(text));
    CXmlDataObject parsed("Root", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(parsed.Parse(text));
    delete[] text;

    // Both sources are handled through one base pointer; comparing it with the address of parsed
    // tells which way to read.
    for (const IReadDataStream* stored : {static_cast<const IReadDataStream*>(&memory),
                                          static_cast<const IReadDataStream*>(&parsed)}) {
        CDefineParser read(nullptr);
        // Defined before the read to provoke a duplicate. The stored MY_TEXT is passed over in
        // favour of LABEL, and the read still returns true, so a duplicate does not count as a
        // malformed record.
        read.Define("MY_TEXT", MakeAttributes({{"base_type", "LABEL"}}));
        // The XML document holds the record as an object of its own.
        EXPECT_TRUE(stored == &parsed ? parsed.ReadObject("defines", read)
                                      : read.DeSerialize(memory));
        EXPECT_EQ(BaseType(read, "MY_TEXT"), "LABEL"); // the existing definition stays
        EXPECT_EQ(BaseType(read, "MY_PANEL"), "PANEL");
        auto element = MakeAttributes({});
        EXPECT_STREQ(read.ResolveDefinedElement("MY_KNOB", element), "KNOB");
        EXPECT_STREQ(element.GetAttribute("size"), "1 & 2");
    }
}

// DeSerialize returns false for each of these records, but it is not all or nothing: definitions
// read before the fault stay, and so does OLD, which was there beforehand.
TEST(DefineParser, MalformedRecordsAreRefusedKeepingWhatWasRead) {
    struct Case {
        const char* what;
        CEntries record;
        // Tags from A, B, C and KNOB that must be defined afterwards. Those not listed must be
        // undefined, so a row also states what must not get in.
        std::vector<const char*> defined; // after the read, beside the existing OLD
    };
    const Case cases[] = {
        {"no itemsCount",
         CEntries([](IWriteDataStream& r) { r.WriteObject("item0", Item("A", "X")); }),
         {}},
        {"itemsCount of the wrong kind",
         CEntries([](IWriteDataStream& r) {
             // A string stands where a number is read. Without a usable count no item is read,
             // although item0 is well formed.
             r.WriteString("itemsCount", "one");
             r.WriteObject("item0", Item("A", "X"));
         }),
         {}},
        {"negative itemsCount",
         CEntries([](IWriteDataStream& r) {
             // A negative count is refused outright and not taken as an empty list, which would
             // have made the read succeed.
             r.WriteInt("itemsCount", -1);
             r.WriteObject("item0", Item("A", "X"));
         }),
         {}},
        {"huge itemsCount",
         CEntries([](IWriteDataStream& r) {
             // The count promises far more than the record holds. A is read, the missing item1
             // makes the read fail, and the limit on allocations below would catch a reader that
             // allocates for each announced item.
             r.WriteInt("itemsCount", INT_MAX);
             r.WriteObject("item0", Item("A", "X"));
         }),
         {"A"}},
        {"more items announced than present",
         CEntries([](IWriteDataStream& r) {
             r.WriteInt("itemsCount", 3);
             r.WriteObject("item0", Item("A", "X"));
             // Reading ends at the first gap: item1 is missing, so C in item2 is not defined even
             // though it is present and valid.
             r.WriteObject("item2", Item("C", "X"));
         }),
         {"A"}},
        {"value of the wrong kind",
         CEntries([](IWriteDataStream& r) {
             r.WriteInt("itemsCount", 2);
             r.WriteObject("item0", Item("A", "X"));
             r.WriteObject("item1", CEntries([](IWriteDataStream& i) {
                               i.WriteString("name", "B");
                               // The value should be an attribute set and is a plain string here.
                               // A from item0 has already been taken and remains.
                               i.WriteString("value", "X");
                           }));
         }),
         {"A"}},
        {"no name",
         CEntries([](IWriteDataStream& r) {
             r.WriteInt("itemsCount", 1);
             r.WriteObject("item0", CEntries([](IWriteDataStream& i) {
                               // The attribute set is complete, but without a name there is no tag
                               // to define.
                               WriteSet(i, "value", {{"base_type", "X"}});
                           }));
         }),
         {}},
        {"no base_type",
         CEntries([](IWriteDataStream& r) {
             r.WriteInt("itemsCount", 1);
             r.WriteObject("item0", CEntries([](IWriteDataStream& i) {
                               i.WriteString("name", "A");
                               // The set is well formed and holds an attribute, just not the
                               // mandatory base_type.
                               WriteSet(i, "value", {{"size", "1"}});
                           }));
         }),
         {}},
        {"a cycle",
         CEntries([](IWriteDataStream& r) {
             r.WriteInt("itemsCount", 2);
             r.WriteObject("item0", Item("A", "B"));
             // The reader applies the same rule as Define: A->B is kept, and B->A would close the
             // loop and is refused.
             r.WriteObject("item1", Item("B", "A"));
         }),
         {"A"}},
        {"a cycle through a present definition",
         CEntries([](IWriteDataStream& r) {
             r.WriteInt("itemsCount", 1);
             // The loop runs through a definition outside the record: OLD->KNOB is already
             // present, so KNOB->OLD is refused although the record alone has no cycle.
             r.WriteObject("item0", Item("KNOB", "OLD"));
         }),
         {}},
    };
    for (const Case& c : cases) {
        // The record is written to memory before counting starts, so its own allocations do not
        // weigh on the reader.
        CMemDataObject stored;
        c.record.Serialize(stored);
        CDefineParser defines(nullptr);
        defines.Define("OLD", MakeAttributes({{"base_type", "KNOB"}}));
        bool read = true;
        std::size_t allocations = 0;
        {
            // The counter lives in a block of its own around the read, and its result is copied
            // out before it ends. The strings built by the checks below would otherwise be counted
            // too.
            Tovik::Testing::CAllocationCounter counter;
            read = defines.DeSerialize(stored);
            allocations = counter.GetCount();
        }
        EXPECT_FALSE(read) << c.what;
        EXPECT_LT(allocations, 200u) << c.what;
        EXPECT_EQ(BaseType(defines, "OLD"), "KNOB") << c.what;
        // Checks a fixed list of tags and not just the expected ones, so that an unwanted
        // definition, such as C after a gap, fails the row. Comparing through std::string matches
        // content, not literal addresses.
        for (const char* tag : {"A", "B", "C", "KNOB"}) {
            const bool expected =
                std::find_if(c.defined.begin(), c.defined.end(), [&](const char* t) {
                    return std::string(t) == tag;
                }) != c.defined.end();
            EXPECT_EQ(defines.GetBaseType(tag) != nullptr, expected) << c.what << " " << tag;
        }
    }
}
