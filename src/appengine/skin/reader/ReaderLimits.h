#pragma once

// The fixed limits of the skin reader. Each is far above what any real skin needs; they exist so
// that a malformed or hostile document or stored record ends with an error instead of exhausting
// the stack or the memory.

namespace Tovik::AppEngine::ReaderLimits {

// Nesting of elements: in a document and in the recorded trees of stored templates.
constexpr int kMaxElementDepth = 256;

} // namespace Tovik::AppEngine::ReaderLimits
