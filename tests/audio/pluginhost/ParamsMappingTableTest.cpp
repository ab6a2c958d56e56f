/*
 * Checks the mapping table as a value: how it is written and read, how its records are edited,
 * compared and cloned, and where its growth stops. MappingTableOf builds a table from plain
 * tuples, MappingXmlOf and ReadMappingXml take it through XML text, and MappingContentsOf turns
 * the outcome back into tuples for comparison. A full read needs the counts, while a read through
 * CIncrementalView changes what the stream names and keeps the rest. Building and reading have to
 * share the same bounds, or a table could be saved that does not load again.
 */
#include "audio/pluginhost/mapping/ParamsMappingTable.h"

#include "core/runtime/ObjectsFactory.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/IncrementalView.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Tovik::Audio::PluginHost::CParamsMappingTable;
using Tovik::Serialization::CXmlDataObject;
using MappingRecordFields = std::tuple<int, int, double, double>;
using MappingTableContents = std::vector<std::vector<MappingRecordFields>>;

// Flattens the table into tuples, so that a comparison covers the order, the empty entries and
// both positions of each record without relying on the table's own IsEqual.
MappingTableContents MappingContentsOf(const CParamsMappingTable& table) {
    MappingTableContents contents;
    for (std::size_t i = 0; i < table.GetEntryCount(); ++i) {
        contents.emplace_back();
        for (const auto& r : table.GetEntry(i).records)
            contents.back().emplace_back(r.pluginPropIndex, r.paramIndex, r.min, r.max);
    }
    return contents;
}

// Appends to the record lists directly, past the duplicate check and the bounds of Add, so the
// contents given here have to be within them.
CParamsMappingTable MappingTableOf(const MappingTableContents& contents) {
    CParamsMappingTable table;
    table.Grow(contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        for (const auto& [plugin, param, min, max] : contents[i])
            table.GetEntry(i).records.emplace_back(plugin, param, min, max);
    }
    return table;
}

std::string MappingXmlOf(const CParamsMappingTable& table) {
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(table.Serialize(document));
    char* text = nullptr;
    // ToString allocates the text and leaves it to the caller to free with delete[]; a null is
    // turned into an empty string first.
    document.ToString(text);
    std::string result = text ? text : "";
    delete[] text;
    // Cuts off whatever precedes the root element, so that the tests can compare the text from
    // "<r" on.
    const auto root = result.find("<r");
    return root == std::string::npos ? result : result.substr(root);
}

// Reads a document's "map" into table; the parse must succeed.
bool ReadMappingXml(const std::string& xml, CParamsMappingTable& table) {
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    EXPECT_TRUE(document.Parse(xml.c_str())) << xml;
    return table.DeSerialize(document);
}

} // namespace

TEST(ParamsMappingTable, WritesOneTableAsMapWithCountsAndReadsItBack) {
    const MappingTableContents used = {
        {{2, 5, 0.0, 1.0}, {3, 1, 0.25, 0.75}}, {}, {{2, 7, 0.0, 1.0}}};
    EXPECT_EQ(MappingXmlOf(CParamsMappingTable()), "<r><map mCount=\"0\"/></r>");
    const std::string xml = MappingXmlOf(MappingTableOf(used));
    // The empty middle entry is written too, with a count of 0. An entry's index is its place in
    // the table, so leaving it out would shift the entries behind it.
    EXPECT_NE(xml.find("<m1 pCount=\"0\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("mCount=\"3\""), std::string::npos) << xml;
    for (const auto& contents : {MappingTableContents{}, used}) {
        // The target starts with a foreign record, which would show up if a full read failed to
        // replace it. With the empty contents the table has to shrink from one entry to none.
        CParamsMappingTable read = MappingTableOf({{{9, 9, 0.0, 1.0}}});
        EXPECT_TRUE(ReadMappingXml(MappingXmlOf(MappingTableOf(contents)), read));
        EXPECT_EQ(MappingContentsOf(read), contents);
    }
    // The memory data object holds the same form.
    Tovik::Serialization::CMemDataObject memory;
    ASSERT_TRUE(MappingTableOf(used).Serialize(memory));
    CParamsMappingTable fromMemory;
    EXPECT_TRUE(fromMemory.DeSerialize(memory));
    EXPECT_EQ(MappingContentsOf(fromMemory), used);
}

// Each case reads a map into a table that already holds one record, {7, 7, 0.0, 1.0}. In the older
// form an entry carries one record's attributes itself, without pCount. A negative plug-in or
// parameter index means unassigned and leaves the entry empty, yet the entry still counts. A false
// result does not mean an untouched table: what could be read is kept, and just the refused or
// missing parts stay as they were.
TEST(ParamsMappingTable, ReadsTheOlderFormEmptiesUnassignedEntriesAndRefusesCounts) {
    const MappingTableContents before = {{{7, 7, 0.0, 1.0}}};
    struct SCase {
        const char* name;
        const char* map;
        bool result;
        MappingTableContents after;
    };
    // Traced for "missing items add no defaults": p0 is missing, so {7, 7} stays; p1 is read as
    // {2, 3}; p2 is missing and dropped. In m2 the record lacks its paramIndex and there is no old
    // record to take it from, so nothing is added, and the table ends with one entry instead of
    // the announced four.
    const SCase cases[] = {
        {"older form",
         "<map mCount=\"1\"><m0 pluginPropIndex=\"2\" paramIndex=\"5\"/></map>",
         true,
         {{{2, 5, 0.0, 1.0}}}},
        {"older form with positions",
         "<map mCount=\"1\"><m0 pluginPropIndex=\"2\" paramIndex=\"5\" min=\"0.25\" "
         "max=\"nan\"/></map>",
         true,
         {{{2, 5, 0.25, 1.0}}}},
        {"older form unassigned",
         "<map mCount=\"2\"><m0 pluginPropIndex=\"2\" paramIndex=\"-1\"/>"
         "<m1 pCount=\"0\"/></map>",
         true,
         {{}, {}}},
        {"one record without a plug-in",
         "<map mCount=\"1\"><m0 pCount=\"1\"><p0 pluginPropIndex=\"-1\" paramIndex=\"4\"/>"
         "</m0></map>",
         true,
         {{}}},
        {"a record without its indexes reads on",
         "<map mCount=\"2\"><m0 pCount=\"2\"><p0 pluginPropIndex=\"1\"/>"
         "<p1 pluginPropIndex=\"1\" paramIndex=\"2\"/></m0>"
         "<m1 pCount=\"1\"><p0 pluginPropIndex=\"3\" paramIndex=\"4\" min=\"0.5\"/></m1></map>",
         false,
         // An item already present keeps what the stream lacks.
         {{{1, 7, 0.0, 1.0}, {1, 2, 0.0, 1.0}}, {{3, 4, 0.5, 1.0}}}},
        {"no map", "<other/>", false, before},
        {"no count", "<map><m0 pCount=\"0\"/></map>", false, before},
        {"negative entry count", "<map mCount=\"-1\"/>", false, before},
        {"huge entry count", "<map mCount=\"2000000000\"/>", false, before},
        // Sized, but its items are missing: nothing stands in for them.
        {"largest entry count", "<map mCount=\"4096\"/>", false, before},
        {"missing items add no defaults",
         "<map mCount=\"4\"><m0 pCount=\"3\"><p1 pluginPropIndex=\"2\" paramIndex=\"3\"/>"
         "</m0><m2 pCount=\"1\"><p0 pluginPropIndex=\"5\"/></m2></map>",
         false,
         {{{7, 7, 0.0, 1.0}, {2, 3, 0.0, 1.0}}}},
        {"an entry keeps its place before a later one",
         "<map mCount=\"3\"><m2 pCount=\"1\"><p0 pluginPropIndex=\"5\" paramIndex=\"6\"/>"
         "</m2></map>",
         false,
         {{{7, 7, 0.0, 1.0}}, {}, {{5, 6, 0.0, 1.0}}}},
        {"huge record count",
         "<map mCount=\"1\"><m0 pCount=\"4097\"/></map>",
         false,
         {{{7, 7, 0.0, 1.0}}}},
    };
    // A fresh table per case, since a failed read can leave changes behind that would leak into
    // the next case.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CParamsMappingTable table = MappingTableOf(before);
        EXPECT_EQ(ReadMappingXml(std::string("<r>") + c.map + "</r>", table), c.result);
        EXPECT_EQ(MappingContentsOf(table), c.after);
    }
}

// The stream has no counts, which a full read refuses. Here m1 alone is touched: its record keeps
// plug-in 3 and min 0.0 and takes parameter 6 and max 0.5, while entry 0 stays whole.
TEST(ParamsMappingTable, AnIncrementalReadKeepsWhatTheStreamLacks) {
    CParamsMappingTable table = MappingTableOf({{{1, 2, 0.25, 0.75}}, {{3, 4, 0.0, 1.0}}});
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    ASSERT_TRUE(document.Parse("<r><map><m1><p0 paramIndex=\"6\" max=\"0.5\"/></m1></map></r>"));
    EXPECT_TRUE(table.DeSerialize(Tovik::Testing::CIncrementalView(document)));
    EXPECT_EQ(MappingContentsOf(table),
              (MappingTableContents{{{1, 2, 0.25, 0.75}}, {{3, 6, 0.0, 0.5}}}));
    // A stream without any map is no error for an incremental read; the table keeps both entries.
    EXPECT_TRUE(table.DeSerialize(
        Tovik::Testing::CIncrementalView(Tovik::Serialization::CMemDataObject())));
    EXPECT_EQ(table.GetEntryCount(), 2u);
}

TEST(ParamsMappingTable, EntriesAddOnceAndRemoveKeepingTheOthersInOrder) {
    // Adding a pair twice leaves one record, and the results of Remove and RemoveAll say whether
    // there was something to take out.
    CParamsMappingTable::PluginParamIndexes entry;
    entry.Add(2, 5);
    entry.Add(2, 5);
    EXPECT_EQ(entry.records.size(), 1u);
    EXPECT_TRUE(entry.Remove(2, 5));
    EXPECT_FALSE(entry.Remove(2, 5));
    EXPECT_TRUE(entry.IsEmpty());
    // The two plug-ins alternate, so that RemoveAll(2) has to take out the first and the third
    // record; {3, 1} and {3, 4} must then close up in their old order.
    for (const auto& [plugin, param] : {std::pair{2, 5}, {3, 1}, {2, 7}, {3, 4}})
        entry.Add(plugin, param);
    EXPECT_TRUE(entry.RemoveAll(2));
    EXPECT_FALSE(entry.RemoveAll(2));
    ASSERT_EQ(entry.records.size(), 2u);
    EXPECT_EQ(entry.records[0], CParamsMappingTable::PluginParamIndex(3, 1));
    EXPECT_EQ(entry.records[1], CParamsMappingTable::PluginParamIndex(3, 4));
}

TEST(ParamsMappingTable, AnswersOnlyItsClassAndClonesDeeply) {
    CParamsMappingTable table = MappingTableOf({{{1, 2, 0.0, 1.0}}});
    // The table answers to its class GUID alone. The GUID of the interface it implements gives
    // null, as a null GUID does, so callers have to ask for the class.
    EXPECT_EQ(table.GetInterface(CParamsMappingTable::ClassGUID), &table);
    EXPECT_EQ(table.GetInterface(Tovik::DataModel::Objects::IDynamicPropertyValue::InterfaceGUID),
              nullptr);
    EXPECT_EQ(table.GetInterface(nullptr), nullptr);

    // Clone hands over ownership, hence the unique_ptr.
    std::unique_ptr<Tovik::DataModel::Objects::IDynamicPropertyValue> clone(table.Clone());
    auto* copy =
        static_cast<CParamsMappingTable*>(clone->GetInterface(CParamsMappingTable::ClassGUID));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsEqual(table));
    // Changing one position in the copy has to make the two unequal and leave the original at 1.0,
    // which shared records would not.
    copy->GetEntry(0).records[0].max = 0.5;
    EXPECT_FALSE(copy->IsEqual(table));
    EXPECT_EQ(MappingContentsOf(table), (MappingTableContents{{{1, 2, 0.0, 1.0}}}));

    EXPECT_TRUE(CParamsMappingTable().IsEqual(CParamsMappingTable()));
    EXPECT_FALSE(table.IsEqual(CParamsMappingTable()));
    // An empty table is not equal to an empty value of another class: IsEqual looks at the kind of
    // value before the contents.
    EXPECT_FALSE(
        CParamsMappingTable().IsEqual(Tovik::DataModel::Objects::CEmptyDynamicPropertyValue()));

    // The factory finds the table by its class GUID and returns the interface asked for, which is
    // the type to cast to. The caller owns the object and deletes it.
    auto* created =
        static_cast<Tovik::DataModel::Objects::IDynamicPropertyValue*>(Tovik::Runtime::CreateObject(
            CParamsMappingTable::ClassGUID,
            Tovik::DataModel::Objects::IDynamicPropertyValue::InterfaceGUID));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsEqual(CParamsMappingTable()));
    delete created;
}

TEST(ParamsMappingTable, MutatedTablesReadWithinBounds) {
    const std::string stored = MappingXmlOf(
        MappingTableOf({{{2, 5, 0.0, 1.0}, {3, 1, 0.25, 0.75}}, {}, {{2, 7, 0.0, 1.0}}}));
    const std::string older =
        "<r><map mCount=\"2\"><m0 pluginPropIndex=\"2\" paramIndex=\"5\"/><m1 pCount=\"1\">"
        "<p0 pluginPropIndex=\"1\" paramIndex=\"0\" min=\"0.1\" max=\"0.9\"/></m1></map></r>";
    Tovik::Testing::CMutator mutator;
    int read = 0;
    for (Tovik::Testing::CFuzzBudget budget; budget.Next();) {
        // Odd rounds mutate the current form and even rounds the older one, so both ways of
        // reading an entry are exercised.
        const std::string text =
            mutator.MutateRepeatedly(budget.GetCount() % 2 ? stored : older, 3);
        CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
        if (!document.Parse(text.c_str()))
            continue;
        ++read;
        CParamsMappingTable table;
        // The results are ignored, since a mutated document may rightly be refused. The
        // incremental read runs on the table the first read left, so the bounds have to hold for
        // both reads together.
        table.DeSerialize(document);
        table.DeSerialize(Tovik::Testing::CIncrementalView(document));
        ASSERT_LE(table.GetEntryCount(), std::size_t(CParamsMappingTable::kMaxCount)) << text;
        std::size_t records = 0;
        for (std::size_t i = 0; i < table.GetEntryCount(); ++i)
            records += table.GetEntry(i).records.size();
        ASSERT_LE(records, CParamsMappingTable::kMaxRecords) << text;
    }
    // Guards against an empty test: if no mutated text parsed, the checks in the loop would never
    // have run.
    EXPECT_GT(read, 0);
}

// A table is built only as far as its read takes it back: one entry of kMaxCount records, the
// table's kMaxRecords records in all, and kMaxCount entries. What is refused leaves the table as
// it was, and every table built so reloads as it was saved.
TEST(ParamsMappingTable, AddAndGrowStopAtTheReadersBoundsSoATableReloadsAsSaved) {
    const std::size_t bound = CParamsMappingTable::kMaxRecords;
    const struct {
        const char* what;
        std::size_t entries; // the records are spread over this many entries, in turn
    } cases[] = {{"one entry", 1}, {"two entries", 2}, {"an entry each", bound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CParamsMappingTable table;
        // The records go round the entries in turn: with two entries, even numbers land in entry 0
        // and odd ones in entry 1, 2,048 each. Entry 0 then has room of its own, so the refusals
        // below come from the table's total.
        for (std::size_t i = 0; i < bound; ++i)
            ASSERT_EQ(table.AddRecord(i % c.entries, 1, static_cast<int>(i)),
                      CParamsMappingTable::EAdded::kAdded);
        // Record 0 went into entry 0 in each case, and finding it there comes before the check for
        // room, so a full table still answers kThere.
        EXPECT_EQ(table.AddRecord(0, 1, 0), CParamsMappingTable::EAdded::kThere);
        const CParamsMappingTable full = table;
        // The 4,097th record, in an entry there or in a new one.
        EXPECT_EQ(table.AddRecord(0, 1, -1), CParamsMappingTable::EAdded::kFull);
        // Names the first index past the entries in use. The refusal must not leave a new empty
        // entry behind, which the comparison with full would reveal.
        EXPECT_EQ(table.AddRecord(c.entries, 1, -1), CParamsMappingTable::EAdded::kFull);
        EXPECT_TRUE(table.IsEqual(full));

        CParamsMappingTable reloaded;
        ASSERT_TRUE(ReadMappingXml(MappingXmlOf(table), reloaded));
        EXPECT_TRUE(reloaded.IsEqual(table));
        EXPECT_EQ(reloaded.GetRecordCount(), bound);
    }

    // An entry's own list and the entries stop at the same bound.
    CParamsMappingTable::PluginParamIndexes entry;
    for (int i = 0; i < CParamsMappingTable::kMaxCount; ++i)
        ASSERT_TRUE(entry.Add(0, i));
    EXPECT_FALSE(entry.Add(0, -1));
    // True means that the pair is in the list afterwards, so a pair already there succeeds even
    // when the list is full.
    EXPECT_TRUE(entry.Add(0, 7));
    EXPECT_EQ(entry.records.size(), static_cast<std::size_t>(CParamsMappingTable::kMaxCount));
    CParamsMappingTable grown;
    EXPECT_TRUE(grown.Grow(CParamsMappingTable::kMaxCount));
    EXPECT_FALSE(grown.Grow(CParamsMappingTable::kMaxCount + 1));
    EXPECT_EQ(grown.GetEntryCount(), static_cast<std::size_t>(CParamsMappingTable::kMaxCount));
    // There is not one record in this table, so kFull comes from the entry index here: the last
    // valid one is kMaxCount - 1.
    EXPECT_EQ(grown.AddRecord(CParamsMappingTable::kMaxCount, 1, 1),
              CParamsMappingTable::EAdded::kFull);
    CParamsMappingTable reloaded;
    // Unlike the case above with a bare mCount of 4096, each empty entry is written here with its
    // own count, so the read succeeds.
    ASSERT_TRUE(ReadMappingXml(MappingXmlOf(grown), reloaded));
    EXPECT_TRUE(reloaded.IsEqual(grown));
}
