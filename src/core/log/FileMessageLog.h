#pragma once

#include "core/CharString.h"
#include "core/log/MessageLog.h"

#include <cstdio>

namespace Tovik::CoreUtilities {

// A message log that writes each message as one line of a text file (a loading report on disk)
// and remembers the last message and which types were seen. The file is created or truncated at
// construction and closed at destruction. Without a file (null path, or the file could not be
// opened) messages are still accepted and remembered; nothing is written and nothing is reported.
// No lock: one thread at a time. Does file I/O, so not for the audio thread.
class CFileMessageLog : public Core::IMessageLog {
public:
    explicit CFileMessageLog(const char* path); // UTF-8 path
    ~CFileMessageLog() override;

    CFileMessageLog(const CFileMessageLog&) = delete;
    CFileMessageLog& operator=(const CFileMessageLog&) = delete;

    // The level is ignored. Types other than 0 (error), 1 (warning) and 2 (info) set no flag.
    void LogMessage(int type, const char* text, unsigned level) override;

    const Core::CCharString& GetLastMessage() const { return m_lastMessage; }
    const Core::CCharString& GetPath() const { return m_path; }
    bool IsFileOpen() const { return m_file != nullptr; }
    bool WasMessageLogged() const { return m_logged; }
    bool WasMessageWritten() const { return m_written; }
    bool HasErrors() const { return m_hasErrors; }
    bool HasWarnings() const { return m_hasWarnings; }
    bool HasInfos() const { return m_hasInfos; }

private:
    Core::CCharString m_lastMessage;
    Core::CCharString m_path;
    bool m_logged = false;
    bool m_written = false;
    std::FILE* m_file = nullptr;
    bool m_hasErrors = false;
    bool m_hasWarnings = false;
    bool m_hasInfos = false;
};

} // namespace Tovik::CoreUtilities
