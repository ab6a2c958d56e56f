/*
 * Checks plug-in identifiers and converts names and reasons for the scanner's line-based answer.
 * Escaping leaves no raw newline in a field, so a reader can split the answer at newlines before
 * it decodes anything; unescaping reverses it under the same length bound. No state is kept
 * between calls.
 */
#include "audio/pluginhost/scan/PluginScanFormat.h"

#include <algorithm>
#include <charconv>

namespace Tovik::Audio::PluginHost {

namespace {

int PluginScanHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsPluginScanFormat(std::string_view format) {
    return format == "vst2" || format == "vst3";
}

bool IsPluginScanID(std::string_view format, std::string_view id) {
    if (format == "vst3")
        return id.size() == 32 &&
               std::all_of(id.begin(), id.end(), [](char c) { return PluginScanHexDigit(c) >= 0; });
    int value = 0;
    const char* end = id.data() + id.size();
    // A minus sign is taken, but a plus sign, a space or a value beyond int is not: "-12" passes,
    // "+12" and "2147483648" fail.
    const auto [stop, error] = std::from_chars(id.data(), end, value);
    return format == "vst2" && error == std::errc() && stop == end && !id.empty();
}

std::string EscapePluginScanText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    text = text.substr(0, kPluginScanMaxText);
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // As a signed char, a byte from 0x80 up would be negative, fall below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            line += "\\x";
            line += kDigits[byte >> 4];
            line += kDigits[byte & 15];
        } else {
            line += c;
        }
    }
    return line;
}

bool UnescapePluginScanText(std::string_view line, std::string& text) {
    text.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (text.size() >= kPluginScanMaxText)
            return false;
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        // An escape needs four characters: "\x0a" gives 0 * 16 + 10, a newline, while a cut "\x0"
        // fails.
        if (line.size() - i < 4 || line[i + 1] != 'x')
            return false;
        const int high = PluginScanHexDigit(line[i + 2]);
        const int low = PluginScanHexDigit(line[i + 3]);
        if (high < 0 || low < 0)
            return false;
        text += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return true;
}

} // namespace Tovik::Audio::PluginHost
