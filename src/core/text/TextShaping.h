#pragma once

#include "core/CharString.h"

#include <cstdint>

// Shaping of names and labels for the places that take only short or fixed-size texts: a host's
// short parameter-name fields, four-character codes, case-insensitive display. Reentrant; these
// allocate, so not for the audio thread.
namespace Tovik::Core {

// A text of at most limit characters (bytes) that stays readable: spaces go first (from the last
// one), then, word by word from the last, punctuation (only with dropPunctuation; '(' and ')'
// stay), vowels after a word's first letter, doubled letters, and the remaining small letters;
// what is still too long is cut. A text shorter than limit is returned as it is. Character
// classes are the current locale's (ASCII under "C").
CCharString AbbreviateString(const CCharString& text, int limit, bool dropPunctuation);

// A four-character code from the value's decimal text: its last four characters, the last one in
// the lowest byte, with '0' in the bytes that get none (7 -> "0007", 12345 -> "2345").
std::uint32_t MakeFourCharCode(int value);

// New[] UTF-8 copies (the caller frees them; null for null) with every letter that Unicode's
// simple case mapping pairs with another case mapped, as the C library's wide-character mapping
// of the "C.UTF-8" locale has it: accented Latin, Greek, Cyrillic and the other cased scripts,
// including those outside the basic plane. One-to-many mappings (German sharp s to "SS") are not
// applied. Malformed UTF-8 comes back with U+FFFD in place of each bad sequence.
char* ToLowerUTF8(const char* text);
char* ToUpperUTF8(const char* text);

} // namespace Tovik::Core
