/*
 * Finds a pattern, or a byte inside or outside a set, in a string from either end. The two pattern
 * searches rule out impossible positions, leave short patterns to the standard library and
 * otherwise ask for the table's memory before FindThroughTable fills it. The backward one reuses
 * that forward search through accessors that count from the end. The four set searches share two
 * scans over a 256-entry lookup, and nothing is kept between calls.
 */
#include "scripting/engine/LinearStringSearch.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Tovik::AngelScriptEngine {

namespace {

// A pattern this short is compared at every place: at most this many bytes a place.
constexpr std::size_t kShortPattern = 16;

// The first place at which the pattern occurs in the text, both read through their accessors
// (the i-th byte), or npos: Knuth, Morris and Pratt's search, each byte of the text looked at
// a bounded number of times on average.
template <class TText, class TPattern>
std::size_t FindThroughTable(TText text, std::size_t length, TPattern pattern, std::size_t size,
                             std::vector<std::size_t>& overlap) {
    // The size must be at least 1, since pattern(0) is read for the first text byte; both callers
    // pass more than kShortPattern. Entry i becomes the length of the longest prefix, shorter than
    // i + 1, that also ends at i: "abab" gives 0, 0, 1, 2.
    overlap.assign(size, 0);
    for (std::size_t i = 1, matched = 0; i < size; ++i) {
        // Falls back to the next shorter prefix that still fits. In "aabaaa" at i = 5, matched
        // drops from 2 to overlap[1] = 1, then grows to 2 again.
        while (matched > 0 && pattern(i) != pattern(matched))
            matched = overlap[matched - 1];
        if (pattern(i) == pattern(matched))
            ++matched;
        overlap[i] = matched;
    }
    for (std::size_t i = 0, matched = 0; i < length; ++i) {
        // The text index never steps back. A full match returns below, so matched stays under size
        // here and pattern(matched) is in range.
        while (matched > 0 && text(i) != pattern(matched))
            matched = overlap[matched - 1];
        if (text(i) == pattern(matched))
            ++matched;
        if (matched == size)
            return i + 1 - size;
    }
    return std::string::npos;
}

bool MayKeepTable(std::size_t patternSize, FTableMayTake tableMayTake) {
    return !tableMayTake || tableMayTake(patternSize * sizeof(std::size_t));
}

using CByteSet = std::array<bool, 256>;

CByteSet MakeSet(const std::string& set) {
    CByteSet members{};
    // A plain char may be signed, so a byte above 127 would otherwise give a negative index.
    for (const char c : set)
        members[static_cast<unsigned char>(c)] = true;
    return members;
}

template <bool Member>
std::size_t FindForward(const std::string& text, const std::string& set, std::size_t position) {
    const CByteSet members = MakeSet(set);
    for (std::size_t i = position; i < text.size(); ++i) {
        if (members[static_cast<unsigned char>(text[i])] == Member)
            return i;
    }
    return std::string::npos;
}

template <bool Member>
std::size_t FindBackward(const std::string& text, const std::string& set, std::size_t position) {
    // Without this, text.size() - 1 would wrap around.
    if (text.empty())
        return std::string::npos;
    const CByteSet members = MakeSet(set);
    // Clamping comes before the + 1, so a position of npos cannot overflow. For 5 bytes the body
    // sees 4 down to 0, and the test before the decrement ends the unsigned count.
    for (std::size_t i = std::min(position, text.size() - 1) + 1; i-- > 0;) {
        if (members[static_cast<unsigned char>(text[i])] == Member)
            return i;
    }
    return std::string::npos;
}

} // namespace

std::size_t LinearFind(const std::string& text, const std::string& pattern, std::size_t position,
                       FTableMayTake tableMayTake) {
    // The position is tested first so that the subtraction cannot wrap.
    if (position > text.size() || pattern.size() > text.size() - position)
        return std::string::npos;
    if (pattern.size() <= kShortPattern)
        return text.find(pattern, position);
    if (!MayKeepTable(pattern.size(), tableMayTake))
        return std::string::npos;
    std::vector<std::size_t> overlap;
    const char* from = text.data() + position;
    const std::size_t found =
        FindThroughTable([from](std::size_t i) { return from[i]; }, text.size() - position,
                         [&pattern](std::size_t i) { return pattern[i]; }, pattern.size(), overlap);
    // The search ran on the tail, so its answer is moved back to an index of the whole text.
    return found == std::string::npos ? found : found + position;
}

std::size_t LinearFindLast(const std::string& text, const std::string& pattern,
                           std::size_t position, FTableMayTake tableMayTake) {
    if (pattern.size() > text.size())
        return std::string::npos;
    const std::size_t last = std::min(position, text.size() - pattern.size());
    if (pattern.size() <= kShortPattern)
        return text.rfind(pattern, position);
    if (!MayKeepTable(pattern.size(), tableMayTake))
        return std::string::npos;
    // The first match of the pattern turned around, in the text before the end of the last place
    // a match may start turned around, is the last match.
    const std::size_t end = last + pattern.size();
    const char* letters = text.data();
    const char* wanted = pattern.data();
    const std::size_t size = pattern.size();
    std::vector<std::size_t> overlap;
    const std::size_t found = FindThroughTable(
        [letters, end](std::size_t i) { return letters[end - 1 - i]; }, end,
        [wanted, size](std::size_t i) { return wanted[size - 1 - i]; }, size, overlap);
    // With end = 100, size = 20 and found = 5, the match covers bytes 75 to 94 and the answer is
    // 75.
    return found == std::string::npos ? found : end - found - size;
}

std::size_t LinearFindFirstOf(const std::string& text, const std::string& set,
                              std::size_t position) {
    return FindForward<true>(text, set, position);
}

std::size_t LinearFindFirstNotOf(const std::string& text, const std::string& set,
                                 std::size_t position) {
    return FindForward<false>(text, set, position);
}

std::size_t LinearFindLastOf(const std::string& text, const std::string& set,
                             std::size_t position) {
    return FindBackward<true>(text, set, position);
}

std::size_t LinearFindLastNotOf(const std::string& text, const std::string& set,
                                std::size_t position) {
    return FindBackward<false>(text, set, position);
}

} // namespace Tovik::AngelScriptEngine
