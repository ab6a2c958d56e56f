/*
 * Tests a table of MIDI connections that is kept sorted, edited by adding and by pattern removal,
 * and stored in a document. Connections are handled here as arrays of five ints and compared with
 * their order included. Two helpers stand on the other side of the stored format: one writes
 * documents, damaged ones too, for the table to read, and the other reads back what the table
 * wrote, so the format is checked apart from the table's own code. Reading is tried in two modes,
 * complete and incremental, which differ in how they treat absent values.
 */
#include "audio/dsp/midi/MIDIRoutingTable.h"

#include "math/functions/EmptyDynamicPropertyValue.h"
#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"
#include "support/IncrementalView.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Tovik::Audio::MIDI;
using Tovik::Serialization::CMemDataObject;
using Tovik::Serialization::IDeSerialize;
using Tovik::Serialization::IReadDataStream;
using Tovik::Serialization::ISerialize;
using Tovik::Serialization::IWriteDataStream;
using Tovik::Testing::CIncrementalView;

namespace {

using Connection = CMIDIRoutingTable::MIDIConnection;
using Fields = std::array<int, 5>;

// The order matches Fields, and the names are the keys the table itself reads and writes, so a
// change on either side must be made on both.
constexpr const char* FieldNames[5] = {"sourceType", "sourceIndex", "destinationType",
                                       "destinationIndex", "channel"};

Connection Make(const Fields& f) {
    return Connection(f[0], f[1], f[2], f[3], f[4]);
}

std::vector<Fields> Contents(const CMIDIRoutingTable& table) {
    std::vector<Fields> fields;
    for (const Connection& c : table.GetConnections())
        fields.push_back(
            {c.sourceType, c.sourceIndex, c.destinationType, c.destinationIndex, c.channel});
    return fields;
}

// Each add must succeed, so a starting list may hold no duplicates or negative fields. It may be
// out of order, since the table sorts what it is given.
CMIDIRoutingTable TableOf(const std::vector<Fields>& connections) {
    CMIDIRoutingTable table;
    for (const Fields& f : connections)
        EXPECT_TRUE(table.AddConnection(Make(f)));
    return table;
}

// A stored item: the fields it holds (a missing one is left out).
using StoredItem = std::vector<std::pair<const char*, int>>;

StoredItem Item(const Fields& f) {
    StoredItem item;
    for (int i = 0; i < 5; ++i)
        item.emplace_back(FieldNames[i], f[i]);
    return item;
}

// Writes a "connections" object as a document would hold it.
class CStoredList : public ISerialize {
public:
    // The count is independent of the items, so a document can claim more than it holds; nullopt
    // leaves cCount out.
    CStoredList(std::optional<int> count, std::vector<StoredItem> items)
        : m_count(count)
        , m_items(std::move(items)) {}

    bool Serialize(IWriteDataStream& stream) const override {
        if (m_count)
            stream.WriteInt("cCount", *m_count);
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            // Keys count up from c0, and CStoredReader looks for them in the same way. CItem keeps
            // a reference, valid because m_items outlives the WriteObject call.
            CItem item(m_items[i]);
            stream.WriteObject(("c" + std::to_string(i)).c_str(), item);
        }
        return true;
    }

private:
    class CItem : public ISerialize {
    public:
        explicit CItem(const StoredItem& fields)
            : m_fields(fields) {}
        bool Serialize(IWriteDataStream& stream) const override {
            for (const auto& [name, value] : m_fields)
                stream.WriteInt(name, value);
            return true;
        }

    private:
        const StoredItem& m_fields;
    };

    std::optional<int> m_count;
    std::vector<StoredItem> m_items;
};

std::unique_ptr<CMemDataObject> Document(std::optional<int> count, std::vector<StoredItem> items) {
    auto document = std::make_unique<CMemDataObject>();
    document->WriteObject("connections", CStoredList(count, std::move(items)));
    return document;
}

// Reads back what a table wrote, entry by entry, as raw ints.
class CStoredReader : public IDeSerialize {
public:
    // Stops at the first absent item or field, so a true answer means that count items with all
    // five fields were found.
    bool DeSerialize(const IReadDataStream& stream) override {
        if (!stream.ReadInt("cCount", count))
            return false;
        for (int i = 0; i < count; ++i) {
            CItem item;
            if (!stream.ReadObject(("c" + std::to_string(i)).c_str(), item))
                return false;
            items.push_back(item.fields);
        }
        return true;
    }

    int count = -1;
    std::vector<Fields> items;

private:
    struct CItem : IDeSerialize {
        bool DeSerialize(const IReadDataStream& stream) override {
            for (int i = 0; i < 5; ++i) {
                if (!stream.ReadInt(FieldNames[i], fields[i]))
                    return false;
            }
            return true;
        }
        Fields fields{};
    };
};

} // namespace

TEST(MIDIRoutingTable, AddingKeepsOrderAndLetsTheLastChannelRuleWin) {
    struct SCase {
        const char* name;
        std::vector<Fields> before;
        Fields added;
        bool result;
        std::vector<Fields> after;
    };
    // Channel 0 stands for all channels, and the replacement rule acts between identical
    // endpoints. Adding {0, 2, 1, 5, 3} therefore replaces {0, 2, 1, 5, 0} but leaves {0, 2, 1, 6,
    // 0}; adding {0, 2, 1, 5, 0} removes channels 3 and 4 of that route and leaves source index 3
    // alone. Two single channels live side by side. A refused add must leave the table unchanged.
    const SCase cases[] = {
        {"into an empty table", {}, {0, 2, 1, 5, 0}, true, {{0, 2, 1, 5, 0}}},
        {"a duplicate", {{0, 2, 1, 5, 0}}, {0, 2, 1, 5, 0}, false, {{0, 2, 1, 5, 0}}},
        {"one channel replaces all channels",
         {{0, 2, 1, 5, 0}, {0, 2, 1, 6, 0}},
         {0, 2, 1, 5, 3},
         true,
         {{0, 2, 1, 5, 3}, {0, 2, 1, 6, 0}}},
        {"all channels replace single channels",
         {{0, 2, 1, 5, 3}, {0, 2, 1, 5, 4}, {0, 3, 1, 5, 4}},
         {0, 2, 1, 5, 0},
         true,
         {{0, 2, 1, 5, 0}, {0, 3, 1, 5, 4}}},
        {"a second channel joins the first",
         {{0, 2, 1, 5, 3}},
         {0, 2, 1, 5, 4},
         true,
         {{0, 2, 1, 5, 3}, {0, 2, 1, 5, 4}}},
        {"a wildcard index", {{0, 2, 1, 5, 3}}, {0, -1, 1, 5, 0}, false, {{0, 2, 1, 5, 3}}},
        {"a negative channel", {}, {0, 2, 1, 5, -1}, false, {}},
        {"sorted on every field",
         {{1, 0, 0, 0, 0}, {0, 9, 0, 0, 0}, {0, 9, 0, 0, 2}},
         {0, 9, 0, 0, 1},
         true,
         {{0, 9, 0, 0, 1}, {0, 9, 0, 0, 2}, {1, 0, 0, 0, 0}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMIDIRoutingTable table = TableOf(c.before);
        EXPECT_EQ(table.AddConnection(Make(c.added)), c.result);
        EXPECT_EQ(Contents(table), c.after);
    }
}

TEST(MIDIRoutingTable, RemovingByPatternTreatsMinusOneAndChannelZeroAsWildcards) {
    const std::vector<Fields> start = {
        {0, 2, 1, 5, 3}, {0, 2, 1, 6, 3}, {0, 2, 1, 6, 4}, {0, 7, 1, 5, 0}, {2, 0, 1, 5, 3}};
    struct SCase {
        Fields pattern;
        bool result;
        std::vector<Fields> after;
    };
    // {-1, -1, 1, 5, 0} removes the three connections to destination 1, 5, whatever their source
    // and channel; {0, 2, -1, -1, 3} removes two and leaves the one on channel 4. The answer tells
    // whether something was removed.
    const SCase cases[] = {
        {{-1, -1, 1, 5, 0}, true, {{0, 2, 1, 6, 3}, {0, 2, 1, 6, 4}}},
        {{0, 2, -1, -1, 3}, true, {{0, 2, 1, 6, 4}, {0, 7, 1, 5, 0}, {2, 0, 1, 5, 3}}},
        {{-1, -1, -1, -1, 0}, true, {}},
        {{3, -1, -1, -1, 0}, false, start},
        // A pattern's channel selects exactly that channel, not the all-channels connections.
        {{0, 7, 1, 5, 5}, false, start},
    };
    for (const SCase& c : cases) {
        CMIDIRoutingTable table = TableOf(start);
        EXPECT_EQ(table.RemoveConnections(Make(c.pattern)), c.result);
        EXPECT_EQ(Contents(table), c.after);
    }
}

TEST(MIDIRoutingTable, WritesCountAndItemsInListOrder) {
    // Added in the opposite order to the one expected below: the table sorts by source type first,
    // so c0 holds the connection from type 0.
    const CMIDIRoutingTable table = TableOf({{1, 0, 0, 0, 0}, {0, 9, 0, 0, 0}});
    CMemDataObject document;
    EXPECT_TRUE(table.Serialize(document));

    CStoredReader stored;
    ASSERT_TRUE(document.ReadObject("connections", stored));
    EXPECT_EQ(stored.count, 2);
    EXPECT_EQ(stored.items, (std::vector<Fields>{{0, 9, 0, 0, 0}, {1, 0, 0, 0, 0}}));
}

TEST(MIDIRoutingTable, RoundTripClonesAndEqualityCompareConnections) {
    const CMIDIRoutingTable table = TableOf({{0, 2, 1, 5, 3}, {1, 0, 0, 4, 0}, {0, 1, 1, 1, 16}});
    CMemDataObject document;
    ASSERT_TRUE(table.Serialize(document));

    // Starts with a connection the document lacks, which the read must replace rather than keep
    // beside the new ones.
    CMIDIRoutingTable read = TableOf({{9, 9, 9, 9, 9}});
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_TRUE(read.IsEqual(table));
    EXPECT_EQ(Contents(read), Contents(table));

    std::unique_ptr<Tovik::DataModel::Objects::IDynamicPropertyValue> clone(table.Clone());
    EXPECT_TRUE(clone->IsEqual(table));
    EXPECT_TRUE(table.IsEqual(*clone));

    const CMIDIRoutingTable shorter = TableOf({{0, 2, 1, 5, 3}, {1, 0, 0, 4, 0}});
    // Differs from the table in one channel, 15 against 16, so equality has to look at that field
    // too.
    const CMIDIRoutingTable otherChannel =
        TableOf({{0, 2, 1, 5, 3}, {1, 0, 0, 4, 0}, {0, 1, 1, 1, 15}});
    EXPECT_FALSE(table.IsEqual(shorter));
    EXPECT_FALSE(table.IsEqual(otherChannel));
    EXPECT_FALSE(table.IsEqual(Tovik::DataModel::Objects::CEmptyDynamicPropertyValue()));
    EXPECT_TRUE(CMIDIRoutingTable().IsEqual(CMIDIRoutingTable()));
}

TEST(MIDIRoutingTable, AnswersOnlyItsClassGUID) {
    CMIDIRoutingTable table;
    const CMIDIRoutingTable& constTable = table;
    EXPECT_EQ(table.GetInterface(CMIDIRoutingTable::ClassGUID), &table);
    EXPECT_EQ(constTable.GetConstInterface(CMIDIRoutingTable::ClassGUID), &table);
    // Null gets a null answer, the base interface's GUID does not count as the class's, and the
    // last entry differs from the class GUID in letter case alone, so the match is case sensitive.
    for (const char* other : {static_cast<const char*>(nullptr),
                              Tovik::DataModel::Objects::IDynamicPropertyValue::InterfaceGUID,
                              "{8aea2701-2745-4df5-a676-a38410dc2723}"}) {
        EXPECT_EQ(table.GetInterface(other), nullptr);
        EXPECT_EQ(constTable.GetConstInterface(other), nullptr);
    }
    EXPECT_STREQ(table.GetClassGUID(), "{8AEA2701-2745-4DF5-A676-A38410DC2723}");
}

TEST(MIDIRoutingTable, ReadingBringsTheListToTheStoredCountInPlace) {
    CMIDIRoutingTable table = TableOf({{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 2, 0, 0, 0}});
    const auto document = Document(1, {Item({5, 5, 5, 5, 5})});
    EXPECT_TRUE(table.DeSerialize(*document));
    EXPECT_EQ(Contents(table), (std::vector<Fields>{{5, 5, 5, 5, 5}}));

    // Items stored out of order are sorted after reading.
    const auto unsorted = Document(2, {Item({3, 0, 0, 0, 0}), Item({1, 0, 0, 0, 0})});
    EXPECT_TRUE(table.DeSerialize(*unsorted));
    EXPECT_EQ(Contents(table), (std::vector<Fields>{{1, 0, 0, 0, 0}, {3, 0, 0, 0, 0}}));
}

TEST(MIDIRoutingTable, MalformedDocumentsAreRefusedWithoutDamage) {
    const std::vector<Fields> start = {{0, 2, 1, 5, 3}, {0, 3, 1, 5, 3}};
    const StoredItem missingChannel = {
        {"sourceType", 4}, {"sourceIndex", 4}, {"destinationType", 4}, {"destinationIndex", 4}};
    struct SCase {
        const char* name;
        std::unique_ptr<CMemDataObject> document;
        // The two flags are the expected answers of the complete and the incremental read; the
        // list after them describes the table following the incremental one.
        bool complete;
        bool incremental;
        std::vector<Fields> after;
    };
    // With no count the list stays at two: c0 overwrites the first connection with sevens, the
    // second is kept, and sorting then moves the sevens behind it. With INT_MAX as the count,
    // reading has to end at the first absent item, having taken up the three present. A new item
    // that lacks a field or holds a wildcard is not appended, and a wildcard read into an existing
    // connection leaves the old one in place.
    SCase cases[] = {
        // Incrementally, the count stays and the items present are read in place.
        {"no count",
         Document(std::nullopt, {Item({7, 7, 7, 7, 7})}),
         false,
         true,
         {{0, 3, 1, 5, 3}, {7, 7, 7, 7, 7}}},
        {"negative count", Document(-1, {}), false, false, start},
        {"count beyond the items",
         Document(INT_MAX, {Item({0, 2, 1, 5, 3}), Item({0, 3, 1, 5, 3}), Item({8, 8, 8, 8, 8})}),
         false,
         true,
         {{0, 2, 1, 5, 3}, {0, 3, 1, 5, 3}, {8, 8, 8, 8, 8}}},
        {"a new item lacks a field",
         Document(3, {Item({0, 2, 1, 5, 3}), Item({0, 3, 1, 5, 3}), missingChannel}), false, true,
         start},
        {"a new item holds a wildcard",
         Document(3, {Item({0, 2, 1, 5, 3}), Item({0, 3, 1, 5, 3}), Item({1, -1, 0, 0, 0})}), false,
         true, start},
        {"an existing item holds a wildcard",
         Document(2, {Item({-1, 0, 0, 0, 0}), Item({0, 3, 1, 5, 3})}), false, true, start},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMIDIRoutingTable complete = TableOf(start);
        EXPECT_EQ(complete.DeSerialize(*c.document), c.complete);
        CMIDIRoutingTable incremental = TableOf(start);
        EXPECT_EQ(incremental.DeSerialize(CIncrementalView(*c.document)), c.incremental);
        EXPECT_EQ(Contents(incremental), c.after);
        // What a failed complete read leaves behind is not pinned down here, except that no
        // connection may hold a negative field.
        for (const Connection& connection : complete.GetConnections())
            EXPECT_FALSE(connection.HasNegativeField());
    }
}

TEST(MIDIRoutingTable, ACompleteReadStopsAppendingAfterAFailedItem) {
    CMIDIRoutingTable table;
    // c1 lacks four of its fields. c2 is well formed but comes after the failure, so the table
    // ends with c0 alone.
    const auto document =
        Document(3, {Item({1, 0, 0, 0, 0}), {{"sourceType", 2}}, Item({3, 0, 0, 0, 0})});
    EXPECT_FALSE(table.DeSerialize(*document));
    EXPECT_EQ(Contents(table), (std::vector<Fields>{{1, 0, 0, 0, 0}}));

    CMIDIRoutingTable unchanged = TableOf({{1, 1, 1, 1, 1}});
    // An empty document has no connections object: the complete read fails, the incremental one
    // succeeds with nothing to do, and both leave the table as it was.
    EXPECT_FALSE(unchanged.DeSerialize(CMemDataObject()));
    EXPECT_EQ(Contents(unchanged), (std::vector<Fields>{{1, 1, 1, 1, 1}}));
    EXPECT_TRUE(unchanged.DeSerialize(CIncrementalView(CMemDataObject())));
    EXPECT_EQ(Contents(unchanged), (std::vector<Fields>{{1, 1, 1, 1, 1}}));
}

TEST(MIDIRoutingTable, AnIncrementalItemKeepsTheFieldsItLacks) {
    CMIDIRoutingTable table = TableOf({{0, 2, 1, 5, 3}});
    // Holds the channel alone, so 3 becomes 9 and the four endpoint fields stay.
    const auto document = Document(1, {{{"channel", 9}}});
    EXPECT_TRUE(table.DeSerialize(CIncrementalView(*document)));
    EXPECT_EQ(Contents(table), (std::vector<Fields>{{0, 2, 1, 5, 9}}));
}
