#include "graphics/drawing/SVGInstances.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>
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

// ---- the area an element fills

// A length read as the renderer reads a plain one (a number, or pixels), never negative; false
// for one in other units (a percentage, a font's size), which the weighing does not resolve.
bool ReadLength(std::string_view value, double& length, bool magnitude = true) {
    while (!value.empty() && IsSpace(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsSpace(value.back()))
        value.remove_suffix(1);
    const std::size_t end = NumberEnd(value, 0);
    if (end == 0)
        return false;
    const std::string_view unit = value.substr(end);
    if (!unit.empty() && unit != "px")
        return false;
    const std::size_t from = value[0] == '+' ? 1 : 0;
    double number = 0;
    if (std::from_chars(value.data() + from, value.data() + end, number).ec != std::errc())
        return false;
    length = magnitude ? std::abs(number) : number;
    return std::isfinite(length);
}

// Calls `each` with every number of a list that holds nothing but numbers, spaces and commas;
// false for any other letter.
template <class F>
bool ForEachNumber(std::string_view text, F&& each) {
    for (std::size_t at = 0; at < text.size();) {
        if (IsSpace(text[at]) || text[at] == ',') {
            ++at;
            continue;
        }
        const std::size_t end = NumberEnd(text, at);
        if (end == at)
            return false;
        const std::size_t from = text[at] == '+' ? at + 1 : at;
        double value = 0;
        if (std::from_chars(text.data() + from, text.data() + end, value).ec != std::errc() ||
            !std::isfinite(value))
            return false;
        each(value);
        at = end;
    }
    return true;
}

// The linear part of a transform (a b c d of its matrix): what it does to a box's sides, its
// translations only moving it.
struct SLinear {
    double a = 1, b = 0, c = 0, d = 1;
    SLinear Then(const SLinear& t) const {
        return {a * t.a + c * t.b, b * t.a + d * t.b, a * t.c + c * t.d, b * t.c + d * t.d};
    }
};

// The linear part of a transform list; false for one the weighing does not read.
bool ReadTransform(std::string_view text, SLinear& linear) {
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
    for (std::size_t at = 0; at < text.size();) {
        if (IsSpace(text[at]) || text[at] == ',') {
            ++at;
            continue;
        }
        const std::size_t open = text.find('(', at);
        const std::size_t close = text.find(')', at);
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return false;
        std::string_view name = text.substr(at, open - at);
        while (!name.empty() && IsSpace(name.back()))
            name.remove_suffix(1);
        double n[6] = {};
        std::size_t count = 0;
        if (!ForEachNumber(text.substr(open + 1, close - open - 1), [&](double value) {
                if (count < 6)
                    n[count] = value;
                ++count;
            }))
            return false;
        SLinear t;
        if (name == "matrix" && count == 6) {
            t = {n[0], n[1], n[2], n[3]};
        } else if (name == "translate" && (count == 1 || count == 2)) {
        } else if (name == "scale" && (count == 1 || count == 2)) {
            t = {n[0], 0, 0, count == 2 ? n[1] : n[0]};
        } else if (name == "rotate" && (count == 1 || count == 3)) {
            const double angle = n[0] * kRadiansPerDegree;
            t = {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle)};
        } else if (name == "skewX" && count == 1) {
            t = {1, 0, std::tan(n[0] * kRadiansPerDegree), 1};
        } else if (name == "skewY" && count == 1) {
            t = {1, std::tan(n[0] * kRadiansPerDegree), 0, 1};
        } else {
            return false;
        }
        linear = linear.Then(t);
        at = close + 1;
    }
    return true;
}

// A box of user space, grown by the points it must hold.
struct SBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
    void Add(double x, double y) {
        if (empty) {
            left = right = x;
            top = bottom = y;
            empty = false;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// The box of everything a path's data draws (its curves within their control points, an arc
// within its ellipse); false for data the weighing does not read as the renderer does.
bool ReadPathBox(std::string_view data, SBox& box) {
    std::size_t at = 0;
    const auto skip = [&] {
        while (at < data.size() && (IsSpace(data[at]) || data[at] == ','))
            ++at;
    };
    const auto number = [&](double& value) {
        skip();
        const std::size_t end = NumberEnd(data, at);
        if (end == at)
            return false;
        const std::size_t from = data[at] == '+' ? at + 1 : at;
        if (std::from_chars(data.data() + from, data.data() + end, value).ec != std::errc() ||
            !std::isfinite(value))
            return false;
        at = end;
        return true;
    };
    const auto flag = [&] {
        skip();
        if (at >= data.size() || (data[at] != '0' && data[at] != '1'))
            return false;
        ++at;
        return true;
    };
    double x = 0, y = 0, startX = 0, startY = 0, controlX = 0, controlY = 0;
    char command = 0;
    while (true) {
        skip();
        if (at >= data.size())
            return true;
        const char c = data[at];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            command = c;
            ++at;
        } else if (command == 0 || command == 'z' || command == 'Z') {
            return false;
        } else if (command == 'M') {
            command = 'L';
        } else if (command == 'm') {
            command = 'l';
        }
        const bool relative = command >= 'a';
        const double baseX = relative ? x : 0, baseY = relative ? y : 0;
        double p[6] = {};
        const auto pairs = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (!number(p[2 * i]) || !number(p[2 * i + 1]))
                    return false;
                p[2 * i] += baseX;
                p[2 * i + 1] += baseY;
                box.Add(p[2 * i], p[2 * i + 1]);
            }
            return true;
        };
        // The control point a smooth curve reflects: the last curve's, else the current point.
        const double reflectedX = 2 * x - controlX, reflectedY = 2 * y - controlY;
        switch (command) {
        case 'M':
        case 'm':
            if (!pairs(1))
                return false;
            startX = p[0];
            startY = p[1];
            break;
        case 'L':
        case 'l':
        case 'T':
        case 't':
        case 'S':
        case 's':
        case 'Q':
        case 'q':
            if (!pairs(command == 'L' || command == 'l' || command == 'T' || command == 't' ? 1
                                                                                            : 2))
                return false;
            if (command == 'T' || command == 't' || command == 'S' || command == 's')
                box.Add(reflectedX, reflectedY);
            break;
        case 'H':
        case 'h':
            if (!number(p[0]))
                return false;
            p[0] += baseX;
            p[1] = y;
            box.Add(p[0], p[1]);
            break;
        case 'V':
        case 'v':
            if (!number(p[1]))
                return false;
            p[0] = x;
            p[1] += baseY;
            box.Add(p[0], p[1]);
            break;
        case 'C':
        case 'c':
            if (!pairs(3))
                return false;
            break;
        case 'A':
        case 'a': {
            double rx = 0, ry = 0, rotation = 0;
            if (!number(rx) || !number(ry) || !number(rotation) || !flag() || !flag() ||
                !number(p[0]) || !number(p[1]))
                return false;
            p[0] += baseX;
            p[1] += baseY;
            box.Add(p[0], p[1]);
            // Radii too small for the chord are scaled up as the renderer does: every point of
            // the arc is then within the ellipse's diameter of where it starts.
            rx = std::abs(rx);
            ry = std::abs(ry);
            if (rx > 0 && ry > 0) {
                const double angle = rotation * 3.14159265358979323846 / 180;
                const double dx = (x - p[0]) / 2, dy = (y - p[1]) / 2;
                const double x1 = std::cos(angle) * dx + std::sin(angle) * dy;
                const double y1 = -std::sin(angle) * dx + std::cos(angle) * dy;
                const double scale = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
                const double reach = 2 * std::max(rx, ry) * std::max(1.0, std::sqrt(scale));
                box.Add(x - reach, y - reach);
                box.Add(x + reach, y + reach);
            }
            break;
        }
        case 'Z':
        case 'z':
            p[0] = startX;
            p[1] = startY;
            break;
        default:
            return false;
        }
        const bool curve = command == 'C' || command == 'c' || command == 'S' || command == 's' ||
                           command == 'Q' || command == 'q' || command == 'T' || command == 't';
        if (command == 'C' || command == 'c') {
            controlX = p[2];
            controlY = p[3];
        } else if (command == 'S' || command == 's' || command == 'Q' || command == 'q') {
            controlX = p[0];
            controlY = p[1];
        } else if (command == 'T' || command == 't') {
            controlX = reflectedX;
            controlY = reflectedY;
        }
        const int last = command == 'C' || command == 'c'                                       ? 2
                         : command == 'S' || command == 's' || command == 'Q' || command == 'q' ? 1
                                                                                                : 0;
        x = p[2 * last];
        y = p[2 * last + 1];
        if (!curve) {
            controlX = x;
            controlY = y;
        }
    }
}

// Whether a paint or a style may draw with less than full cover (an alpha, an opacity, a paint
// server whose stops may be translucent): such fills blend every pixel, opaque ones mostly copy.
bool MayBeTranslucent(std::string_view value) {
    if (value.find("opacity") != std::string_view::npos ||
        value.find("transparent") != std::string_view::npos ||
        value.find("url(") != std::string_view::npos || value.find('/') != std::string_view::npos ||
        ((value.find("rgb") != std::string_view::npos ||
          value.find("hsl") != std::string_view::npos) &&
         std::count(value.begin(), value.end(), ',') > 2) ||
        value.find("rgba") != std::string_view::npos ||
        value.find("hsla") != std::string_view::npos)
        return true;
    // #rgba and #rrggbbaa.
    for (std::size_t at = value.find('#'); at != std::string_view::npos;
         at = value.find('#', at + 1)) {
        std::size_t digits = 0;
        while (at + 1 + digits < value.size() &&
               std::isxdigit(static_cast<unsigned char>(value[at + 1 + digits])))
            ++digits;
        if (digits == 4 || digits == 8)
            return true;
    }
    return false;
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
    // What the written elements fill (SSVGInstances::filledPixels), and whether a style sheet may
    // set what their attributes do not tell.
    double filled = 0;
    bool styleSheet = false;
};

// The attributes of one element that decide the area it fills; a view's data is null where the
// attribute is absent.
struct SGeometryAttributes {
    std::string_view transform, viewBox, width, height, r, rx, ry, x1, y1, x2, y2, points, d;
    std::string_view strokeWidth, miterLimit;
    bool translucent = false;
    // A style that sets what the weighing does not read (a transform, a shape's geometry).
    bool unread = false;
};

// Where an element draws: the linear part of the transforms from its user space to the image's
// pixels (unread: its area is not known), and what its strokes and paints inherit.
struct SPlace {
    SLinear linear;
    bool read = true;
    double strokeWidth = 1;
    double miterLimit = 4;
    bool translucent = false;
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
    CScanner(std::string_view text, double width, double height)
        : m_text(text)
        , m_width(width)
        , m_height(height) {}

    // Reads every element; false when the document ends inside markup.
    bool Scan(std::vector<SElement>& elements, std::vector<std::uint32_t>& roots,
              std::unordered_map<std::string_view, std::uint32_t>& ids, std::vector<SUse>& uses,
              SEffects& effects) {
        std::vector<std::uint32_t> open;
        // Whether each open element paints with a gradient or pattern, or sits in one that does.
        std::vector<bool> paints;
        // The filters open around the element, each with its index in effects.filterFills.
        std::vector<std::pair<std::uint32_t, std::size_t>> filters;
        // Where each open element draws.
        std::vector<SPlace> places;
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
                    places.pop_back();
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
            SGeometryAttributes geometry;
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
                ReadGeometryAttribute(attribute, value, geometry);
            }
            SPlace place = places.empty() ? SPlace{} : places.back();
            Place(local, open.empty(), geometry, place);
            effects.filled += FilledPixels(local, geometry, place);
            AddEffects(local, index, read, filters.empty() ? 0 : filters.back().second, effects);
            const bool painted = read.paints || (!paints.empty() && paints.back());
            effects.layers.push_back(read.layers);
            effects.painted += painted ? 1 : 0;
            effects.radialGradients = effects.radialGradients || local == "radialGradient";
            if (local == "filter" && !closed) {
                filters.emplace_back(index, effects.filterFills.size());
                effects.filterFills.push_back(0);
            }
            effects.styleSheet = effects.styleSheet || local == "style";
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
                places.push_back(place);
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

    static void ReadGeometryAttribute(std::string_view attribute, std::string_view value,
                                      SGeometryAttributes& read) {
        std::string_view* const named[] = {
            &read.transform, &read.viewBox, &read.width, &read.height,      &read.r,
            &read.rx,        &read.ry,      &read.x1,    &read.y1,          &read.x2,
            &read.y2,        &read.points,  &read.d,     &read.strokeWidth, &read.miterLimit};
        constexpr std::string_view kNames[] = {
            "transform", "viewBox", "width", "height",       "r",
            "rx",        "ry",      "x1",    "y1",           "x2",
            "y2",        "points",  "d",     "stroke-width", "stroke-miterlimit"};
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (attribute == kNames[i]) {
                *named[i] = value.data() ? value : std::string_view("", 0);
                return;
            }
        }
        if (attribute == "fill" || attribute == "stroke" || attribute == "color")
            read.translucent = read.translucent || MayBeTranslucent(value);
        else if (attribute.ends_with("opacity") && value != "1")
            read.translucent = true;
        else if (attribute == "style")
            ReadGeometryStyle(value, read);
    }

    // A style attribute's declarations: the stroke's width is read, what sets a transform or a
    // shape's geometry leaves the element's area unread.
    static void ReadGeometryStyle(std::string_view style, SGeometryAttributes& read) {
        read.translucent = read.translucent || MayBeTranslucent(style);
        for (std::size_t at = 0; at < style.size();) {
            std::size_t end = style.find(';', at);
            if (end == std::string_view::npos)
                end = style.size();
            const std::string_view declaration = style.substr(at, end - at);
            at = end + 1;
            const std::size_t colon = declaration.find(':');
            std::string_view name = declaration.substr(0, colon);
            while (!name.empty() && IsSpace(name.front()))
                name.remove_prefix(1);
            while (!name.empty() && IsSpace(name.back()))
                name.remove_suffix(1);
            if (name == "stroke-width" && colon != std::string_view::npos)
                read.strokeWidth = declaration.substr(colon + 1);
            else if (name == "transform" || name == "x" || name == "y" || name == "width" ||
                     name == "height" || name == "r" || name == "rx" || name == "ry" ||
                     name == "cx" || name == "cy" || name == "d" || name == "stroke-miterlimit" ||
                     name == "vector-effect")
                read.unread = true;
        }
    }

    // Moves the place of the element's parent to the element's own: its transform, the view box
    // of the outermost <svg> (scaled to the image), and what its stroke and paint set.
    void Place(std::string_view local, bool outermost, const SGeometryAttributes& read,
               SPlace& place) const {
        if (read.unread || (read.transform.data() && !ReadTransform(read.transform, place.linear)))
            place.read = false;
        if (read.viewBox.data()) {
            double box[4] = {};
            std::size_t count = 0;
            const bool numbers = ForEachNumber(read.viewBox, [&](double value) {
                if (count < 4)
                    box[count] = value;
                ++count;
            });
            // A view box scales its content to fill the viewport, at most by the larger ratio
            // (a slice); only the outermost one's viewport is known, the image.
            if (outermost && local == "svg" && numbers && count == 4 && box[2] > 0 && box[3] > 0) {
                const double scale = std::max(m_width / box[2], m_height / box[3]);
                place.linear = place.linear.Then({scale, 0, 0, scale});
            } else {
                place.read = false;
            }
        }
        // A pattern's tiles are drawn at the pattern's scale, over what it paints.
        if (local == "pattern")
            place.read = false;
        double length = 0;
        if (read.strokeWidth.data()) {
            if (ReadLength(read.strokeWidth, length))
                place.strokeWidth = length;
            else
                place.read = false;
        }
        if (read.miterLimit.data()) {
            if (ReadLength(read.miterLimit, length))
                place.miterLimit = length;
            else
                place.read = false;
        }
        place.translucent = place.translucent || read.translucent;
    }

    // What one written element fills, in pixels of a translucent fill: a shape its box, stroke
    // included, through the transforms to the image, clipped to it; a container nothing; anything
    // else (text, a <use>, a filter's primitive) the whole image.
    double FilledPixels(std::string_view local, const SGeometryAttributes& read,
                        const SPlace& place) const {
        static constexpr std::string_view kContainers[] = {
            "svg",     "g",        "defs",           "title",
            "desc",    "metadata", "linearGradient", "radialGradient",
            "stop",    "clipPath", "mask",           "style",
            "a",       "switch",   "symbol",         "marker",
            "pattern", "filter"};
        if (std::find(std::begin(kContainers), std::end(kContainers), local) !=
            std::end(kContainers))
            return 0;
        const double whole = m_width * m_height;
        // An absent length is 0, as the renderer takes it.
        const auto length = [](std::string_view value, double& read, bool magnitude = true) {
            read = 0;
            return !value.data() || ReadLength(value, read, magnitude);
        };
        double width = 0, height = 0;
        bool known = place.read;
        if (local == "rect" || local == "image") {
            known = known && length(read.width, width) && length(read.height, height) &&
                    (local == "rect" || (read.width.data() && read.height.data()));
        } else if (local == "circle") {
            known = known && length(read.r, width);
            width = height = 2 * width;
        } else if (local == "ellipse") {
            double rx = 0, ry = 0;
            known = known && length(read.rx, rx) && length(read.ry, ry);
            // A radius not given is the other's.
            width = 2 * std::max(rx, ry);
            height = width;
        } else if (local == "line") {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            known = known && length(read.x1, x1, false) && length(read.y1, y1, false) &&
                    length(read.x2, x2, false) && length(read.y2, y2, false);
            width = std::abs(x2 - x1);
            height = std::abs(y2 - y1);
        } else if (local == "polyline" || local == "polygon" || local == "path") {
            SBox box;
            if (local == "path") {
                known = known && (!read.d.data() || ReadPathBox(read.d, box));
            } else {
                double x = 0;
                bool second = false;
                known = known && (!read.points.data() || ForEachNumber(read.points, [&](double v) {
                            if (second)
                                box.Add(x, v);
                            x = v;
                            second = !second;
                        }));
            }
            width = box.right - box.left;
            height = box.bottom - box.top;
        } else {
            return whole;
        }
        if (!known)
            return whole;
        // A stroke reaches half its width beyond the outline, a miter join up to the limit times
        // that, a square cap less.
        const double reach = place.strokeWidth / 2 * std::max(place.miterLimit, 1.5);
        width += 2 * reach;
        height += 2 * reach;
        const SLinear& m = place.linear;
        const double across = std::min(std::abs(m.a) * width + std::abs(m.c) * height, m_width);
        const double down = std::min(std::abs(m.b) * width + std::abs(m.d) * height, m_height);
        if (!(across >= 0 && down >= 0))
            return whole;
        // An image's pixels may be translucent whatever its paints.
        return across * down / (place.translucent || local == "image" ? 1.0 : kSVGOpaqueFillShare);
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
    double m_width;
    double m_height;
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

bool CountSVGInstances(std::string_view document, SSVGInstances& counted, double width,
                       double height) {
    counted = {};
    std::vector<SElement> elements;
    std::vector<std::uint32_t> roots;
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<SUse> uses;
    SEffects effects;
    // A document cut short inside its markup is counted as far as it goes: the parser refuses it.
    const bool sized = width > 0 && height > 0 && std::isfinite(width * height);
    CScanner(document, sized ? width : 0, sized ? height : 0)
        .Scan(elements, roots, ids, uses, effects);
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
    // A style sheet may give any element a transform or a translucent paint.
    counted.filledPixels = effects.styleSheet && sized
                               ? static_cast<double>(counted.written) * width * height
                               : effects.filled;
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
