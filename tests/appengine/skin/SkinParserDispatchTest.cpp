/*
 * Feeds short documents to CSkinParser and compares the begin and end events its handlers receive,
 * and the messages it logs, with the expected lists. A tag is tried first as a definition, then as
 * a template, then as a registered handler, and what its start did decides where its end goes.
 * Handlers and the context of definitions, templates and variables are put in place before a
 * parse, while several tests change the context or record content from a handler, with an element
 * still open.
 */
#include "SkinParserTestSupport.h"

#include <gtest/gtest.h>

namespace Tovik::AppEngine::Testing {
namespace {

using Events = std::vector<std::string>;

// One document with the parser set up for it. A null setup leaves the parser's own context in
// place. Both lists are compared whole and in order, so an extra event fails a case as much as a
// missing one.
struct DispatchCase {
    const char* name;
    std::function<void(CSkinParser::CParserContext&)> setup;
    const char* root;
    bool reportUnknown;
    const char* document;
    Events events;
    Events messages;
    bool result;
};

TEST(SkinParserDispatch, ElementsTakeTheFirstRuleThatApplies) {
    const auto defineDAsA = [](CSkinParser::CParserContext& context) {
        // The handler of A receives base_type and the defaults too, and the element's own
        // attributes win: y='2' replaces y=0 while x=1 stays.
        context.defines.Define("D", MakeAttributes({{"base_type", "A"}, {"x", "1"}, {"y", "0"}}));
    };
    const auto templateT = [](CSkinParser::CParserContext& context) {
        // The using element's attribute p fills $p$, with 0 as the default. T has a tracing
        // handler as well, so seeing B but no T shows that the template wins.
        AddTemplate(context, "T", {{"B", {{"k", "$p$"}}}, {"/B"}}, {{"p", "0"}});
    };
    const DispatchCase cases[] = {
        {"defined tag takes its base and defaults",
         defineDAsA,
         "",
         true,
         "<D y='2'/>",
         {"<A base_type=A x=1 y=2>", "</A>"},
         {},
         true},
        {"template name also registered as a handler",
         templateT,
         "",
         true,
         "<T p='7'/>",
         {"<B k=7>", "</B>"},
         {},
         true},
        {"a definition takes precedence over a template",
         [&](CSkinParser::CParserContext& context) {
             templateT(context);
             context.defines.Define("T", MakeAttributes({{"base_type", "A"}}));
         },
         "",
         true,
         "<T/>",
         {"<A base_type=A>", "</A>"},
         {},
         true},
        {"root checked once, children still dispatched",
         nullptr,
         "ROOT",
         true,
         "<X><A/><B/></X>",
         {"<A>", "</A>", "<B>", "</B>"},
         {"0:Invalid file: root element must be 'ROOT'"},
         false},
        {"a later root tag is refused",
         nullptr,
         "ROOT",
         true,
         "<ROOT><ROOT><A/></ROOT></ROOT>",
         {"<ROOT>", "<A>", "</A>", "</ROOT>"},
         {"0:Invalid file: 'ROOT' is reserved for root element"},
         false},
        {"unknown tags reported once per start",
         nullptr,
         "",
         true,
         "<U><A/></U>",
         {"<A>", "</A>"},
         {"2:Skipping 'U': unknown tag"},
         true},
        {"unknown tags silent when reporting is off",
         nullptr,
         "",
         false,
         "<U><A/></U>",
         {"<A>", "</A>"},
         {},
         true},
    };
    // In the two ROOT cases the parse goes on after the message and fails at its end: the children
    // of X still arrive, and the inner ROOT is dropped together with its end while its child A is
    // kept.
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        CRecordingHandler trace;
        RegisterTracing(parser, trace, {"A", "B", "T", "ROOT"});
        parser.SetRootElement(c.root);
        parser.SetReportUnknownTags(c.reportUnknown);
        if (c.setup) {
            CSkinParser::CParserContext context(&log);
            c.setup(context);
            parser.SetContext(context);
        }
        EXPECT_EQ(parser.ParseText(c.document), c.result);
        EXPECT_EQ(trace.events, c.events);
        EXPECT_EQ(log.messages, c.messages);
    }
}

// Both handlers append to seen, so "second" alone proves that the earlier registration was
// replaced, not just run first. Null is refused through the return value, both as a tag and as a
// text.
TEST(SkinParserDispatch, LastRegistrationWinsAndNullTagsAreRefused) {
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    std::string seen;
    parser.RegisterBeginElementHandler(
        "A", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
            seen += "first";
            return true;
        }));
    parser.RegisterBeginElementHandler(
        "A", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
            seen += "second";
            return false;
        }));
    EXPECT_FALSE(parser.RegisterBeginElementHandler(
        nullptr,
        new CBeginFunction([](const Containers::IConstNamedAttributes&) { return true; })));
    EXPECT_FALSE(parser.ParseText("<A/>")) << "a failing handler fails the parse";
    EXPECT_EQ(seen, "second");
    EXPECT_FALSE(parser.ParseText(nullptr));
}

// Each instance of R sends A and its end before it starts the next R, so the events count the
// instances: 128 live ones give 2 * 128 = 256 events, and the 129th is refused with a single
// message.
TEST(SkinParserDispatch, TemplateUsingItselfStopsAt128LiveInstances) {
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A"});
    CSkinParser::CParserContext context(&log);
    AddTemplate(context, "R", {{"A"}, {"/A"}, {"R"}, {"/R"}});
    parser.SetContext(context);
    EXPECT_FALSE(parser.ParseText("<R/>"));
    EXPECT_EQ(trace.events.size(), 2u * 128u);
    EXPECT_EQ(log.messages,
              Events{"1:Recursion detected: 'R has been recursively instantiated more than 128 "
                     "times."});
}

// A closing '$' can also open the next name, so "$a$b$" gives 1 and then 2, as "$a$$b$" does with
// a pair for each. An unknown or empty name and a '$' without a partner stay as written.
TEST(SkinParserDispatch, VariablesAreSubstitutedIntoValuesOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"$a$b$", "12"},  {"$a$$b$", "12"}, {"$$", "$$"}, {"$", "$"}, {"x$unknown$", "x$unknown$"},
        {"<$a$>", "<1>"}, {"$a$$", "1$"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        CRecordingHandler trace;
        RegisterTracing(parser, trace, {"A"});
        parser.SetVariable("a", "1");
        parser.SetVariable("b", "2");
        Containers::CNamedAttributes attributes;
        // The name looks like a variable too and must come through untouched. XML allows no '$' in
        // a name, so the element is started directly and not from a document.
        attributes.SetAttribute("$a$", value);
        ASSERT_TRUE(parser.StartElement("A", attributes));
        EXPECT_EQ(trace.events.at(0), std::string("<A $a$=") + expected + ">");
    }
}

// A handler that changes the definitions or templates while an element is open must not change
// where that element's end goes.
TEST(SkinParserDispatch, AnEndUndoesWhatItsStartDid) {
    // Each change would misdirect an end that was looked up afresh: E, opened through its handler,
    // gains a definition or a template, and D, opened as A, loses the definition that led there.
    const std::function<void(CSkinParser&)> changes[] = {
        [](CSkinParser& parser) {
            parser.GetContext().defines.Define("E", MakeAttributes({{"base_type", "A"}}));
        },
        [](CSkinParser& parser) {
            AddTemplate(parser.GetContext(), "E", {{"A"}, {"/A"}});
        },
        [](CSkinParser& parser) { parser.GetContext().defines.Undefine("D"); },
    };
    for (const auto& change : changes) {
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        CRecordingHandler trace;
        RegisterTracing(parser, trace, {"A", "E"});
        parser.RegisterBeginElementHandler(
            "X", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
                change(parser);
                return true;
            }));
        CSkinParser::CParserContext context(&log);
        context.defines.Define("D", MakeAttributes({{"base_type", "A"}}));
        const std::pair<const char*, Events> documents[] = {
            {"<E><X/></E>", {"<E>", "</E>"}},
            {"<D><X/></D>", {"<A base_type=A>", "</A>"}},
        };
        for (const auto& [document, events] : documents) {
            // Set again for each document because the handler of X alters the parser's context:
            // after Undefine in the first document, the second would find no D.
            parser.SetContext(context);
            EXPECT_TRUE(parser.ParseText(document)) << document;
            EXPECT_EQ(trace.Take(), events) << document;
        }
    }
}

// Elements between the start and the end of C are stored already resolved: D has become A with its
// base_type, and $v$ has become 5. C itself is not part of the recording.
TEST(SkinParserDispatch, RecordedContentIsResolvedAndEndsAtItsOwner) {
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A"});
    int owner = 0;
    std::unique_ptr<IParsedTemplate> recorded;
    parser.RegisterBeginElementHandler(
        "C", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
            parser.BeginContentRecording(&owner);
            return true;
        }));
    parser.RegisterEndElementHandler("C", new CEndFunction([&] {
                                         void* ended = nullptr;
                                         recorded.reset(parser.EndContentRecording(ended));
                                         return ended == &owner;
                                     }));
    CSkinParser::CParserContext context(&log);
    context.defines.Define("D", MakeAttributes({{"base_type", "A"}}));
    context.variables.SetAttribute("v", "5");
    parser.SetContext(context);
    ASSERT_TRUE(parser.ParseText("<C><D w='$v$'><A/></D></C>"));
    EXPECT_TRUE(trace.events.empty()) << "recorded elements reach no handler";
    ASSERT_TRUE(recorded);
    CRecordingHandler replay;
    // The instance gets no attributes here, so w=5 has to come from the recording. Continue sends
    // the stored elements to replay.
    const std::unique_ptr<IParsedTemplateInstance> instance(
        recorded->CreateInstance(Containers::CNamedAttributes(), replay));
    EXPECT_TRUE(instance->Continue());
    EXPECT_EQ(replay.events, (Events{"<A base_type=A w=5>", "<A>", "</A>", "</A>"}));
}

// The end of C arrives while both A elements are open, so the parse stops with the recording
// unfinished. The parser must drop it, hand its owner to the callback and be ready for another
// document.
TEST(SkinParserDispatch, AParseStoppedInsideARecordingDiscardsIt) {
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A"});
    // Static storage lets the callback set it without a capture.
    static void* discarded = nullptr;
    int owner = 0;
    parser.RegisterBeginElementHandler(
        "C", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
            parser.BeginContentRecording(&owner, [](void* o) { discarded = o; });
            return true;
        }));
    EXPECT_FALSE(parser.ParseText("<C><A><A></C>"));
    EXPECT_EQ(discarded, &owner);
    EXPECT_FALSE(parser.IsRecordingContent());
    EXPECT_TRUE(parser.ParseText("<A/>"));
    EXPECT_EQ(trace.events, (Events{"<A>", "</A>"}));
}

} // namespace
} // namespace Tovik::AppEngine::Testing

namespace Tovik::AppEngine::Testing {
namespace {

// S runs inside the instance of T and again after it. Inside, $p$ is the instance's 7, ahead of
// the context's variable, while $v$ is no parameter and falls back to 5. Afterwards $p$ is the
// variable, giving var-5.
TEST(SkinParserDispatch, ExpandTextUsesTheInnermostInstanceThenTheVariables) {
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    std::vector<std::string> expanded;
    parser.RegisterBeginElementHandler(
        "S", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
            char* text = nullptr;
            parser.ExpandText("$p$-$v$", text);
            // The caller owns the expanded text, so it is copied before delete[].
            expanded.push_back(text);
            delete[] text;
            return true;
        }));
    CSkinParser::CParserContext context(&log);
    AddTemplate(context, "T", {{"S"}, {"/S"}}, {{"p", "0"}});
    context.variables.SetAttribute("v", "5");
    context.variables.SetAttribute("p", "var");
    parser.SetContext(context);
    ASSERT_TRUE(parser.ParseText("<r><T p='7'/><S/></r>"));
    EXPECT_EQ(expanded, (std::vector<std::string>{"7-5", "var-5"}));
}

} // namespace
} // namespace Tovik::AppEngine::Testing
