#pragma once

#include <cstddef>
#include <string>

namespace Tovik::AngelScriptEngine {

// The searches of the standard library's strings, with its answers, in time linear in the text
// and the pattern: its own compare every place of the text with the whole pattern (find, rfind)
// or every byte with the whole set (the find_..._of family), so that one call on texts of a few
// megabytes keeps a script's thread for minutes, with no point at which a run's deadline can stop
// it. find and rfind keep a table of the pattern's overlaps for a long pattern (sizeof(size_t)
// bytes per byte); tableMayTake, when given, is asked for it first and a refusal answers npos.
using FTableMayTake = bool (*)(std::size_t bytes);

std::size_t LinearFind(const std::string& text, const std::string& pattern, std::size_t position,
                       FTableMayTake tableMayTake = nullptr);
std::size_t LinearFindLast(const std::string& text, const std::string& pattern,
                           std::size_t position, FTableMayTake tableMayTake = nullptr);
std::size_t LinearFindFirstOf(const std::string& text, const std::string& set,
                              std::size_t position);
std::size_t LinearFindFirstNotOf(const std::string& text, const std::string& set,
                                 std::size_t position);
std::size_t LinearFindLastOf(const std::string& text, const std::string& set, std::size_t position);
std::size_t LinearFindLastNotOf(const std::string& text, const std::string& set,
                                std::size_t position);

} // namespace Tovik::AngelScriptEngine
