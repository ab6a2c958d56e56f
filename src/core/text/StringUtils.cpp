/*
 * Searches, compares, copies and parses zero-terminated byte strings, and rewrites a name from one
 * wildcard pattern to another. The helpers keep no state between calls and deal with null before a
 * C library call could see it, often through GetLength, which makes a null text look empty.
 * Duplicate and AssignCopy hand out new[] memory that must be released with delete[].
 * TranslateWildcards walks both patterns in step with two CStringTokenizer objects and uses Find
 * to locate the source's fixed parts in the name.
 */
#include "core/text/StringUtils.h"

#include "core/CharString.h"
#include "core/text/StringTokenizer.h"
#include "system/ScopedCLocale.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Tovik::Core::StringUtils {

int GetLength(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

bool IsEmpty(const char* text) {
    return !text || !*text;
}

bool AreEqual(const char* a, const char* b) {
    // strcmp must not get a null, so with one present the pointers are compared instead, which is
    // true just when both are null.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

char* Duplicate(const char* text) {
    if (!text)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

void AssignCopy(char*& target, const char* text) {
    // Assigning a string to itself keeps the allocation, so pointers into it stay valid.
    if (text == target)
        return;
    char* old = target;
    target = Duplicate(text); // copied before the old text goes: text may point into it
    delete[] old;
}

// toupper is defined only for EOF and unsigned char values, hence the cast: a byte of 0x80 or
// above can be a negative char.
void CapitalizeFirst(char* text) {
    if (text && *text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void ToUpper(char* text) {
    if (!text)
        return;
    for (; *text; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

int CountOccurrences(const char* text, const char* pattern) {
    if (!text || IsEmpty(pattern))
        return 0;
    const std::size_t step = std::strlen(pattern);
    int count = 0;
    // Resuming behind the whole match keeps occurrences apart: "aa" counts once in "aaa" and twice
    // in "aaaa".
    for (const char* p = std::strstr(text, pattern); p; p = std::strstr(p + step, pattern))
        ++count;
    return count;
}

int Find(const char* text, const char* pattern, int start) {
    start = std::max(start, 0);
    // A null text has length 0, so it leaves here too. An empty pattern passes and matches at
    // start itself.
    if (start >= GetLength(text) || !pattern)
        return -1;
    const char* match = std::strstr(text + start, pattern);
    return match ? static_cast<int>(match - text) : -1;
}

int FindChar(const char* text, char c, int start) {
    if (!text)
        return -1;
    start = std::max(start, 0);
    const int length = GetLength(text);
    if (start > length)
        return -1;
    // The extra byte brings the terminator into the search, so looking for '\0' yields the length.
    const void* match = std::memchr(text + start, c, static_cast<std::size_t>(length - start + 1));
    return match ? static_cast<int>(static_cast<const char*>(match) - text) : -1;
}

int ReverseFindChar(const char* text, char c, int count) {
    if (!text)
        return -1;
    const int length = GetLength(text);
    // count is an inclusive starting index, and 0 means the whole text rather than index 0: in
    // "a.b.c" a count of 2 finds '.' at 1, a count of 0 finds it at 3.
    for (int i = count <= 0 ? length : std::min(length, count); i >= 0; --i)
        if (text[i] == c)
            return i;
    return -1;
}

int FindFirstOf(const char* text, const char* characters, int start) {
    start = std::max(start, 0);
    if (start >= GetLength(text))
        return -1;
    // When no listed byte follows, the run reaches the end and the result is the length, not -1:
    // with ";" the text "ab;c" gives 2 and "abc" gives 3.
    return start + static_cast<int>(std::strcspn(text + start, characters ? characters : ""));
}

int CommonPrefixLength(const char* a, const char* b) {
    if (!a || !b)
        return 0;
    int n = 0;
    // Testing only a for its end is enough: where b ends first, its terminator differs from a's
    // byte.
    while (a[n] && a[n] == b[n])
        ++n;
    return n;
}

bool ContainsWord(const char* word, const char* text, char separator) {
    if (!word || !text || !*word)
        return false;
    const int wordLength = GetLength(word);
    const int textLength = GetLength(text);
    if (wordLength > textLength)
        return false;
    for (int position = 0; position < textLength;) {
        const int match = Find(text, word, position);
        if (match < 0)
            return false;
        // Set before the checks so that a rejected match is stepped over: for "ab" in "abc;ab" the
        // match at 0 fails on 'c', and the one at 4 ends at the text's length and counts.
        position = match + wordLength;
        if (match != 0 && text[match - 1] != separator)
            continue;
        if (position == textLength || text[position] == separator)
            return true;
    }
    return false;
}

bool HasWildcards(const char* text) {
    return text && std::strpbrk(text, "*?");
}

bool MatchWildcard(const char* text, const char* pattern, bool caseSensitive, char terminator) {
    auto ended = [terminator](const char* s) {
        return *s == '\0' || *s == terminator;
    };
    // Range arithmetic instead of tolower keeps folding independent of the locale and leaves the
    // bytes of multi-byte UTF-8 characters untouched.
    auto fold = [caseSensitive](char ch) {
        return !caseSensitive && ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    text = text ? text : "";
    pattern = pattern ? pattern : "";

    // One resume point suffices: after a later '*' the earlier one never needs to take more.
    // Every mismatch, also one found only when the text has ended, hands the last '*' one more
    // character, so "*?" matches any non-empty text and "*b" matches "*ab"; a '*' in the pattern
    // is always a wildcard, even facing a '*' in the text.
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    // Matching "abcbc" with "a*c": the 'c' at 2 uses up the pattern too early, so starText moves
    // on to 3 and then 4, where text and pattern end together.
    while (!ended(text)) {
        if (!ended(pattern) && *pattern == '*') {
            starPattern = ++pattern;
            starText = text;
            if (ended(pattern))
                return true;
        } else if (!ended(pattern) && (*pattern == '?' || fold(*pattern) == fold(*text))) {
            // Both advance by one byte, so a two-byte UTF-8 character needs two '?'.
            ++pattern;
            ++text;
        } else if (starPattern) {
            // Let the last '*' take one more character and try the rest again.
            pattern = starPattern;
            text = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so "ab**" accepts "ab".
    while (!ended(pattern) && *pattern == '*')
        ++pattern;
    return ended(pattern);
}

int ToDouble(const char* text, double& value) {
    if (!text)
        return 0;
    char* end = nullptr;
    {
        System::CScopedCLocale cLocale;
        value = std::strtod(text, &end);
    }
    // White space before a number counts as consumed: "  1.5x" gives 5. With no number strtod sets
    // end to text, which gives 0.
    return static_cast<int>(end - text);
}

int ToInt(const char* text, int& value, int base) {
    if (!text)
        return 0;
    // strtol need not set end for an unsupported base, and the subtraction below would then work
    // on a null pointer.
    if (base != 0 && (base < 2 || base > 36)) {
        value = 0;
        return 0;
    }
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, base);
    // long is wider than int here: saturate as a 32-bit strtol would.
    value = static_cast<int>(std::clamp<long>(parsed, INT_MIN, INT_MAX));
    return static_cast<int>(end - text);
}

void TranslateWildcards(CCharString& output, const char* name, const CCharString& sourcePattern,
                        const CCharString& targetPattern, char separator, bool oneCharacter) {
    // Built aside: output may be one of the patterns, or name may point into it.
    CCharString result;
    name = name ? name : "";
    CStringTokenizer source(sourcePattern, separator);
    CStringTokenizer target(targetPattern, separator);
    source.First();
    target.First();
    auto appendRemainingTargetParts = [&] {
        for (; !target.IsEnd(); target.Next())
            result.Append(target.GetToken());
    };

    // An empty source pattern has no parts to match, so the target's parts are joined without
    // their separators: "a*b" gives "ab".
    if (source.IsEnd()) {
        appendRemainingTargetParts();
        output = result;
        return;
    }
    const int nameLength = GetLength(name);
    int pos = Find(name, source.GetToken(), 0) + source.GetToken().GetLength();
    source.Next();

    // With name "axxbyy", source "a*b*" and target "1*2*", pos starts at 1. The first round
    // appends "1" and the bytes up to the 'b' at 3, leaving pos at 4; the second appends "2" and,
    // as no source part follows, the rest "yy", for "1xx2yy".
    while (!target.IsEnd()) {
        if (source.IsEnd()) {
            appendRemainingTargetParts();
            break;
        }
        result.Append(target.GetToken());

        int end;
        if (!source.GetToken().IsEmpty()) {
            end = Find(name, source.GetToken(), pos < 1 ? 0 : pos);
        } else if (oneCharacter) {
            end = pos + 1;
        } else {
            // Two wildcards in a row: the next one takes the text.
            source.Next();
            // Skipping a wildcard of the source skips one of the target as well, which keeps the
            // two walks paired.
            if (!source.IsEnd()) {
                target.Next();
                continue;
            }
            end = nameLength;
        }
        // A name that does not match the pattern can leave pos past its end.
        if (pos >= 0 && pos < nameLength && end > pos)
            result.Append(name + pos, std::min(end, nameLength) - pos);
        pos = end + source.GetToken().GetLength();
        source.Next();
        target.Next();
    }
    output = result;
}

} // namespace Tovik::Core::StringUtils
