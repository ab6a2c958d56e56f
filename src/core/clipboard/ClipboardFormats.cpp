#include "core/clipboard/ClipboardFormats.h"

#include "system/SystemClipboard.h"

#include <cstring>
#include <string>

namespace Tovik::System {

namespace {

// The system keeps format names of at most 255 characters, and a listed name is read into a
// 256-byte buffer: a longer name could be stored under but never found again by its name.
constexpr std::size_t kMaxFormatNameLength = 255;

// Copies at most size - 1 bytes and terminates, stepping back over a UTF-8 sequence that the
// cut would split.
void CopyCut(const char* text, std::size_t length, char* buffer, int size) {
    std::size_t count = length;
    if (count > static_cast<std::size_t>(size - 1)) {
        count = static_cast<std::size_t>(size - 1);
        while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
            --count;
    }
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
}

} // namespace

unsigned GetClipboardFormatId(const char* name) {
    if (!name || std::strlen(name) > kMaxFormatNameLength)
        return 0;
    if (std::strcmp(name, kClipboardUnicodeTextName) == 0)
        return kClipboardUnicodeTextFormat;
    if (std::strcmp(name, kClipboardDropFilesName) == 0)
        return kClipboardDropFilesFormat;
    return Platform::CSystemClipboard::Instance().RegisterFormat(name);
}

void GetClipboardFormatName(unsigned format, char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    const char* reserved = nullptr;
    if (format == kClipboardUnicodeTextFormat)
        reserved = kClipboardUnicodeTextName;
    else if (format == kClipboardDropFilesFormat)
        reserved = kClipboardDropFilesName;
    if (reserved) {
        CopyCut(reserved, std::strlen(reserved), buffer, size);
        return;
    }
    std::string name;
    if (!Platform::CSystemClipboard::Instance().GetFormatName(format, name))
        name.clear();
    CopyCut(name.data(), name.size(), buffer, size);
}

} // namespace Tovik::System
