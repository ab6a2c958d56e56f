/*
 * Checks how template definitions are recorded and later replayed as element events. A definition
 * goes in through BeginTemplate, then element and text calls, then EndTemplate; it is looked up in
 * the parser's map, and CreateInstance joins it with a caller's attributes and the handler that
 * receives the events. Continue replays up to the next placeholder and returns false there, or
 * true once the end is reached. The expected events are written out, taken from ExpandParameters
 * or produced by a parser with no history.
 */
#include "appengine/skin/reader/TemplateParser.h"

#include "RecordingHandler.h"
#include "appengine/skin/reader/ParsedTemplate.h"
#include "core/log/MemMessageLog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::CoreUtilities::CMemMessageLog;
using Events = std::vector<std::string>;

namespace {

// GoogleTest builds a new fixture for every test, so templates, messages and events do not carry
// over from one test to the next.
class TemplateParser : public ::testing::Test {
protected:
    // Opens the template id with the given defaults, records the tags and closes it.
    void Define(const char* id, Attributes defaults, std::initializer_list<Tag> body) {
        auto attributes = MakeAttributes(defaults);
        attributes.SetAttribute("id", id);
        // A failed ASSERT leaves only this helper: the test that called it goes on, without the
        // template.
        ASSERT_TRUE(parser.BeginTemplate(attributes));
        Record(parser, body);
        parser.EndTemplate();
    }

    // The caller owns the instance. The call attributes are a temporary that is gone when this
    // returns, while the replay starts later, so the instance has to keep the values it needs. An
    // unknown id gives a test failure and null; the check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<IParsedTemplateInstance> Use(const char* id, Attributes call = {}) {
        IParsedTemplate* found = parser.GetTemplatesMap().GetTemplate(id);
        EXPECT_NE(found, nullptr);
        return std::unique_ptr<IParsedTemplateInstance>(
            found ? found->CreateInstance(MakeAttributes(call), handler) : nullptr);
    }

    // Lists the message types in the order logged; in these tests 0 goes with an error and 1 with
    // a warning.
    std::vector<int> Types() const {
        std::vector<int> types;
        for (const auto& message : log.GetMessages())
            types.push_back(message.type);
        return types;
    }

    // Declared before the parser, which is given its address: members are destroyed in reverse
    // order, so the log outlives the parser.
    CMemMessageLog log;
    CTemplateParser parser{"TEMPLATE", "TEMPLATE_INNER_CONTENT", &log};
    CRecordingHandler handler;
};

} // namespace

TEST_F(TemplateParser, ReplaysWithTheCallersParametersOverTheDefaults) {
    // The call below sets b to 2 over the default 9 and leaves a at 1, so "$a$-$b$" replays as
    // "1-2"; size is not in the call and keeps 10. The events list the attributes by name, not in
    // the order written here.
    Define("knob", {{"a", "1"}, {"b", "9"}, {"size", "10"}},
           {{"KNOB", {{"value", "$a$-$b$"}, {"size", "$size$"}, {"$a$", "$id$"}}},
            {"LABEL", {{"text", "$unknown$ and $extra$"}}},
            {"/LABEL"},
            {"/KNOB"}});
    const auto instance = Use("knob", {{"b", "2"}, {"extra", "x"}});
    EXPECT_TRUE(instance->Continue()); // no placeholder: everything at once
    // Call values replace defaults, extra call attributes become parameters, unknown names and
    // the definition's id stay as written, and attribute names are never substituted.
    EXPECT_EQ(handler.Take(), (Events{"<KNOB $a$=$id$ size=10 value=1-2>",
                                      "<LABEL text=$unknown$ and x>", "</LABEL>", "</KNOB>"}));
    // Continuing past the end is allowed: it reports completion again and sends nothing.
    EXPECT_TRUE(instance->Continue());
    EXPECT_TRUE(handler.Take().empty());

    // ExpandParameters hands over a new[] array that the caller frees, and it still works after
    // the replay has ended. Here a gives 1 and b gives 2, while the unknown c keeps its
    // delimiters.
    char* expanded = nullptr;
    instance->ExpandParameters("$a$$b$$c$", expanded);
    EXPECT_STREQ(expanded, "12$c$");
    delete[] expanded;
}

// A replay splits each value at its delimiters once; what it makes of a value must be what the
// substitution of a text makes of it (ExpandParameters), however the delimiters fall.
TEST_F(TemplateParser, ReplayedValuesSubstituteAsTextsDo) {
    // The values vary which "$" opens a name and which closes one: in "$a$b$" the middle one could
    // be taken for either. Others have a lone or doubled "$", unknown names, an empty value, or
    // many parameters in a row.
    const char* const values[] = {"$a$b$",
                                  "$a$$b$",
                                  "$$",
                                  "$$a$",
                                  "$a",
                                  "a$",
                                  "$",
                                  "x$a$y",
                                  "$unknown$a$",
                                  "$a$$$",
                                  "$ab$",
                                  "$a$-$b$c",
                                  "$a$unknown$",
                                  "$b$$a$$b$",
                                  "$e$$e$",
                                  "$e$a$",
                                  "",
                                  "plain",
                                  "$a$$a$$a$$a$$a$$a$$a$$a$"};
    int index = 0;
    for (const char* value : values) {
        // A name can be defined only once in a parser, so every value gets an id of its own: t0,
        // t1 and so on.
        const std::string id = "t" + std::to_string(index++);
        // The default of b is itself a text with delimiters, so the comparison also covers whether
        // a substituted value is expanded again; e is empty, so "$e$$e$" covers parameters that
        // add no characters.
        Define(id.c_str(), {{"a", "1"}, {"b", "$a$"}, {"e", ""}}, {{"X", {{"v", value}}}, {"/X"}});
        const auto instance = Use(id.c_str());
        EXPECT_TRUE(instance->Continue());
        char* expanded = nullptr;
        instance->ExpandParameters(value, expanded);
        EXPECT_EQ(handler.Take(), (Events{std::string("<X v=") + expanded + ">", "</X>"})) << value;
        delete[] expanded;
    }
}

TEST_F(TemplateParser, PausesAtANestedPlaceholderAndClosesTheAncestorsAfterIt) {
    // The placeholder lies two levels deep, so A and B are still open at the pause and their end
    // tags have to wait for the second Continue. D follows as a second top-level element, which
    // shows that the replay does not stop when the first one closes.
    Define("frame", {},
           {{"A"},
            {"B"},
            {"TEMPLATE_INNER_CONTENT"},
            {"/TEMPLATE_INNER_CONTENT"},
            {"/B"},
            {"C"},
            {"/C"},
            {"/A"},
            {"D"},
            {"/D"}});
    const auto instance = Use("frame");
    EXPECT_FALSE(instance->Continue());
    EXPECT_EQ(handler.Take(), (Events{"<A>", "<B>"}));
    // The caller's inner markup would be read here, inside B.
    EXPECT_TRUE(instance->Continue());
    EXPECT_EQ(handler.Take(), (Events{"</B>", "<C>", "</C>", "</A>", "<D>", "</D>"}));
}

TEST_F(TemplateParser, ASecondPlaceholderIsWarnedAndReplayedAsAnElement) {
    Define("twice", {},
           {{"TEMPLATE_INNER_CONTENT"},
            {"/TEMPLATE_INNER_CONTENT"},
            {"TEMPLATE_INNER_CONTENT", {{"k", "v"}}},
            {"/TEMPLATE_INNER_CONTENT"}});
    // The warning comes while the definition is recorded, before any use of it.
    ASSERT_EQ(log.GetMessages().size(), 1u);
    EXPECT_EQ(log.GetMessages()[0].type, 1);
    EXPECT_STREQ(log.GetMessages()[0].text,
                 "TEMPLATE_INNER_CONTENT: cannot be used multiple times within a TEMPLATE");
    const auto instance = Use("twice");
    // The first placeholder opens the body, so the replay pauses before it has sent anything; the
    // second no longer pauses and arrives with its attribute.
    EXPECT_FALSE(instance->Continue());
    EXPECT_TRUE(handler.Take().empty());
    EXPECT_TRUE(instance->Continue());
    EXPECT_EQ(handler.Take(),
              (Events{"<TEMPLATE_INNER_CONTENT k=v>", "</TEMPLATE_INNER_CONTENT>"}));
}

TEST_F(TemplateParser, WithoutALogEveryPlaceholderPauses) {
    CTemplateParser silent("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    ASSERT_TRUE(silent.BeginTemplate(MakeAttributes({{"id", "t"}})));
    Record(silent, {{"TEMPLATE_INNER_CONTENT"},
                    {"/TEMPLATE_INNER_CONTENT"},
                    {"X"},
                    {"/X"},
                    {"TEMPLATE_INNER_CONTENT"},
                    {"/TEMPLATE_INNER_CONTENT"}});
    silent.EndTemplate();
    std::unique_ptr<IParsedTemplateInstance> instance(
        silent.GetTemplatesMap().GetTemplate("t")->CreateInstance(MakeAttributes({}), handler));
    // Two placeholders make two pauses: the first call stops at once, the second sends X and stops
    // again, and only the third reaches the end.
    EXPECT_FALSE(instance->Continue());
    EXPECT_FALSE(instance->Continue());
    EXPECT_EQ(handler.Take(), (Events{"<X>", "</X>"}));
    EXPECT_TRUE(instance->Continue());
}

TEST_F(TemplateParser, ANestedDefinitionIsRecordedAsElementsWithItsOwnPlaceholder) {
    auto outer = MakeAttributes({{"id", "outer"}});
    ASSERT_TRUE(parser.BeginTemplate(outer));
    // The calls are made one by one, not through Record, so that the results of EndElement can be
    // checked. The id holds a parameter, so each use of the outer template can define an inner one
    // under another name: n=1 gives inner_1.
    parser.BeginElement("TEMPLATE", MakeAttributes({{"id", "inner_$n$"}}));
    parser.BeginElement("TEMPLATE_INNER_CONTENT", MakeAttributes({}));
    EXPECT_FALSE(parser.EndElement("TEMPLATE_INNER_CONTENT"));
    // The nested definition's end tag is told apart from the outer one.
    EXPECT_TRUE(parser.EndElement("TEMPLATE"));
    parser.EndTemplate();
    EXPECT_TRUE(log.GetMessages().empty());

    const auto instance = Use("outer", {{"n", "1"}});
    EXPECT_TRUE(instance->Continue()); // depth 1: the placeholder is an ordinary element
    EXPECT_EQ(handler.Take(), (Events{"<TEMPLATE id=inner_1>", "<TEMPLATE_INNER_CONTENT>",
                                      "</TEMPLATE_INNER_CONTENT>", "</TEMPLATE>"}));
}

TEST_F(TemplateParser, RefusedDefinitionsRecordNothing) {
    // Without "id": an error, and the body goes nowhere.
    EXPECT_FALSE(parser.BeginTemplate(MakeAttributes({{"x", "1"}})));
    Record(parser, {{"LOST"}, {"/LOST"}});
    // EndTemplate is called after a refused definition too, and the parser is then ready for the
    // next one.
    parser.EndTemplate();
    // A second definition of a name: an error, and the first one stays.
    Define("t", {}, {{"FIRST"}, {"/FIRST"}});
    EXPECT_FALSE(parser.BeginTemplate(MakeAttributes({{"id", "t"}})));
    Record(parser, {{"SECOND"}, {"/SECOND"}});
    parser.EndTemplate();

    // One error for each refusal: the missing id first, then the repeated name.
    EXPECT_EQ(Types(), (std::vector<int>{0, 0}));
    EXPECT_STREQ(log.GetMessages()[0].text, "id attribute missing in template definition.");
    EXPECT_STREQ(log.GetMessages()[1].text, "'t': template already defined.");
    EXPECT_TRUE(Use("t")->Continue());
    EXPECT_EQ(handler.Take(), (Events{"<FIRST>", "</FIRST>"}));

    // Without a log the same refusals report success.
    CTemplateParser silent("TEMPLATE", "", nullptr);
    // Without a log the result does not tell a refusal from a success, so a caller that needs to
    // know has to give the parser a log.
    EXPECT_TRUE(silent.BeginTemplate(MakeAttributes({})));
    EXPECT_TRUE(silent.BeginTemplate(MakeAttributes({{"id", "a"}})));
    silent.EndTemplate();
    EXPECT_TRUE(silent.BeginTemplate(MakeAttributes({{"id", "a"}})));
}

TEST_F(TemplateParser, InstancesAreCountedAndCopiesStartAtZero) {
    Define("t", {{"a", "1"}}, {{"X", {{"v", "$a$"}}}, {"/X"}});
    IParsedTemplate* source = parser.GetTemplatesMap().GetTemplate("t");
    auto first = Use("t");
    auto second = Use("t");
    // The count is of instances alive now, not of uses made: it falls again as they are destroyed.
    EXPECT_EQ(source->GetInstancesCount(), 2);

    CTemplateParser copy("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    // The copy holds template objects of its own, with defaults and body, so instances made from
    // one side do not change the count of the other.
    copy.CopyTemplates(parser);
    IParsedTemplate* copied = copy.GetTemplatesMap().GetTemplate("t");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetInstancesCount(), 0);
    {
        // This instance lives only to the end of the block, so the count checked after it is back
        // at zero.
        std::unique_ptr<IParsedTemplateInstance> there(
            copied->CreateInstance(MakeAttributes({}), handler));
        EXPECT_EQ(copied->GetInstancesCount(), 1);
        EXPECT_EQ(source->GetInstancesCount(), 2);
        EXPECT_EQ(there->GetTemplate(), copied);
        // The call passes no attributes, so v=1 can only come from the default that was copied
        // along.
        EXPECT_TRUE(there->Continue());
        EXPECT_EQ(handler.Take(), (Events{"<X v=1>", "</X>"}));
    }
    EXPECT_EQ(copied->GetInstancesCount(), 0);
    first.reset();
    second.reset();
    EXPECT_EQ(source->GetInstancesCount(), 0);
}

TEST_F(TemplateParser, RemovedTemplatesGoToTheCaller) {
    Define("t", {}, {});
    EXPECT_EQ(parser.GetTemplatesMap().RemoveTemplate("absent"), nullptr);
    // RemoveTemplate gives up ownership, so the result has to be deleted by whoever asked; for an
    // unknown name it is null and nothing is removed.
    std::unique_ptr<IParsedTemplate> removed(parser.GetTemplatesMap().RemoveTemplate("t"));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(parser.GetTemplatesMap().GetTemplate("t"), nullptr);
    // The name is free again.
    EXPECT_TRUE(parser.CreateTemplate("t", MakeAttributes({})));

    // Removing the template being recorded ends its recording: nothing is recorded into it
    // afterwards.
    Record(parser, {{"OPEN"}});
    // The template is destroyed while OPEN is still unclosed in it. The parser must let go of it
    // here, or the tags that follow would be recorded into freed memory.
    delete parser.GetTemplatesMap().RemoveTemplate("t");
    Record(parser, {{"LATER"}, {"/LATER"}, {"/OPEN"}});
    parser.EndTemplate();
    // A complete definition afterwards shows that the interrupted one left no open element or
    // recording state behind.
    Define("u", {}, {{"U"}, {"/U"}});
    EXPECT_TRUE(Use("u")->Continue());
    EXPECT_EQ(handler.Take(), (Events{"<U>", "</U>"}));
}

namespace {

using TakeBackAttributes = std::vector<std::pair<const char*, const char*>>;

// A tag kept in a table (a start tag, "/TAG" for an end tag, "'text" for character data).
struct STakeBackTag {
    const char* name;
    TakeBackAttributes attributes = {};
};

// The pairs are kept in vectors, which own them, so the cases can be stored, copied and edited;
// the pointers in them lead to string literals, which live as long as the program.
Tovik::Containers::CNamedAttributes MakeTakeBackAttributes(const TakeBackAttributes& pairs) {
    Tovik::Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetAttribute(name, value);
    return attributes;
}

struct STemplateTakeBackCase {
    const char* what;
    TakeBackAttributes firstDefaults;
    std::vector<STakeBackTag> first;
    TakeBackAttributes secondDefaults;
    std::vector<STakeBackTag> second;
    // Says whether the second definition must get the very same template object back. It depends
    // on the defaults alone: a changed body still keeps the object.
    bool sameRoot; // the definition's own attributes read as before
};

// Records the definition "t" and replays it once, "|" where it pauses at the placeholder.
const IParsedTemplate* DefineAndReplayForTakeBack(CTemplateParser& parser,
                                                  const TakeBackAttributes& defaults,
                                                  const std::vector<STakeBackTag>& body,
                                                  CRecordingHandler& handler) {
    auto attributes = MakeTakeBackAttributes(defaults);
    attributes.SetAttribute("id", "t");
    EXPECT_TRUE(parser.BeginTemplate(attributes));
    for (const STakeBackTag& tag : body) {
        // The first character picks the call, and name + 1 skips that mark: "'ab" adds the text
        // "ab", "/B" ends B.
        if (tag.name[0] == '\'')
            parser.AddText(tag.name + 1);
        else if (tag.name[0] == '/')
            parser.EndElement(tag.name + 1);
        else
            parser.BeginElement(tag.name, MakeTakeBackAttributes(tag.attributes));
    }
    parser.EndTemplate();
    IParsedTemplate* found = parser.GetTemplatesMap().GetTemplate("t");
    // The call always sets p, so "$p$" replays as "call" whatever the default is, or without one.
    // A case that differs only in its defaults therefore shows in the returned pointer, not in the
    // events.
    const std::unique_ptr<IParsedTemplateInstance> instance(
        found->CreateInstance(MakeAttributes({{"p", "call"}}), handler));
    // The limit of four pauses ends the loop even if Continue never returned true, so such an
    // error fails the comparison and does not hang the test.
    for (int pauses = 0; !instance->Continue() && pauses < 4; ++pauses)
        handler.events.emplace_back("|");
    // The parser still owns the template; the pointer serves to compare identity.
    return found;
}

} // namespace

// A definition read again after the last parse was put aside takes its template back when it
// reads as it did; otherwise it records what a fresh recorder would, wherever the two part.
TEST_F(TemplateParser, ADefinitionReadAgainReplaysAsAFreshRecording) {
    // The entries are numbered from 0 for the edits below: 1 and 2 are the text "abc" in two
    // pieces, 3 to 6 are B around the placeholder, 9 and 10 are C.
    const std::vector<STakeBackTag> body{{"A", {{"v", "$p$"}, {"w", "1"}}},
                                         {"'ab"},
                                         {"'c"},
                                         {"B", {{"k", "x"}}},
                                         {"TEMPLATE_INNER_CONTENT"},
                                         {"/TEMPLATE_INNER_CONTENT"},
                                         {"/B"},
                                         {"'tail"},
                                         {"/A"},
                                         {"C"},
                                         {"/C"}};
    // Returns a copy of body with erase entries removed from index at and the new ones put in
    // their place. For example, edited(9, 2, {}) drops C, and edited(11, 0, ...) appends after the
    // last entry.
    const auto edited = [&](std::size_t at, std::size_t erase, std::vector<STakeBackTag> insert) {
        std::vector<STakeBackTag> copy = body;
        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at),
                   copy.begin() + static_cast<std::ptrdiff_t>(at + erase));
        copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
        return copy;
    };
    // The edits fall at different depths and positions, so the second recording parts from the
    // first at its start, in its text, inside B or only at its end. "text in other pieces" splits
    // "abc" as "a" and "bc", which must count as the same text.
    const std::vector<STemplateTakeBackCase> cases{
        {"unchanged", {{"p", "d"}}, body, {{"p", "d"}}, body, true},
        {"text in other pieces",
         {{"p", "d"}},
         body,
         {{"p", "d"}},
         edited(1, 2, {{"'a"}, {"'bc"}}),
         true},
        {"another default", {{"p", "d"}}, body, {{"p", "e"}}, body, false},
        {"one default more", {{"p", "d"}}, body, {{"p", "d"}, {"q", "1"}}, body, false},
        {"a value", {}, body, {}, edited(3, 1, {{"B", {{"k", "y"}}}}), true},
        {"an attribute less", {}, body, {}, edited(0, 1, {{"A", {{"v", "$p$"}}}}), true},
        {"a tag", {}, body, {}, edited(9, 2, {{"D"}, {"/D"}}), true},
        {"text cut short", {}, body, {}, edited(1, 2, {{"'ab"}}), true},
        {"text longer", {}, body, {}, edited(1, 2, {{"'abcd"}}), true},
        {"text other", {}, body, {}, edited(1, 2, {{"'ax"}}), true},
        {"text dropped", {}, body, {}, edited(1, 2, {}), true},
        {"text added", {}, body, {}, edited(3, 0, {{"'new"}}), true},
        {"a child less", {}, body, {}, edited(9, 2, {}), true},
        {"a child more", {}, body, {}, edited(11, 0, {{"E"}, {"/E"}}), true},
        {"a nested child more", {}, body, {}, edited(6, 0, {{"E"}, {"/E"}}), true},
        {"no placeholder", {}, body, {}, edited(4, 2, {}), true},
        {"body emptied", {}, body, {}, {}, true},
        {"body filled", {}, {}, {}, body, true},
    };
    for (const STemplateTakeBackCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Each case starts with an empty parser, so only its own first definition can be taken
        // back.
        CTemplateParser again{"TEMPLATE", "TEMPLATE_INNER_CONTENT", &log};
        CRecordingHandler firstEvents;
        const IParsedTemplate* first =
            DefineAndReplayForTakeBack(again, entry.firstDefaults, entry.first, firstEvents);
        // This empties the map, so "t" can be defined again without the "already defined" error,
        // but the old templates stay available for a matching definition to take back.
        again.RetireTemplates();
        EXPECT_EQ(again.GetTemplatesMap().GetTemplate("t"), nullptr);
        CRecordingHandler secondEvents;
        const IParsedTemplate* second =
            DefineAndReplayForTakeBack(again, entry.secondDefaults, entry.second, secondEvents);
        // Only the addresses are compared; first is not read after its template was retired.
        EXPECT_EQ(second == first, entry.sameRoot);

        // A parser with no earlier definitions gives the expected events, so the cases need no
        // written-out lists.
        CTemplateParser fresh{"TEMPLATE", "TEMPLATE_INNER_CONTENT", &log};
        CRecordingHandler freshEvents;
        DefineAndReplayForTakeBack(fresh, entry.secondDefaults, entry.second, freshEvents);
        EXPECT_EQ(secondEvents.events, freshEvents.events);
        // Replayed once more, the template taken back and changed still replays the same.
        CRecordingHandler repeated;
        // A second instance of the same template, with the same call attributes, shows that the
        // first replay did not alter what was recorded.
        const std::unique_ptr<IParsedTemplateInstance> instance(
            again.GetTemplatesMap().GetTemplate("t")->CreateInstance(
                MakeAttributes({{"p", "call"}}), repeated));
        for (int pauses = 0; !instance->Continue() && pauses < 4; ++pauses)
            repeated.events.emplace_back("|");
        EXPECT_EQ(repeated.events, freshEvents.events);
    }
    // The log is shared by all cases, so this one check covers every definition in them: no
    // repeated name and no second placeholder was reported.
    EXPECT_TRUE(log.GetMessages().empty());
}
