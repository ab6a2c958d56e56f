#pragma once

// Conversions between the UTF-8 of "A" functions and the UTF-16 the window system stores, and
// copies into callers' buffers that never overrun, always terminate and never cut a character.

#include <string>
#include <string_view>

namespace Tovik::Platform::Win::Impl {

// Malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// A null pointer reads as empty.
std::u16string Utf8ToUtf16(const char* text);
std::u16string_view ViewOf(const char16_t* text) noexcept;

// Copies as much of text as fits in size - 1 units, stopping before a UTF-8 sequence or a
// surrogate pair that would not fit whole, then terminates. Returns the units copied (0 and
// nothing written when size <= 0 or buffer is null).
int CopyToBuffer(std::string_view text, char* buffer, int size) noexcept;
int CopyToBuffer(std::u16string_view text, char16_t* buffer, int size) noexcept;

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept;

} // namespace Tovik::Platform::Win::Impl
