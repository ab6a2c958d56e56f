// The reader's fixed limits at work: the element budget of a whole parse, the documents read
// inside each other, and the stop of a parse that crossed a limit.

#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/SkinParser.h"
#include "core/log/MessageLog.h"

#include <algorithm>
#include <cstring>

namespace Tovik::AppEngine {

namespace {

// Adds count to used; past limit, stops the parse with reason (a format that takes the limit as
// %lld) and gives false.
bool CountAgainst(CSkinParser& parser, long long& used, long long count, long long limit,
                  const char* reason) {
    // The amount is added before the test and stays added after a refusal, so a later call with
    // the same counter is refused as well. Reaching the limit exactly is still allowed.
    used += count;
    if (used <= limit)
        return true;
    Core::CCharString message;
    message.Format(reason, limit);
    parser.StopParse(message);
    return false;
}

} // namespace

const char* CSkinParser::GetDocumentName() const {
    // The innermost open document is asked first: while inline text is being read, currentFile may
    // still name a file around it, and the line number would be put to the wrong document.
    if (!m_documents.empty() && m_documents.back().isText)
        return "content";
    // The pointer looks into currentFile, so it has to be used before that string changes.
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
    // Only the first reason is logged; limits crossed while the parse winds down stay silent. This
    // method just sets flags, and loops such as those of OnRepeatEnd end by testing m_stopped.
    if (m_stopped)
        return;
    m_stopped = true;
    m_success = false;
    Core::CCharString message(reason);
    message.Append(": reading stopped");
    LogAtLine(0, message);
}

bool CSkinParser::CountElement() {
    return CountElements(1);
}

bool CSkinParser::CountElements(long long count) {
    // The parser's own limit is checked before the budget shared by the whole skin, so a count it
    // refuses takes nothing from that budget.
    m_dispatchedElements += count;
    if (m_dispatchedElements > ReaderLimits::kMaxDispatchedElements) {
        StopParse("too many elements, templates and repeats included");
        return false;
    }
    if (m_context.budget && !m_context.budget->TakeElements(count)) {
        StopParse("too many elements in the whole skin, collection items and sub-skins included");
        return false;
    }
    // Adds up what this parser has taken from the shared budget. Refused counts have returned
    // before this line, and without a budget the sum does not grow.
    m_budgetElements += m_context.budget ? count : 0;
    return true;
}

long long CSkinParser::GetElementsLeft() const {
    // The tightest limit decides: 5000 left to this parser and 800 in the shared budget give 800.
    // m_weighedElementsLeft takes part only from 0 up; a negative value means that no weighing
    // pass is running.
    long long left = ReaderLimits::kMaxDispatchedElements - m_dispatchedElements;
    if (m_weighedElementsLeft >= 0)
        left = std::min(left, m_weighedElementsLeft);
    return m_context.budget ? std::min(left, m_context.budget->GetElementsLeft()) : left;
}

bool CSkinParser::CountCharacters(const char* text) {
    // The length is in bytes, and text must not be null.
    m_dispatchedCharacters += static_cast<long long>(std::strlen(text));
    if (m_dispatchedCharacters <= ReaderLimits::kMaxDispatchedCharacters)
        return true;
    StopParse("too much character data, templates and repeats included");
    return false;
}

bool CSkinParser::CountDefaultedCharacters(long long count) {
    return CountAgainst(*this, m_defaultedCharacters, count, ReaderLimits::kMaxDefaultedCharacters,
                        "attribute defaults of the DTD copied into elements add up to more "
                        "than %lld characters");
}

bool CSkinParser::CountSubstitutedCharacters(long long count) {
    return CountAgainst(*this, m_substitutedCharacters, count,
                        ReaderLimits::kMaxSubstitutedCharacters,
                        "substituted values add up to more than %lld characters");
}

bool CSkinParser::CountReadBytes(std::size_t size) {
    return CountAgainst(*this, m_readBytes, static_cast<long long>(size),
                        ReaderLimits::kMaxReadBytes,
                        "documents read add up to more than %lld bytes, includes counted each "
                        "time");
}

bool CSkinParser::CountReadBytesOf(const Core::CCharString& includer, std::size_t size) {
    // A stop is reported at the line of the document that includes this one, under its name.
    const Core::CCharString included(m_context.currentFile);
    m_context.currentFile = includer;
    // A refusal runs from CountAgainst through StopParse and LogAtLine to GetDocumentName, which
    // reads currentFile. That is why the name is exchanged around this one call and put back
    // whatever its result.
    const bool counted = CountReadBytes(size);
    m_context.currentFile = included;
    return counted;
}

// A null path means that text holds inline content; otherwise path is the key and text is not
// used. The kind is compared along with the key, so a file and an inline text never count as the
// same document.
bool CSkinParser::EnterDocument(const char* path, const char* text) {
    const bool isText = path == nullptr;
    const char* name = isText ? "content" : path;
    const char* problem = nullptr;
    if (m_documents.size() >= static_cast<std::size_t>(ReaderLimits::kMaxIncludeDepth))
        problem = ": documents included too deep, not read";
    // This check comes second and overwrites problem, so a document that is both too deep and
    // already open is reported as including itself.
    for (const CDocument& document : m_documents)
        if (document.isText == isText && document.key == (isText ? text : path))
            problem = ": the document includes itself, not read";
    if (problem) {
        Core::CCharString message(name);
        message.Append(problem);
        LogAtLine(0, message);
        // The parse is marked as failed but not stopped: only this document is left out.
        m_success = false;
        return false;
    }
    // An entry is added only when the result is true, so after a refusal there is none to take off
    // again.
    m_documents.push_back(CDocument{isText, isText ? text : path});
    return true;
}

} // namespace Tovik::AppEngine
