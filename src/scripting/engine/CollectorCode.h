#pragma once

namespace Tovik::AngelScriptEngine {

// Whether a return address lies in the script library's garbage collector: its functions and the
// containers made for it alone (its lists of objects, its map of the objects it looks at, and the
// map nodes it keeps for its next collections). The memory functions count what such a caller
// asks for to no skin: it is the library's bookkeeping, grown to the most objects the collector
// ever held and kept for reuse, not what the skin's scripts hold.
// False for every address when the library's exported symbols cannot be read (then all is
// counted, as before this was known).
bool CalledFromTheLibrarysCollector(const void* returnAddress) noexcept;

} // namespace Tovik::AngelScriptEngine
