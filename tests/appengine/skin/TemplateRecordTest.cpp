/*
 * Records templates through a parser, writes the resulting map to memory or XML, reads it into a
 * fresh parser and compares what the two replay. The comparison works on the ordered list of
 * events an instance sends to its handler, so attributes, text runs and pauses are checked
 * together. The malformed cases skip the parser and write records by hand with nested callbacks,
 * which lets an announced count disagree with the entries present. They check the result of the
 * read, whether the template stays in the map and how much was allocated.
 */
#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/TemplateParser.h"

#include "RecordingHandler.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/AllocationCounter.h"
#include "support/HandMadeRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using namespace Tovik::Serialization;
using Tovik::Testing::CEntries;
using Events = std::vector<std::string>;

namespace {

// Everything one instance of the template replays, pausing included ("|" marks a pause).
Events Replay(IParsedTemplatesMap& map, const char* name, Attributes call = {}) {
    IParsedTemplate* found = map.GetTemplate(name);
    // A missing template becomes an ordinary one-entry list, so the caller's comparison fails with
    // a readable value instead of dereferencing null.
    if (!found)
        return {"(missing)"};
    CRecordingHandler handler;
    // The handler is declared before the instance that was given it, so the instance is destroyed
    // first.
    std::unique_ptr<IParsedTemplateInstance> instance(
        found->CreateInstance(MakeAttributes(call), handler));
    // Continue returns true once the replay is done, so each false is one pause. The limit of ten
    // turns an instance that never finishes into a mismatch instead of a hang.
    for (int i = 0; i < 10 && !instance->Continue(); ++i)
        handler.events.push_back("|");
    return handler.events;
}

// Being void lets this use ASSERT_TRUE, but a failed assertion only returns from here and the
// calling test carries on.
void RecordSample(CTemplateParser& parser) {
    ASSERT_TRUE(parser.BeginTemplate(MakeAttributes({{"id", "frame"}, {"w", "5"}})));
    // "A" holds a placeholder and a value with characters that XML must escape. It is still open
    // at the inner content marker, so a replay pauses inside it, before "B".
    Record(parser, {{"A", {{"width", "$w$"}, {"k", "a & <b>"}}},
                    {"TEMPLATE_INNER_CONTENT"},
                    {"/TEMPLATE_INNER_CONTENT"},
                    {"B"},
                    {"C"},
                    {"/C"},
                    {"/B"},
                    {"/A"}});
    parser.EndTemplate();
    // A second template, without attributes or a pause, whose id the round trip test also defines
    // in the reading parser.
    ASSERT_TRUE(parser.BeginTemplate(MakeAttributes({{"id", "flat"}})));
    Record(parser, {{"X"}, {"/X"}});
    parser.EndTemplate();
}

// A node written by hand: "name", "contentNode", "attributes" (empty), "childrenCount" and the
// children the function writes.
CEntries Node(const char* name, std::function<void(IWriteDataStream&)> children, int count) {
    // Captured by value because the callback runs after this function has returned. For the name
    // only the pointer is copied, so it must be a literal or something else that lives as long.
    return CEntries([=](IWriteDataStream& node) {
        node.WriteString("name", name);
        node.WriteBool("contentNode", false);
        node.WriteObject("attributes", CEntries([](IWriteDataStream& a) {
                             a.WriteObject("namedValues", CEntries([](IWriteDataStream& v) {
                                               v.WriteInt("itemCount", 0);
                                           }));
                         }));
        // Written as given and not derived from what the children callback writes, so a case can
        // announce -1 or INT_MAX children.
        node.WriteInt("childrenCount", count);
        children(node);
    });
}

CEntries Leaf(const char* name) {
    return Node(
        name, [](IWriteDataStream&) {}, 0);
}

// A chain of nested "N" nodes, levels deep below the one written.
CEntries Chain(int levels) {
    if (levels == 0)
        return Leaf("N");
    // The next level is built only when this node is written. Chain(2) gives a root, its child0
    // and that node's child0: three nodes, two of them below the root.
    return Node(
        "N", [levels](IWriteDataStream& s) { s.WriteObject("child0", Chain(levels - 1)); }, 1);
}

// A record of one template "t" whose root is the given node.
CEntries OneTemplate(CEntries root, int itemsCount = 1) {
    return CEntries([=](IWriteDataStream& record) {
        // Only item0 is ever written, so any count other than 1 makes the record disagree with
        // itself.
        record.WriteInt("itemsCount", itemsCount);
        record.WriteObject("item0", CEntries([=](IWriteDataStream& item) {
                               item.WriteString("name", "t");
                               item.WriteObject("value", root);
                           }));
    });
}

} // namespace

TEST(TemplateRecord, RoundTripsThroughMemoryAndXml) {
    CTemplateParser parser("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    RecordSample(parser);
    // The w of the call replaces the template's default of 5, so width reads 7.
    const Events frame = Replay(parser.GetTemplatesMap(), "frame", {{"w", "7"}});
    ASSERT_EQ(frame, (Events{"<A k=a & <b> width=7>", "|", "<B>", "<C>", "</C>", "</B>", "</A>"}));

    CMemDataObject memory;
    ASSERT_TRUE(parser.GetTemplatesMap().Serialize(memory));
    CXmlDataObject document("Templates", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(document.WriteObject("templates", parser.GetTemplatesMap()));
    char* text = nullptr;
    // ToString hands over an array that the caller releases with delete[], done below once it has
    // been parsed.
    ASSERT_TRUE(document.ToString(text));
    CXmlDataObject parsed("Root", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(parsed.Parse(text));
    delete[] text;

    // The first pass reads the record from memory, the second the one that went through XML text.
    // Each starts with a new parser, so nothing carries over.
    for (bool xml : {false, true}) {
        CTemplateParser read("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
        // A template already present keeps its definition.
        ASSERT_TRUE(read.BeginTemplate(MakeAttributes({{"id", "flat"}})));
        Record(read, {{"OWN"}, {"/OWN"}});
        read.EndTemplate();
        IParsedTemplatesMap& map = read.GetTemplatesMap();
        EXPECT_TRUE(xml ? parsed.ReadObject("templates", map) : map.DeSerialize(memory)) << xml;
        EXPECT_EQ(Replay(map, "frame", {{"w", "7"}}), frame) << xml;
        // Without a w in the call the width is 5, which shows that the default was stored with the
        // template.
        EXPECT_EQ(Replay(map, "frame"),
                  (Events{"<A k=a & <b> width=5>", "|", "<B>", "<C>", "</C>", "</B>", "</A>"}))
            << xml;
        // The record's own "flat" would replay as <X>, so this shows it was passed over while
        // "frame" from the same record was added.
        EXPECT_EQ(Replay(map, "flat"), (Events{"<OWN>", "</OWN>"})) << xml;
    }
}

TEST(TemplateRecord, CharacterDataIsKeptInRunsAndStored) {
    CTemplateParser parser("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    ASSERT_TRUE(parser.BeginTemplate(MakeAttributes({{"id", "label"}})));
    // Text ahead of the first element is replayed as an event of its own.
    parser.AddText("lead ");
    Record(parser, {{"text", {{"x", "$x$"}}}});
    // Pieces of one run are joined.
    parser.AddText("a < ");
    parser.AddText("b");
    // The element ends the run, so both pieces arrive as the single event 'a < b' before <tspan>.
    Record(parser, {{"tspan"}, {"/tspan"}});
    // Variables are replaced in attribute values but not in text: x becomes 1 in <text x=1> while
    // this run stays '$x$'.
    parser.AddText("$x$");
    // An empty piece adds nothing to the run and makes no event.
    parser.AddText("");
    Record(parser, {{"/text"}});
    parser.EndTemplate();
    const Events expected{"'lead '",  "<text x=1>", "'a < b'", "<tspan>",
                          "</tspan>", "'$x$'",      "</text>"};
    EXPECT_EQ(Replay(parser.GetTemplatesMap(), "label", {{"x", "1"}}), expected);

    CMemDataObject memory;
    ASSERT_TRUE(parser.GetTemplatesMap().Serialize(memory));
    CTemplateParser read("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    ASSERT_TRUE(read.GetTemplatesMap().DeSerialize(memory));
    EXPECT_EQ(Replay(read.GetTemplatesMap(), "label", {{"x", "1"}}), expected);
    // A copy keeps the runs too.
    CTemplateParser copy("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    copy.CopyTemplates(parser);
    EXPECT_EQ(Replay(copy.GetTemplatesMap(), "label", {{"x", "1"}}), expected);
}

TEST(TemplateRecord, MalformedRecordsAreRefusedWithoutRunningAway) {
    const int limit = ReaderLimits::kMaxElementDepth;
    // The result of the read and the fate of "t" are separate because a failed read can keep what
    // came before the failure: with two items announced and one present the read fails, yet "t" is
    // in the map.
    struct Case {
        const char* what;
        CEntries record;
        bool expected;
        bool templateKept;
    };
    const Case cases[] = {
        {"nesting at the limit", OneTemplate(Chain(limit)), true, true},
        {"nesting one level past the limit", OneTemplate(Chain(limit + 1)), false, false},
        {"negative childrenCount",
         OneTemplate(Node(
             "N", [](IWriteDataStream&) {}, -1)),
         false, false},
        {"huge childrenCount",
         OneTemplate(Node(
             "N", [](IWriteDataStream& s) { s.WriteObject("child0", Leaf("C")); }, INT_MAX)),
         false, false},
        {"more children announced than present",
         OneTemplate(Node(
             "N",
             [](IWriteDataStream& s) {
                 // child1 is left out, so the three announced children break off at a gap although
                 // a later one exists.
                 s.WriteObject("child0", Leaf("C"));
                 s.WriteObject("child2", Leaf("C"));
             },
             3)),
         false, false},
        {"a child missing its count",
         OneTemplate(Node(
             "N",
             [](IWriteDataStream& s) {
                 // The child has a name but no childrenCount, and the whole template is refused
                 // for it.
                 s.WriteObject("child0",
                               CEntries([](IWriteDataStream& c) { c.WriteString("name", "C"); }));
             },
             1)),
         false, false},
        {"a run of text announcing children",
         OneTemplate(Node(
             "N",
             [](IWriteDataStream& s) {
                 // The text entry makes this node a run of text, which may not have children.
                 s.WriteString("text", "t");
                 s.WriteObject("child0", Leaf("C"));
             },
             1)),
         false, false},
        {"negative itemsCount", OneTemplate(Leaf("N"), -1), false, false},
        {"huge itemsCount", OneTemplate(Leaf("N"), INT_MAX), false, true},
        {"more items announced than present", OneTemplate(Leaf("N"), 2), false, true},
    };
    for (const Case& c : cases) {
        CMemDataObject stored;
        c.record.Serialize(stored);
        CTemplateParser parser("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
        bool read = false;
        std::size_t allocations = 0;
        {
            // The counter lives only around the read, so building the record and the parser is not
            // counted. The total is copied out before the scope ends.
            Tovik::Testing::CAllocationCounter counter;
            read = parser.GetTemplatesMap().DeSerialize(stored);
            allocations = counter.GetCount();
        }
        EXPECT_EQ(read, c.expected) << c.what;
        EXPECT_EQ(parser.GetTemplatesMap().GetTemplate("t") != nullptr, c.templateKept) << c.what;
        // Proportional to the entries present (the deepest chain), never to an announced count.
        EXPECT_LT(allocations, 20000u) << c.what;
    }
}
