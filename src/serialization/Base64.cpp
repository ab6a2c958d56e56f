#include "serialization/Base64.h"

#include <array>
#include <climits>
#include <cstring>

namespace Tovik::Serialization {

namespace {

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";

constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kGroupChars = 4;

constexpr unsigned char kPad = 64;
constexpr unsigned char kOutside = 0xFF;

// Indexed by ASCII code: the value of each standard character, kPad for '=', kOutside for the
// rest. The name-safe characters are deliberately absent: that form is never decoded.
constexpr std::array<unsigned char, 128> MakeDecodingTable() {
    std::array<unsigned char, 128> table{};
    for (auto& entry : table)
        entry = kOutside;
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kStandardAlphabet[i])] = i;
    table['='] = kPad;
    return table;
}

constexpr std::array<unsigned char, 128> kDecodingTable = MakeDecodingTable();

// The table code of one text character. Bytes 0x80 to 0xFF lie outside the table and count as
// any other character outside the alphabet.
unsigned char Lookup(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < kDecodingTable.size() ? kDecodingTable[byte] : kOutside;
}

// The 6-bit value a character contributes to the output bytes.
unsigned Value(unsigned char code) {
    if (code == kPad)
        return 0;
    if (code == kOutside)
        return 63;
    return code;
}

char* Encode(const void* data, std::size_t size, const char* alphabet, bool pad) {
    const std::size_t groups = (size + kGroupBytes - 1) / kGroupBytes;
    // Room for the padded length even when the padding is left out.
    char* text = new char[groups * kGroupChars + 1];
    const auto* bytes = static_cast<const unsigned char*>(data);
    char* out = text;
    for (std::size_t i = 0; i < size; i += kGroupBytes) {
        const std::size_t left = size - i;
        const unsigned b0 = bytes[i];
        const unsigned b1 = left > 1 ? bytes[i + 1] : 0;
        const unsigned b2 = left > 2 ? bytes[i + 2] : 0;
        *out++ = alphabet[b0 >> 2];
        *out++ = alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (left > 1)
            *out++ = alphabet[((b1 & 15) << 2) | (b2 >> 6)];
        else if (pad)
            *out++ = '=';
        if (left > 2)
            *out++ = alphabet[b2 & 63];
        else if (pad)
            *out++ = '=';
    }
    *out = '\0';
    return text;
}

// Decodes length characters (a multiple of 4) into out, which holds the decoded size.
std::size_t Decode(const char* text, std::size_t length, unsigned char* out) {
    unsigned char* start = out;
    for (std::size_t i = 0; i < length; i += kGroupChars) {
        const unsigned char codeC = Lookup(text[i + 2]);
        const unsigned char codeD = Lookup(text[i + 3]);
        const unsigned a = Value(Lookup(text[i]));
        const unsigned b = Value(Lookup(text[i + 1]));
        const unsigned c = Value(codeC);
        const unsigned d = Value(codeD);
        *out++ = static_cast<unsigned char>((a << 2) | ((b >> 4) & 3));
        if (!(codeC == kPad && codeD == kPad))
            *out++ = static_cast<unsigned char>((b << 4) | ((c >> 2) & 15));
        if (codeD != kPad)
            *out++ = static_cast<unsigned char>((c << 6) | (d & 63));
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace

char* EncodeBase64(const void* data, std::size_t size) {
    return Encode(data, size, kStandardAlphabet, true);
}

char* EncodeBase64Name(const void* data, std::size_t size) {
    return Encode(data, size, kNameAlphabet, false);
}

std::size_t GetBase64DecodedSize(const char* text, std::size_t length) {
    if (!text || length == 0 || length % kGroupChars != 0)
        return 0;
    std::size_t size = 0;
    for (std::size_t i = 0; i < length; i += kGroupChars) {
        size += kGroupBytes;
        if (text[i + 3] == '=') {
            --size;
            if (text[i + 2] == '=')
                --size;
        }
    }
    return size;
}

void* DecodeBase64(const char* text, std::size_t& size) {
    if (!text)
        return nullptr;
    const std::size_t length = std::strlen(text);
    if (length % kGroupChars != 0)
        return nullptr;
    const std::size_t decoded = GetBase64DecodedSize(text, length);
    // Blocks are char arrays throughout the streams, so every owner frees them the same way.
    char* block = new char[decoded];
    size = Decode(text, length, reinterpret_cast<unsigned char*>(block));
    return block;
}

void* DecodeBase64WithIntSize(const char* text, int& size) {
    std::size_t decoded = 0;
    void* block = DecodeBase64(text, decoded);
    if (block && decoded > static_cast<std::size_t>(INT_MAX)) {
        delete[] static_cast<char*>(block);
        block = nullptr;
    }
    size = block ? static_cast<int>(decoded) : 0;
    return block;
}

std::size_t DecodeBase64IntoBuffer(void* buffer, const char* text) {
    if (!buffer || !text)
        return 0;
    const std::size_t length = std::strlen(text);
    if (length % kGroupChars != 0)
        return 0;
    return Decode(text, length, static_cast<unsigned char*>(buffer));
}

bool DecodeBase64IntoSizedBuffer(const char* text, void* buffer, std::size_t& size) {
    const std::size_t needed = GetBase64DecodedSize(text, std::strlen(text));
    if (!buffer || size < needed) {
        const bool sizeOnly = !buffer;
        size = needed;
        return sizeOnly;
    }
    size = DecodeBase64IntoBuffer(buffer, text);
    return true;
}

} // namespace Tovik::Serialization
