/*
 * Packs and unpacks two clipboard formats, UTF-16 text and the DROPFILES file list, as byte blocks
 * passed through an IClipboard, with UTF-8 on the caller's side. The readers own the fetched block
 * for the length of the call, decode it within its reported size and return newly allocated text,
 * so no result points into the block. The writers build a complete block in memory and hand it
 * over in a single SetData call. No state is kept between calls.
 */
#include "gui/dnd/ClipboardFormatData.h"

#include "core/clipboard/Clipboard.h"
#include "core/clipboard/ClipboardFormats.h"
#include "core/clipboard/ConstBuffer.h"
#include "core/text/WideCharConverter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace Tovik::Win32 {

namespace {

// The DROPFILES header: pFiles (4 bytes), pt (8), fNC (4), fWide (4).
constexpr int kDropFilesHeaderSize = 20;
constexpr int kDropFilesWideOffset = 16;

// Copies the bytes instead of casting the pointer, since the block need not be aligned for a
// 32-bit read. The caller must have checked that four bytes are there.
std::uint32_t ReadUInt32(const unsigned char* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// UTF-16 units from the block, up to the first NUL or the block's end (an odd last byte is not a
// unit). found tells whether a NUL ended the text.
std::u16string ReadWide(const unsigned char* bytes, std::size_t size, bool& terminated) {
    std::u16string text;
    terminated = false;
    // Testing i + 1 keeps both bytes of a unit inside the block: with size 5, units are read at 0
    // and 2 and the byte at 4 is left out; size 0 reads nothing.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit;
        std::memcpy(&unit, bytes + i, sizeof unit);
        if (unit == 0) {
            terminated = true;
            break;
        }
        text.push_back(unit);
    }
    return text;
}

char* CopyText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

const char* GetUnicodeTextFormatName() {
    return System::kClipboardUnicodeTextName;
}

const char* GetHDropFormatName() {
    return System::kClipboardDropFilesName;
}

bool HasHDropData(System::IClipboard& clipboard) {
    return clipboard.HasFormat(GetHDropFormatName());
}

bool HasUnicodeTextData(System::IClipboard& clipboard) {
    return clipboard.HasFormat(GetUnicodeTextFormatName());
}

bool GetHDropFilePath(System::IClipboard& clipboard, char*& path) {
    const std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(GetHDropFormatName()));
    // The header must be complete before its fields are read. The comparison is signed, so a
    // negative size is refused here, before the cast to size_t below could turn it into a huge
    // one.
    if (!data || !data->GetData() || data->GetSize() < kDropFilesHeaderSize)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data->GetData());
    const auto size = static_cast<std::size_t>(data->GetSize());
    const std::uint32_t offset = ReadUInt32(bytes);
    // An offset under 20 would point into the header, and one at or past the size would leave no
    // names. After this test size - offset is at least 1.
    if (offset < kDropFilesHeaderSize || offset >= size)
        return false;
    const bool wide = ReadUInt32(bytes + kDropFilesWideOffset) != 0;
    std::string name;
    if (wide) {
        bool terminated = false;
        const std::u16string units = ReadWide(bytes + offset, size - offset, terminated);
        if (!terminated)
            return false;
        System::CWideCharConverter converter;
        const char* utf8 = converter.ToUTF8(units.c_str());
        if (!utf8)
            return false;
        // Copied while the converter is alive, as it is destroyed at the end of this branch.
        name = utf8;
    } else {
        // The search is bounded by the bytes left, so a list without a NUL is refused instead of
        // being read past its end.
        const void* end = std::memchr(bytes + offset, 0, size - offset);
        if (!end)
            return false;
        name.assign(reinterpret_cast<const char*>(bytes + offset),
                    static_cast<const unsigned char*>(end) - (bytes + offset));
    }
    path = CopyText(name);
    return true;
}

bool GetUnicodeText(System::IClipboard& clipboard, char*& text) {
    text = nullptr;
    const std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(GetUnicodeTextFormatName()));
    if (!data)
        return false;
    if (data->GetData() && data->GetSize() > 0) {
        bool terminated = false;
        const std::u16string units =
            ReadWide(static_cast<const unsigned char*>(data->GetData()),
                     static_cast<std::size_t>(data->GetSize()), terminated);
        System::CWideCharConverter converter;
        // Unlike a file name, text without a NUL is accepted: c_str() supplies the terminator
        // after the last whole unit.
        text = converter.CreateUTF8(units.c_str());
    }
    return true;
}

bool SetHDropFilePath(System::IClipboard& clipboard, const char* path) {
    if (!path)
        return false;
    System::CWideCharConverter converter;
    const char16_t* wide = converter.ToWide(path);
    if (!wide)
        return false;
    const std::size_t units = std::char_traits<char16_t>::length(wide);
    // The name with its NUL, and one more NUL that ends the list.
    std::string block(kDropFilesHeaderSize + (units + 2) * sizeof(char16_t), '\0');
    // The zero fill already provides pt, fNC and both NULs, so only pFiles, fWide and the name are
    // written. A name of 4 units gives 20 + (4 + 2) * 2 = 32 bytes, with the name in bytes 20 to
    // 27.
    const std::uint32_t offset = kDropFilesHeaderSize;
    const std::uint32_t isWide = 1;
    std::memcpy(block.data(), &offset, sizeof offset);
    std::memcpy(block.data() + kDropFilesWideOffset, &isWide, sizeof isWide);
    std::memcpy(block.data() + kDropFilesHeaderSize, wide, units * sizeof(char16_t));
    return clipboard.SetData(block.data(), static_cast<int>(block.size()), GetHDropFormatName());
}

bool SetUnicodeText(System::IClipboard& clipboard, const char* text) {
    if (!text)
        return false;
    System::CWideCharConverter converter;
    const char16_t* wide = converter.ToWide(text);
    if (!wide)
        return false;
    const std::size_t units = std::char_traits<char16_t>::length(wide);
    // The NUL is counted in the size so that it travels with the text: 2 units give (2 + 1) * 2 =
    // 6 bytes.
    return clipboard.SetData(wide, static_cast<int>((units + 1) * sizeof(char16_t)),
                             GetUnicodeTextFormatName());
}

} // namespace Tovik::Win32
