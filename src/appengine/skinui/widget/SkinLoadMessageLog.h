#pragma once

#include "core/log/MemMessageLog.h"

namespace Tovik::AppEngine {

class CSkinModelFactory;
class CSkinParser;

// The message log of a skin widget's loads. An error or a warning that does not name a line
// itself gets the line of the element it concerns, so that the skin's author can find it: the
// line of the element that asked for the link being made while the loader links, else the line
// being read. Messages logged outside a parse, and information, stay as they are.
//
// Between loads it keeps what the loaded skin reports while it runs (its scripts' stopped runs
// and exceptions, which name their section and row), as it is and only the first
// kMaxRunMessages of them: a script that fails at every repaint must not grow the heap. A load
// starts from an empty log, so that nothing the skin before it reported counts against it.
//
// A log without a reader and a loader (a sub-skin's, whose reader lives for one load) locates
// nothing.
//
// Ownership: the reader and the loader are borrowed and must outlive their use (the skin widget
// owns all three). Threads: the loading thread, as any memory log.
class CSkinLoadMessageLog : public CoreUtilities::CMemMessageLog {
public:
    void SetSources(const CSkinParser* reader, const CSkinModelFactory* loader);

    void LogMessage(int type, const char* text, unsigned level) override;

    // Empties the log and locates the messages from now on, until EndLoad.
    void BeginLoad();
    void EndLoad() { m_loading = false; }

    static constexpr unsigned kMaxRunMessages = 100;

    // Whether the text names a line already ("Line 3: ...", "Fatal error line 3: ..."). A bare
    // number is not taken for one: an identifier may be a number.
    static bool NamesLine(const char* text);

private:
    int GetLine() const;

    const CSkinParser* m_reader = nullptr;
    const CSkinModelFactory* m_loader = nullptr;
    bool m_loading = false;
};

} // namespace Tovik::AppEngine
