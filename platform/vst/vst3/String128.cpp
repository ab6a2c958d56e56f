/*
 * Converts text between fixed 128-unit UTF-16 buffers and UTF-8. Both directions deal with
 * malformed input first, because the unchecked utf8 calls that follow do no validation.
 */
#include "vst/vst3/String128.h"

#include <utf8.h>

#include <iterator>

namespace Steinberg::Vst {

namespace {
constexpr char32_t kString128Replacement = 0xFFFD;
constexpr int kString128Units = 128;
} // namespace

std::string String128ToUtf8(const TChar* text) {
    std::string result;
    if (text == nullptr) {
        return result;
    }
    auto out = std::back_inserter(result);
    for (int i = 0; i < kString128Units && text[i] != 0; ++i) {
        const char32_t unit = text[i];
        char32_t codePoint = unit;
        // The bound on i + 1 keeps a high surrogate in the last unit from reading past the buffer;
        // it is replaced instead.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < kString128Units && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            codePoint = kString128Replacement;
        }
        utf8::unchecked::append(static_cast<utf8::uint32_t>(codePoint), out);
    }
    return result;
}

void Utf8ToString128(std::string_view text, String128 out) {
    std::string repaired;
    if (utf8::find_invalid(text.begin(), text.end()) != text.end()) {
        utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired),
                              static_cast<utf8::uint32_t>(kString128Replacement));
        // The view now points into repaired, which must therefore outlive the loop below.
        text = repaired;
    }
    int units = 0;
    for (auto it = text.begin(); it != text.end();) {
        const utf8::uint32_t codePoint = utf8::unchecked::next(it);
        if (codePoint > 0xFFFF) {
            // Index 127 is kept for the terminator: at units == 126 a pair no longer fits, though
            // a single unit would.
            if (units + 2 > kString128Units - 1) {
                break;
            }
            out[units++] = static_cast<TChar>(0xD800 + ((codePoint - 0x10000) >> 10));
            out[units++] = static_cast<TChar>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            if (units + 1 > kString128Units - 1) {
                break;
            }
            out[units++] = static_cast<TChar>(codePoint);
        }
    }
    // units is at most 127 here; empty text writes just this 0.
    out[units] = 0;
}

} // namespace Steinberg::Vst
