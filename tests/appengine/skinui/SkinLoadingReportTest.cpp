/*
 * Fills an in-memory message log, has the loading report shown in a message box or written to a
 * file, and compares the result text by text. Messages of type 0 are reported as errors, 1 as
 * warnings and 2 as information. Boxes are read back from the test driver's agent and file lines
 * from a path the fixture removes. A report may itself add a success message to the log it is
 * given, so the order of reports on one log, and clearing it between cases, affects the counts.
 */
#include "appengine/skinui/widget/SkinLoadingReport.h"

#include "core/log/MemMessageLog.h"
#include "support/WindowSystemTest.h"
#include "win/Dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::ShowLoadingReport;
using Tovik::AppEngine::WriteLoadingReport;
using Tovik::CoreUtilities::CMemMessageLog;

class CSkinLoadingReport : public CWindowSystemTest {
protected:
    // Removing a file that does not exist only returns false, so tests that write no report can
    // share this destructor.
    ~CSkinLoadingReport() override { std::filesystem::remove(reportPath); }

    // Numbers the messages from 0: Log(0, 150, "bad ") logs "bad 0" to "bad 149".
    void Log(int type, int count, const char* stem) {
        for (int i = 0; i < count; ++i)
            log.LogMessage(type, (stem + std::to_string(i)).c_str(), 0);
    }

    // The boxes shown since the last call.
    std::vector<Win::SMessageBoxRequest> Boxes() {
        std::vector<Win::SMessageBoxRequest> boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes.push_back(request.messageBox);
        return boxes;
    }

    std::vector<std::string> FileLines() const {
        std::ifstream file(reportPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        // The search goes on one character after the last match, so overlapping matches would
        // count too. An empty part would match at each position.
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    CMemMessageLog log;
    // The process id keeps test processes running side by side from sharing a report file.
    std::string reportPath =
        (std::filesystem::temp_directory_path() / ("skin-report-" + std::to_string(getpid())))
            .string();
};

TEST_F(CSkinLoadingReport, ManyErrorsListAHundredInTheBoxAndAllInTheFile) {
    Log(0, 150, "bad ");
    ShowLoadingReport(log, nullptr, true, false, nullptr);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "TIML Loading Error");
    // The mask keeps the icon bits of the box type and drops the button bits; 0x10 is the error
    // icon.
    EXPECT_EQ(boxes[0].type & 0xF0, 0x10u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(boxes[0].text.rfind("There were errors while loading the skin:\n- error: bad 0\n", 0),
              0u);
    // The heading ends with a newline, so the first entry matches as well: "bad 0" to "bad 99"
    // make 100.
    EXPECT_EQ(Count(boxes[0].text, "\n- error: "), 100u);
    EXPECT_TRUE(
        boxes[0].text.ends_with("- error: bad 99\nToo many messages emitted, stopping now."));

    WriteLoadingReport(log, reportPath.c_str(), true, false, nullptr);
    const auto lines = FileLines();
    // One heading line and 150 errors, so the last error, "bad 149", is at index 150.
    ASSERT_EQ(lines.size(), 151u);
    EXPECT_NE(lines[0].find("There were errors while loading the TIML file:"), std::string::npos);
    EXPECT_NE(lines[150].find("bad 149"), std::string::npos);
}

TEST_F(CSkinLoadingReport, ExactlyAHundredListedEndsWithoutTheClosingLine) {
    // Warnings hidden: the hundred errors are all that is listed, the warnings not counted.
    Log(1, 5, "w ");
    Log(0, 100, "e ");
    // The path mixes both kinds of separator; the heading keeps only what follows the last of
    // either.
    ShowLoadingReport(log, nullptr, false, false, "skins/dir\\Main.timl");
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("There were errors while loading Main.timl:", 0), 0u);
    EXPECT_EQ(Count(boxes[0].text, "\n- "), 100u);
    EXPECT_EQ(boxes[0].text.find("warning"), std::string::npos);
    EXPECT_EQ(boxes[0].text.find("Too many"), std::string::npos);
    // One more message of a kind not listed still closes the text.
    log.LogMessage(2, "later", 0);
    ShowLoadingReport(log, nullptr, false, false, "a/Main.timl");
    EXPECT_TRUE(Boxes().at(0).text.ends_with("\nToo many messages emitted, stopping now."));
}

TEST_F(CSkinLoadingReport, WarningsAndInformationFollowTheOptions) {
    struct Case {
        bool showWarnings;
        bool showInfo;
        const char* caption; // null: no box
        const char* text;
    };
    // Shown warnings decide the caption and heading even when information is listed too. Only then
    // do information lines carry the "info: " prefix.
    const Case cases[] = {
        {true, false, "TIML Warning", "There were warnings while loading x.timl:\n- warning: w0"},
        {true, true, "TIML Warning",
         "There were warnings while loading x.timl:\n- warning: w0\n- info: i0"},
        {false, false, nullptr, ""},
        {false, true, "TIML Info",
         "Information logged while loading x.timl:\n- i0\n- Skin loading successful"},
    };
    for (const Case& c : cases) {
        // Drops the success message that the previous case's report may have added, which would
        // spoil the count below.
        log.Clear();
        log.LogMessage(1, "w0", 0);
        log.LogMessage(2, "i0", 0);
        ShowLoadingReport(log, nullptr, c.showWarnings, c.showInfo, "/skins/x.timl");
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.caption ? 1u : 0u);
        if (c.caption) {
            EXPECT_EQ(boxes[0].caption, c.caption);
            EXPECT_EQ(boxes[0].text, c.text);
        }
        // Only a report without shown warnings tells of success.
        EXPECT_EQ(log.GetMessagesCount(2), c.showWarnings ? 1u : 2u);
    }
}

TEST_F(CSkinLoadingReport, SuccessIsLoggedOnceWhenTheBoxAndTheFileReport) {
    ShowLoadingReport(log, nullptr, true, true, nullptr);
    // The first report has already logged the success; this one must list that message without
    // adding a second.
    WriteLoadingReport(log, reportPath.c_str(), true, true, nullptr);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "TIML Info");
    EXPECT_EQ(boxes[0].type & 0xF0, 0x40u);
    EXPECT_EQ(boxes[0].text,
              "Information logged while loading the skin:\n- Skin loading successful");
    EXPECT_EQ(log.GetMessagesCount(2), 1u);
    const auto lines = FileLines();
    // Unlike the error report, this file has no heading line, only the message.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Skin loading successful"), std::string::npos);

    // A report file that cannot be made is left unwritten without a fault.
    WriteLoadingReport(log, "/nonexistent-dir/report.txt", true, true, nullptr);
}

} // namespace
