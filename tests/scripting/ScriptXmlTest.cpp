/*
 * Checks the scripts' XML functions by building or parsing trees in script and returning them as
 * text. The fixture compiles the helpers into a module, among them Describe, which flattens a tree
 * into one line, and RoundTrip, which writes a parsed tree and parses it again. The tests go from
 * exact output to the trees the writers refuse, the release of cyclic and very long trees, files
 * and mutated input. Where memory matters, the script drops its handles first and the test then
 * runs the collector and reads its statistics.
 */
#include "ScriptTestSupport.h"
#include "core/files/TempFolder.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace as = Tovik::AngelScriptEngine;

// A tree as one line: elements as name{attributes}[children], texts as #text, comments as !text.
constexpr const char* kXmlTestHelpers = R"(
string Describe(XmlNode@ n) {
    if (n is null) return "null";
    if (n.type == kXmlText) return "#" + n.name;
    if (n.type == kXmlComment) return "!" + n.name;
    string s = n.name + "{";
    array<string>@ keys = n.attributes.getKeys();
    keys.sortAsc();
    for (uint i = 0; i < keys.length(); ++i) {
        string v;
        bool isText = n.attributes.get(keys[i], v);
        s += (i > 0 ? "," : "") + keys[i] + "=" + (isText ? v : "?");
    }
    s += "}[";
    for (uint i = 0; i < n.childNodes.length(); ++i)
        s += (i > 0 ? "," : "") + Describe(n.childNodes[i]);
    return s + "]";
}
XmlNode@ Element(const string &in name) {
    XmlNode n;
    n.name = name;
    return n;
}
// A chain of elements of the given depth, the deepest holding a text.
XmlNode@ Chain(int depth) {
    XmlNode@ root = Element("d");
    XmlNode@ current = root;
    for (int i = 1; i < depth; ++i) {
        XmlNode@ child = Element("d");
        current.childNodes.insertLast(child);
        @current = child;
    }
    XmlNode text;
    text.type = kXmlText;
    text.name = "end";
    current.childNodes.insertLast(text);
    return root;
}
string RoundTrip(const string &in text) {
    XmlNode@ tree = XmlParse(text);
    if (tree is null) return "null";
    string written;
    if (!XmlWrite(tree, written)) return "unwritable";
    string again = Describe(XmlParse(written));
    return again == Describe(tree) ? "same" : "differs: " + written;
}
string g_fuzzText;
)";

// XmlWrite puts this in front of the root element, so the expected texts below begin with it.
constexpr const char* kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// The same scripts against an engine with native calls and one with the generic forms.
class ScriptXml : public as::Testing::TKeptChecksSuite<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(GetParam() ? engine.InitGeneric(&log, true, false)
                               : engine.Init(&log, true, false));
        // A loaded machine may take a while to build the long chain.
        as::SScriptLimits limits;
        // Evaluate swaps out only the default deadline, so a value here that differs from it stays
        // in force for every Run.
        limits.timeBudgetMs = 60'000;
        engine.SetScriptLimits(limits);
        ASSERT_TRUE(engine.AddScriptCode("xml", kXmlTestHelpers, &log, 0));
        ASSERT_TRUE(engine.Build(&log));
    }
    std::string Run(const std::string& body) { return as::Testing::Evaluate(engine, body.c_str()); }
    // The reference points into the module's own memory, so it is good only while the module built
    // in SetUp stands. The name must match the global declared at the end of the helpers.
    std::string& FuzzText() {
        AngelScript::asIScriptModule* module = engine.GetScriptEngine()->GetModuleByIndex(0);
        const int index = module->GetGlobalVarIndexByName("g_fuzzText");
        return *static_cast<std::string*>(
            module->GetAddressOfGlobalVar(static_cast<AngelScript::asUINT>(index)));
    }

    as::Testing::CRecordingLog log;
    as::Testing::CGenericCallsEngine engine;
};

// Attributes are written in byte order, so C comes before a and b. An attribute with an empty name
// or a value that is not a string is left out, as is a child that is null or of an unknown type;
// the same unknown type on the root makes the whole write fail. Text that is not well formed, or
// empty, parses to null.
TEST_P(ScriptXml, ParsesAndWritesAsTheDocumentSays) {
    struct SCase {
        const char* script;
        std::string expected;
    };
    // A std::string, so that the literals below can be appended to it with +.
    const std::string declaration = kXmlDeclaration;
    const SCase cases[] = {
        {R"(return Describe(XmlParse("""<a x="1">t<!--c--><b/></a>"""));)", "a{x=1}[#t,!c,b{}[]]"},
        {R"(return Describe(XmlParse("<a><b></a>")) + Describe(XmlParse(""));)", "nullnull"},
        {R"(return Describe(XmlParse("<!--before--><r/>"));)", "r{}[]"},
        {R"(XmlNode@ e = Element("e"); string s; bool ok = XmlWrite(e, s); return ok + s;)",
         "true" + declaration + "<e/>"},
        {R"(XmlNode@ e = Element("e"); e.attributes["b"] = "2"; e.attributes["a"] = "1";)"
         R"( e.attributes["C"] = "3"; string s; XmlWrite(e, s, true); return s;)",
         declaration + R"(<e C="3" a="1" b="2"/>)"},
        {R"(XmlNode@ e = Element("e"); e.attributes["n"] = 5; e.attributes[""] = "x";)"
         R"( e.attributes["k"] = "v"; string s; XmlWrite(e, s); return s;)",
         declaration + R"(<e k="v"/>)"},
        {R"(XmlNode@ e = Element("e"); e.childNodes.insertLast(null);)"
         R"( e.childNodes.insertLast(Element("c")); string s; XmlWrite(e, s); return s;)",
         declaration + "<e><c/></e>"},
        // An out parameter reaches the call as a fresh string, which a refused write leaves empty.
        {R"(XmlNode@ e = Element("e"); e.type = XmlNodeType(7); string s = "kept";)"
         R"( bool ok = XmlWrite(e, s); return ok + "[" + s + "]";)",
         "false[]"},
        {R"(XmlNode@ e = Element("e"); XmlNode@ odd = Element("odd"); odd.type = XmlNodeType(7);)"
         R"( e.childNodes.insertLast(odd); string s; XmlWrite(e, s); return s;)",
         declaration + "<e/>"},
        {R"(XmlNode@ e = Element("e"); e.attributes["v"] = "a&b"; string s; XmlWrite(e, s);)"
         R"( string v; XmlParse(s).attributes.get("v", v); return s + "|" + v;)",
         declaration + R"(<e v="a&amp;b"/>|a&b)"},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.script);
        EXPECT_EQ(Run(entry.script), entry.expected);
    }
}

// Three kinds of tree are refused: too deep, cyclic, and shared so often that the output explodes.
// The last one has only 41 nodes, but each level names the next one twice, so written out it would
// hold 2^40 of the deepest element, about a million million.
TEST_P(ScriptXml, TreesThatCouldNotBeReadBackAreNotWritten) {
    // The deepest tree the parser reads back is written; one level more is refused.
    EXPECT_EQ(Run("string s; bool ok = XmlWrite(Chain(98), s);"
                  " return ok + \",\" + (XmlParse(s) !is null);"),
              "true,true");
    // The answer is "false" with nothing after it because s is still empty after the refusal.
    EXPECT_EQ(Run("string s; bool ok = XmlWrite(Chain(99), s); return ok + s;"), "false");
    // A node reachable from its own children: refused by both writers, freed by the collector.
    const Tovik::Tests::CTempFolder folder;
    const std::string file = folder / "cycle.xml";
    EXPECT_EQ(
        Run("XmlNode@ a = Element(\"a\"); XmlNode@ b = Element(\"b\"); a.childNodes.insertLast(b);"
            " b.childNodes.insertLast(a); string s;"
            " return XmlWrite(a, s) + s + XmlWriteFile(a, \"" +
            file + "\");"),
        "falsefalse");
    // The refusal must come before the file is created, so opening it for reading fails.
    EXPECT_FALSE(std::ifstream(file).good());
    // A refusal leaves nothing behind in the nodes: the tree writes once its cycle is broken.
    EXPECT_EQ(
        Run("XmlNode@ a = Element(\"a\"); XmlNode@ b = Element(\"b\"); a.childNodes.insertLast(b);"
            " b.childNodes.insertLast(Element(\"c\")); b.childNodes.insertLast(a); string s;"
            " bool first = XmlWrite(a, s); b.childNodes.removeLast(); bool second = XmlWrite(a, s);"
            " return first + \",\" + second;"),
        "false,true");
    // By now the scripts have ended and hold no handles, but the nodes of the first cycle still
    // hold each other, so reference counts alone cannot free them.
    AngelScript::asIScriptEngine& scriptEngine = *engine.GetScriptEngine();
    scriptEngine.GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    AngelScript::asUINT live = 0;
    AngelScript::asUINT detected = 0;
    scriptEngine.GetGCStatistics(&live, nullptr, &detected);
    // A detected count above zero shows that the collector really met a cycle; a live count of
    // zero shows that nothing it tracks was left behind.
    EXPECT_GT(detected, 0u);
    EXPECT_EQ(live, 0u);
    // A node shared by both children of its parent, level after level, would double the
    // document at every level: refused before it stalls the thread.
    EXPECT_EQ(Run("XmlNode@ top = Element(\"t\"); XmlNode@ current = top;"
                  " for (int i = 0; i < 40; ++i) { XmlNode@ shared = Element(\"s\");"
                  " current.childNodes.insertLast(shared); current.childNodes.insertLast(shared);"
                  " @current = shared; } string s; return \"\" + XmlWrite(top, s);"),
              "false");
}

// Releasing the root releases its child, which releases the next, and so on. Done by plain
// recursion, 100,000 levels could exhaust the stack, so reaching the end of this test is itself
// part of the check.
TEST_P(ScriptXml, ALongChainIsReleasedWithoutDeepRecursion) {
    if (GetParam())
        GTEST_SKIP() << "the calling convention plays no part";
    // Clearing current first leaves the chain hanging from root alone, so clearing root then lets
    // go of all of it at once.
    EXPECT_EQ(Run("XmlNode@ root = Element(\"r\"); XmlNode@ current = root;"
                  " for (int i = 0; i < 100000; ++i) { XmlNode@ c = Element(\"c\");"
                  " current.childNodes.insertLast(c); @current = c; }"
                  " @current = null; @root = null; return \"built\";"),
              "built");
    engine.GetScriptEngine()->GarbageCollect(AngelScript::asGC_FULL_CYCLE);
    AngelScript::asUINT live = 0;
    engine.GetScriptEngine()->GetGCStatistics(&live);
    EXPECT_EQ(live, 0u);
}

TEST_P(ScriptXml, FilesAreReadAndWrittenWithinBounds) {
    const Tovik::Tests::CTempFolder folder;
    const std::string file = folder / "tree.xml";
    // The answer is "true" from the write followed by the tree read back, e{}[c{}[]]. The file is
    // indented, yet no #text shows up, so the blanks between elements do not become nodes.
    EXPECT_EQ(Run("XmlNode@ e = Element(\"e\"); e.childNodes.insertLast(Element(\"c\"));"
                  " return \"\" + XmlWriteFile(e, \"" +
                  file + "\") + Describe(XmlParseFile(\"" + file + "\"));"),
              "truee{}[c{}[]]");
    std::stringstream written;
    written << std::ifstream(file).rdbuf();
    // Unlike the XmlWrite results above, the file has a line break after the declaration and an
    // indent of four spaces per level.
    EXPECT_EQ(written.str(), std::string(kXmlDeclaration) + "\n<e>\n    <c/>\n</e>\n");
    // Only regular files are read: a pipe would block the thread, a device would never end.
    const std::string fifo = folder / "pipe.xml";
    // Nobody opens the pipe for writing, so a plain open for reading would wait forever. The pipe,
    // the endless device and the missing file must each give null.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Run("return Describe(XmlParseFile(\"" + fifo +
                  "\")) + Describe(XmlParseFile(\"/dev/zero\"))"
                  " + Describe(XmlParseFile(\"" +
                  (folder / "missing.xml") + "\"));"),
              "nullnullnull");
}

TEST_P(ScriptXml, MutatedTextsParseToNothingOrToTreesThatWriteBack) {
    if (GetParam())
        GTEST_SKIP() << "the calling convention plays no part";
    // The seed holds one of each thing a mutation can damage: attributes, an entity, a text, a
    // comment, nested and empty elements, and a text after the last child.
    const std::string seed = R"(<root a="1" b="x&amp;y"><child k="v">text<!--note--><leaf/>)"
                             R"(</child><child/>tail</root>)";
    Tovik::Testing::CMutator mutator;
    for (Tovik::Testing::CFuzzBudget budget; budget.Next();) {
        FuzzText() = mutator.MutateRepeatedly(seed, 3);
        // "null" means the parser refused the text, "same" that the written tree parsed back to an
        // equal description. "unwritable" or "differs" would mean the parser accepted a tree the
        // writer cannot carry, and fails the test.
        const std::string outcome = Run("return RoundTrip(g_fuzzText);");
        ASSERT_TRUE(outcome == "null" || outcome == "same") << FuzzText() << " -> " << outcome;
    }
}

// Bool() yields false and true, so each test runs once with native calls and once with the generic
// forms, apart from those that skip the latter.
INSTANTIATE_TEST_SUITE_P(CallingConventions, ScriptXml, ::testing::Bool());

} // namespace
