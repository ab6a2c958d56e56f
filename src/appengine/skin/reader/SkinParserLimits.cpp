// The reader's fixed limits at work: the element budget of a whole parse, the documents read
// inside each other, and the stop of a parse that crossed a limit.

#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/SkinParser.h"
#include "core/log/MessageLog.h"

#include <cstring>

namespace Tovik::AppEngine {

const char* CSkinParser::GetDocumentName() const {
    if (!m_documents.empty() && m_documents.back().isText)
        return "content";
    return m_context.currentFile.IsEmpty() ? "content"
                                           : static_cast<const char*>(m_context.currentFile);
}

void CSkinParser::LogAtLine(int type, const char* text) const {
    Core::CCharString message;
    message.Format("Line %d: ", GetCurrentLine());
    message.Append(text);
    message.Append(" (");
    message.Append(GetDocumentName());
    message.Append(")");
    LogError(type, message);
}

void CSkinParser::StopParse(const char* reason) {
    if (m_stopped)
        return;
    m_stopped = true;
    m_success = false;
    Core::CCharString message(reason);
    message.Append(": reading stopped");
    LogAtLine(0, message);
}

bool CSkinParser::CountElement() {
    if (++m_dispatchedElements <= ReaderLimits::kMaxDispatchedElements)
        return true;
    StopParse("too many elements, templates and repeats included");
    return false;
}

bool CSkinParser::CountCharacters(const char* text) {
    m_dispatchedCharacters += static_cast<long long>(std::strlen(text));
    if (m_dispatchedCharacters <= ReaderLimits::kMaxDispatchedCharacters)
        return true;
    StopParse("too much character data, templates and repeats included");
    return false;
}

bool CSkinParser::EnterDocument(const char* path, const char* text) {
    const bool isText = path == nullptr;
    const char* name = isText ? "content" : path;
    const char* problem = nullptr;
    if (m_documents.size() >= static_cast<std::size_t>(ReaderLimits::kMaxIncludeDepth))
        problem = ": documents included too deep, not read";
    for (const CDocument& document : m_documents)
        if (document.isText == isText && document.key == (isText ? text : path))
            problem = ": the document includes itself, not read";
    if (problem) {
        Core::CCharString message(name);
        message.Append(problem);
        LogAtLine(0, message);
        m_success = false;
        return false;
    }
    m_documents.push_back(CDocument{isText, isText ? text : path});
    return true;
}

} // namespace Tovik::AppEngine
