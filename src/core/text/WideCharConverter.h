#pragma once

#include <memory>

namespace Tovik::System {

// Converts between the framework's UTF-8 text and UTF-16 wide text (char16_t), keeping one
// reusable buffer per direction so that repeated conversions do not allocate once the buffers are
// large enough.
//
// A returned pointer stays valid until the next conversion in the same direction or until the
// converter is destroyed; the Create* calls instead hand their buffer to the caller (free with
// delete[]). Invalid input (malformed UTF-8, unpaired surrogates) is converted with U+FFFD in
// place of each bad sequence. The code pages understood are UTF-8 (kUTF8CodePage) and Windows-1252
// (kWindows1252CodePage, the ANSI code page of this system: texts of older plug-ins and files
// come in it; its five unassigned bytes read as the control characters of the same number, and a
// character it lacks is written as '?'). Any other code page cannot convert a text and gives
// null, except for the empty text, which reads the same in every code page and gives an empty
// buffer.
//
// Belongs to one thread at a time; each user keeps its own. Allocates, so not for the audio thread.
class CWideCharConverter {
public:
    static constexpr int kUTF8CodePage = 65001;
    static constexpr int kWindows1252CodePage = 1252;

    CWideCharConverter() = default;
    ~CWideCharConverter();

    CWideCharConverter(const CWideCharConverter&) = delete;
    CWideCharConverter& operator=(const CWideCharConverter&) = delete;

    // Null for null text, or for a text that is not empty in an unknown code page; the wide
    // buffer otherwise.
    char16_t* ToWide(int codePage, const char* text);
    char16_t* ToWide(const char* text) { return ToWide(kUTF8CodePage, text); }

    // Null for null text, or for a text that is not empty in an unknown code page; the narrow
    // buffer otherwise.
    char* ToMultiByte(int codePage, const char16_t* text);
    char* ToUTF8(const char16_t* text) { return ToMultiByte(kUTF8CodePage, text); }

    // As ToWide / ToUTF8, but the caller owns the result (delete[]) and the converter starts
    // a fresh buffer for its next conversion.
    char16_t* CreateWide(const char* text);
    char* CreateUTF8(const char16_t* text);

private:
    int m_wideCapacity = 0;   // in wide characters
    int m_narrowCapacity = 0; // in bytes
    std::unique_ptr<char16_t[]> m_wide;
    std::unique_ptr<char[]> m_narrow;
};

} // namespace Tovik::System
