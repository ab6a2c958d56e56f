/*
 * Stores messages in memory and, during a load, puts "Line N: " before errors and warnings that
 * lack a line. BeginLoad and EndLoad switch between this and the capped storing used while a skin
 * runs. The line comes from the borrowed loader or reader at the moment of logging.
 */
#include "appengine/skinui/widget/SkinLoadMessageLog.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/reader/SkinParser.h"

#include <cctype>
#include <string>

namespace Tovik::AppEngine {

namespace {

constexpr int kErrorMessage = 0;
constexpr int kWarningMessage = 1;

bool IsDigit(char c) {
    // The cast matters because isdigit is undefined for negative char values.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

void CSkinLoadMessageLog::SetSources(const CSkinParser* reader, const CSkinModelFactory* loader) {
    m_reader = reader;
    m_loader = loader;
}

bool CSkinLoadMessageLog::NamesLine(const char* text) {
    if (text == nullptr)
        return false;
    for (const char* at = text; *at; ++at) {
        if ((at[0] == 'L' || at[0] == 'l') && at[1] == 'i' && at[2] == 'n' && at[3] == 'e' &&
            at[4] == ' ' && IsDigit(at[5]))
            return true;
    }
    return false;
}

int CSkinLoadMessageLog::GetLine() const {
    if (m_loader != nullptr && m_loader->GetRunningLinkLine() > 0)
        return m_loader->GetRunningLinkLine();
    return m_reader != nullptr ? m_reader->GetCurrentLine() : 0;
}

void CSkinLoadMessageLog::BeginLoad() {
    Clear();
    m_loading = true;
}

void CSkinLoadMessageLog::LogMessage(int type, const char* text, unsigned level) {
    if (!m_loading) {
        // The reader's line is that of the last load, not of what runs now.
        if (GetMessages().size() < kMaxRunMessages)
            CMemMessageLog::LogMessage(type, text, level);
        return;
    }
    const int line =
        (type == kErrorMessage || type == kWarningMessage) && !NamesLine(text) ? GetLine() : 0;
    // Zero means that no line applies or none is known, so the text stays unchanged.
    if (line <= 0) {
        CMemMessageLog::LogMessage(type, text, level);
        return;
    }
    const std::string located = "Line " + std::to_string(line) + ": " + (text ? text : "");
    CMemMessageLog::LogMessage(type, located.c_str(), level);
}

} // namespace Tovik::AppEngine
