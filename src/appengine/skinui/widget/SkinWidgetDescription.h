#pragma once

#include "appengine/skinui/SkinWidget.h"
#include "win/Types.h"

#include <string>
#include <utility>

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
    // Set by the owner, they are what each load starts from; set by the skin while it loads
    // (see CSkinReportScope), they hold for that skin only.
    void SetShowInfo(bool show) override { Set(&SReport::showInfo, show); }
    void SetShowWarnings(bool show) override { Set(&SReport::showWarnings, show); }
    void SetShowMessages(bool show) override { Set(&SReport::showMessages, show); }
    void SetLogFilePath(const char* path) override {
        Set(&SReport::logFilePath, std::string(path ? path : ""));
    }

    virtual const char* GetAuthor() const { return m_author.c_str(); }
    virtual const char* GetComment() const { return m_comment.c_str(); }
    virtual const char* GetName() const { return m_name.c_str(); }
    virtual const char* GetLanguageVersion() const { return m_languageVersion.c_str(); }
    virtual const char* GetEngineVersion() const { return m_engineVersion.c_str(); }

protected:
    // Back to the owner's report settings (the defaults where the owner set none), through the
    // setters above: a widget that passes a setting on passes this one on too.
    void ResetReportSettings() {
        const SReport owner = m_ownerReport;
        SetShowInfo(owner.showInfo);
        SetShowWarnings(owner.showWarnings);
        SetShowMessages(owner.showMessages);
        SetLogFilePath(owner.logFilePath.c_str());
    }
    // While it lasts the settings come from the skin being loaded.
    class CSkinReportScope {
    public:
        explicit CSkinReportScope(CSkinWidgetDescription& description)
            : m_description(description)
            , m_was(description.m_skinSays) {
            description.m_skinSays = true;
        }
        ~CSkinReportScope() { m_description.m_skinSays = m_was; }
        CSkinReportScope(const CSkinReportScope&) = delete;
        CSkinReportScope& operator=(const CSkinReportScope&) = delete;

    private:
        CSkinWidgetDescription& m_description;
        bool m_was;
    };

    // Reports what the load logged as the settings ask (the box owned by owner, may be null);
    // the log is left as it is. The box comes last and nothing is touched after it, so that a
    // widget deleted inside the box's loop is not touched by the report. Without boxAllowed only
    // the report file is written.
    void ReportLoad(CoreUtilities::CMemMessageLog& log, Platform::Win::HWND owner,
                    const char* skinName, bool boxAllowed = true);
    // Reports a warning of the skin while it runs where the load's report goes, as the settings
    // ask (a box only when warnings are shown and boxAllowed); the box comes last, as above.
    // A warning already written to the report file (writeFile false) only comes in the box.
    void ReportRunWarning(const char* text, Platform::Win::HWND owner, const char* skinName,
                          bool boxAllowed = true, bool writeFile = true);

private:
    std::string m_author;
    std::string m_name;
    std::string m_comment;
    std::string m_languageVersion;
    std::string m_engineVersion;
    struct SReport {
        bool showInfo = false;
        bool showWarnings = true;
        bool showMessages = true;
        std::string logFilePath;
    };
    template <class T>
    void Set(T SReport::*setting, T value) {
        if (!m_skinSays)
            m_ownerReport.*setting = value;
        m_report.*setting = std::move(value);
    }

    SReport m_report;
    SReport m_ownerReport;
    bool m_skinSays = false;
};

} // namespace Tovik::AppEngine
