/*
 * Writes each message as a line of a file opened at construction, while tracking the last text and
 * the types seen even when no file is open.
 */
#include "core/log/FileMessageLog.h"

namespace Tovik::CoreUtilities {

CFileMessageLog::CFileMessageLog(const char* path)
    : m_path(path) {
    if (path)
        m_file = std::fopen(path, "w");
}

CFileMessageLog::~CFileMessageLog() {
    if (m_file)
        std::fclose(m_file);
}

void CFileMessageLog::LogMessage(int type, const char* text, unsigned /*level*/) {
    m_logged = true;
    // Null becomes "" here, so the write below prints an empty line for it.
    m_lastMessage = text ? text : "";
    if (m_file) {
        std::fprintf(m_file, "%s\n", static_cast<const char*>(m_lastMessage));
        m_written = true;
    }
    switch (type) {
    case 0:
        m_hasErrors = true;
        break;
    case 1:
        m_hasWarnings = true;
        break;
    case 2:
        m_hasInfos = true;
        break;
    default:
        break;
    }
}

} // namespace Tovik::CoreUtilities
