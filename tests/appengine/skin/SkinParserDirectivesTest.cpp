/*
 * Parses small skin documents and compares the elements that reach the handlers, and often the
 * log, with what the directives in them should produce. CReader ties a log, a parser and a
 * recording handler together; its Text parses one document and hands over the events, so one
 * reader can parse several documents in turn while its log goes on collecting until a test takes
 * it. Directives leave no events of their own, only their effect on the elements around them. A
 * global test environment redirects the home folder before the first test runs.
 */
#include "SkinParserTestSupport.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::AppEngine::Testing {
namespace {

using Events = std::vector<std::string>;

// The documents folder a parse defines as a variable is created on demand: every test of this
// program sees a home of its own.
class CTemporaryHome : public ::testing::Environment {
public:
    // Only HOME gets a path, the temporary folder; the two XDG variables get null, so that
    // settings of the machine do not decide where the documents folder lies.
    void SetUp() override {
        m_folder = std::make_unique<Tests::CTempFolder>();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
            m_environment.push_back(std::make_unique<Tests::CScopedEnvironment>(
                name, std::string(name) == "HOME" ? m_folder->Path().c_str() : nullptr));
    }
    // The scoped variables go first, so that HOME does not name a folder that has already been
    // removed.
    void TearDown() override {
        m_environment.clear();
        m_folder.reset();
    }
    // Meant for use inside tests, while HOME is set: a std::string cannot be built from the null
    // that getenv returns for an unset variable.
    static std::string Home() { return std::getenv("HOME"); }

private:
    // Declared before the variables, so it is destroyed after them, the same order that TearDown
    // keeps.
    std::unique_ptr<Tests::CTempFolder> m_folder;
    std::vector<std::unique_ptr<Tests::CScopedEnvironment>> m_environment;
};
::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new CTemporaryHome);

// A reader that traces the elements A, B and C.
struct CReader {
    // The body runs once the members below are constructed, so handing out references to parser
    // and trace is fine here. Tags without a handler, such as X, are skipped and reported as
    // unknown.
    CReader() { RegisterTracing(parser, trace, {"A", "B", "C", "R"}); }
    // A parse result other than the expected one is reported with the document and the log, but
    // the events are still returned, so the caller's comparison shows how far the parse got.
    Events Text(const std::string& document, bool expected = true) {
        EXPECT_EQ(parser.ParseText(document.c_str()), expected)
            << document << "\n"
            << ::testing::PrintToString(log.messages);
        return trace.Take();
    }
    // Has to stay above the parser, which is given its address: members are constructed in the
    // order of declaration and destroyed in reverse.
    CTextLog log;
    CSkinParser parser{&log, nullptr};
    CRecordingHandler trace;
};

// The value is written with up to 20 significant digits and without trailing zeros. So 0.1 shows
// the double that is really stored, 0.10000000000000000555, while 2.5 and 6/2 come out short as
// 2.5 and 3.
TEST(SkinParserDirectives, VariableFormulasAreWrittenInTheClassicLocale) {
    struct Case {
        const char* formula;
        const char* text;
    };
    static const Case cases[] = {
        {"1/3", "0.33333333333333331483"},
        {"6/2", "3"},
        {"2.5", "2.5"},
        {"0.1", "0.10000000000000000555"},
        {"-7", "-7"},
        // Beyond int: general notation, never a truncating conversion.
        {"3000000000", "3000000000"},
        {"1/0", "inf"},
    };
    // A new reader for each formula starts with an empty trace and log.
    for (const Case& c : cases) {
        CReader reader;
        EXPECT_EQ(reader.Text(std::string("<R><VARIABLE id='x' formula='") + c.formula +
                              "'/><A v='$x$'/></R>"),
                  (Events{"<R>", std::string("<A v=") + c.text + ">", "</A>", "</R>"}))
            << c.formula;
    }
}

// A later definition of x replaces the earlier one with or without override; the attribute only
// silences the warning. When both are given, formula wins over value, so x ends as 1+1 = 2 and not
// 9.
TEST(SkinParserDirectives, VariableChoicesWarningsAndErrors) {
    CReader reader;
    EXPECT_EQ(reader.Text("<R><VARIABLE id='x' value='1'/><VARIABLE id='x' value='2'/>"
                          "<VARIABLE id='x' value='3' override='1'/>"
                          "<VARIABLE id='x' formula='1+1' value='9' override='true'/>"
                          "<A v='$x$'/></R>"),
              (Events{"<R>", "<A v=2>", "</A>", "</R>"}));
    // The single warning belongs to value='2'. The two definitions after it set override, as '1'
    // and as 'true', and stay silent.
    EXPECT_EQ(reader.log.Take(),
              Events{"1:x variable already in use. New definition will overwrite previous one."});

    // Without a build-time engine a script fails and leaves the variable as it was.
    EXPECT_EQ(reader.Text("<R><VARIABLE id='x' value='1'/>\n"
                          "<VARIABLE id='x' script='\"s\"' formula='2' override='1'/>"
                          "<VARIABLE value='1'/><VARIABLE id='y' formula='1+'/>"
                          "<VARIABLE id='z'/><A v='$x$' z='$z$'/></R>",
                          false),
              (Events{"<R>", "<A v=1 z=$z$>", "</A>", "</R>"}));
    // The script is chosen ahead of the formula, and its failure does not fall back to
    // formula='2': x keeps 1. A variable with neither value nor formula, like z, is not defined
    // and not reported, so $z$ stays as written. The first definition of x gives no warning,
    // although the previous parse had an x too: variables do not carry over. Errors make the parse
    // return false but do not stop it, as A and the end of R still arrive.
    EXPECT_EQ(reader.log.Take(),
              (Events{"0:Line 2: x: no build-time script engine for the script of the variable "
                      "(content)",
                      "0:mandatory id for VARIABLE attribute empty or missing",
                      "0:y:'1+' is an invalid formula."}));
}

// The variable l ends with A, so in C the text $l$ is left as written. A local definition of an
// existing name is different: it overwrites g with a warning, and g is still 2 after the end of A.
TEST(SkinParserDirectives, LocalVariablesLiveUntilTheEndOfTheirElement) {
    CReader reader;
    EXPECT_EQ(reader.Text("<R><VARIABLE id='g' value='1'/>"
                          "<A><LOCAL_VARIABLE id='l' value='L'/><LOCAL_VARIABLE id='g' value='2'/>"
                          "<B l='$l$'/></A><C l='$l$' g='$g$'/></R>"),
              (Events{"<R>", "<A>", "<B l=L>", "</B>", "</A>", "<C g=2 l=$l$>", "</C>", "</R>"}));
    EXPECT_EQ(reader.log.Take(),
              Events{"1:g variable already in use. New definition will overwrite previous one."});
}

TEST(SkinParserDirectives, RepeatMakesOneCopyPerIndex) {
    // One REPEAT placed inside R, the events expected between R's start and end, and the whole
    // log.
    struct Case {
        // The index counts from start, while the sequence number, named after the index with
        // _seq_number added, counts from 0: start='1' gives the pairs 1/0, 2/1 and 3/2. Without
        // index_name the index is called "index". An index_list decides the number of copies
        // itself, so two entries beat count='5', and an empty list makes no copy and no message.
        const char* repeat;
        Events events;
        Events messages;
    };
    const Case cases[] = {
        {"<REPEAT count='3' start='1' index_name='i'><A i='$i$' s='$i_seq_number$'/></REPEAT>",
         {"<A i=1 s=0>", "</A>", "<A i=2 s=1>", "</A>", "<A i=3 s=2>", "</A>"},
         {}},
        {"<REPEAT count='5' index_list='a;b'><A i='$index$' s='$index_seq_number$'/></REPEAT>",
         {"<A i=a s=0>", "</A>", "<A i=b s=1>", "</A>"},
         {"1:REPEAT: index_list attribute overrides count attribute"}},
        {"<REPEAT index_list=''><A/></REPEAT>", {}, {}},
        {"<REPEAT count='2*3'><B/></REPEAT>",
         {"<B>", "</B>", "<B>", "</B>", "<B>", "</B>", "<B>", "</B>", "<B>", "</B>", "<B>", "</B>"},
         {}},
        // The index is computed in 64 bits past the largest int.
        {"<REPEAT count='2' start='2147483647'><A i='$index$'/></REPEAT>",
         {"<A i=2147483647>", "</A>", "<A i=2147483648>", "</A>"},
         {}},
        {"<REPEAT count='2' index_name='o'><REPEAT count='2' index_name='n'>"
         "<A o='$o$' n='$n$'/></REPEAT></REPEAT>",
         {"<A n=0 o=0>", "</A>", "<A n=1 o=0>", "</A>", "<A n=0 o=1>", "</A>", "<A n=1 o=1>",
          "</A>"},
         {}},
        // A local variable at the top of a copy lives for that copy.
        {"<REPEAT count='2'><A v='$v$'/><LOCAL_VARIABLE id='v' value='$index$'/>"
         "<B v='$v$'/></REPEAT>",
         {"<A v=$v$>", "</A>", "<B v=0>", "</B>", "<A v=$v$>", "</A>", "<B v=1>", "</B>"},
         {}},
    };
    for (const Case& c : cases) {
        CReader reader;
        Events expected{"<R>"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        expected.push_back("</R>");
        EXPECT_EQ(reader.Text(std::string("<R>") + c.repeat + "</R>"), expected) << c.repeat;
        // Comparing the whole log also proves silence. In the nested case n is defined anew for
        // each copy of the outer REPEAT, and v for each copy in the last case, without an "already
        // in use" warning.
        EXPECT_EQ(reader.log.messages, c.messages) << c.repeat;
    }
}

// X turns into A while it is defined and is an unknown tag after UNDEFINE. T is replayed with its
// default p=d and then with p=q. The unload inside its body runs on each replay and is refused
// with a warning, which is why the second use still works; the unload after it does remove T.
TEST(SkinParserDirectives, DefinitionsAndTemplates) {
    CReader reader;
    EXPECT_EQ(reader.Text("<R><DEFINE><X base_type='A' k='1'/></DEFINE><X/>"
                          "<UNDEFINE><X/></UNDEFINE><X/>"
                          "<TEMPLATE id='T' p='d'><B p='$p$'/><TEMPLATE_UNLOAD template_id='T'/>"
                          "</TEMPLATE><T/>\n<T p='q'/>"
                          "<TEMPLATE_UNLOAD template_id='T'/><TEMPLATE_UNLOAD template_id='N'/>"
                          "<TEMPLATE_UNLOAD/><T/></R>"),
              (Events{"<R>", "<A base_type=A k=1>", "</A>", "<B p=d>", "</B>", "<B p=q>", "</B>",
                      "</R>"}));
    // The messages are counted one by one and not compared as a whole, so whatever else is logged,
    // for instance for the unload of N or the one without an id, does not matter here.
    const Events messages = reader.log.Take();
    const Events expected{"1:Line 1:'T: TEMPLATE_UNLOAD directive ignored. Cannot undefine a "
                          "template from within itself.",
                          "1:Line 2:'T: TEMPLATE_UNLOAD directive ignored. Cannot undefine a "
                          "template from within itself."};
    // The unknown X and T after their removal are reported as unknown tags.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), expected[0]), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), expected[1]), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "2:Skipping 'X': unknown tag"), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "2:Skipping 'T': unknown tag"), 1);
}

// Replays reuse attribute sets: an element's set stays its own while its handler replays the
// same template again, and a tree with the placeholder pauses there as one without it does not.
TEST(SkinParserDirectives, ReplayedElementsKeepTheirAttributesThroughNestedReplays) {
    CReader reader;
    Events seen;
    // Lets only the first A start a replay. The replayed template contains an A as well, so
    // without the flag the handler would call itself without end.
    bool nested = false;
    // Takes the place of the tracing handler that CReader registered for A, which is why A is
    // missing from the events below and shows up in seen instead.
    reader.parser.RegisterBeginElementHandler(
        "A", new CBeginFunction([&](const Containers::IConstNamedAttributes& attributes) {
            // Copied as a string before the nested replay; a kept pointer might show the changed
            // value and hide the very mistake looked for.
            const std::string before = attributes.GetAttribute("v");
            if (!nested) {
                nested = true;
                reader.parser.ParseTextContent("<T p='inner'/>");
            }
            // Reads the same set again after the nested replay. Had the replay reused it, the
            // first element would show "outer>inner".
            seen.push_back(before + ">" + attributes.GetAttribute("v") + "," +
                           attributes.GetAttribute("w"));
            return true;
        }));
    reader.parser.RegisterEndElementHandler("A", new CEndFunction([] { return true; }));
    EXPECT_EQ(reader.Text("<R><TEMPLATE id='T' p=''><B><A v='$p$' w='x'/></B>"
                          "<C q='$p$'><TEMPLATE_INNER_CONTENT/></C></TEMPLATE>"
                          "<T p='outer'><B k='in'/></T><T p='last'/></R>"),
              (Events{"<R>", "<B>", "<B>", "</B>", "<C q=inner>", "</C>", "</B>", "<C q=outer>",
                      "<B k=in>", "</B>", "</C>", "<B>", "</B>", "<C q=last>", "</C>", "</R>"}));
    // The inner element comes first because it finishes while the handler of the outer one is
    // still waiting in ParseTextContent.
    EXPECT_EQ(seen, (Events{"inner>inner,x", "outer>outer,x", "last>last,x"}));
}

// A parse takes back the templates of the last one that it defines alike; whatever changed in
// between is read as written, as a reader that never saw the earlier parse reads it.
TEST(SkinParserDirectives, TemplatesReadAgainReplayAsWritten) {
    // S is the same in each document, and only the part after it changes. T is used at the end of
    // each one, so a body left over from an earlier parse would show in the events.
    const auto document = [](const char* changing) {
        return std::string("<R><TEMPLATE id='S' p='d'><A v='$p$'><B w='1'/></A></TEMPLATE>") +
               changing + "<S/><S p='x'/><T q='y'/></R>";
    };
    // The first two are identical. The third changes the body of T, the fourth its default and
    // body, and the fifth puts a new template U in front of a T that has become empty.
    const std::vector<std::string> documents{
        document("<TEMPLATE id='T' q=''><C k='$q$'>text<B/></C></TEMPLATE>"),
        document("<TEMPLATE id='T' q=''><C k='$q$'>text<B/></C></TEMPLATE>"),
        document("<TEMPLATE id='T' q=''><C k='2'>text<B/><A/></C></TEMPLATE>"),
        document("<TEMPLATE id='T' q='z'><C>other</C></TEMPLATE>"),
        document("<TEMPLATE id='U'><C/></TEMPLATE><TEMPLATE id='T'/>"),
    };
    // Reads all the documents one after the other, while a fresh reader sees just one. The first
    // result is compared with written-out events, so that the later comparisons of two readers
    // start from a known outcome.
    CReader again;
    EXPECT_EQ(again.Text(documents[0]),
              (Events{"<R>", "<A v=d>", "<B w=1>", "</B>", "</A>", "<A v=x>", "<B w=1>", "</B>",
                      "</A>", "<C k=y>", "<B>", "</B>", "</C>", "</R>"}));
    for (std::size_t i = 1; i < documents.size(); ++i) {
        SCOPED_TRACE(documents[i]);
        CReader fresh;
        EXPECT_EQ(again.Text(documents[i]), fresh.Text(documents[i]));
    }
}

// Covers which file the built-in variables name, when INCLUDE_ONCE skips a file, and what a
// missing file does.
TEST(SkinParserDirectives, IncludesReadFilesOnceOrAgain) {
    Tests::CTempFolder folder;
    // While the part is read, $_FILE_$ and $_DIR_$ name the part and its folder. The A after the
    // first include shows main.xml again, so they are set back when the include ends.
    folder.MakeFile("sub/part.xml", "<B f='$_FILE_$' d='$_DIR_$'/>");
    folder.MakeFile(
        "main.xml",
        "<R><INCLUDE file='sub/part.xml'/><A f='$_FILE_$'/>"
        "<INCLUDE_ONCE file='sub/part.xml'/><INCLUDE_ONCE file='sub/./part.xml'/>"
        "<INCLUDE_ONCE file='sub/Part.xml' ignore_missing='true'/>"
        "<INCLUDE file='none.xml' ignore_missing='true'/><INCLUDE content='&lt;C/&gt;'/></R>");
    CReader reader;
    ASSERT_TRUE(reader.parser.ParseFile((folder / "main.xml").c_str()))
        << ::testing::PrintToString(reader.log.messages);
    // The '>' inside the path string closes the expected event. The attribute d comes first
    // because the recorder sorts by name.
    const std::string part = "<B d=" + folder.Path() + "/sub/ f=" + folder / "sub/part.xml>";
    // The part appears twice: once for INCLUDE and once for the two INCLUDE_ONCE together. A plain
    // INCLUDE does not use up the single reading, and "sub/./part.xml" counts as the same file.
    // Content given as an attribute is parsed like a file, which yields C.
    EXPECT_EQ(reader.trace.Take(), (Events{"<R>", part, "</B>", "<A f=" + folder / "main.xml>",
                                           "</A>", part, "</B>", "<C>", "</C>", "</R>"}));

    // Letter case counts; "TRUE" is not "true".
    folder.MakeFile("other.xml",
                    "<R><INCLUDE_ONCE file='sub/part.xml'/><INCLUDE_ONCE file='SUB/part.xml' "
                    "ignore_missing='TRUE'/></R>");
    // INCLUDE_ONCE starts afresh with each parse, as the part is read again here. The missing file
    // makes the result false, yet the rest of the document is still delivered up to the end of R.
    EXPECT_FALSE(reader.parser.ParseFile((folder / "other.xml").c_str()));
    EXPECT_EQ(reader.trace.Take(), (Events{"<R>", part, "</B>", "</R>"}));
    // The log was not taken after the first file, so a single entry also shows that main.xml gave
    // no messages, not even for its two missing files with ignore_missing='true'.
    EXPECT_EQ(reader.log.Take(), Events{"0:" + folder / "SUB/part.xml: file does not exist"});
}

// No document defines these names; the parser provides them. The three program folders all give
// /opt, and the documents path lies under the temporary home, so the result does not depend on the
// user running the tests.
TEST(SkinParserDirectives, BuiltInVariablesAreDefinedForEveryParse) {
    CReader reader;
    EXPECT_EQ(reader.Text("<A s='$_SYSTEM_TYPE_$' a='$_PROCESSOR_ARCHITECTURE_$' "
                          "p='$_PROGRAM_FILES_PATH_$' x='$_PROGRAM_FILES_PATH_X86_$' "
                          "y='$_PROGRAM_FILES_PATH_X64_$' d='$_USER_DOCUMENTS_PATH_$'/>"),
              (Events{"<A a=x64 d=" + CTemporaryHome::Home() +
                          "/Documents p=/opt s=Windows x=/opt y=/opt>",
                      "</A>"}));
}

} // namespace
} // namespace Tovik::AppEngine::Testing
