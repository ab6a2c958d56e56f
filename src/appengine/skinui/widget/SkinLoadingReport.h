#pragma once

#include "win/Types.h"

namespace Tovik::CoreUtilities {
class CMemMessageLog;
} // namespace Tovik::CoreUtilities

// The report of a skin load for the skin's author: a message box summarising what the readers
// and loaders logged, and a report file. Run on the thread that loaded the skin (the box is
// modal for its owner window, which keeps dispatching meanwhile).
namespace Tovik::AppEngine {

// Shows at most one box: the errors (with warnings and information as asked), else the warnings
// when asked, else the information when asked. Without errors or shown warnings the log gets the
// information "Skin loading successful" (once, however many reports are made from it). At most
// 100 messages are listed. The name shown is the skin path's file name, "the skin" without one.
void ShowLoadingReport(CoreUtilities::CMemMessageLog& log, Platform::Win::HWND owner,
                       bool showWarnings, bool showInfo, const char* skinPath);
// Writes the report, one message a line without limit, to a file created or truncated at
// reportPath; a file that cannot be created leaves the report unwritten, silently.
void WriteLoadingReport(CoreUtilities::CMemMessageLog& log, const char* reportPath,
                        bool showWarnings, bool showInfo, const char* skinPath);

// A warning of the skin while it runs (a window refused), told as the load's warnings are: a box
// when warnings are shown, and a line appended to the report file (the load's report kept above
// it) when there is one.
void ShowRunWarning(const char* text, Platform::Win::HWND owner, const char* skinPath);
void AppendRunWarning(const char* text, const char* reportPath, const char* skinPath);

} // namespace Tovik::AppEngine
