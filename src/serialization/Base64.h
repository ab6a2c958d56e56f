#pragma once

#include <cstddef>

namespace Tovik::Serialization {

// Base64 codecs. Binary values travel through text streams (XML documents, script dictionaries)
// in the standard alphabet of RFC 4648 with '=' padding. The name-safe form ('.' and '_' in place
// of '+' and '/', no padding) turns a byte string into a valid XML name; it is only ever encoded.
//
// Every result is a new[] array that the caller frees with delete[]. The functions keep no
// state: any thread may call them; they allocate, so not on the audio thread.

// 4 * ceil(size / 3) characters and a terminator; size 0 gives an empty text.
char* EncodeBase64(const void* data, std::size_t size);

// The name-safe form: 4 * (size / 3) characters, plus 2 for one remaining byte or 3 for two.
char* EncodeBase64Name(const void* data, std::size_t size);

// The number of bytes the text decodes to: 0 for a null text or a length that is not a
// multiple of 4. Every group of four is examined, so padding inside the text counts too.
std::size_t GetBase64DecodedSize(const char* text, std::size_t length);

// Decodes a zero-terminated text. Decoding is lenient: characters are not validated, an '='
// that does not end a group counts as 'A', and any other character outside the alphabet counts
// as '/'. A null text or a length that is not a multiple of 4 gives null and leaves size as it
// was; an empty text gives a zero-length block.
void* DecodeBase64(const char* text, std::size_t& size);

// DecodeBase64 with an int size; size is 0 whenever the result is null (also for a block too
// large for an int, which is refused).
void* DecodeBase64WithIntSize(const char* text, int& size);

// Decodes into the caller's buffer, which holds GetBase64DecodedSize bytes, and returns that
// count; 0 without writing for a null buffer, a null text or a length not a multiple of 4.
std::size_t DecodeBase64IntoBuffer(void* buffer, const char* text);

// The buffer rule of the streams' ReadDataIntoBuffer for a text (not null): with a null buffer,
// size := the decoded size and true; with a size below it, size := the decoded size and false;
// otherwise the text is decoded into the buffer, size := the byte count, and true.
bool DecodeBase64IntoSizedBuffer(const char* text, void* buffer, std::size_t& size);

} // namespace Tovik::Serialization
