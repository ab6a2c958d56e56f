#include "vst/vst3/FUID.h"

namespace Steinberg {

namespace {

// Where the text's byte k (two digits, in reading order) lies among the identifier's bytes: the
// first three fields are stored little-endian.
constexpr int kFuidTextByteOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int FuidHexDigitValue(char digit) noexcept {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

} // namespace

FUID::FUID(uint32 w1, uint32 w2, uint32 w3, uint32 w4) noexcept {
    for (int i = 0; i < 16; ++i) {
        m_data[i] = Detail::UidByte(w1, w2, w3, w4, i);
    }
}

bool FUID::isValid() const noexcept {
    static constexpr TUID kZero = {};
    return !UidEquals(m_data, kZero);
}

std::string FUID::toString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (int k = 0; k < 16; ++k) {
        const auto byte = static_cast<unsigned char>(m_data[kFuidTextByteOrder[k]]);
        text[2 * k] = kDigits[byte >> 4];
        text[2 * k + 1] = kDigits[byte & 0x0F];
    }
    return text;
}

bool FUID::fromString(const char8* text) noexcept {
    if (text == nullptr) {
        return false;
    }
    TUID parsed = {};
    for (int k = 0; k < 16; ++k) {
        // A 0 among the first 32 characters ends the text before its last digit, and shows
        // as a non-digit here, so nothing past the text is read.
        const int high = FuidHexDigitValue(text[2 * k]);
        const int low = high < 0 ? -1 : FuidHexDigitValue(text[2 * k + 1]);
        if (low < 0) {
            return false;
        }
        parsed[kFuidTextByteOrder[k]] = static_cast<char>(high * 16 + low);
    }
    if (text[32] != '\0') {
        return false;
    }
    std::memcpy(m_data, parsed, sizeof m_data);
    return true;
}

} // namespace Steinberg
