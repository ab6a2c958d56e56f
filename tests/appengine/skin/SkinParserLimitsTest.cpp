#include "SkinParserTestSupport.h"
#include "core/files/TempFolder.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

namespace Tovik::AppEngine::Testing {
namespace {

std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// The text count times, each "$+" replaced by the copy's number plus one, then each "$" by its
// number ("$$" stands for a "$" of the text).
std::string Numbered(const std::string& text, int first, int count) {
    std::string result;
    for (int i = first; i < first + count; ++i) {
        for (std::size_t c = 0; c < text.size(); ++c) {
            if (text[c] != '$')
                result += text[c];
            else if (c + 1 < text.size() && text[c + 1] == '$')
                result += text[++c];
            else if (c + 1 < text.size() && text[c + 1] == '+')
                result += std::to_string(i + 1), ++c;
            else
                result += std::to_string(i);
        }
    }
    return result;
}

bool Contains(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& message : messages)
        if (message.find(part) != std::string::npos)
            return true;
    return false;
}

// Hostile documents: each is refused with an error naming its line and document, within
// bounded time, and nothing outside the test folder is opened (an external reference names a
// pipe there, which would block whoever opened it).
TEST(SkinParserLimits, HostileDocumentsAreRefusedWithTheirLine) {
    Tests::CTempFolder folder;
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    folder.MakeFile("big.xml");
    std::filesystem::resize_file(folder / "big.xml", 17u * 1024u * 1024u);
    folder.MakeFile("self.xml", "<R>\n<INCLUDE file='self.xml'/></R>");
    folder.MakeFile("a.xml", "<R><INCLUDE file='b.xml'/></R>");
    folder.MakeFile("b.xml", "<S>\n\n<INCLUDE file='a.xml'/></S>");
    // Just within the size of a document, and read at once: its error comes first.
    folder.MakeFile("fifteen.xml", "<X>&e;" + std::string(15u * 1024u * 1024u, 'x') + "</X>");

    const std::string chain = "<!ENTITY a 'xxxxxxxxxx'>" + [] {
        std::string levels;
        for (char c = 'b'; c <= 'i'; ++c)
            levels += std::string("<!ENTITY ") + c + " '" +
                      Repeat(std::string("&") + static_cast<char>(c - 1) + ";", 10) + "'>";
        return levels;
    }();
    struct Case {
        std::string document; // a text, or "file:" and a file of the folder
        std::string error;    // a part of the expected error
    };
    const Case cases[] = {
        {Repeat("<A>", 100000) + Repeat("</A>", 100000),
         "0:Line 1: elements nested too deep: reading stopped (content)"},
        // Recorded bodies count too: their elements reach no handler.
        {"<R><TEMPLATE id='T'>\n" + Repeat("<A>", 100000) + Repeat("</A>", 100000) +
             "</TEMPLATE></R>",
         "0:Line 2: elements nested too deep: reading stopped (content)"},
        {"<!DOCTYPE R [" + chain + "]>\n<R v='&i;'/>", "0:Line 1: entity expands too far"},
        {"<!DOCTYPE R [<!ENTITY w '" + std::string(100000, 'w') + "'>]>\n<R v='" +
             Repeat("&w;", 100) + "'/>",
         "0:Line 1: entity expands too far"},
        // Past the expansions a document may make: short entities, so that the text they would
        // make without the bound (32,000 characters) passes no other bound that would stop it.
        {"<!DOCTYPE R [<!ENTITY w '" + std::string(16, 'w') + "'>]>\n<R v='" + Repeat("&w;", 2000) +
             "'/>",
         "line 2: "},
        {"<!DOCTYPE R [<!ENTITY e SYSTEM '" + pipe + "'>]>\n<R>&e;</R>",
         "0:Line 2: external entity '" + pipe + "' refused: reading stopped (content)"},
        {"<!DOCTYPE R [<!ENTITY e SYSTEM 'http://127.0.0.1:1/e'>]>\n<R>&e;</R>",
         "external entity 'http://127.0.0.1:1/e' refused"},
        {"file:big.xml", folder / "big.xml: file too large, not read"},
        {"<R>\n<INCLUDE file='" + folder / "big.xml'/></R>", folder / "big.xml: file too large"},
        {"file:pipe", pipe + ": not a regular file, not read"},
        {"<R>\n<INCLUDE file='" + pipe + "'/></R>", pipe + ": not a regular file, not read"},
        {"<R>\n<INCLUDE file='/dev/zero'/></R>", "/dev/zero: not a regular file, not read"},
        {"file:self.xml", "0:Line 2: " +
                              folder / "self.xml: the document includes itself, "
                                       "not read (" +
                              folder / "self.xml)"},
        {"file:a.xml", "0:Line 3: " + folder / "a.xml: the document includes itself"},
        {"<R><VARIABLE id='v' value='&lt;INCLUDE content=\"$v$\"/&gt;'/>\n"
         "<INCLUDE content='$v$'/></R>",
         "0:Line 1: content: the document includes itself, not read (content)"},
        {"<R>\n<TEMPLATE id='T'><T/><T/></TEMPLATE><T/></R>",
         "too many elements, templates and repeats included: reading stopped"},
        // Text makes no element: its bytes are counted instead.
        {"<R>\n<REPEAT count='2000'>" + std::string(50000, 't') + "</REPEAT></R>",
         "0:Line 2: too much character data, templates and repeats included: reading stopped"},
        {"<R>\n<REPEAT count='1000000'><A/></REPEAT></R>",
         "0:Line 2: REPEAT count 1000000 is above the limit of 100000 (content)"},
        // Elements recorded (here by C) nest like those handled, templates replayed included.
        {"<R>" +
             Numbered("<TEMPLATE id='T$'>" + Repeat("<A>", 250) + "<T$+/>" + Repeat("</A>", 250) +
                          "</TEMPLATE>",
                      0, 250) +
             "\n<C><T0/></C></R>",
         "0:Line 2: elements nested too deep: reading stopped (content)"},
        // A chain of definitions longer than the limit is refused when it is used (defined
        // deepest first, its links are refused as they are defined: see below).
        {"<R><DEFINE>" + Numbered("<D$ base_type='D$+'/>", 0, 2000) + "</DEFINE>\n<D0/></R>",
         "0:Line 2: defined elements chained through more than 256 definitions: reading stopped"},
        // Substitution: a variable doubled through itself, template parameters doubled on each
        // use, a long variable named over and over, a variable too long as written.
        {"<R><VARIABLE id='a' value='aaaaaaaa'/>" +
             Repeat("<VARIABLE id='a' value='$a$$a$' override='true'/>", 18) + "\n<A v='$a$'/></R>",
         "0:Line 1: a value grows past 65536 characters through substitution: reading stopped"},
        {"<R>" + Numbered("<TEMPLATE id='T$'><T$+ p='$$p$$$$p$$'/></TEMPLATE>", 0, 20) +
             "<TEMPLATE id='T20'><A v='$p$'/></TEMPLATE>\n<T0 p='pppppppp'/></R>",
         "0:Line 2: a value grows past 65536 characters through substitution: reading stopped"},
        {"<R><VARIABLE id='a' value='" + std::string(60000, 'a') +
             "'/>\n<REPEAT count='2000'><A v='$a$'/></REPEAT></R>",
         "0:Line 2: substituted values add up to more than 67108864 characters: reading stopped"},
        {"<R>\n<VARIABLE id='a' value='" + std::string(70000, 'a') + "'/></R>",
         "0:Line 2: a: the value of the variable is longer than 65536 characters, refused"},
        // One file included over and over, each within the size of a document.
        {"<R>\n" + Repeat("<INCLUDE file='" + folder / "fifteen.xml'/>", 20) + "</R>",
         "0:Line 2: documents read add up to more than 67108864 bytes, includes counted each "
         "time: reading stopped"},
        {"<R>\n<A " + Numbered("a$='' ", 0, 2000) + "/></R>",
         "0:Line 2: element with more than 256 attributes: reading stopped"},
        // A DTD's default copied into every element of its type.
        {"<!DOCTYPE R [<!ATTLIST A d CDATA '" + std::string(10000, 'd') + "'>]>\n<R>" +
             Repeat("<A/>", 2000) + "</R>",
         "attribute defaults of the DTD copied into elements add up to more than 16777216 "
         "characters: reading stopped"},
        {"<R v='\xff\xfe'/>", "Fatal error line 1: "},
        {std::string("<R>\0</R>", 8), "Fatal error line 1: "},
    };
    for (const Case& c : cases) {
        const std::string label = c.document.substr(0, 120);
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        parser.SetReportUnknownTags(false);
        parser.SetCurrentDirectory((folder.Path() + "/").c_str());
        parser.RegisterBeginElementHandler(
            "C", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
                parser.BeginContentRecording(nullptr);
                return true;
            }));
        parser.RegisterEndElementHandler("C", new CEndFunction([&] {
                                             void* owner = nullptr;
                                             delete parser.EndContentRecording(owner);
                                             return true;
                                         }));
        const auto start = Tovik::Testing::ThreadTime();
        const bool result = c.document.rfind("file:", 0) == 0
                                ? parser.ParseFile((folder / c.document.substr(5)).c_str())
                                : parser.ParseText(c.document.c_str());
        EXPECT_FALSE(result) << label;
        EXPECT_TRUE(Contains(log.messages, c.error)) << label << "\n"
                                                     << ::testing::PrintToString(log.messages);
        const auto took = Tovik::Testing::ThreadTime() - start;
        EXPECT_LT(took, std::chrono::seconds(20)) << label;
        // The reader reads on after any of these stops (its XML reader serves the next parse).
        log.messages.clear();
        EXPECT_TRUE(parser.ParseText("<!DOCTYPE R [<!ENTITY e 'x'>]><R v='&e;'><A/></R>"))
            << label << "\n"
            << ::testing::PrintToString(log.messages);
    }
}

// A REPEAT whose copies would pass the elements left is weighed before its first copy (each copy
// counts, even of nothing, with what it replays) and skipped with a warning that states the weight
// checked: the rest of the document reads on.
TEST(SkinParserLimits, ARefusedRepeatIsSkippedAndTheRestReads) {
    const struct {
        std::string document;
        const char* warning;
    } cases[] = {
        {"<R>\n<REPEAT count='1000'><REPEAT count='1000'><REPEAT count='1000'>" +
             Repeat("<A/>", 20) + "</REPEAT></REPEAT></REPEAT><B/></R>",
         "1:Line 2: REPEAT: 1000 copies of at least "},
        {"<R>\n<REPEAT count='100000'><REPEAT count='100000'/></REPEAT><B/></R>",
         "1:Line 2: REPEAT: 100000 copies of 100001 elements would pass"},
    };
    for (const auto& c : cases) {
        const std::string label = c.document.substr(0, 120);
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        parser.SetReportUnknownTags(false);
        int replayed = 0;
        int after = 0;
        parser.RegisterBeginElementHandler(
            "A", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
                ++replayed;
                return true;
            }));
        parser.RegisterBeginElementHandler(
            "B", new CBeginFunction([&](const Containers::IConstNamedAttributes&) {
                ++after;
                return true;
            }));
        const auto start = Tovik::Testing::ThreadTime();
        EXPECT_TRUE(parser.ParseText(c.document.c_str())) << label << "\n"
                                                          << ::testing::PrintToString(log.messages);
        EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(20)) << label;
        EXPECT_TRUE(Contains(log.messages, c.warning)) << label << "\n"
                                                       << ::testing::PrintToString(log.messages);
        EXPECT_EQ(replayed, 0) << label;
        EXPECT_EQ(after, 1) << label;
    }
}

// The readers a load starts share its budget through their contexts: what one spent is gone for
// the next, a REPEAT is weighed against what is left before its first copy, and a built part
// that goes gives its elements back.
TEST(SkinParserLimits, ReadersOfOneLoadShareItsElementBudget) {
    CTextLog log;
    CSkinParser first(&log, nullptr);
    first.SetReportUnknownTags(false);
    auto budget = std::make_shared<AppEngine::CLoadBudget>(100, 1);
    first.GetContext().budget = budget;
    const std::string sixty = "<R>" + Repeat("<A/>", 59) + "</R>";
    EXPECT_TRUE(first.ParseText(sixty.c_str()));
    EXPECT_EQ(budget->GetElementsLeft(), 40);

    const std::unique_ptr<CSkinParser::CParserContext> context(first.CreateContextCopy(0));
    CSkinParser second(&log, nullptr);
    second.SetReportUnknownTags(false);
    second.SetContext(*context);
    EXPECT_TRUE(second.ParseText("<R>\n<REPEAT count='30'><A/></REPEAT></R>"));
    EXPECT_TRUE(Contains(log.messages, "1:Line 2: REPEAT: 30 copies of 2 elements would pass "
                                       "the 37 elements left to the skin, refused (content)"))
        << ::testing::PrintToString(log.messages);
    EXPECT_FALSE(second.ParseText(sixty.c_str()));
    EXPECT_TRUE(Contains(log.messages, "too many elements in the whole skin"));
    {
        AppEngine::CHeldElements held;
        held.Hold(budget, second.GetBudgetElementsTaken());
    }
    EXPECT_TRUE(second.ParseText("<R><A/></R>"));
}

// The XML reader kept from parse to parse counts the expansions of each document anew: a
// document more than half-way to the limit reads again after another one (nested and outer).
TEST(SkinParserLimits, EntityExpansionsCountPerDocument) {
    const std::string expansions =
        "<!DOCTYPE R [<!ENTITY e 'x'>]><R v='" + Repeat("&e;", 550) + "'>";
    Tests::CTempFolder folder;
    folder.MakeFile("inner.xml", expansions + "</R>");
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    parser.SetReportUnknownTags(false);
    const std::string outer = expansions + "<INCLUDE file='" + folder / "inner.xml'/></R>";
    EXPECT_TRUE(parser.ParseText(outer.c_str())) << ::testing::PrintToString(log.messages);
    EXPECT_TRUE(parser.ParseFile((folder / "inner.xml").c_str()))
        << ::testing::PrintToString(log.messages);
}

// Byte-order marks and well-formed internal entities within the limits keep working.
TEST(SkinParserLimits, OrdinaryEntitiesAndByteOrderMarksAreRead) {
    const std::string documents[] = {
        "\xef\xbb\xbf<A v='x'/>",
        std::string("\xff\xfe<\0A\0 \0v\0=\0'\0x\0'\0/\0>\0", 22),
        "<!DOCTYPE A [<!ENTITY e 'x'>]><A v='&e;'/>",
        "<A v='&#120;'/>",
        // The external DTD is never read: the pipe it names would block whoever opened it.
        "<!DOCTYPE A SYSTEM 'pipe'><A v='x'/>",
    };
    for (const std::string& document : documents) {
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        CRecordingHandler trace;
        RegisterTracing(parser, trace, {"A"});
        // ParseText reads up to the first NUL: a UTF-16 text goes through a file.
        Tests::CTempFolder folder;
        folder.MakeFile("doc.xml", document);
        ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
        EXPECT_TRUE(parser.ParseFile((folder / "doc.xml").c_str()))
            << ::testing::PrintToString(log.messages);
        EXPECT_EQ(trace.Take(), (std::vector<std::string>{"<A v=x>", "</A>"}));
    }
}

// A long chain defined deepest first: each definition's check stops at the limit, so the links
// past it are refused one by one in linear time and what was defined stays usable.
TEST(SkinParserLimits, DefinitionsPastTheChainLimitAreRefused) {
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A"});
    parser.ParseText(("<R><DEFINE><D0 base_type='A'/>" +
                      Numbered("<D$+ base_type='D$'/>", 0, 20000) + "</DEFINE><D255/></R>")
                         .c_str());
    EXPECT_TRUE(Contains(log.messages, "0:D256: base_type leads through more than 256 "
                                       "definitions (the limit of a chain)."))
        << ::testing::PrintToString(log.messages);
    EXPECT_FALSE(Contains(log.messages, "D255:"));
    EXPECT_EQ(trace.Take().size(), 2u);
}

// A schema that a document names is never opened (the hint names a pipe): the document reads as
// without the hint.
TEST(SkinParserLimits, SchemaHintsAreIgnored) {
    Tests::CTempFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    folder.MakeFile("doc.xml", "<A xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                               "xsi:noNamespaceSchemaLocation='pipe' v='x'/>");
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A"});
    EXPECT_TRUE(parser.ParseFile((folder / "doc.xml").c_str()))
        << ::testing::PrintToString(log.messages);
    EXPECT_EQ(trace.Take().size(), 2u);
    EXPECT_TRUE(log.messages.empty()) << ::testing::PrintToString(log.messages);
}

} // namespace
} // namespace Tovik::AppEngine::Testing
