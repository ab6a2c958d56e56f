#include "graphics/drawing/SVGDataImages.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

namespace Tovik::Graphics {

namespace {

// The header bytes decoded from a payload: enough for a JPEG's frame header behind its usual
// metadata segments.
constexpr std::size_t kHeaderBytes = std::size_t{64} << 10;

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

// The first bytes of a base64 payload (white space skipped, decoding stops at anything else).
std::string DecodePrefix(std::string_view payload, std::size_t limit) {
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : payload) {
        if (bytes.size() >= limit)
            break;
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
            continue;
        const int value = Base64Value(c);
        if (value < 0)
            break;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

unsigned Byte(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

unsigned BigEndian16(const std::string& bytes, std::size_t at) {
    return (Byte(bytes, at) << 8) | Byte(bytes, at + 1);
}

// The pixels the image's header declares; nothing for another format or a cut header.
std::optional<std::uint64_t> DeclaredPixels(const std::string& bytes) {
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 24 && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0 &&
        bytes.compare(12, 4, "IHDR") == 0) {
        const std::uint64_t width =
            (std::uint64_t{BigEndian16(bytes, 16)} << 16) | BigEndian16(bytes, 18);
        const std::uint64_t height =
            (std::uint64_t{BigEndian16(bytes, 20)} << 16) | BigEndian16(bytes, 22);
        return width * height;
    }
    if (bytes.size() < 4 || Byte(bytes, 0) != 0xFF || Byte(bytes, 1) != 0xD8)
        return std::nullopt;
    // JPEG: walk the segments to the first frame header.
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (Byte(bytes, at) != 0xFF)
            return std::nullopt;
        const unsigned marker = Byte(bytes, at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const unsigned length = BigEndian16(bytes, at + 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > bytes.size())
                return std::nullopt;
            return std::uint64_t{BigEndian16(bytes, at + 5)} * BigEndian16(bytes, at + 7);
        }
        if (length < 2)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
               return std::tolower(static_cast<unsigned char>(c)) == lower;
           });
}

// Whether a URL starts at: what precedes it (white space aside) opens an attribute value or a
// CSS url(), so that "metadata:" in a text is left alone.
bool StartsURL(const std::string& document, std::size_t at) {
    while (at > 0 && std::isspace(static_cast<unsigned char>(document[at - 1])) != 0)
        --at;
    return at > 0 && std::strchr("\"'(", document[at - 1]) != nullptr;
}

// Replaces the character references ("&#100;", "&#x64;", "&#0000000100;") of plain ASCII
// characters by the characters, as the XML parser will: "&#100;ata:" is a data: URL to the
// renderer. The parser takes any number of leading zeros, so every digit is read; a value past
// Unicode's last character only saturates (the parser refuses the document). References of the
// characters that mean markup, or of any other character, stay as they are.
void DecodeCharacterReferences(std::string& document) {
    constexpr unsigned kPastUnicode = 0x110000;
    std::string decoded;
    std::size_t copied = 0;
    for (std::size_t at = document.find("&#"); at != std::string::npos;
         at = document.find("&#", at + 1)) {
        const bool hex = at + 2 < document.size() && (document[at + 2] | 0x20) == 'x';
        std::size_t digit = at + (hex ? 3 : 2);
        unsigned value = 0;
        const std::size_t first = digit;
        while (digit < document.size() &&
               std::isxdigit(static_cast<unsigned char>(document[digit])) != 0 &&
               (hex || std::isdigit(static_cast<unsigned char>(document[digit])) != 0)) {
            const char c = document[digit];
            value =
                std::min(value * (hex ? 16 : 10) +
                             static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) != 0
                                                       ? c - '0'
                                                       : (c | 0x20) - 'a' + 10),
                         kPastUnicode);
            ++digit;
        }
        const bool plain = value >= 0x20 && value < 0x7F && std::strchr("&<>\"'", value) == nullptr;
        const bool space = value == '\t' || value == '\n' || value == '\r';
        if (digit == first || digit >= document.size() || document[digit] != ';' ||
            !(plain || space))
            continue;
        decoded.append(document, copied, at - copied);
        decoded.push_back(static_cast<char>(value));
        copied = digit + 1;
    }
    if (copied == 0)
        return;
    decoded.append(document, copied, std::string::npos);
    document.swap(decoded);
}

} // namespace

bool DeclaresEntities(const std::string& document) {
    return document.find("<!ENTITY") != std::string::npos;
}

bool IsPlainText(const std::string& document) {
    std::string_view text(document);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Compressed data and UTF-16 or UTF-32 text hold NUL bytes; a document in EBCDIC (or
    // compressed) does not start with an ASCII '<'.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (text.find('\0') != std::string_view::npos || first == std::string_view::npos ||
        text[first] != '<')
        return false;
    if (!StartsWithNoCase(text, "<?xml"))
        return true;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    at = declaration.find_first_of("\"'", at);
    if (at == std::string_view::npos)
        return false;
    const std::size_t end = declaration.find(declaration[at], at + 1);
    const std::string_view name = declaration.substr(at + 1, end - at - 1);
    for (const std::string_view plain : {"utf-8", "utf8", "us-ascii", "ascii", "iso-8859-1"})
        if (name.size() == plain.size() && StartsWithNoCase(name, plain))
            return true;
    return false;
}

int BoundEmbeddedImages(std::string& document) {
    DecodeCharacterReferences(document);
    static constexpr std::string_view kScheme = "data:";
    static constexpr std::string_view kEmpty = "data:,";
    std::uint64_t pixelsLeft = kMaxEmbeddedImagePixels;
    int emptied = 0;
    std::size_t at = 0;
    while (at + kScheme.size() <= document.size()) {
        const std::string_view rest = std::string_view(document).substr(at);
        if (!StartsWithNoCase(rest, kScheme) || !StartsURL(document, at)) {
            ++at;
            continue;
        }
        // The URL runs to the end of its attribute value or CSS url().
        std::size_t end = rest.find_first_of("\"')<", kScheme.size());
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view url = rest.substr(0, end);
        const std::size_t comma = url.find(',');
        bool keep = false;
        if (comma != std::string_view::npos) {
            std::string type(url.substr(kScheme.size(), comma - kScheme.size()));
            std::transform(type.begin(), type.end(), type.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const bool base64 =
                type.size() >= 7 && type.compare(type.size() - 7, 7, ";base64") == 0;
            const bool image = type.rfind("image/png", 0) == 0 ||
                               type.rfind("image/jpeg", 0) == 0 || type.rfind("image/jpg", 0) == 0;
            if (base64 && image) {
                const std::optional<std::uint64_t> pixels =
                    DeclaredPixels(DecodePrefix(url.substr(comma + 1), kHeaderBytes));
                keep = pixels && *pixels > 0 && *pixels <= pixelsLeft;
                if (keep)
                    pixelsLeft -= *pixels;
            }
        }
        if (keep || url == kEmpty) {
            at += url.size();
            continue;
        }
        document.replace(at, url.size(), kEmpty);
        at += kEmpty.size();
        ++emptied;
    }
    return emptied;
}

} // namespace Tovik::Graphics
