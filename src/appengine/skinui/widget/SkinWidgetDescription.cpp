/*
 * Sends a load's log or a single run warning to the report file and the message box, as the
 * settings now in force ask. The file is written first, because the box runs a message loop during
 * which the widget may be deleted.
 */
#include "appengine/skinui/widget/SkinWidgetDescription.h"

#include "appengine/skinui/widget/SkinLoadingReport.h"

namespace Tovik::AppEngine {

void CSkinWidgetDescription::ReportLoad(CoreUtilities::CMemMessageLog& log,
                                        Platform::Win::HWND owner, const char* skinName,
                                        bool boxAllowed) {
    if (!m_report.logFilePath.empty())
        WriteLoadingReport(log, m_report.logFilePath.c_str(), m_report.showWarnings,
                           m_report.showInfo, skinName);
    // Last: the box's loop may see the widget go.
    if (m_report.showMessages && boxAllowed)
        ShowLoadingReport(log, owner, m_report.showWarnings, m_report.showInfo, skinName);
}

void CSkinWidgetDescription::ReportRunWarning(const char* text, Platform::Win::HWND owner,
                                              const char* skinName, bool boxAllowed,
                                              bool writeFile) {
    // showWarnings does not hold back the file here: it decides about the box alone, so a hidden
    // warning is still appended.
    if (writeFile && !m_report.logFilePath.empty())
        AppendRunWarning(text, m_report.logFilePath.c_str(), skinName);
    if (m_report.showMessages && m_report.showWarnings && boxAllowed)
        ShowRunWarning(text, owner, skinName);
}

} // namespace Tovik::AppEngine
