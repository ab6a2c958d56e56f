#include "graphics/drawing/SVGInstances.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <deque>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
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

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A number and the unit written after it (the value's spaces around them passed over); false
// when the value does not start with a number.
bool ReadDimension(std::string_view value, double& number, std::string_view& unit) {
    value = Trimmed(value);
    const std::size_t end = NumberEnd(value, 0);
    if (end == 0)
        return false;
    unit = value.substr(end);
    const std::size_t from = value[0] == '+' ? 1 : 0;
    return std::from_chars(value.data() + from, value.data() + end, number).ec == std::errc() &&
           std::isfinite(number);
}

// A length read as the renderer reads a plain one (a number, or pixels), never negative; false
// for one in other units (a percentage, a font's size), which the weighing does not resolve.
bool ReadLength(std::string_view value, double& length, bool magnitude = true) {
    double number = 0;
    std::string_view unit;
    if (!ReadDimension(value, number, unit) || (!unit.empty() && unit != "px"))
        return false;
    length = magnitude ? std::abs(number) : number;
    return true;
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

// A count of work held in a double, saturated to the largest count.
std::uint64_t SaturatingCount(double value) {
    return value >= 0x1p64 ? kMostInstances : value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

// Whether the text is the keyword, in any letter case (as style values are read).
bool IsKeyword(std::string_view text, std::string_view keyword) {
    return text.size() == keyword.size() &&
           std::equal(text.begin(), text.end(), keyword.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// A declaration's value as the renderer reads it: without the spaces around it and a priority.
std::string_view DeclaredValue(std::string_view value) {
    value = Trimmed(value);
    const std::size_t bang = value.rfind('!');
    if (bang != std::string_view::npos && IsKeyword(Trimmed(value.substr(bang + 1)), "important"))
        value = Trimmed(value.substr(0, bang));
    return value;
}

// Whether an opacity draws with full cover: a number of 1 or more, a percentage of 100 or more.
// Anything else (a fraction, an inherited value, one the weighing does not read) may be less.
bool IsFullOpacity(std::string_view value) {
    double number = 0;
    std::string_view unit;
    if (!ReadDimension(DeclaredValue(value), number, unit))
        return false;
    return unit.empty() ? number >= 1 : unit == "%" && number >= 100;
}

// The element a paint's "url(#id)" names, or nothing (a colour, another file's element).
std::string_view PaintReference(std::string_view paint) {
    const std::size_t url = paint.find("url(");
    if (url == std::string_view::npos)
        return {};
    std::string_view reference = paint.substr(url + 4);
    reference = Trimmed(reference.substr(0, reference.find(')')));
    if (reference.size() >= 2 && (reference.front() == '"' || reference.front() == '\'') &&
        reference.back() == reference.front())
        reference = Trimmed(reference.substr(1, reference.size() - 2));
    return !reference.empty() && reference.front() == '#' ? reference.substr(1)
                                                          : std::string_view();
}

// A font's size in pixels, read as the renderer reads it in units of its parent's size or
// absolute ones; false for a keyword or a unit the weighing does not read.
bool ReadFontSize(std::string_view value, double parent, double& size) {
    double number = 0;
    std::string_view unit;
    if (!ReadDimension(DeclaredValue(value), number, unit))
        return false;
    const struct {
        std::string_view unit;
        double pixels;
    } kUnits[] = {{"", 1},        {"px", 1},          {"pt", 96.0 / 72},  {"pc", 16},
                  {"in", 96},     {"cm", 96 / 2.54},  {"mm", 9.6 / 2.54}, {"em", parent},
                  {"ex", parent}, {"%", parent / 100}};
    for (const auto& each : kUnits) {
        if (IsKeyword(unit, each.unit)) {
            size = std::abs(number) * each.pixels;
            return std::isfinite(size);
        }
    }
    return false;
}

// The largest factor by which a transform's linear part stretches a length.
double LargestStretch(const SLinear& m) {
    const double sum = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
    const double determinant = m.a * m.d - m.b * m.c;
    return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant))) /
                     2);
}

// A property's name as the renderer matches it (in any letter case), in the buffer; a name
// longer than any the weighing reads stays as it is.
std::string_view LowerCaseName(std::string_view name, char (&buffer)[32]) {
    if (name.size() > sizeof buffer)
        return name;
    std::transform(name.begin(), name.end(), buffer, [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return {buffer, name.size()};
}

// Calls `each` with the name (in lower case) and value of every declaration of a style's
// declarations (a style attribute, the block of a style sheet's rule).
template <class F>
void ForEachDeclaration(std::string_view declarations, F&& each) {
    for (std::size_t at = 0; at < declarations.size();) {
        std::size_t end = declarations.find(';', at);
        if (end == std::string_view::npos)
            end = declarations.size();
        const std::string_view declaration = declarations.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        char buffer[32];
        each(LowerCaseName(Trimmed(declaration.substr(0, colon)), buffer),
             DeclaredValue(declaration.substr(colon + 1)));
    }
}

// The text without its CSS comments, which the renderer reads as nothing.
std::string WithoutComments(std::string_view text) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find("/*", at);
        kept.append(text.substr(at, open == std::string_view::npos ? open : open - at));
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find("*/", open + 2);
        at = close == std::string_view::npos ? text.size() : close + 2;
        kept += ' ';
    }
    return kept;
}

// The layers that drawing through a layer of the whole image costs, by kind.
enum ELayer : unsigned {
    kOpacityLayer = 1,
    kIsolationLayer = 2,
    kBlendLayer = 4,
    kMaskLayer = 8,
};
std::uint64_t LayerFills(unsigned layers) {
    return ((layers & kOpacityLayer) != 0 ? kSVGLayerFills : 0) +
           ((layers & kIsolationLayer) != 0 ? kSVGLayerFills : 0) +
           ((layers & kBlendLayer) != 0 ? kSVGBlendFills : 0) +
           ((layers & kMaskLayer) != 0 ? kSVGMaskFills : 0);
}

// What the rules of a document's style sheets may set on an element: the largest stroke, miter
// limit and font of those rules, and whatever any of them asks.
struct SSheetStyle {
    unsigned layers = 0;
    bool filters = false;
    bool translucent = false;
    // A property that sets what the weighing does not read (a transform, a shape's geometry).
    bool unread = false;
    double strokeWidth = 0;
    double miterLimit = 0;
    // The largest font size, kMostSVGTextPixels for one that the weighing does not read.
    double fontSize = 0;
    // The paint servers the rules name (by id), a few at most: past them, any paint server.
    static constexpr std::size_t kMostServers = 4;
    std::string_view servers[kMostServers];
    std::size_t serverCount = 0;
    bool anyServer = false;

    void AddServer(std::string_view server) {
        if (std::find(servers, servers + serverCount, server) != servers + serverCount)
            return;
        if (serverCount == kMostServers)
            anyServer = true;
        else
            servers[serverCount++] = server;
    }
    void Add(const SSheetStyle& other) {
        layers |= other.layers;
        filters = filters || other.filters;
        translucent = translucent || other.translucent;
        unread = unread || other.unread;
        strokeWidth = std::max(strokeWidth, other.strokeWidth);
        miterLimit = std::max(miterLimit, other.miterLimit);
        fontSize = std::max(fontSize, other.fontSize);
        for (std::size_t i = 0; i < other.serverCount; ++i)
            AddServer(other.servers[i]);
        anyServer = anyServer || other.anyServer;
    }
};

// The rules of a document's style sheets, by what their selectors need of an element: an id, a
// class, an element's name, or nothing. A rule is filed under one of what its subject (the last
// compound of a selector) needs, the others taken as matched: an element gets at least every
// rule that matches it.
struct SStyleSheets {
    SSheetStyle universal;
    std::unordered_map<std::string_view, SSheetStyle> byId, byClass, byName;

    // What the rules that may match an element set on it.
    SSheetStyle For(std::string_view name, std::string_view id, std::string_view classes) const {
        SSheetStyle style = universal;
        const auto add = [&style](const std::unordered_map<std::string_view, SSheetStyle>& rules,
                                  std::string_view key) {
            if (rules.empty() || key.empty())
                return;
            const auto found = rules.find(key);
            if (found != rules.end())
                style.Add(found->second);
        };
        add(byName, name);
        add(byId, Trimmed(id));
        for (std::size_t at = 0; at < classes.size();) {
            if (IsSpace(classes[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < classes.size() && !IsSpace(classes[end]))
                ++end;
            add(byClass, classes.substr(at, end - at));
            at = end;
        }
        return style;
    }
};
// What the scan finds that asks the renderer for more than one fill per element.
struct SEffects {
    // Each filter's primitives' fills per pixel; [0] holds those outside every filter.
    std::vector<std::uint64_t> filterFills{0};
    // Elements that name a filter; a style sheet that does names it for every element.
    std::uint64_t filterUsers = 0;
    std::vector<std::uint32_t> markers;
    std::uint64_t vertices = 0;
    // Each element's layers beyond its own fill (kSVGLayerFills and the like), by index.
    std::vector<std::uint64_t> layers;
    // The work of laying out each element's text (SSVGInstances::textWork), by index.
    std::vector<std::uint64_t> text;
    // The ids of the radial gradients, and what each paint server an element paints with
    // (named by its id) covers: its box. A style sheet's paints may cover every box.
    std::unordered_set<std::string_view> radialGradients;
    struct SPainted {
        std::string_view server;
        double box;
        std::uint32_t element;
    };
    std::vector<SPainted> paintedBoxes;
    std::vector<std::uint32_t> anyServerElements;
    double anyServerBoxes = 0;
    // A kernel the renderer cannot parse safely.
    bool unsafe = false;
    // What the written elements fill (SSVGInstances::filledPixels).
    double filled = 0;
};

// The attributes of one element that decide the area it fills and what it inherits; a view's
// data is null where the attribute is absent.
struct SGeometryAttributes {
    std::string_view transform, viewBox, width, height, r, rx, ry, x1, y1, x2, y2, points, d;
    std::string_view strokeWidth, miterLimit, fontSize, fill, stroke;
    bool translucent = false;
    // A style that sets what the weighing does not read (a transform, a shape's geometry), or a
    // font whose size it does not read.
    bool unread = false;
    bool fontUnread = false;
};

// Where an element draws: the linear part of the transforms from its user space to the image's
// pixels (unread: its area is not known), and what its strokes, paints and text inherit.
struct SPlace {
    SLinear linear;
    bool read = true;
    double strokeWidth = 1;
    double miterLimit = 4;
    bool translucent = false;
    // The paint servers its fill and stroke name, by id.
    std::string_view fillServer, strokeServer;
    // Its font's size in user space (the renderer's default, 12 points), unless unread.
    double fontSize = 16;
    bool fontRead = true;
    bool text = false;
};

// The attributes of one element that decide its effects.
struct SEffectAttributes {
    std::string_view order;
    std::string_view kernel;
    std::string_view octaves;
    std::string_view points;
    bool namesFilter = false;
    unsigned layers = 0;
};

// One presentation attribute, or one declaration of a style (`declared`: an element's or a
// style sheet's), read alike by its value: whether it asks for a layer of the whole image, a
// filter, a paint server, a translucent fill, a stroke's reach or a font's size.
void ReadPresentation(std::string_view name, std::string_view value, bool declared,
                      SEffectAttributes& effect, SGeometryAttributes& geometry) {
    if (declared) {
        // What sets a transform or a shape's geometry from a style leaves its area unread (the
        // attributes are read where they stand).
        static constexpr std::string_view kGeometry[] = {"transform", "width", "height", "r",
                                                         "rx",        "ry",    "d"};
        if (std::find(std::begin(kGeometry), std::end(kGeometry), name) != std::end(kGeometry))
            geometry.unread = true;
    } else {
        value = Trimmed(value);
    }
    if (name == "filter")
        effect.namesFilter = effect.namesFilter || !IsKeyword(value, "none");
    else if (name == "opacity" && !IsFullOpacity(value))
        effect.layers |= kOpacityLayer;
    else if (name == "isolation" && !IsKeyword(value, "auto"))
        effect.layers |= kIsolationLayer;
    else if (name == "mix-blend-mode" && !IsKeyword(value, "normal"))
        effect.layers |= kBlendLayer;
    else if (name == "mask" && !IsKeyword(value, "none"))
        effect.layers |= kMaskLayer;
    if (name == "fill" || name == "stroke" || name == "color")
        geometry.translucent = geometry.translucent || MayBeTranslucent(value);
    else if (name.ends_with("opacity") && !IsFullOpacity(value))
        geometry.translucent = true;
    if (name == "fill")
        geometry.fill = value.data() ? value : std::string_view("", 0);
    else if (name == "stroke")
        geometry.stroke = value.data() ? value : std::string_view("", 0);
    else if (name == "stroke-width")
        geometry.strokeWidth = value.data() ? value : std::string_view("", 0);
    else if (name == "stroke-miterlimit")
        geometry.miterLimit = value.data() ? value : std::string_view("", 0);
    else if (name == "font-size")
        geometry.fontSize = value.data() ? value : std::string_view("", 0);
    else if (name == "font")
        geometry.fontUnread = true;
    else if (name == "vector-effect" && !IsKeyword(value, "none"))
        geometry.unread = true;
}

// What one declaration of a style sheet's rule sets on the elements the rule matches.
void AddDeclaration(std::string_view name, std::string_view value, SSheetStyle& style) {
    SEffectAttributes effect;
    SGeometryAttributes geometry;
    ReadPresentation(name, value, true, effect, geometry);
    style.layers |= effect.layers;
    style.filters = style.filters || effect.namesFilter;
    style.translucent = style.translucent || geometry.translucent;
    style.unread = style.unread || geometry.unread;
    double length = 0;
    if (geometry.strokeWidth.data())
        style.unread = style.unread || !ReadLength(geometry.strokeWidth, length);
    style.strokeWidth = std::max(style.strokeWidth, length);
    length = 0;
    if (geometry.miterLimit.data())
        style.unread = style.unread || !ReadLength(geometry.miterLimit, length);
    style.miterLimit = std::max(style.miterLimit, length);
    // A size relative to the parent's may be relative to the largest.
    double size = 0;
    if (geometry.fontUnread ||
        (geometry.fontSize.data() && !ReadFontSize(geometry.fontSize, kMostSVGTextPixels, size)))
        size = kMostSVGTextPixels;
    style.fontSize = std::max(style.fontSize, size);
    for (const std::string_view paint : {geometry.fill, geometry.stroke})
        if (!PaintReference(paint).empty())
            style.AddServer(PaintReference(paint));
}

// Where a rule's declarations go, by its selector's subject: the last compound of the selector,
// what brackets and parentheses hold passed over (an attribute's test, a pseudo-class's
// argument), filed under its id, else its first class, else its element's name.
SSheetStyle& RuleFor(std::string_view selector, SStyleSheets& sheets) {
    std::size_t depth = 0;
    std::size_t subject = 0;
    for (std::size_t at = 0; at < selector.size(); ++at) {
        const char c = selector[at];
        if (c == '[' || c == '(')
            ++depth;
        else if ((c == ']' || c == ')') && depth > 0)
            --depth;
        else if (depth == 0 && (IsSpace(c) || c == '>' || c == '+' || c == '~'))
            subject = at + 1;
    }
    selector = selector.substr(subject);
    // The parts of the compound: its name, then ".class", "#id", ":pseudo", "[attribute]".
    std::string_view name, id, firstClass;
    std::size_t at = 0;
    const auto part = [&] {
        const std::size_t start = at;
        while (at < selector.size() &&
               std::string_view(".#:[(|").find(selector[at]) == std::string_view::npos)
            ++at;
        return selector.substr(start, at - start);
    };
    name = part();
    while (at < selector.size()) {
        const char kind = selector[at++];
        if (kind == '[' || kind == '(') {
            for (std::size_t depth = 1; at < selector.size() && depth > 0; ++at) {
                if (selector[at] == '[' || selector[at] == '(')
                    ++depth;
                else if (selector[at] == ']' || selector[at] == ')')
                    --depth;
            }
            continue;
        }
        const std::string_view text = part();
        if (kind == '|')
            name = text;
        else if (kind == '#' && id.empty())
            id = text;
        else if (kind == '.' && firstClass.empty())
            firstClass = text;
    }
    if (!id.empty())
        return sheets.byId[id];
    if (!firstClass.empty())
        return sheets.byClass[firstClass];
    if (!name.empty() && name != "*")
        return sheets.byName[name];
    return sheets.universal;
}

// Every element that the document names a style sheet ("<style>", in any namespace). Found
// before the elements, which the sheets style wherever they stand: text that only looks like a
// sheet (in a comment, say) is read as one too.
void ReadStyleSheets(std::string_view text, SStyleSheets& sheets,
                     std::deque<std::string>& uncommented) {
    // Each search starts past the last sheet, so that the text is read once whatever it holds.
    for (std::size_t at = text.find("style"); at != std::string_view::npos;
         at = text.find("style", at + 1)) {
        // The name ends after "style", and starts after the '<' (a prefix of its own passed).
        const std::size_t after = at + 5;
        if (after >= text.size() || !IsNameEnd(text[after]) || text[after] == '=')
            continue;
        std::size_t start = at;
        if (start > 0 && text[start - 1] == ':')
            for (--start; start > 0 && !IsNameEnd(text[start - 1]) && text[start - 1] != '<';)
                --start;
        if (start == 0 || text[start - 1] != '<')
            continue;
        const std::size_t tagEnd = text.find('>', after);
        if (tagEnd == std::string_view::npos)
            break;
        at = tagEnd;
        if (text[tagEnd - 1] == '/')
            continue;
        const std::size_t close = text.find("</", tagEnd);
        std::string_view sheet =
            text.substr(tagEnd + 1, close == std::string_view::npos ? std::string_view::npos
                                                                    : close - tagEnd - 1);
        at = close == std::string_view::npos ? text.size() - 1 : close;
        if (sheet.find("/*") != std::string_view::npos) {
            uncommented.push_back(WithoutComments(sheet));
            sheet = uncommented.back();
        }
        // A rule's selectors are what stands before its block since the last brace (an
        // at-rule's block holds rules of its own).
        const auto rule = [&sheets](std::string_view selectors, std::string_view block) {
            const std::size_t section = selectors.rfind("<![CDATA[");
            if (section != std::string_view::npos)
                selectors = selectors.substr(section + 9);
            if (Trimmed(selectors).starts_with('@'))
                return;
            SSheetStyle style;
            ForEachDeclaration(block, [&style](std::string_view name, std::string_view value) {
                AddDeclaration(name, value, style);
            });
            for (std::size_t from = 0; from <= selectors.size();) {
                std::size_t comma = selectors.find(',', from);
                if (comma == std::string_view::npos)
                    comma = selectors.size();
                RuleFor(Trimmed(selectors.substr(from, comma - from)), sheets).Add(style);
                from = comma + 1;
            }
        };
        std::string_view selectors;
        bool inBlock = false;
        std::size_t segment = 0;
        for (std::size_t i = 0; i < sheet.size(); ++i) {
            if (sheet[i] == '{') {
                selectors = sheet.substr(segment, i - segment);
                inBlock = true;
                segment = i + 1;
            } else if (sheet[i] == '}') {
                if (inBlock)
                    rule(selectors, sheet.substr(segment, i - segment));
                inBlock = false;
                segment = i + 1;
            }
        }
        if (inBlock)
            rule(selectors, sheet.substr(segment));
    }
}

// What laying out a run of text (characters between two tags) asks: the square of its characters
// (as many as its bytes that start one) at the square root of its font's size on the image.
double TextWork(std::uint64_t characters, double pixels) {
    const double n = static_cast<double>(characters);
    return kSVGTextPairFills * n * n *
           std::sqrt(std::clamp(pixels, kSVGSmallestTextPixels, kMostSVGTextPixels));
}
std::uint64_t CharactersOf(std::string_view text) {
    return static_cast<std::uint64_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Whether an element draws nothing itself: only what it holds (or what refers to it) draws.
bool IsContainer(std::string_view local) {
    static constexpr std::string_view kContainers[] = {
        "svg",     "g",        "defs",           "title",
        "desc",    "metadata", "linearGradient", "radialGradient",
        "stop",    "clipPath", "mask",           "style",
        "a",       "switch",   "symbol",         "marker",
        "pattern", "filter"};
    return std::find(std::begin(kContainers), std::end(kContainers), local) !=
           std::end(kContainers);
}

class CScanner {
public:
    CScanner(std::string_view text, double width, double height)
        : m_text(text)
        , m_width(width)
        , m_height(height) {
        ReadStyleSheets(m_text, m_sheets, m_uncommented);
    }

    // Reads every element; false when the document ends inside markup.
    bool Scan(std::vector<SElement>& elements, std::vector<std::uint32_t>& roots,
              std::unordered_map<std::string_view, std::uint32_t>& ids, std::vector<SUse>& uses,
              SEffects& effects) {
        std::vector<std::uint32_t> open;
        // The filters open around the element, each with its index in effects.filterFills.
        std::vector<std::pair<std::uint32_t, std::size_t>> filters;
        // Where each open element draws.
        std::vector<SPlace> places;
        // The run of text under way: its characters, and the size of its font on the image. Any
        // tag ends it; comments and processing instructions do not, a CDATA section adds to it.
        std::uint64_t characters = 0;
        double fontPixels = 0;
        const auto addText = [&](std::string_view text) {
            if (places.empty() || !places.back().text)
                return;
            const SPlace& place = places.back();
            characters += CharactersOf(text);
            fontPixels = place.read && place.fontRead
                             ? place.fontSize * LargestStretch(place.linear)
                             : kMostSVGTextPixels;
        };
        const auto endText = [&] {
            if (characters != 0) {
                std::uint64_t& text = effects.text[open.back()];
                text =
                    SaturatingCount(static_cast<double>(text) + TextWork(characters, fontPixels));
            }
            characters = 0;
        };
        while (true) {
            const std::size_t at = m_text.find('<', m_at);
            addText(m_text.substr(m_at, at == std::string_view::npos ? at : at - m_at));
            if (at == std::string_view::npos) {
                endText();
                return true;
            }
            m_at = at;
            if (Skip("<!--", "-->") || Skip("<?", "?>"))
                continue;
            if (Starts("<![CDATA[")) {
                const std::size_t start = m_at + 9;
                const std::size_t end = m_text.find("]]>", start);
                addText(m_text.substr(start, end == std::string_view::npos ? end : end - start));
                SkipPast("]]>");
                continue;
            }
            endText();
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
            std::string_view id, classes;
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
                if (attribute == "class")
                    classes = value;
                if (attribute == "id") {
                    id = value;
                    ids.emplace(value, index);
                    if (local == "radialGradient")
                        effects.radialGradients.insert(value);
                } else if (use && LocalName(attribute) == "href") {
                    uses.push_back({index, value});
                } else {
                    ReadEffectAttribute(attribute, value, read);
                }
                ReadAttribute(attribute, value, read, geometry);
            }
            const SSheetStyle sheet = m_sheets.For(local, id, classes);
            read.layers |= sheet.layers;
            read.namesFilter = read.namesFilter || sheet.filters;
            SPlace place = places.empty() ? SPlace{} : places.back();
            Place(local, open.empty(), geometry, sheet, place);
            const double filled = FilledPixels(local, geometry, place);
            effects.filled += filled;
            // A paint server paints the element's box (translucent, as its paint is); a <use>'s
            // paints what it instantiates.
            if (!IsContainer(local)) {
                for (const std::string_view server : {place.fillServer, place.strokeServer})
                    if (!server.empty())
                        effects.paintedBoxes.push_back({server, filled, index});
                for (std::size_t i = 0; i < sheet.serverCount; ++i)
                    effects.paintedBoxes.push_back({sheet.servers[i], filled, index});
                // Its fill and its stroke, with any of them.
                if (sheet.anyServer) {
                    effects.anyServerBoxes += 2 * filled;
                    effects.anyServerElements.push_back(index);
                }
            }
            AddEffects(local, index, read, filters.empty() ? 0 : filters.back().second, effects);
            effects.layers.push_back(LayerFills(read.layers));
            effects.text.push_back(0);
            if (local == "filter" && !closed) {
                filters.emplace_back(index, effects.filterFills.size());
                effects.filterFills.push_back(0);
            }
            if (!closed) {
                open.push_back(index);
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
    }

    // An attribute that sets the element's geometry, its style's declarations, or a presentation
    // attribute, read as the same declaration in its style is.
    void ReadAttribute(std::string_view attribute, std::string_view value,
                       SEffectAttributes& effect, SGeometryAttributes& read) {
        std::string_view* const named[] = {
            &read.transform, &read.viewBox, &read.width, &read.height, &read.r,
            &read.rx,        &read.ry,      &read.x1,    &read.y1,     &read.x2,
            &read.y2,        &read.points,  &read.d};
        constexpr std::string_view kNames[] = {"transform", "viewBox", "width", "height", "r",
                                               "rx",        "ry",      "x1",    "y1",     "x2",
                                               "y2",        "points",  "d"};
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (attribute == kNames[i]) {
                *named[i] = value.data() ? value : std::string_view("", 0);
                return;
            }
        }
        if (attribute != "style") {
            ReadPresentation(attribute, value, false, effect, read);
            return;
        }
        if (value.find("/*") != std::string_view::npos) {
            m_uncommented.push_back(WithoutComments(value));
            value = m_uncommented.back();
        }
        ForEachDeclaration(value, [&](std::string_view name, std::string_view declared) {
            ReadPresentation(name, declared, true, effect, read);
        });
    }

    // Moves the place of the element's parent to the element's own: its transform, the view box
    // of the outermost <svg> (scaled to the image), what its stroke, paint and font set, and
    // what the style sheets may set on it.
    void Place(std::string_view local, bool outermost, const SGeometryAttributes& read,
               const SSheetStyle& sheet, SPlace& place) const {
        if (read.unread || sheet.unread ||
            (read.transform.data() && !ReadTransform(read.transform, place.linear)))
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
        place.strokeWidth = std::max(place.strokeWidth, sheet.strokeWidth);
        place.miterLimit = std::max(place.miterLimit, sheet.miterLimit);
        place.translucent = place.translucent || read.translucent || sheet.translucent;
        if (read.fill.data())
            place.fillServer = PaintReference(read.fill);
        if (read.stroke.data())
            place.strokeServer = PaintReference(read.stroke);
        double size = 0;
        if (read.fontUnread)
            place.fontRead = false;
        else if (read.fontSize.data() && ReadFontSize(read.fontSize, place.fontSize, size))
            place.fontSize = size;
        else if (read.fontSize.data())
            place.fontRead = false;
        place.fontSize = std::max(place.fontSize, sheet.fontSize);
        place.text = place.text || local == "text";
    }

    // What one written element fills, in pixels of a translucent fill: a shape its box, stroke
    // included, through the transforms to the image, clipped to it; a container nothing; anything
    // else (text, a <use>, a filter's primitive) the whole image.
    double FilledPixels(std::string_view local, const SGeometryAttributes& read,
                        const SPlace& place) const {
        if (IsContainer(local))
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
    SStyleSheets m_sheets;
    // The styles and sheets that held comments, without them (the views of the scan point in).
    std::deque<std::string> m_uncommented;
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
    // The scanner holds what the views of the effects point into.
    CScanner scanner(document, sized ? width : 0, sized ? height : 0);
    scanner.Scan(elements, roots, ids, uses, effects);
    if (effects.unsafe)
        return false;
    for (const SUse& use : uses) {
        const std::string_view href = Trimmed(use.href);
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
    counted.filledPixels = effects.filled;
    // A radial gradient's paint is computed at every pixel of the box it paints.
    std::vector<std::uint64_t> radial(elements.size(), 0);
    for (const auto& painted : effects.paintedBoxes) {
        if (effects.radialGradients.count(painted.server) != 0) {
            counted.filledPixels += static_cast<double>(kSVGRadialPaintFills) * painted.box;
            radial[painted.element] = 1;
        }
    }
    if (!effects.radialGradients.empty()) {
        counted.filledPixels += static_cast<double>(kSVGRadialPaintFills) * effects.anyServerBoxes;
        for (const std::uint32_t element : effects.anyServerElements)
            radial[element] = 1;
    }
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
        SaturatingAdd(effects.filterUsers, counted.instances - counted.written);
    counted.effects = SaturatingAdd(markers, SaturatingMultiply(filterUsers, filter));

    // A document cut short inside an element's tag has that element without its layers or text.
    effects.layers.resize(elements.size(), 0);
    effects.text.resize(elements.size(), 0);
    std::vector<std::uint64_t> layers;
    CountEach(elements, layers, &effects.layers);
    for (const std::uint32_t root : roots)
        counted.layers = SaturatingAdd(counted.layers, layers[root]);
    if (std::any_of(effects.text.begin(), effects.text.end(),
                    [](std::uint64_t work) { return work != 0; })) {
        std::vector<std::uint64_t> text;
        CountEach(elements, text, &effects.text);
        for (const std::uint32_t root : roots)
            counted.textWork = SaturatingAdd(counted.textWork, text[root]);
    }
    // An instance a <use> adds is drawn over the whole image at most, and painted with a radial
    // gradient when what it instantiates is, or when the <use> is (its instances inherit the
    // paint from where it stands: then any of them may be).
    if (std::any_of(uses.begin(), uses.end(),
                    [&](const SUse& use) { return radial[use.element] != 0; })) {
        counted.layers =
            SaturatingAdd(counted.layers, SaturatingMultiply(counted.instances - counted.written,
                                                             kSVGRadialPaintFills));
    } else if (std::any_of(radial.begin(), radial.end(),
                           [](std::uint64_t painted) { return painted != 0; })) {
        std::vector<std::uint64_t> instances;
        CountEach(elements, instances, &radial);
        std::uint64_t painted = 0;
        for (const std::uint32_t root : roots)
            painted = SaturatingAdd(painted, instances[root]);
        const auto written =
            static_cast<std::uint64_t>(std::count(radial.begin(), radial.end(), std::uint64_t{1}));
        counted.layers = SaturatingAdd(counted.layers,
                                       SaturatingMultiply(painted - written, kSVGRadialPaintFills));
    }
    return true;
}

} // namespace Tovik::Graphics
