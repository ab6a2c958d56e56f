// The skin reader's XML parser is a module of its own, opened with the first document: a process
// that reads none never maps it or Xerces-C, and one that cannot open it still runs, each read
// failing with the reason. Each case runs in a fresh process (the test executable started
// again), since a process that has opened the module keeps it.

#include "SkinParserTestSupport.h"
#include "appengine/skin/reader/XmlParserLoader.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace Tovik::AppEngine::Testing {
namespace {

using Tovik::Testing::CheckInFreshProcess;
using Tovik::Testing::IsLibraryLoaded;
using Tovik::Testing::PassFreshProcess;

constexpr const char* kXerces = "libxerces-c-3.2.so";

[[noreturn]] void ReadTheFirstDocument() {
    const std::string module = Xml::GetXmlParserModulePath();
    CheckInFreshProcess(!IsLibraryLoaded(kXerces) && !IsLibraryLoaded(module.c_str()),
                        "nothing maps the module or Xerces-C before a document is read");
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A"});
    CheckInFreshProcess(!IsLibraryLoaded(kXerces), "making a reader maps nothing either");
    CheckInFreshProcess(parser.ParseText("<A x='1'>\n<A/></A>"), "the text read");
    CheckInFreshProcess(trace.Take() == std::vector<std::string>{"<A x=1>", "<A>", "</A>", "</A>"},
                        "its elements reached the handlers");
    CheckInFreshProcess(IsLibraryLoaded(module.c_str()) && IsLibraryLoaded(kXerces),
                        "the module and Xerces-C mapped");
    PassFreshProcess();
}

[[noreturn]] void ReadWithoutTheModule(const std::string& missing) {
    Xml::SetXmlParserModulePath(missing);
    CTextLog log;
    CSkinParser parser(&log, nullptr);
    for (int read = 0; read < 2; ++read) {
        CheckInFreshProcess(!parser.ParseText("<A/>"), "the read fails");
        const std::vector<std::string> messages = log.Take();
        CheckInFreshProcess(messages.size() == 1 && messages[0].rfind("0:", 0) == 0 &&
                                messages[0].find("XML parser is unavailable") !=
                                    std::string::npos &&
                                messages[0].find(missing) != std::string::npos,
                            "one error names the module");
    }
    CheckInFreshProcess(!IsLibraryLoaded(kXerces), "Xerces-C stays unmapped");
    PassFreshProcess();
}

using XmlParserModule = Tovik::Testing::CFreshProcessTest;

TEST_F(XmlParserModule, ComesWithTheFirstDocumentAndReadsIt) {
    EXPECT_EXIT(ReadTheFirstDocument(), ::testing::ExitedWithCode(0), "");
}

TEST_F(XmlParserModule, WithoutItEveryReadFailsWithTheReason) {
    const std::string missing = "/nonexistent/tovik-xml.so";
    // Said once on the standard error, however many reads fail.
    EXPECT_EXIT(ReadWithoutTheModule(missing), ::testing::ExitedWithCode(0),
                "^tovik: the XML parser is unavailable: /nonexistent/tovik-xml\\.so[^\n]*\n$");
}

} // namespace
} // namespace Tovik::AppEngine::Testing
