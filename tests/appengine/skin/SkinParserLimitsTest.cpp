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
        {"<!DOCTYPE R [<!ENTITY w '" + std::string(10000, 'w') + "'>]>\n<R v='" +
             Repeat("&w;", 2000) + "'/>",
         "line 2: "},
        {"<!DOCTYPE R [<!ENTITY e SYSTEM '" + pipe + "'>]>\n<R>&e;</R>",
         "0:Line 2: external entity '" + pipe + "' refused: reading stopped (content)"},
        {"<!DOCTYPE R [<!ENTITY e SYSTEM 'http://127.0.0.1:1/e'>]>\n<R>&e;</R>",
         "external entity 'http://127.0.0.1:1/e' refused"},
        {"file:big.xml", folder / "big.xml: file too large, not read"},
        {"<R>\n<INCLUDE file='" + folder / "big.xml'/></R>", folder / "big.xml: file too large"},
        {"file:pipe", pipe + ": file does not exist"},
        {"<R>\n<INCLUDE file='" + pipe + "'/></R>", pipe + ": file does not exist"},
        {"<R>\n<INCLUDE file='/dev/zero'/></R>", "/dev/zero: file does not exist"},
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
        {"<R>\n<REPEAT count='1000'><REPEAT count='1000'><REPEAT count='1000'>" +
             Repeat("<A/>", 20) + "</REPEAT></REPEAT></REPEAT></R>",
         "0:Line 2: too many elements, templates and repeats included: reading stopped"},
        // Text makes no element: its bytes are counted instead.
        {"<R>\n<REPEAT count='100000'>" + std::string(1000, 't') + "</REPEAT></R>",
         "0:Line 2: too much character data, templates and repeats included: reading stopped"},
        {"<R>\n<REPEAT count='1000000'><A/></REPEAT></R>",
         "0:Line 2: REPEAT count 1000000 is above the limit of 100000 (content)"},
        {"<R v='\xff\xfe'/>", "Fatal error line 1: "},
        {std::string("<R>\0</R>", 8), "Fatal error line 1: "},
    };
    for (const Case& c : cases) {
        const std::string label = c.document.substr(0, 120);
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        parser.SetReportUnknownTags(false);
        parser.SetCurrentDirectory((folder.Path() + "/").c_str());
        const auto start = Tovik::Testing::ThreadTime();
        const bool result = c.document.rfind("file:", 0) == 0
                                ? parser.ParseFile((folder / c.document.substr(5)).c_str())
                                : parser.ParseText(c.document.c_str());
        EXPECT_FALSE(result) << label;
        EXPECT_TRUE(Contains(log.messages, c.error)) << label << "\n"
                                                     << ::testing::PrintToString(log.messages);
        const auto took = Tovik::Testing::ThreadTime() - start;
        EXPECT_LT(took, std::chrono::seconds(20)) << label;
    }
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

} // namespace
} // namespace Tovik::AppEngine::Testing
