#pragma once

namespace Tovik::Serialization {

// Escapes a text for use as an XML attribute value, where the system composes XML text itself
// (echoing skin elements, writing SVG). The result is a new[] string that the caller frees with
// delete[]; a null or empty text gives null.
//
// Quotes, apostrophes, ampersands and angle brackets become entity references; tab, line feed
// and carriage return become character references (&#x09; &#x0A; &#x0D;) so that they survive
// attribute-value normalization. A complete hexadecimal character reference already in the text
// (&#x41;) is kept as it is when it names a character XML allows. Whatever XML cannot hold - other
// control characters, a reference to a forbidden character, bytes that are not valid UTF-8 - is
// replaced by U+FFFD (written &#xFFFD;), so the result is always well-formed. Other bytes,
// UTF-8 sequences included, are kept. Any thread may call it.
char* EncodeXmlText(const char* text);

} // namespace Tovik::Serialization
