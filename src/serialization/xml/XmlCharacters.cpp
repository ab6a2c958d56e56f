/*
 * Checks characters and numeric references in XML text in place, without copying or changing it.
 * The scan of a whole text hands each "&#" it meets in markup to the reference check, which adds
 * up the digits and puts the result to the character rule. Ranges are half-open, so end itself is
 * not read; only the white space test relies on a terminating zero.
 */
#include "serialization/xml/XmlCharacters.h"

#include <cstring>
#include <string_view>

namespace Tovik::Serialization {

namespace {

int DigitValue(char c, int base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The position after the first terminator at or after p, or end when there is none.
const char* SkipPast(const char* p, const char* end, std::string_view terminator) {
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    const std::size_t found = rest.find(terminator);
    return found == std::string_view::npos ? end : p + found + terminator.size();
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
    // The length test must come first: it keeps memcmp from reading past end.
    return static_cast<std::size_t>(end - p) >= prefix.size() &&
           std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

} // namespace

bool IsXmlChar(unsigned long c) {
    // Zero, the surrogates 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF fall in the gaps.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsXmlWhiteSpaceOnly(const char* text) {
    if (!text || !*text)
        return false;
    for (; *text; ++text) {
        if (!IsWhiteSpace(*text))
            return false;
    }
    return true;
}

const char* FindCharacterReference(const char* p, const char* end, bool decimal) {
    // The shortest reference, such as "&#9;", has four characters, so p[2] is readable below.
    if (end - p < 4 || p[0] != '&' || p[1] != '#')
        return nullptr;
    const int base = p[2] == 'x' ? 16 : 10;
    if (base == 10 && !decimal)
        return nullptr;
    const char* const digits = base == 16 ? p + 3 : p + 2;
    unsigned long value = 0;
    const char* c = digits;
    for (; c < end && DigitValue(*c, base) >= 0; ++c) {
        value = value * static_cast<unsigned long>(base) +
                static_cast<unsigned long>(DigitValue(*c, base));
        // Testing after each digit keeps value from wrapping round on a long run: it enters a step
        // at 0x10FFFF at most.
        if (value > 0x10FFFF)
            return nullptr;
    }
    // "&#x;" stops at c == digits; the test for end must precede the read of *c.
    if (c == digits || c == end || *c != ';' || !IsXmlChar(value))
        return nullptr;
    return c + 1;
}

bool HasOnlyWellFormedCharacterReferences(const char* text, const char* end) {
    for (const char* p = text; p < end;) {
        if (*p == '<') {
            // The search starts after the opener, so the dashes of "<!-->" do not close it.
            // Without a terminator the scan jumps to end.
            if (StartsWith(p, end, "<!--"))
                p = SkipPast(p + 4, end, "-->");
            else if (StartsWith(p, end, "<![CDATA["))
                p = SkipPast(p + 9, end, "]]>");
            else if (StartsWith(p, end, "<?"))
                p = SkipPast(p + 2, end, "?>");
            else
                ++p;
            continue;
        }
        if (*p == '&' && end - p > 1 && p[1] == '#' && !FindCharacterReference(p, end, true))
            return false;
        ++p;
    }
    return true;
}

} // namespace Tovik::Serialization
