#pragma once

// The fixed limits of the skin reader. Each is far above what any real skin needs; they exist so
// that a malformed or hostile document or stored record ends with an error instead of exhausting
// the stack or the memory.

namespace Tovik::AppEngine::ReaderLimits {

// Nesting of elements: in a document and in the recorded trees of stored templates.
constexpr int kMaxElementDepth = 256;

// Defined tags followed from an element to the tag it finally stands for (A as B as C: two). Real
// skins chain a handful; the bound keeps each definition's cycle check and each element's
// resolution short, whatever order a long chain was defined in.
constexpr int kMaxDefinedChain = 256;

// Attributes of one element. Real elements have a dozen; the sets look names up one by one, so
// an element with tens of thousands would cost the square of that on every lookup and copy.
constexpr int kMaxAttributesPerElement = 256;

// Characters of one attribute value or variable after substitution ("$name$" replaced). Real
// values are a line or two; doubling a variable through itself would otherwise grow it without
// end, and a value is expanded on every element that names it.
constexpr unsigned kMaxValueChars = 64u * 1024u;

// Characters made by substitution in one whole parse, replays included: many elements each
// naming a long variable would otherwise copy it over and over within the per-value limit.
constexpr long long kMaxSubstitutedCharacters = 64LL * 1024 * 1024;

// Characters of attribute values that a document's DTD declares as defaults, summed over every
// element given them in one whole parse: each element of the type receives a copy.
constexpr long long kMaxDefaultedCharacters = 16LL * 1024 * 1024;

// Elements dispatched in one whole parse, replays of templates and REPEAT bodies included, and
// each REPEAT copy counted too (even of an empty body): ends templates that use themselves over
// and over and REPEATs nested inside each other.
constexpr long long kMaxDispatchedElements = 250'000;

// Bytes of character data dispatched in one whole parse, replays included (a REPEAT of text
// would otherwise multiply the text without making a single element).
constexpr long long kMaxDispatchedCharacters = 64LL * 1024 * 1024;

// Elements dispatched in one skin load and everything it starts, shared by every reader of the
// load: its build pass, the items its collections build (at once or later; a removed item gives
// its elements back), its sub-skins and their reloads. Splitting a document into collection items
// or sub-skins gains nothing over writing it out. Hundreds of times the factory skin (about two
// hundred elements); every element may make a widget, and this many load in a few seconds.
constexpr long long kMaxLoadElements = 50'000;

// Worker models alive for one skin load and everything it starts (sub-skins, collection items,
// nested worker models): each has a thread.
constexpr int kMaxLoadWorkerModels = 16;

// Copies one REPEAT may make.
constexpr int kMaxRepeatCount = 100'000;

// Documents read inside each other through INCLUDE.
constexpr int kMaxIncludeDepth = 32;

// Bytes of one document, a file or a text, checked before the XML parser reads it.
constexpr unsigned kMaxDocumentBytes = 16u * 1024u * 1024u;

// Bytes of the documents read in one whole parse, each INCLUDE counted again: a file included
// over and over would otherwise be read and parsed without end. Four of the largest documents.
constexpr long long kMaxReadBytes = 4LL * kMaxDocumentBytes;

// Entities: the XML parser stops after this many expansions in one document, and no internal
// entity may expand to more than kMaxEntityExpandedChars characters. Their product (16 M
// characters) bounds what entities can make the parser allocate.
constexpr unsigned kMaxEntityExpansions = 1000;
constexpr unsigned long long kMaxEntityExpandedChars = 16 * 1024;

} // namespace Tovik::AppEngine::ReaderLimits
