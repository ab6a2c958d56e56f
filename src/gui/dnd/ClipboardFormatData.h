#pragma once

namespace Tovik::System {
class IClipboard;
} // namespace Tovik::System

// Unicode text and file lists through any clipboard view: the system clipboard, or the data
// object of a drag. The data may come from other programs, so reads stay within the block they
// were given. Any thread that may use the clipboard given.
namespace Tovik::Win32 {

// "Tovik::Win32::CF_UNICODETEXT" and "Tovik::Win32::CF_HDROP": the system's UTF-16 text and
// file-list formats.
const char* GetUnicodeTextFormatName();
const char* GetHDropFormatName();

bool HasHDropData(System::IClipboard& clipboard);
bool HasUnicodeTextData(System::IClipboard& clipboard);

// The first file of the list as new UTF-8 text (delete[]); false when there is no list or the
// block is malformed (too short for its header, names outside the block, no terminator).
bool GetHDropFilePath(System::IClipboard& clipboard, char*& path);
// The text up to its first NUL as new UTF-8 text (delete[]); text stays null for an empty block.
// False when there is no text.
bool GetUnicodeText(System::IClipboard& clipboard, char*& text);
// A file list of one path; false for a null path.
bool SetHDropFilePath(System::IClipboard& clipboard, const char* path);
bool SetUnicodeText(System::IClipboard& clipboard, const char* text);

} // namespace Tovik::Win32
