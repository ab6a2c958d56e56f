/*
 * Turns what a skin load logged into text for one message box or lines for a report file, and
 * passes on warnings raised while the skin runs. Both load reports choose their kind in the same
 * order: errors first, then warnings if they are shown, otherwise success. They read the log
 * through one walk that drops messages above its level threshold, then apply a filter by message
 * type. Run warnings do not go through the log: their text goes straight to a box or to the end of
 * the report file.
 */
#include "appengine/skinui/widget/SkinLoadingReport.h"

#include "core/log/FileMessageLog.h"
#include "core/log/MemMessageLog.h"
#include "gui/windows/MessageBoxes.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Tovik::AppEngine {

namespace {

using CoreUtilities::CMemMessageLog;

// These three values are compared with the type of a logged message and also index the prefix
// table in ListMessages, so the table's order must follow them.
constexpr int kReportError = 0;
constexpr int kReportWarning = 1;
constexpr int kInfo = 2;
constexpr std::size_t kMaxListed = 100;
// This text is also the mark by which LogSuccess recognises its own earlier message.
constexpr const char* kSuccess = "Skin loading successful";

// The file name after the last '/' or '\'; empty without one.
std::string SkinFileName(const char* skinPath) {
    // A null path gives an empty name, for which Header puts in its fallback.
    if (skinPath == nullptr)
        return {};
    const std::string path = skinPath;
    const std::size_t slash = path.find_last_of("/\\");
    // "skins/a.xml" has its last separator at index 5 and gives "a.xml"; "a.xml" has none and is
    // returned whole; "skins/" gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The lead has to end in a space, since nothing is put between the parts: "There were errors while
// loading " with the name "a.xml" becomes "There were errors while loading a.xml:".
std::string Header(const char* lead, const std::string& name, const char* fallback) {
    return std::string(lead) + (name.empty() ? fallback : name) + ":";
}

// The messages the log keeps (none above its level threshold), in logging order.
template <typename Visit>
void ForEachKept(const CMemMessageLog& log, Visit visit) {
    for (const CMemMessageLog::Message& message : log.GetMessages()) {
        // A message above the threshold is skipped without being visited and the walk goes on;
        // only a visitor that returns false ends it.
        if (message.level <= log.GetMaxLevel() && !visit(message))
            return;
    }
}

bool HasErrors(const CMemMessageLog& log) {
    return log.GetMessagesCount(kReportError) > 0;
}

// With warnings switched off this is false even when some were logged, so such a load is reported
// as a success.
bool HasShownWarnings(const CMemMessageLog& log, bool showWarnings) {
    return showWarnings && log.GetMessagesCount(kReportWarning) > 0;
}

// A box and a file made from one log both report the same success, so it is logged once.
void LogSuccess(CMemMessageLog& log) {
    bool logged = false;
    ForEachKept(log, [&](const CMemMessageLog::Message& message) {
        // Each message overwrites the flag, but the walk stops at the first match, so a true value
        // is not lost to a later message.
        logged = message.type == kInfo && std::strcmp(message.text, kSuccess) == 0;
        return !logged;
    });
    // Added only after the walk has returned, so the list is not changed while it is being
    // iterated.
    if (!logged)
        log.LogMessage(kInfo, kSuccess, 0);
}

// Appends the listed messages, at most 100, and the closing line when any message is left after
// the walk stopped.
std::string ListMessages(const CMemMessageLog& log, bool withPrefix,
                         bool (*listed)(int, bool, bool), bool showWarnings, bool showInfo) {
    // Indexed by message type without a range check: the filters passed as listed must accept
    // types 0 to 2 only, as the three below do.
    static const char* const prefixes[] = {"error: ", "warning: ", "info: "};
    std::string text;
    std::size_t count = 0;
    bool truncated = false;
    ForEachKept(log, [&](const CMemMessageLog::Message& message) {
        // Tested before the type filter: once 100 messages are listed, the next kept message ends
        // the walk, even one of a type that would not be listed. With exactly 100 listed and none
        // kept after them, there is no closing line.
        if (count == kMaxListed) {
            truncated = true;
            return false;
        }
        // A message filtered out does not use up any of the 100 places.
        if (!listed(message.type, showWarnings, showInfo))
            return true;
        text += "\n- ";
        if (withPrefix)
            text += prefixes[message.type];
        text += static_cast<const char*>(message.text);
        ++count;
        return true;
    });
    if (truncated)
        text += "\nToo many messages emitted, stopping now.";
    return text;
}

bool ListedWithErrors(int type, bool showWarnings, bool showInfo) {
    return type == kReportError || (type == kReportWarning && showWarnings) ||
           (type == kInfo && showInfo);
}

// Errors need no case here, because this filter is used only when the log counts none. The
// warnings flag is ignored because the caller has already tested it; the parameter stays so that
// all filters fit one function pointer type.
bool ListedWithWarnings(int type, bool, bool showInfo) {
    return type == kReportWarning || (type == kInfo && showInfo);
}

bool ListedAsInformation(int type, bool, bool) {
    return type == kInfo;
}

} // namespace

void ShowLoadingReport(CMemMessageLog& log, Platform::Win::HWND owner, bool showWarnings,
                       bool showInfo, const char* skinPath) {
    const std::string name = SkinFileName(skinPath);
    if (HasErrors(log)) {
        const std::string text = Header("There were errors while loading ", name, "the skin") +
                                 ListMessages(log, true, ListedWithErrors, showWarnings, showInfo);
        GUI::ShowErrorMessage(owner, text.c_str(), "TIML Loading Error");
        return;
    }
    if (HasShownWarnings(log, showWarnings)) {
        const std::string text =
            Header("There were warnings while loading ", name, "the skin") +
            ListMessages(log, true, ListedWithWarnings, showWarnings, showInfo);
        GUI::ShowWarningMessage(owner, text.c_str(), "TIML Warning");
        return;
    }
    // Comes before the showInfo test, so the log receives the success message even when no box
    // follows.
    LogSuccess(log);
    if (!showInfo)
        return;
    // Every line listed here is information, so the prefixes are left out.
    const std::string text = Header("Information logged while loading ", name, "the skin") +
                             ListMessages(log, false, ListedAsInformation, showWarnings, showInfo);
    GUI::ShowInformationMessage(owner, text.c_str(), "TIML Info");
}

void ShowRunWarning(const char* text, Platform::Win::HWND owner, const char* skinPath) {
    const std::string shown =
        Header("There were warnings while running ", SkinFileName(skinPath), "the skin") +
        "\n- warning: " + (text ? text : "");
    GUI::ShowWarningMessage(owner, shown.c_str(), "TIML Warning");
}

void AppendRunWarning(const char* text, const char* reportPath, const char* skinPath) {
    // A null path means that no report file is wanted.
    if (reportPath == nullptr)
        return;
    // Append mode keeps the load's report in place and creates the file if it does not exist yet.
    std::FILE* file = std::fopen(reportPath, "a");
    if (file == nullptr)
        return;
    // The warning is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands. The temporary header string lives until the call ends, which keeps its
    // c_str() valid.
    std::fprintf(
        file, "%s\n%s\n",
        Header("There were warnings while running ", SkinFileName(skinPath), "the skin").c_str(),
        text ? text : "");
    std::fclose(file);
}

void WriteLoadingReport(CMemMessageLog& log, const char* reportPath, bool showWarnings,
                        bool showInfo, const char* skinPath) {
    const std::string name = SkinFileName(skinPath);
    CoreUtilities::CFileMessageLog file(reportPath);
    // The visitor returns true for every message, so the file is not cut off at 100 as the box is.
    // The filters capture nothing, which lets them convert to a plain function pointer.
    const auto write = [&](bool (*written)(int)) {
        ForEachKept(log, [&](const CMemMessageLog::Message& message) {
            if (written(message.type))
                file.LogMessage(message.type, message.text, message.level);
            return true;
        });
    };
    if (HasErrors(log)) {
        file.LogMessage(kReportError,
                        Header("There were errors while loading ", name, "the TIML file").c_str(),
                        0);
        // With errors present the file takes every kept message, whatever showWarnings and
        // showInfo say; the box obeys both flags in the same case.
        write([](int) { return true; });
    } else if (HasShownWarnings(log, showWarnings)) {
        file.LogMessage(kReportWarning,
                        Header("There were warnings while loading ", name, "the skin").c_str(), 0);
        // Information is written along with the warnings even when showInfo is false.
        write([](int type) { return type == kReportWarning || type == kInfo; });
    } else {
        LogSuccess(log);
        if (showInfo)
            write([](int type) { return type == kInfo; });
    }
}

} // namespace Tovik::AppEngine
