#pragma once

namespace Tovik::Core {
class CCharString;
}

// Null-safe helpers on zero-terminated byte strings (UTF-8 by convention). A null text is accepted
// everywhere and means what each helper says; none of the helpers keeps a reference. Lengths,
// positions and counts are bytes, as int. Reentrant; the ones that neither allocate nor parse
// numbers are also fine on the audio thread.
namespace Tovik::Core::StringUtils {

int GetLength(const char* text);                  // 0 for null
bool IsEmpty(const char* text);                   // true for null and ""
bool AreEqual(const char* a, const char* b);      // two nulls are equal; null never equals ""
char* Duplicate(const char* text);                // new[] copy (caller frees); null for null
void AssignCopy(char*& target, const char* text); // target becomes a new[] copy; old one freed

// In place, through the C library's byte mapping of the current locale (ASCII under "C").
void CapitalizeFirst(char* text);
void ToUpper(char* text);

// Non-overlapping occurrences from the left; 0 when either is null or the pattern is "".
int CountOccurrences(const char* text, const char* pattern);
// The first occurrence at or after start (below 0 counts as 0); -1 when none or when start is
// not below the text's length.
int Find(const char* text, const char* pattern, int start = 0);
// The first index in start..length holding c (the terminator takes part); -1 when none.
int FindChar(const char* text, char c, int start = 0);
// Scans from min(length, count) down to 0 (from length when count <= 0) for c; -1 when none.
int ReverseFindChar(const char* text, char c, int count = 0);
// start plus the length of the run from start of bytes not in characters; -1 when start is not
// below the length.
int FindFirstOf(const char* text, const char* characters, int start = 0);
// Leading bytes that a and b share; 0 when either is null or a is "".
int CommonPrefixLength(const char* a, const char* b);

// True when the word occurs in the text bounded on each side by the separator or an end of the
// text (";"-separated lists and the like).
bool ContainsWord(const char* word, const char* text, char separator);
bool HasWildcards(const char* text); // holds '*' or '?'
// Whole-text match: '?' matches one character, '*' any run (also empty). Both strings end at
// their NUL or at the first terminator byte. Without caseSensitive only ASCII letters fold.
bool MatchWildcard(const char* text, const char* pattern, bool caseSensitive = true,
                   char terminator = '\0');

// strtod under the "C" locale ('.' is the decimal separator whatever the process locale). Returns
// the characters consumed; null text returns 0 and leaves value alone, otherwise value receives
// the result (0 when nothing was read).
int ToDouble(const char* text, double& value);
// strtol in the given base (0: by prefix), clamped to the int range. Returns the characters
// consumed; null text returns 0 and leaves value alone, otherwise value receives the result.
int ToInt(const char* text, int& value, int base = 10);

// Carries a name that matches the source pattern over to the corresponding name of the target
// pattern: each wildcard part of the source takes the text up to the leftmost occurrence of the
// part that follows it, and lands in the same wildcard of the target ("osc1.*" -> "group.*" turns
// "osc1.freq" into "group.freq"). The patterns are split at separator. With oneCharacter an empty
// part between two wildcards stands for exactly one character. The result for a name that does
// not match the source pattern is unspecified.
void TranslateWildcards(CCharString& output, const char* name, const CCharString& sourcePattern,
                        const CCharString& targetPattern, char separator = '*',
                        bool oneCharacter = false);

} // namespace Tovik::Core::StringUtils
