#pragma once

namespace Tovik::System {

// Clipboard formats are named by text. Two reserved names stand for standard formats; every
// other name is registered as a private format of that name, which keeps its number for the
// life of the process. Any thread may call these.

// UTF-16 text.
inline constexpr const char* kClipboardUnicodeTextName = "Tovik::Win32::CF_UNICODETEXT";
inline constexpr unsigned kClipboardUnicodeTextFormat = 13;
// A list of dropped files.
inline constexpr const char* kClipboardDropFilesName = "Tovik::Win32::CF_HDROP";
inline constexpr unsigned kClipboardDropFilesFormat = 15;

// 0 for a null or empty name, or one longer than 255 bytes (no format); the reserved numbers for
// the reserved names; otherwise the number registered for the name, the same for the same name.
unsigned GetClipboardFormatId(const char* name);

// Writes the format's name into buffer (size bytes, always terminated when size > 0; a longer
// name is cut without splitting a UTF-8 sequence). Standard formats other than the two reserved
// ones, and unknown formats, give "". Nothing for a null buffer or a size of 0 or less.
void GetClipboardFormatName(unsigned format, char* buffer, int size);

} // namespace Tovik::System
