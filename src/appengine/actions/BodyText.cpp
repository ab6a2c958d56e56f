#include "appengine/actions/BodyText.h"

#include <utf8.h>

#include <iterator>

namespace Tovik::AppEngine::ModelActions {

namespace {

// The bytes a sequence with this lead byte takes (1 for anything that cannot lead one).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Where an incomplete sequence at the end of the bytes starts (size when there is none).
std::size_t IncompleteTail(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        return SequenceLength(byte) > back ? size - back : size;
    }
    return size;
}

void AppendConverted(std::string& text, std::string_view bytes) {
    if (utf8::is_valid(bytes.begin(), bytes.end()))
        text.append(bytes);
    else
        utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(text), 0xFFFDu);
}

} // namespace

void CBodyText::Clear() {
    m_text.clear();
    m_heldBack.clear();
    m_published = 0;
}

void CBodyText::Append(std::string_view bytes) {
    if (bytes.empty())
        return;
    std::string joined;
    if (!m_heldBack.empty()) {
        joined = m_heldBack;
        joined.append(bytes);
        bytes = joined;
    }
    const std::size_t complete = IncompleteTail(bytes);
    AppendConverted(m_text, bytes.substr(0, complete));
    m_heldBack.assign(bytes.substr(complete));
}

void CBodyText::Finish() {
    if (m_heldBack.empty())
        return;
    AppendConverted(m_text, m_heldBack);
    m_heldBack.clear();
}

bool CBodyText::IsWorthPublishing(bool final) const {
    if (m_text.size() == m_published)
        return false;
    return final || m_text.size() >= 2 * m_published;
}

} // namespace Tovik::AppEngine::ModelActions
