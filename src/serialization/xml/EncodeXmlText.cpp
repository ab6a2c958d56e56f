/*
 * Turns arbitrary bytes into text that can stand inside an XML attribute value. EncodeXmlText cuts
 * the input into stretches of valid UTF-8, passes each to EncodeValid for escaping, and puts one
 * replacement reference between them for each malformed sequence. Both append to the same string,
 * which is duplicated for the caller at the end.
 */
#include "serialization/xml/EncodeXmlText.h"

#include "core/text/StringUtils.h"
#include "serialization/xml/XmlCharacters.h"

#include <utf8.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Tovik::Serialization {

namespace {

constexpr const char* kReplacement = "&#xFFFD;"; // U+FFFD REPLACEMENT CHARACTER

// Escapes [p, end), which is valid UTF-8.
void EncodeValid(const char* p, const char* end, std::string& out) {
    while (p < end) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed:
        // they would pass the control character test below and be replaced.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r') {
                // Six characters such as "&#x09;" and the terminator take 7 of the 8 bytes.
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
            // A recognized reference is copied whole, and the continue skips the increment below
            // because p already stands behind it. Otherwise only the ampersand is escaped, so "a &
            // b" becomes "a &amp; b".
            if (const char* referenceEnd = FindCharacterReference(p, end, false)) {
                out.append(p, referenceEnd);
                p = referenceEnd;
                continue;
            }
            out += "&amp;";
            break;
        // The mask ignores the lowest bit, so third bytes 0xBE and 0xBF both match; U+FFFD itself
        // ends in 0xBD, which masks to 0xBC and is kept.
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
        // Returns end when the rest is valid, so the call below then encodes the whole remainder.
        const char* invalid = utf8::find_invalid(p, end);
        EncodeValid(p, invalid, out);
        if (invalid == end)
            break;
        // One replacement for the malformed sequence: its first byte and the continuation
        // bytes that follow it.
        out += kReplacement;
        // Stepping over the first bad byte guarantees progress. For the bytes E2 82 78, the
        // truncated E2 82 gives one replacement and the loop resumes at 78, the letter x.
        p = invalid + 1;
        while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            ++p;
    }
    return Core::StringUtils::Duplicate(out.c_str());
}

} // namespace Tovik::Serialization
