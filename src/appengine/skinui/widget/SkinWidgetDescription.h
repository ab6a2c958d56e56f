#pragma once

#include "appengine/skinui/SkinWidget.h"
#include "win/Types.h"

#include <string>

namespace Tovik::CoreUtilities {
class CMemMessageLog;
} // namespace Tovik::CoreUtilities

namespace Tovik::AppEngine {

// What a skin says about itself (author, name, comment, versions) and how the widget that loads
// it reports a load (message box, warnings, information, report file): the part of ISkinWidget
// that the skin widget and the sub-skin widget share.
//
// Ownership: plain values. Threads: the skin's GUI thread.
class CSkinWidgetDescription : public virtual ISkinWidget {
public:
    void SetAuthor(const char* text) override { m_author = text ? text : ""; }
    void SetComment(const char* text) override { m_comment = text ? text : ""; }
    void SetName(const char* text) override { m_name = text ? text : ""; }
    void SetLanguageVersion(const char* text) override { m_languageVersion = text ? text : ""; }
    void SetEngineVersion(const char* text) override { m_engineVersion = text ? text : ""; }
    void SetShowInfo(bool show) override { m_showInfo = show; }
    void SetShowWarnings(bool show) override { m_showWarnings = show; }
    void SetShowMessages(bool show) override { m_showMessages = show; }
    void SetLogFilePath(const char* path) override { m_logFilePath = path ? path : ""; }

    virtual const char* GetAuthor() const { return m_author.c_str(); }
    virtual const char* GetComment() const { return m_comment.c_str(); }
    virtual const char* GetName() const { return m_name.c_str(); }
    virtual const char* GetLanguageVersion() const { return m_languageVersion.c_str(); }
    virtual const char* GetEngineVersion() const { return m_engineVersion.c_str(); }

protected:
    // Reports what the load logged as the settings ask (the box owned by owner, may be null);
    // the log is left as it is. The box comes last and nothing is touched after it, so that a
    // widget deleted inside the box's loop is not touched by the report. Without boxAllowed only
    // the report file is written.
    void ReportLoad(CoreUtilities::CMemMessageLog& log, Platform::Win::HWND owner,
                    const char* skinName, bool boxAllowed = true);
    // Reports a warning of the skin while it runs where the load's report goes, as the settings
    // ask (a box only when warnings are shown and boxAllowed); the box comes last, as above.
    void ReportRunWarning(const char* text, Platform::Win::HWND owner, const char* skinName,
                          bool boxAllowed = true);

private:
    std::string m_author;
    std::string m_name;
    std::string m_comment;
    std::string m_languageVersion;
    std::string m_engineVersion;
    bool m_showWarnings = true;
    bool m_showInfo = false;
    bool m_showMessages = true;
    std::string m_logFilePath;
};

} // namespace Tovik::AppEngine
