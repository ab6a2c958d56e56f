#include "graphics/drawing/SVGInstances.h"

#include <cstddef>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tovik::Graphics {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMostInstances = std::numeric_limits<std::uint64_t>::max();

// The elements in the order written, each linked to its parent's list of children. Indices fit
// 32 bits: a document has fewer elements than bytes, and image files are far below 4 GiB.
struct SElement {
    std::uint32_t firstChild = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t nextSibling = kNone;
    // What a <use> refers to, once resolved.
    std::uint32_t target = kNone;
};

struct SUse {
    std::uint32_t element;
    std::string_view href;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameEnd(char c) {
    return IsSpace(c) || c == '/' || c == '>' || c == '=';
}

// The local part of a qualified name ("use" of "svg:use").
std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

class CScanner {
public:
    explicit CScanner(std::string_view text)
        : m_text(text) {}

    // Reads every element; false when the document ends inside markup.
    bool Scan(std::vector<SElement>& elements, std::vector<std::uint32_t>& roots,
              std::unordered_map<std::string_view, std::uint32_t>& ids, std::vector<SUse>& uses) {
        std::vector<std::uint32_t> open;
        while (true) {
            const std::size_t at = m_text.find('<', m_at);
            if (at == std::string_view::npos)
                return true;
            m_at = at;
            if (Skip("<!--", "-->") || Skip("<![CDATA[", "]]>") || Skip("<?", "?>"))
                continue;
            if (Starts("<!")) {
                // A declaration, with an internal subset in brackets.
                const std::size_t bracket = m_text.find_first_of("[>", m_at);
                if (bracket != std::string_view::npos && m_text[bracket] == '[') {
                    m_at = bracket;
                    if (!Skip("[", "]"))
                        return false;
                }
                if (!SkipPast(">"))
                    return false;
                continue;
            }
            if (Starts("</")) {
                if (!open.empty())
                    open.pop_back();
                if (!SkipPast(">"))
                    return false;
                continue;
            }
            ++m_at;
            const std::string_view name = Name();
            if (name.empty() || elements.size() >= kNone - 1)
                return false;
            const auto index = static_cast<std::uint32_t>(elements.size());
            elements.emplace_back();
            if (open.empty()) {
                roots.push_back(index);
            } else {
                SElement& parent = elements[open.back()];
                if (parent.lastChild == kNone)
                    parent.firstChild = index;
                else
                    elements[parent.lastChild].nextSibling = index;
                parent.lastChild = index;
            }
            const bool use = LocalName(name) == "use";
            bool closed = false;
            while (true) {
                SkipSpaces();
                if (m_at >= m_text.size())
                    return false;
                if (m_text[m_at] == '>') {
                    ++m_at;
                    break;
                }
                if (Starts("/>")) {
                    m_at += 2;
                    closed = true;
                    break;
                }
                const std::string_view attribute = Name();
                std::string_view value;
                SkipSpaces();
                if (m_at < m_text.size() && m_text[m_at] == '=') {
                    ++m_at;
                    SkipSpaces();
                    if (m_at >= m_text.size())
                        return false;
                    const char quote = m_text[m_at];
                    if (quote != '"' && quote != '\'') {
                        value = Name();
                    } else {
                        const std::size_t end = m_text.find(quote, m_at + 1);
                        if (end == std::string_view::npos)
                            return false;
                        value = m_text.substr(m_at + 1, end - m_at - 1);
                        m_at = end + 1;
                    }
                } else if (attribute.empty()) {
                    // A stray character in the tag: passed over.
                    ++m_at;
                }
                if (attribute == "id")
                    ids.emplace(value, index);
                else if (use && LocalName(attribute) == "href")
                    uses.push_back({index, value});
            }
            if (!closed)
                open.push_back(index);
        }
    }

private:
    bool Starts(std::string_view prefix) const {
        return m_text.substr(m_at, prefix.size()) == prefix;
    }
    // Passes over markup from its opening to its end, when it starts here.
    bool Skip(std::string_view opening, std::string_view end) {
        if (!Starts(opening))
            return false;
        m_at += opening.size();
        SkipPast(end);
        return true;
    }
    bool SkipPast(std::string_view end) {
        const std::size_t at = m_text.find(end, m_at);
        m_at = at == std::string_view::npos ? m_text.size() : at + end.size();
        return at != std::string_view::npos;
    }
    void SkipSpaces() {
        while (m_at < m_text.size() && IsSpace(m_text[m_at]))
            ++m_at;
    }
    std::string_view Name() {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && !IsNameEnd(m_text[m_at]))
            ++m_at;
        return m_text.substr(start, m_at - start);
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > kMostInstances - b ? kMostInstances : a + b;
}

// Each element's instances: itself, its children's and its target's, found depth first on a
// stack of our own. An element met again while its own count is under way closes a cycle.
bool CountEach(const std::vector<SElement>& elements, std::vector<std::uint64_t>& counts) {
    enum class EState : std::uint8_t { New, Counting, Done };
    std::vector<EState> states(elements.size(), EState::New);
    counts.assign(elements.size(), 0);
    struct SFrame {
        std::uint32_t element;
        // The next child to count; kNone once the children are done, then the target.
        std::uint32_t next;
        bool targetDone;
    };
    std::vector<SFrame> stack;
    for (std::uint32_t start = 0; start < elements.size(); ++start) {
        if (states[start] != EState::New)
            continue;
        states[start] = EState::Counting;
        counts[start] = 1;
        stack.push_back({start, elements[start].firstChild, false});
        while (!stack.empty()) {
            SFrame& frame = stack.back();
            std::uint32_t dependency = kNone;
            if (frame.next != kNone) {
                dependency = frame.next;
                frame.next = elements[dependency].nextSibling;
            } else if (!frame.targetDone) {
                frame.targetDone = true;
                dependency = elements[frame.element].target;
            }
            if (dependency == kNone) {
                if (frame.next == kNone && frame.targetDone) {
                    states[frame.element] = EState::Done;
                    const std::uint32_t done = frame.element;
                    stack.pop_back();
                    if (!stack.empty())
                        counts[stack.back().element] =
                            SaturatingAdd(counts[stack.back().element], counts[done]);
                }
                continue;
            }
            if (states[dependency] == EState::Counting)
                return false;
            if (states[dependency] == EState::Done) {
                counts[frame.element] = SaturatingAdd(counts[frame.element], counts[dependency]);
                continue;
            }
            states[dependency] = EState::Counting;
            counts[dependency] = 1;
            stack.push_back({dependency, elements[dependency].firstChild, false});
        }
    }
    return true;
}

} // namespace

bool CountSVGInstances(std::string_view document, SSVGInstances& counted) {
    counted = {};
    std::vector<SElement> elements;
    std::vector<std::uint32_t> roots;
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<SUse> uses;
    // A document cut short inside its markup is counted as far as it goes: the parser refuses it.
    CScanner(document).Scan(elements, roots, ids, uses);
    for (const SUse& use : uses) {
        std::string_view href = use.href;
        while (!href.empty() && IsSpace(href.front()))
            href.remove_prefix(1);
        while (!href.empty() && IsSpace(href.back()))
            href.remove_suffix(1);
        if (href.empty() || href.front() != '#')
            continue;
        const auto found = ids.find(href.substr(1));
        if (found != ids.end())
            elements[use.element].target = found->second;
    }
    std::vector<std::uint64_t> counts;
    if (!CountEach(elements, counts))
        return false;
    counted.written = elements.size();
    for (const std::uint32_t root : roots)
        counted.instances = SaturatingAdd(counted.instances, counts[root]);
    return true;
}

} // namespace Tovik::Graphics
