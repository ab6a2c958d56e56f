/*
 * Converts strings between UTF-8 and UTF-16 and copies them into buffers of a given size, keeping
 * no state between calls. Bad input is replaced, not reported. UTF-8 is repaired in one pass and
 * converted in a second, while UTF-16 is decoded here one code point at a time.
 */
#include "win/impl/Text.h"

#include <utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace Tovik::Platform::Win::Impl {

std::u16string Utf8ToUtf16(std::string_view text) {
    std::string valid;
    // The checked utf8to16 below throws on a malformed sequence, so the repair has to come first.
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string out;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::u16string Utf8ToUtf16(const char* text) {
    return text ? Utf8ToUtf16(std::string_view(text)) : std::u16string();
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i
            // skips the low half, which would otherwise be read again as unpaired.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD; // an unpaired surrogate
        }
        utf8::append(static_cast<std::uint32_t>(code), std::back_inserter(out));
    }
    return out;
}

std::u16string_view ViewOf(const char16_t* text) noexcept {
    return text ? std::u16string_view(text) : std::u16string_view();
}

int CopyToBuffer(std::string_view text, char* buffer, int size) noexcept {
    if (!buffer || size <= 0)
        return 0;
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    // Step back over continuation bytes to the lead byte of a cut sequence, and drop it too.
    if (count < text.size()) {
        // The test looks at the first byte left out. With the bytes 61 C3 A9 and size 3, count
        // starts at 2; A9 is a continuation byte, so count drops to 1, where C3 ends the loop and
        // only 61 is copied.
        while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
            --count;
    }
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int CopyToBuffer(std::u16string_view text, char16_t* buffer, int size) noexcept {
    if (!buffer || size <= 0)
        return 0;
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count;
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<int>(count);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept {
    auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Comparing sizes first keeps std::equal from reading past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace Tovik::Platform::Win::Impl
