#pragma once

#include <cstddef>

namespace Tovik::Serialization {

// Character rules of XML 1.0 that the XML data objects and the XML text encoder share. Pure
// functions: any thread, no allocation.

// The characters that a document may hold, as text or through a reference.
bool IsXmlChar(unsigned long c);

// The text is not empty and made only of the white space that the XML parser drops between
// elements (' ', '\t', '\n', '\v', '\f', '\r').
bool IsXmlWhiteSpaceOnly(const char* text);

// The end of the complete character reference that starts at the ampersand p, or null when the
// text there is none: "&#x" with hexadecimal digits, or with decimal also "&#" with decimal
// digits, then ';', naming a character that IsXmlChar allows.
const char* FindCharacterReference(const char* p, const char* end, bool decimal);

// Whether every "&#" in the markup of [text, end) starts a complete reference to an allowed
// character. Comments, CDATA sections and processing instructions are skipped: their text is
// taken as it stands.
bool HasOnlyWellFormedCharacterReferences(const char* text, const char* end);

} // namespace Tovik::Serialization
