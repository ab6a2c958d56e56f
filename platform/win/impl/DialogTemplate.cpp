// Reading dialog templates: every field, string and alignment checked against the bound.
#include "win/impl/DialogTemplate.h"

namespace Tovik::Platform::Win::Impl {

namespace {

// Reads a dialog template out of a bounded byte block, one field after another.
// ParseDialogTemplate takes the header, the optional font and then the items, and the reader moves
// a single offset forward as it goes. Each read reports whether it fitted, and the first failure
// ends the parse with nothing returned. The bytes are borrowed, so they must stay valid while the
// reader is in use.
class CReader {
public:
    CReader(const std::uint8_t* bytes, std::size_t size, std::uintptr_t address)
        : m_bytes(bytes)
        , m_size(size)
        , m_address(address) {}

    bool Word(WORD& value) {
        // The offset never passes the size, so this subtraction can't wrap, whereas adding to the
        // offset could.
        if (m_size - m_offset < 2)
            return false;
        // Put together bytewise, low byte first, so odd addresses are fine: 0x34 0x12 reads as
        // 0x1234.
        value = static_cast<WORD>(m_bytes[m_offset] | (m_bytes[m_offset + 1] << 8));
        m_offset += 2;
        return true;
    }
    bool Short(short& value) {
        WORD word = 0;
        if (!Word(word))
            return false;
        value = static_cast<short>(word);
        return true;
    }
    bool Dword(DWORD& value) {
        WORD low = 0, high = 0;
        if (!Word(low) || !Word(high))
            return false;
        value = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
        return true;
    }
    // UTF-16 up to its NUL, which must lie within the bound.
    bool String(std::u16string& text) {
        text.clear();
        for (;;) {
            WORD unit = 0;
            if (!Word(unit))
                return false;
            if (!unit)
                return true;
            text += static_cast<char16_t>(unit);
        }
    }
    bool NameOrOrdinal(SNameOrOrdinal& value) {
        WORD first = 0;
        const std::size_t start = m_offset;
        if (!Word(first))
            return false;
        // The word 0xFFFF announces an ordinal: 0xFFFF 0x0080 gives ordinal 0x80. A zero word
        // means neither form is present.
        if (first == 0xFFFF)
            return Word(value.ordinal);
        if (first == 0)
            return true;
        // The word just read is the name's first character, so the reader steps back before
        // reading the string.
        m_offset = start;
        return String(value.name);
    }
    bool Bytes(std::size_t count, std::vector<std::uint8_t>& out) {
        if (count > m_size - m_offset)
            return false;
        out.assign(m_bytes + m_offset, m_bytes + m_offset + count);
        m_offset += count;
        return true;
    }
    bool AlignToDword() {
        // Counts from the template's own address. At address 0x1002 and offset 24 the remainder is
        // 2, so 2 bytes are skipped; the outer remainder turns a pad of 4 into 0.
        const std::size_t pad = (4 - (m_address + m_offset) % 4) % 4;
        if (pad > m_size - m_offset)
            return false;
        m_offset += pad;
        return true;
    }
    bool Item(SDialogItemTemplate& item) {
        if (!AlignToDword() || !Dword(item.style) || !Dword(item.exStyle) || !Short(item.x) ||
            !Short(item.y) || !Short(item.cx) || !Short(item.cy) || !Word(item.id) ||
            !NameOrOrdinal(item.windowClass) || !NameOrOrdinal(item.text))
            return false;
        WORD extra = 0;
        const std::size_t start = m_offset;
        if (!Word(extra))
            return false;
        if (!extra)
            return true;
        // The size counts its own word.
        m_offset = start;
        // A size of 6 means the size word and 4 bytes of data, all kept together. A size of 1
        // can't even hold its own word and is refused.
        return extra >= 2 && Bytes(extra, item.creationData);
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::uintptr_t m_address;
    // Stays at or below m_size; the bounds checks rely on it.
    std::size_t m_offset = 0;
};

} // namespace

std::optional<SDialogTemplate> ParseDialogTemplate(const std::uint8_t* bytes, std::size_t size,
                                                   std::uintptr_t address) {
    constexpr DWORD kSetFont = 0x40;
    CReader reader(bytes, size, address);
    SDialogTemplate dialog;
    WORD count = 0;
    if (!reader.Dword(dialog.style) || !reader.Dword(dialog.exStyle) || !reader.Word(count) ||
        !reader.Short(dialog.x) || !reader.Short(dialog.y) || !reader.Short(dialog.cx) ||
        !reader.Short(dialog.cy))
        return std::nullopt;
    // In that form the first double word reads as 0xFFFF0001 and the fields after it differ.
    if ((dialog.style & 0xFFFF) == 1 && (dialog.style >> 16) == 0xFFFF)
        return std::nullopt; // the extended form (version 1, signature 0xFFFF) is not read
    if (!reader.NameOrOrdinal(dialog.menu) || !reader.NameOrOrdinal(dialog.windowClass) ||
        !reader.String(dialog.caption))
        return std::nullopt;
    if (dialog.style & kSetFont) {
        dialog.hasFont = true;
        if (!reader.Word(dialog.pointSize) || !reader.String(dialog.fontName))
            return std::nullopt;
    }
    // The count is a single word, so at most 65535 items are set up before their bytes are
    // checked.
    dialog.items.resize(count);
    for (SDialogItemTemplate& item : dialog.items) {
        if (!reader.Item(item))
            return std::nullopt;
    }
    return dialog;
}

} // namespace Tovik::Platform::Win::Impl
