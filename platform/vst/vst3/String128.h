#pragma once

#include "vst/vst3/Processor.h"

#include <string>
#include <string_view>

namespace Steinberg::Vst {

// The UTF-8 form of a text a plug-in filled: at most the 128 units of a String128 are read, and
// the first 0 ends the text, so a text left without a terminator is read no further. Units that
// are no valid UTF-16 (a lone surrogate) become U+FFFD. Null gives "".
std::string String128ToUtf8(const TChar* text);

// Writes text into a String128 for a plug-in: cut at 127 units (never inside a surrogate pair)
// and terminated; bytes that are no valid UTF-8 become U+FFFD.
void Utf8ToString128(std::string_view text, String128 out);

} // namespace Steinberg::Vst
