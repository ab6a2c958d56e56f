/*
 * Throws damaged documents at one long-lived parser and checks that each parse returns and that
 * each refusal leaves a message. Corpus() supplies valid documents, the mutator damages a copy,
 * and the result is parsed as text or, every eighth time, from a file. A second test parses the
 * undamaged corpus, so that refusals can be put down to the mutations. Both tests need part.xml in
 * the folder, because one document includes it.
 */
#include "SkinParserTestSupport.h"
#include "core/files/TempFolder.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tovik::AppEngine::Testing {
namespace {

using Tovik::Testing::CFuzzBudget;
using Tovik::Testing::CMutator;

// Valid documents that use every directive, and valid documents of the shapes hostile ones take
// (doubled values, long chains of definitions, nested empty REPEATs, wide elements), which the
// mutations push past the limits.
const char* const kDirectives[] = {
    "<R a='1'>\n<VARIABLE id='v' formula='2*3'/><LOCAL_VARIABLE id='l' value='$v$'/>"
    "<A x='$v$' y='$l$'><B/></A></R>",
    "<R><DEFINE><K base_type='A' size='3'/></DEFINE><K/><UNDEFINE><K/></UNDEFINE><K/></R>",
    "<R><TEMPLATE id='T' p='1'><A p='$p$'><TEMPLATE_INNER_CONTENT/></A></TEMPLATE>"
    "<T p='2'><B/></T><TEMPLATE_UNLOAD template_id='T'/><T/></R>",
    "<R><REPEAT count='3' start='1' index_name='i'><A i='$i$' s='$i_seq_number$'/>"
    "<REPEAT index_list='a;b'><B v='$index$'/></REPEAT></REPEAT></R>",
    "<R><INCLUDE file='part.xml'/><INCLUDE_ONCE file='part.xml'/>"
    "<INCLUDE_ONCE file='part.xml'/><INCLUDE file='none.xml' ignore_missing='true'/>"
    "<INCLUDE content='&lt;A/&gt;'/><A f='$_FILE_$'/></R>",
};

// Built on the first call and kept for the whole run, so the references handed out stay valid.
const std::vector<std::string>& Corpus() {
    static const std::vector<std::string> corpus = [] {
        std::vector<std::string> documents(std::begin(kDirectives), std::end(kDirectives));
        // Ten doublings turn the two characters of 'ab' into 2 * 1024 = 2048; override='true' lets
        // the same id be set again.
        std::string doubling = "<R><VARIABLE id='a' value='ab'/>";
        for (int i = 0; i < 10; ++i)
            doubling += "<VARIABLE id='a' value='$a$$a$' override='true'/>";
        documents.push_back(doubling + "<A v='$a$'/></R>");
        // T0 starts with one character and each template passes twice its p to the next, so T8
        // receives 2^8 = 256.
        std::string parameters = "<R>";
        for (int i = 0; i < 8; ++i)
            parameters += "<TEMPLATE id='T" + std::to_string(i) + "'><T" + std::to_string(i + 1) +
                          " p='$p$$p$'/></TEMPLATE>";
        documents.push_back(parameters +
                            "<TEMPLATE id='T8'><A v='$p$'/></TEMPLATE><T0 p='x'/></R>");
        // D0 reaches A only through all 41 definitions, D0 to D40.
        std::string defines = "<R><DEFINE>";
        for (int i = 0; i < 40; ++i)
            defines += "<D" + std::to_string(i) + " base_type='D" + std::to_string(i + 1) + "'/>";
        documents.push_back(defines + "<D40 base_type='A'/></DEFINE><D0/></R>");
        // The inner REPEAT makes 40 * 40 = 1600 passes with no content, while A appears 40 times.
        documents.push_back("<R><REPEAT count='40'><REPEAT count='40'></REPEAT><A/></REPEAT></R>");
        std::string wide = "<R><A";
        for (int i = 0; i < 200; ++i)
            wide += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        documents.push_back(wide + "/></R>");
        return documents;
    }();
    return corpus;
}

// Damaged documents end with a result, without a crash or a sanitizer report, by text and by
// file; every refusal is logged.
TEST(SkinParserFuzz, DamagedDocumentsEndCleanly) {
    Tests::CTempFolder folder;
    folder.MakeFile("part.xml", "<C><VARIABLE id='p' value='1'/><A p='$p$'/></C>");
    CTextLog log;
    // Shared by all rounds, so anything a broken parse left behind would meet the next document.
    CSkinParser parser(&log, nullptr);
    CRecordingHandler trace;
    RegisterTracing(parser, trace, {"A", "B", "C", "R"});
    parser.SetReportUnknownTags(false);
    CMutator mutator;
    int refused = 0;
    for (CFuzzBudget budget; budget.Next();) {
        const std::string& source = Corpus()[budget.GetCount() % Corpus().size()];
        const std::string document = mutator.MutateRepeatedly(source, 3);
        // Needed in each round, as a whole parse clears the directory and the relative includes in
        // a text are found through it.
        parser.SetCurrentDirectory((folder.Path() + "/").c_str());
        bool result = false;
        if (budget.GetCount() % 8 == 0) {
            folder.MakeFile("doc.xml", document);
            result = parser.ParseFile((folder / "doc.xml").c_str());
        } else {
            result = parser.ParseText(document.c_str());
        }
        if (!result) {
            ++refused;
            EXPECT_FALSE(log.messages.empty()) << document;
        }
        // Old messages would otherwise satisfy the check for the next refusal.
        log.Take();
        trace.Take();
    }
    EXPECT_GT(refused, 0) << "the mutations reach the reader's errors";
}

TEST(SkinParserFuzz, TheCorpusIsValid) {
    Tests::CTempFolder folder;
    folder.MakeFile("part.xml", "<C><VARIABLE id='p' value='1'/><A p='$p$'/></C>");
    for (const std::string& document : Corpus()) {
        CTextLog log;
        CSkinParser parser(&log, nullptr);
        parser.SetReportUnknownTags(false);
        folder.MakeFile("doc.xml", document);
        // Parsed from a file beside part.xml, so the includes resolve without a directory being
        // set. No handlers are registered, and unknown tags do not fail a parse.
        EXPECT_TRUE(parser.ParseFile((folder / "doc.xml").c_str()))
            << document << ::testing::PrintToString(log.messages);
    }
}

} // namespace
} // namespace Tovik::AppEngine::Testing
