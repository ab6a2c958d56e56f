#include "graphics/drawing/SVGInstances.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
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

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > kMostInstances - b ? kMostInstances : a + b;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the number that starts at `at` ends (a sign, digits, a fraction, an exponent), or `at`
// when none starts there. ".5.5" is two numbers, as the renderer reads it.
std::size_t NumberEnd(std::string_view text, std::size_t at) {
    std::size_t end = at;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const std::size_t digits = end;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    if (end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1])) {
        end += 2;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
    }
    if (end == digits)
        return at;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent])) {
            end = exponent;
            while (end < text.size() && IsDigit(text[end]))
                ++end;
        }
    }
    return end;
}

// The numbers of a list (a kernel, a path's data, a shape's points), and how many other letters
// it holds (a path's commands); the first two numbers' values, saturated, when asked for.
struct SNumbers {
    std::uint64_t count = 0;
    std::uint64_t letters = 0;
    double first[2] = {0, 0};
};
SNumbers ReadNumbers(std::string_view text) {
    SNumbers numbers;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = NumberEnd(text, at);
        if (end == at) {
            const char c = text[at];
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                ++numbers.letters;
            ++at;
            continue;
        }
        if (numbers.count < 2) {
            const std::size_t from = text[at] == '+' ? at + 1 : at;
            double value = 0;
            std::from_chars(text.data() + from, text.data() + end, value);
            numbers.first[numbers.count] = value;
        }
        ++numbers.count;
        at = end;
    }
    return numbers;
}

// A count read from a document: whole, at least 0, saturated far below overflow.
std::uint64_t WholeCount(double value) {
    constexpr double kMost = 1e9;
    return value > 0 ? static_cast<std::uint64_t>(std::min(value, kMost)) : 0;
}

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kMostInstances / b ? kMostInstances : a * b;
}

// What the scan finds that asks the renderer for more than one fill per element.
struct SEffects {
    // Each filter's primitives' fills per pixel; [0] holds those outside every filter.
    std::vector<std::uint64_t> filterFills{0};
    // Elements that name a filter; a style sheet that does names it for every element.
    std::uint64_t filterUsers = 0;
    bool styleSheetFilters = false;
    std::vector<std::uint32_t> markers;
    std::uint64_t vertices = 0;
    // Each element's layers beyond its own fill (kSVGLayerFills and the like), by index.
    std::vector<std::uint64_t> layers;
    // Elements that paint with a gradient or pattern, or sit in one that does (paint inherits).
    std::uint64_t painted = 0;
    bool radialGradients = false;
    // What a style sheet asks of every element: layers, and paint servers.
    std::uint64_t styleSheetLayers = 0;
    bool styleSheetPaints = false;
    // A kernel the renderer cannot parse safely.
    bool unsafe = false;
};

// The attributes of one element that decide its effects.
struct SEffectAttributes {
    std::string_view order;
    std::string_view kernel;
    std::string_view octaves;
    std::string_view points;
    bool namesFilter = false;
    std::uint64_t layers = 0;
    bool paints = false;
};

// The layers that a style (an element's attribute or a style sheet) asks for: its "opacity",
// "isolation", "mix-blend-mode" and "mask" properties, wherever they stand ("fill-opacity" and
// the like are no layer).
std::uint64_t StyleLayers(std::string_view style) {
    std::uint64_t layers = 0;
    for (std::size_t at = style.find("opacity"); at != std::string_view::npos;
         at = style.find("opacity", at + 1)) {
        if (at == 0 || style[at - 1] != '-') {
            layers += kSVGLayerFills;
            break;
        }
    }
    if (style.find("isolation") != std::string_view::npos)
        layers += kSVGLayerFills;
    if (style.find("mix-blend-mode") != std::string_view::npos)
        layers += kSVGBlendFills;
    if (style.find("mask") != std::string_view::npos)
        layers += kSVGMaskFills;
    return layers;
}

class CScanner {
public:
    explicit CScanner(std::string_view text)
        : m_text(text) {}

    // Reads every element; false when the document ends inside markup.
    bool Scan(std::vector<SElement>& elements, std::vector<std::uint32_t>& roots,
              std::unordered_map<std::string_view, std::uint32_t>& ids, std::vector<SUse>& uses,
              SEffects& effects) {
        std::vector<std::uint32_t> open;
        // Whether each open element paints with a gradient or pattern, or sits in one that does.
        std::vector<bool> paints;
        // The filters open around the element, each with its index in effects.filterFills.
        std::vector<std::pair<std::uint32_t, std::size_t>> filters;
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
                if (!open.empty()) {
                    if (!filters.empty() && filters.back().first == open.back())
                        filters.pop_back();
                    open.pop_back();
                    paints.pop_back();
                }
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
            const std::string_view local = LocalName(name);
            const bool use = local == "use";
            SEffectAttributes read;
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
                else
                    ReadEffectAttribute(attribute, value, read);
            }
            AddEffects(local, index, read, filters.empty() ? 0 : filters.back().second, effects);
            const bool painted = read.paints || (!paints.empty() && paints.back());
            effects.layers.push_back(read.layers);
            effects.painted += painted ? 1 : 0;
            effects.radialGradients = effects.radialGradients || local == "radialGradient";
            if (local == "filter" && !closed) {
                filters.emplace_back(index, effects.filterFills.size());
                effects.filterFills.push_back(0);
            }
            if (local == "style" && !closed) {
                // A style sheet that sets a filter, a layer or a paint may set it for every
                // element.
                const std::size_t end = m_text.find("</", m_at);
                const std::string_view sheet =
                    m_text.substr(m_at, end == std::string_view::npos ? end : end - m_at);
                if (sheet.find("filter") != std::string_view::npos)
                    effects.styleSheetFilters = true;
                effects.styleSheetLayers = std::max(effects.styleSheetLayers, StyleLayers(sheet));
                if (sheet.find("url(") != std::string_view::npos)
                    effects.styleSheetPaints = true;
            }
            if (!closed) {
                open.push_back(index);
                paints.push_back(painted);
            }
        }
    }

private:
    static void ReadEffectAttribute(std::string_view attribute, std::string_view value,
                                    SEffectAttributes& read) {
        if (attribute == "order")
            read.order = value;
        else if (attribute == "kernelMatrix")
            read.kernel = value;
        else if (attribute == "numOctaves")
            read.octaves = value;
        else if (attribute == "d" || attribute == "points")
            read.points = value;
        else if ((attribute == "filter" && value != "none") ||
                 (attribute == "style" && value.find("filter") != std::string_view::npos))
            read.namesFilter = true;
        if (attribute == "opacity" && value != "1")
            read.layers += kSVGLayerFills;
        else if (attribute == "isolation" && value == "isolate")
            read.layers += kSVGLayerFills;
        else if (attribute == "mix-blend-mode" && value != "normal")
            read.layers += kSVGBlendFills;
        else if (attribute == "mask" && value != "none")
            read.layers += kSVGMaskFills;
        else if (attribute == "style")
            read.layers += StyleLayers(value);
        if ((attribute == "fill" || attribute == "stroke" || attribute == "style") &&
            value.find("url(") != std::string_view::npos)
            read.paints = true;
    }

    static void AddEffects(std::string_view local, std::uint32_t index,
                           const SEffectAttributes& read, std::size_t filter, SEffects& effects) {
        if (read.namesFilter)
            ++effects.filterUsers;
        std::uint64_t& fills = effects.filterFills[filter];
        if (local == "feTurbulence") {
            const std::uint64_t octaves =
                read.octaves.empty() ? 1 : WholeCount(ReadNumbers(read.octaves).first[0]);
            fills = SaturatingAdd(fills, SaturatingMultiply(octaves, kSVGTurbulenceOctaveFills));
        } else if (local == "feConvolveMatrix") {
            const SNumbers kernel = ReadNumbers(read.kernel);
            if (kernel.count > kMostSVGKernelNumbers)
                effects.unsafe = true;
            SNumbers order = ReadNumbers(read.order);
            if (order.count == 0)
                order.first[0] = 3;
            if (order.count < 2)
                order.first[1] = order.first[0];
            const std::uint64_t numbers =
                std::max(kernel.count, SaturatingMultiply(WholeCount(order.first[0]),
                                                          WholeCount(order.first[1])));
            fills = SaturatingAdd(fills, SaturatingMultiply(numbers, kSVGKernelNumberFills));
        } else if (local == "marker") {
            effects.markers.push_back(index);
        } else if (local == "line") {
            effects.vertices = SaturatingAdd(effects.vertices, 2);
        } else if (local == "path" || local == "polyline" || local == "polygon") {
            const SNumbers points = ReadNumbers(read.points);
            effects.vertices =
                SaturatingAdd(effects.vertices, SaturatingAdd(points.count, points.letters));
        }
    }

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

// Each element's instances: itself, its children's and its target's, found depth first on a
// stack of our own. An element met again while its own count is under way closes a cycle.
// Each element's weight is its own (base, 1 where none is given) and its instances' weights.
bool CountEach(const std::vector<SElement>& elements, std::vector<std::uint64_t>& counts,
               const std::vector<std::uint64_t>* base = nullptr) {
    const auto own = [base](std::uint32_t element) -> std::uint64_t {
        return base ? (*base)[element] : 1;
    };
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
        counts[start] = own(start);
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
            counts[dependency] = own(dependency);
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
    SEffects effects;
    // A document cut short inside its markup is counted as far as it goes: the parser refuses it.
    CScanner(document).Scan(elements, roots, ids, uses, effects);
    if (effects.unsafe)
        return false;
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
    // A marker is drawn at each vertex as its start, middle or end marker at most.
    std::uint64_t marker = 0;
    for (const std::uint32_t each : effects.markers)
        marker = std::max(marker, counts[each]);
    const std::uint64_t markers =
        SaturatingMultiply(SaturatingMultiply(3, effects.vertices), marker);
    const std::uint64_t filter =
        *std::max_element(effects.filterFills.begin(), effects.filterFills.end());
    // Each instance a <use> adds may be of an element that names a filter.
    const std::uint64_t filterUsers =
        effects.styleSheetFilters
            ? counted.instances
            : SaturatingAdd(effects.filterUsers, counted.instances - counted.written);
    counted.effects = SaturatingAdd(markers, SaturatingMultiply(filterUsers, filter));

    // A document cut short inside an element's tag has that element without its layers.
    effects.layers.resize(elements.size(), 0);
    std::vector<std::uint64_t> layers;
    CountEach(elements, layers, &effects.layers);
    for (const std::uint32_t root : roots)
        counted.layers = SaturatingAdd(counted.layers, layers[root]);
    counted.layers = SaturatingAdd(counted.layers,
                                   SaturatingMultiply(effects.styleSheetLayers, counted.instances));
    if (effects.radialGradients) {
        // An instance a <use> adds inherits its paint from where the <use> stands.
        const std::uint64_t painted =
            effects.styleSheetPaints
                ? counted.instances
                : SaturatingAdd(effects.painted, counted.instances - counted.written);
        counted.layers =
            SaturatingAdd(counted.layers, SaturatingMultiply(painted, kSVGRadialPaintFills));
    }
    return true;
}

} // namespace Tovik::Graphics
