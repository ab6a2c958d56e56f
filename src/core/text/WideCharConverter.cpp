/*
 * Converts zero-terminated text between UTF-16 and either UTF-8 or Windows-1252. A conversion of
 * non-empty text first measures its output, gives up when length and terminator would not fit an
 * int, sizes the member buffer through Reserve and then writes. Malformed input is replaced before
 * the unchecked utf8 routines get it, since they do not validate. The two directions have separate
 * buffers, so the result of one can be the input of the other.
 */
#include "core/text/WideCharConverter.h"

#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include <utf8.h>

namespace Tovik::System {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

bool IsLeadSurrogate(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsTrailSurrogate(std::uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Calls f(code point) for every character of a zero-terminated UTF-16 text; an unpaired
// surrogate reads as U+FFFD, as the system conversions do.
template <typename F>
void ForEachCodePoint(const char16_t* text, F&& f) {
    for (const char16_t* p = text; *p;) {
        std::uint32_t u = *p++;
        if (IsLeadSurrogate(u)) {
            // A lead at the very end sees the terminator here, which is no trail, so the walk does
            // not run past the text. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            if (IsTrailSurrogate(*p))
                u = 0x10000 + ((u - 0xD800) << 10) + (static_cast<std::uint32_t>(*p++) - 0xDC00);
            else
                u = kReplacement;
        } else if (IsTrailSurrogate(u)) {
            u = kReplacement;
        }
        f(u);
    }
}

// Windows-1252 bytes 0x80 to 0x9F; the rest of the code page is Latin-1, the same numbers as the
// characters. The unassigned bytes keep their numbers.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Windows1252ToUnit(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

char Windows1252FromCodePoint(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    // Code points 0x80 to 0x9F are looked up too: 0x81 finds itself in the table, while 0x80 is
    // not there and becomes '?'.
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Has to agree with utf8::unchecked::append, because it sizes the buffer that append fills without
// a bounds check.
int Utf8Length(std::uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Both directions grow their buffer the same way: only when too small, to exactly what is needed,
// dropping the old contents.
template <typename T>
T* Reserve(std::unique_ptr<T[]>& buffer, int& capacity, int needed) {
    if (capacity < needed) {
        // capacity changes only after the allocation has succeeded, so if new throws, the old
        // buffer and its capacity still belong together.
        buffer.reset(new T[needed]);
        capacity = needed;
    }
    return buffer.get();
}

} // namespace

CWideCharConverter::~CWideCharConverter() = default;

char16_t* CWideCharConverter::ToWide(int codePage, const char* text) {
    if (!text)
        return nullptr;
    if (!*text) {
        char16_t* out = Reserve(m_wide, m_wideCapacity, 1);
        out[0] = 0;
        return out;
    }
    if (codePage == kWindows1252CodePage) {
        const std::string_view in(text);
        if (in.size() >= INT_MAX)
            return nullptr;
        // Each byte becomes exactly one UTF-16 unit, so input and output have the same length.
        const int n = static_cast<int>(in.size());
        char16_t* out = Reserve(m_wide, m_wideCapacity, n + 1);
        for (int i = 0; i < n; ++i)
            out[i] = Windows1252ToUnit(static_cast<unsigned char>(in[static_cast<std::size_t>(i)]));
        out[n] = 0;
        return out;
    }
    if (codePage != kUTF8CodePage)
        return nullptr;

    std::string_view in(text);
    // Declared outside the branch because in may view it until the conversion is done.
    std::string repaired;
    if (utf8::find_invalid(in.begin(), in.end()) != in.end()) {
        utf8::replace_invalid(in.begin(), in.end(), std::back_inserter(repaired), kReplacement);
        in = repaired;
    }
    long long units = 0;
    // A character above U+FFFF takes a surrogate pair: 'a' followed by U+1F600 makes 3 units.
    for (auto it = in.begin(); it != in.end();)
        units += utf8::unchecked::next(it) > 0xFFFF ? 2 : 1;
    if (units >= INT_MAX)
        return nullptr;

    const int n = static_cast<int>(units);
    char16_t* out = Reserve(m_wide, m_wideCapacity, n + 1);
    utf8::unchecked::utf8to16(in.begin(), in.end(), out);
    out[n] = 0;
    return out;
}

char* CWideCharConverter::ToMultiByte(int codePage, const char16_t* text) {
    if (!text)
        return nullptr;
    if (!*text) {
        char* out = Reserve(m_narrow, m_narrowCapacity, 1);
        out[0] = 0;
        return out;
    }
    if (codePage == kWindows1252CodePage) {
        // One byte per code point, not per unit, so a surrogate pair comes out as a single '?'.
        long long count = 0;
        ForEachCodePoint(text, [&](std::uint32_t) { ++count; });
        if (count >= INT_MAX)
            return nullptr;
        char* out = Reserve(m_narrow, m_narrowCapacity, static_cast<int>(count) + 1);
        char* end = out;
        ForEachCodePoint(text, [&](std::uint32_t cp) { *end++ = Windows1252FromCodePoint(cp); });
        *end = 0;
        return out;
    }
    if (codePage != kUTF8CodePage)
        return nullptr;

    // Measured with the same walk that writes below, so an unpaired surrogate already counts as
    // the three bytes of U+FFFD.
    long long bytes = 0;
    ForEachCodePoint(text, [&](std::uint32_t cp) { bytes += Utf8Length(cp); });
    if (bytes >= INT_MAX)
        return nullptr;

    const int n = static_cast<int>(bytes);
    char* out = Reserve(m_narrow, m_narrowCapacity, n + 1);
    char* end = out;
    ForEachCodePoint(text, [&](std::uint32_t cp) { end = utf8::unchecked::append(cp, end); });
    out[n] = 0;
    return out;
}

char16_t* CWideCharConverter::CreateWide(const char* text) {
    if (!ToWide(text))
        return nullptr;
    // release leaves m_wide null, so the capacity must drop to 0 with it; otherwise the next
    // Reserve would find room enough and return null.
    m_wideCapacity = 0;
    return m_wide.release();
}

char* CWideCharConverter::CreateUTF8(const char16_t* text) {
    if (!ToUTF8(text))
        return nullptr;
    // The caller gets the block at the size it had grown to, which can exceed what this text
    // needs.
    m_narrowCapacity = 0;
    return m_narrow.release();
}

} // namespace Tovik::System
