/*
 * Exercises what the parser does with the world around a document: paths and variables of the file
 * being read, error messages, cached file checks, the build-time script, and writing elements back
 * as XML. Temporary folders supply real files, while a parser subclass and a fake script engine
 * record the calls made to them. The writer tests parse a document, compare or search the text
 * left in m_xml, and feed that text to a second writer to show that it is still valid input.
 */
#include "SkinParserTestSupport.h"
#include "appengine/skin/reader/SkinParserToXmlString.h"
#include "core/files/TempFolder.h"
#include "support/FakeScriptEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace Tovik::AppEngine::Testing {
namespace {

using Events = std::vector<std::string>;
using Tovik::Testing::CFakeScriptEngine;

bool StartsWith(const std::string& text, const std::string& prefix) {
    // For a text shorter than the prefix, compare looks at what there is and reports a difference,
    // so no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::string& text, const std::string& suffix) {
    // The length check must come first: with a longer suffix the unsigned subtraction would wrap
    // and compare would throw.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(SkinParserFiles, FileAndFolderVariablesFollowTheFileBeingRead) {
    Tests::CTempFolder folder;
    folder.MakeFile("skin/main.xml", "<A f='$_FILE_$' d='$_DIR_$'/>");
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A"});
    // A relative path with '\' separators, against the current directory.
    parser.SetCurrentDirectory(folder.Path().c_str());
    ASSERT_TRUE(parser.ParseFile("skin\\.\\main.xml")) << ::testing::PrintToString(log.messages);
    // The backslashes and the '.' step are gone from both values, and $_DIR_$ ends with a slash,
    // which folder.Path() lacks. Attributes are listed by name, so d precedes f.
    EXPECT_EQ(trace.Take(),
              (Events{"<A d=" + folder.Path() + "/skin/ f=" + folder.Path() + "/skin/main.xml>",
                      "</A>"}));
    EXPECT_STREQ(parser.GetCurrentDirectory(), "") << "a whole parse ends with no directory";
    EXPECT_EQ(parser.GetCurrentLine(), 0);
}

TEST(SkinParserFiles, XmlErrorsCarryTheirLineAndFile) {
    Tests::CTempFolder folder;
    folder.MakeFile("broken.xml", "<A>\n<B></A>");
    folder.MakeFolder("folder.xml");
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    // Without this the unknown tags A and B would be logged ahead of the XML error, which is
    // expected as the first message.
    parser.SetReportUnknownTags(false);
    EXPECT_FALSE(parser.ParseFile((folder / "broken.xml").c_str()));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_TRUE(StartsWith(log.messages[0], "0:Fatal error line 2: ")) << log.messages[0];
    EXPECT_TRUE(EndsWith(log.messages[0], " (broken.xml)")) << log.messages[0];

    // Empties the log so that messages[0] belongs to the next parse, which fails because XML
    // allows one root element.
    log.Take();
    EXPECT_FALSE(parser.ParseText("<A/><B/>"));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_TRUE(StartsWith(log.messages[0], "0:Fatal error line 1: ")) << log.messages[0];

    const std::pair<std::string, const char*> refused[] = {
        {folder / "none.xml", ": file does not exist"},
        {folder / "folder.xml", ": not a regular file, not read"}};
    for (const auto& [path, message] : refused) {
        log.Take();
        EXPECT_FALSE(parser.ParseFile(path.c_str()));
        EXPECT_EQ(log.messages, Events{"0:" + path + message});
    }
}

// Counts the questions that reach the file system.
class CCountingParser : public CSkinParser {
public:
    using CSkinParser::CSkinParser;
    // Mutable because the const IsExistingFile adds to it.
    mutable std::vector<std::string> asked;
    std::vector<std::string> existing;

protected:
    bool IsExistingFile(const char* path) const override {
        asked.push_back(path);
        return std::find(existing.begin(), existing.end(), path) != existing.end();
    }
};

// Three rounds of four calls lead to just two questions: an empty or null path is answered without
// asking, and a negative answer is kept like a positive one, so adding /b.png later changes
// nothing.
TEST(SkinParserFiles, FileExistsAsksTheFileSystemOncePerPath) {
    CTextLog log;
    CCountingParser parser(&log, nullptr);
    parser.existing = {"/a.png"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(parser.FileExists("/a.png"));
        EXPECT_FALSE(parser.FileExists("/b.png"));
        EXPECT_FALSE(parser.FileExists(""));
        EXPECT_FALSE(parser.FileExists(nullptr));
    }
    parser.existing.push_back("/b.png");
    EXPECT_FALSE(parser.FileExists("/b.png")) << "answers are never refreshed";
    EXPECT_EQ(parser.asked, (Events{"/a.png", "/b.png"}));

    Tests::CTempFolder folder;
    folder.MakeFile("f.txt");
    CSkinParser real(&log, nullptr);
    EXPECT_TRUE(real.FileExists((folder / "f.txt").c_str()));
    EXPECT_FALSE(real.FileExists(folder.Path().c_str())) << "a folder is no file";
}

TEST(SkinParserFiles, BuildTimeScriptOfTheRootElement) {
    const char* document = "<ROOT build_time_script_include='s/f.as'>\n<A/></ROOT>";
    {
        // With no engine factory the script cannot run: one message names its line and full path,
        // and ROOT and A still give their four events.
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        CRecordingHandler trace;
        RegisterTracing(parser, trace, {"A", "ROOT"});
        parser.SetRootElement("ROOT");
        parser.SetCurrentDirectory("/skins");
        EXPECT_TRUE(parser.ParseText(document)) << "without an engine the parse goes on";
        EXPECT_EQ(trace.events.size(), 4u);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_TRUE(StartsWith(log.messages[0], "1:line 1: ")) << log.messages[0];
        EXPECT_NE(log.messages[0].find("/skins/s/f.as"), std::string::npos);
    }
    // The file reaches the engine before its module is built, once per parse.
    auto script = std::make_shared<CFakeScriptEngine::Script>();
    CFakeScriptEngine::SetBuildTimeScript(script);
    CTextLog log;
    CSkinParser parser(&log, &CFakeScriptEngine::CreateBuildTimeEngine);
    // The script is set only while the parser is constructed, yet the calls below are recorded in
    // it, so the engine has to pick it up in the constructor.
    CFakeScriptEngine::SetBuildTimeScript(nullptr);
    parser.SetRootElement("ROOT");
    parser.SetCurrentDirectory("/skins");
    EXPECT_TRUE(parser.ParseText(document));
    // The parser is still alive here, so Shutdown belongs to the parse and not to the destructor.
    EXPECT_EQ(script->calls,
              (Events{"Init(1,1)", "AddScriptFile(/skins/s/f.as)", "BuildModule()", "Shutdown()"}));
}

TEST(SkinParserFiles, UnclaimedElementsAreWrittenBackAsXml) {
    CTextLog log;
    CSkinParserToXmlString writer(&log, nullptr);
    ASSERT_TRUE(writer.ParseText("<svg width=\"10\"><path d=\"M0\"/></svg>"));
    EXPECT_STREQ(writer.m_xml, "<svg width=\"10\">\n<path d=\"M0\">\n</path>\n</svg>\n");
    EXPECT_EQ(log.messages,
              (Events{"2:Skipping 'svg': unknown tag", "2:Skipping 'path': unknown tag"}));

    // A value holding a control byte and markup still gives text that parses.
    CSkinParserToXmlString escaping(&log, nullptr);
    // XML 1.0 has no way to write the byte 0x01, not even as a character reference, so the writer
    // cannot simply escape it. The markup characters must survive two rounds of writing and
    // reading.
    escaping.SetVariable("v", "a\x01<\"&'>");
    ASSERT_TRUE(escaping.ParseText("<p d=\"$v$\"/>"));
    CSkinParserToXmlString again(&log, nullptr);
    EXPECT_TRUE(again.ParseText(escaping.m_xml)) << escaping.m_xml;
    EXPECT_NE(std::string(again.m_xml).find("&lt;&quot;&amp;&apos;&gt;"), std::string::npos)
        << again.m_xml;
}

// Character data is written where it stood (an svg's texts), escaped, also when it comes from a
// template or a repeat; text inside DEFINE is no content of anything.
TEST(SkinParserFiles, CharacterDataIsWrittenBackWhereItStood) {
    CTextLog log;
    // The writer puts a line break after a tag unless text touches it, so the space before g is
    // kept as it stood. A line break within text becomes &#x0A;, which tells it apart from the
    // writer's own. In the template case $v$ stays as written, since variables are not replaced in
    // character data.
    const struct {
        const char* source;
        const char* xml;
    } cases[] = {
        {"<svg><text x=\"1\">a &lt; b &amp; c</text> <g/></svg>",
         "<svg>\n<text x=\"1\">a &lt; b &amp; c</text> <g>\n</g>\n</svg>\n"},
        {"<svg><text>one<tspan>two</tspan>\nthree</text></svg>",
         "<svg>\n<text>one<tspan>two</tspan>&#x0A;three</text>\n</svg>\n"},
        {"<R><TEMPLATE id=\"t\"><text>$v$ &amp; hi</text></TEMPLATE><t v=\"x\"/></R>",
         "<R>\n<text>$v$ &amp; hi</text>\n</R>\n"},
        {"<R><REPEAT count=\"2\"><tspan>a</tspan></REPEAT></R>",
         "<R>\n<tspan>a</tspan>\n<tspan>a</tspan>\n</R>\n"},
        {"<R><DEFINE><X>ignored</X></DEFINE>kept</R>", "<R>kept</R>\n"},
    };
    for (const auto& test : cases) {
        CSkinParserToXmlString writer(&log, nullptr);
        writer.SetReportUnknownTags(false);
        ASSERT_TRUE(writer.ParseText(test.source)) << test.source;
        EXPECT_STREQ(writer.m_xml, test.xml) << test.source;
        // What was written parses again (its line breaks then read as text).
        CSkinParserToXmlString again(&log, nullptr);
        again.SetReportUnknownTags(false);
        EXPECT_TRUE(again.ParseText(writer.m_xml)) << writer.m_xml;
    }
}

} // namespace
} // namespace Tovik::AppEngine::Testing
