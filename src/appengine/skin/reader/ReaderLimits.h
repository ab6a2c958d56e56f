#pragma once

// The fixed limits of the skin reader. Each is far above what any real skin needs; they exist so
// that a malformed or hostile document or stored record ends with an error instead of exhausting
// the stack or the memory.

namespace Tovik::AppEngine::ReaderLimits {

// Nesting of elements: in a document and in the recorded trees of stored templates.
constexpr int kMaxElementDepth = 256;

// Elements dispatched in one whole parse, replays of templates and REPEAT bodies included: ends
// templates that use themselves over and over and REPEATs nested inside each other.
constexpr long long kMaxDispatchedElements = 250'000;

// Bytes of character data dispatched in one whole parse, replays included (a REPEAT of text
// would otherwise multiply the text without making a single element).
constexpr long long kMaxDispatchedCharacters = 64LL * 1024 * 1024;

// Copies one REPEAT may make.
constexpr int kMaxRepeatCount = 100'000;

// Documents read inside each other through INCLUDE.
constexpr int kMaxIncludeDepth = 32;

// Bytes of one document, a file or a text, checked before the XML parser reads it.
constexpr unsigned kMaxDocumentBytes = 16u * 1024u * 1024u;

// Entities: the XML parser stops after this many expansions in one document, and no internal
// entity may expand to more than kMaxEntityExpandedChars characters. Their product (16 M
// characters) bounds what entities can make the parser allocate.
constexpr unsigned kMaxEntityExpansions = 1000;
constexpr unsigned long long kMaxEntityExpandedChars = 16 * 1024;

} // namespace Tovik::AppEngine::ReaderLimits
