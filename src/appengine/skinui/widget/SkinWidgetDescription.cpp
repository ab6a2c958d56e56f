#include "appengine/skinui/widget/SkinWidgetDescription.h"

#include "appengine/skinui/widget/SkinLoadingReport.h"

namespace Tovik::AppEngine {

void CSkinWidgetDescription::ReportLoad(CoreUtilities::CMemMessageLog& log,
                                        Platform::Win::HWND owner, const char* skinName,
                                        bool boxAllowed) {
    if (!m_logFilePath.empty())
        WriteLoadingReport(log, m_logFilePath.c_str(), m_showWarnings, m_showInfo, skinName);
    // Last: the box's loop may see the widget go.
    if (m_showMessages && boxAllowed)
        ShowLoadingReport(log, owner, m_showWarnings, m_showInfo, skinName);
}

void CSkinWidgetDescription::ReportRunWarning(const char* text, Platform::Win::HWND owner,
                                              const char* skinName, bool boxAllowed) {
    if (!m_logFilePath.empty())
        AppendRunWarning(text, m_logFilePath.c_str(), skinName);
    if (m_showMessages && m_showWarnings && boxAllowed)
        ShowRunWarning(text, owner, skinName);
}

} // namespace Tovik::AppEngine
