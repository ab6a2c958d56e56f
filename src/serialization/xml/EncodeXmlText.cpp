#include "serialization/xml/EncodeXmlText.h"

#include <utf8.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Tovik::Serialization {

namespace {

constexpr const char* kReplacement = "&#xFFFD;"; // U+FFFD REPLACEMENT CHARACTER

// The characters that XML 1.0 allows in a document, as text or through a reference.
bool IsXmlChar(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The end of a complete reference "&#x<hex digits>;" to an allowed character starting at p, or
// null when there is none there.
const char* FindCharacterReference(const char* p, const char* end) {
    if (end - p < 4 || p[1] != '#' || p[2] != 'x')
        return nullptr;
    unsigned long value = 0;
    const char* c = p + 3;
    for (; c < end && HexValue(*c) >= 0; ++c) {
        value = value * 16 + static_cast<unsigned long>(HexValue(*c));
        if (value > 0x10FFFF)
            return nullptr;
    }
    if (c == p + 3 || c == end || *c != ';' || !IsXmlChar(value))
        return nullptr;
    return c + 1;
}

// Escapes [p, end), which is valid UTF-8.
void EncodeValid(const char* p, const char* end, std::string& out) {
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r') {
                char reference[8];
                std::snprintf(reference, sizeof(reference), "&#x%02X;", c);
                out += reference;
            } else {
                out += kReplacement;
            }
            ++p;
            continue;
        }
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            if (const char* referenceEnd = FindCharacterReference(p, end)) {
                out.append(p, referenceEnd);
                p = referenceEnd;
                continue;
            }
            out += "&amp;";
            break;
        case 0xEF:
            // U+FFFE and U+FFFF are valid UTF-8 but no XML characters.
            if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBF &&
                (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE) {
                out += kReplacement;
                p += 3;
                continue;
            }
            out += *p;
            break;
        default:
            out += *p;
            break;
        }
        ++p;
    }
}

} // namespace

char* EncodeXmlText(const char* text) {
    if (!text || !*text)
        return nullptr;
    const char* p = text;
    const char* const end = text + std::strlen(text);
    std::string out;
    out.reserve(static_cast<std::size_t>(end - p) + 16);
    while (p < end) {
        const char* invalid = utf8::find_invalid(p, end);
        EncodeValid(p, invalid, out);
        if (invalid == end)
            break;
        // One replacement for the malformed sequence: its first byte and the continuation
        // bytes that follow it.
        out += kReplacement;
        p = invalid + 1;
        while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            ++p;
    }
    char* result = new char[out.size() + 1];
    std::memcpy(result, out.c_str(), out.size() + 1);
    return result;
}

} // namespace Tovik::Serialization
