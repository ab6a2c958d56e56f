/*
 * Shortens labels, packs the end of a number's decimal text into a 32-bit code and changes the
 * case of UTF-8 text. AbbreviateString removes spaces itself when that is enough; otherwise it
 * splits the text into words, lets a CAbbreviation run harsher and harsher passes over them, and
 * cuts what is still too long. The case functions share ConvertCase, which widens the text with a
 * CWideCharConverter, maps it in place under one process-wide locale object and converts it back
 * into memory the caller owns.
 */
#include "core/text/TextShaping.h"

#include "core/text/WideCharConverter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <locale.h>
#include <string>
#include <vector>
#include <wctype.h>

namespace Tovik::Core {
namespace {

// Capital vowels do not qualify, so they survive the vowel pass.
bool IsSmallVowel(char ch) {
    switch (ch) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
        return true;
    default:
        return false;
    }
}

// Holds one shortening job. The passes erase from m_words and count m_excess down together, so the
// joined words stay exactly m_excess bytes over the limit. "Filter Cutoff" at limit 8 starts with
// an excess of 4 once its space is gone, and the vowel pass alone brings it to "FltrCtff".
class CAbbreviation {
public:
    CAbbreviation(std::vector<std::string> words, int excess, bool dropPunctuation)
        : m_words(std::move(words))
        , m_excess(excess)
        , m_dropPunctuation(dropPunctuation) {}

    int Excess() const { return m_excess; }

    std::string Run() {
        // This pass includes index 0, so a word made of punctuation can vanish; the later passes
        // keep a word's first character.
        if (m_dropPunctuation)
            Pass([&](std::string& word) { Remove(word, Last(word), 0, IsDroppedPunctuation); });
        Pass([&](std::string& word) { Remove(word, Last(word), 1, IsSmallVowel); });
        Pass([&](std::string& word) { RemoveRepeats(word); });
        Pass([&](std::string& word) {
            // Inner characters go before the last one, and a word is worn down before the one in
            // front of it is touched: "Ctf" loses 't', then 'f'.
            Remove(word, Last(word) - 1, 1, [&](char ch) { return IsShortenable(ch); });
            if (m_excess > 0 && word.size() >= 2 && IsShortenable(word.back())) {
                word.pop_back();
                --m_excess;
            }
        });
        std::string joined;
        for (const std::string& word : m_words)
            joined += word;
        return joined;
    }

private:
    static bool IsDroppedPunctuation(char ch) {
        return std::ispunct(static_cast<unsigned char>(ch)) && ch != '(' && ch != ')';
    }

    bool IsShortenable(char ch) const {
        return std::islower(static_cast<unsigned char>(ch)) ||
               (m_dropPunctuation && IsDroppedPunctuation(ch));
    }

    // Visits the words from the last to the first until nothing more needs to go.
    template <typename F>
    void Pass(F&& onWord) {
        for (auto word = m_words.rbegin(); word != m_words.rend() && m_excess > 0; ++word)
            onWord(*word);
    }

    // Signed on purpose: an emptied word gives -1, and the descending loops then do not run.
    static int Last(const std::string& word) { return static_cast<int>(word.size()) - 1; }

    // Removes the characters that match, from index `from` down to index `first`, while
    // something still needs to go.
    template <typename F>
    void Remove(std::string& word, int from, int first, F&& matches) {
        // Erasing at i shifts only characters already visited, so the descending index neither
        // skips nor repeats one.
        for (int i = from; i >= first && m_excess > 0; --i) {
            if (matches(word[i])) {
                word.erase(static_cast<std::size_t>(i), 1);
                --m_excess;
            }
        }
    }

    // Going backwards, the character before i is still as it was when the pass began.
    void RemoveRepeats(std::string& word) {
        for (int i = Last(word); i >= 1 && m_excess > 0; --i) {
            // A run shrinks to one letter, "ooo" to "o", while "AA" stays because capitals are not
            // shortenable.
            if (word[i] == word[i - 1] && IsShortenable(word[i])) {
                word.erase(static_cast<std::size_t>(i), 1);
                --m_excess;
            }
        }
    }

    std::vector<std::string> m_words;
    int m_excess;
    bool m_dropPunctuation;
};

} // namespace

CCharString AbbreviateString(const CCharString& text, int limit, bool dropPunctuation) {
    limit = std::max(limit, 0);
    std::string s(static_cast<const char*>(text));
    const int length = static_cast<int>(s.size());
    // A text exactly at the limit goes on with an excess of 0 and leaves the spaces branch
    // unchanged.
    if (length < limit)
        return text;

    int excess = length - limit;
    const int spaces = static_cast<int>(std::count(s.begin(), s.end(), ' '));
    // Here spaces alone cover the excess: "My Filter Cutoff" at limit 15 loses just its last
    // space.
    if (excess <= spaces) {
        for (int i = length - 1; i >= 0 && excess > 0; --i) {
            if (s[i] == ' ') {
                s.erase(static_cast<std::size_t>(i), 1);
                --excess;
            }
        }
        return CCharString(s.c_str());
    }

    std::vector<std::string> words;
    for (std::size_t start = 0; start < s.size();) {
        const std::size_t space = std::min(s.find(' ', start), s.size());
        // Leading, trailing and neighbouring spaces give empty pieces, which are skipped.
        if (space > start)
            words.push_back(s.substr(start, space - start));
        start = space + 1;
    }
    // Splitting has already removed the spaces, so they come off the excess, which remains above
    // 0.
    CAbbreviation abbreviation(std::move(words), excess - spaces, dropPunctuation);
    std::string result = abbreviation.Run();
    // The result is still longer than limit here, so resize cuts and does not pad.
    if (abbreviation.Excess() > 0)
        result.resize(static_cast<std::size_t>(limit));
    return CCharString(result.c_str());
}

std::uint32_t MakeFourCharCode(int value) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // an int always fits
    std::uint32_t code = 0;
    const char* p = end;
    for (int shift = 0; shift < 32; shift += 8) {
        // p runs backwards from the last digit. A minus sign counts as a character, so -5 gives
        // "00-5"; 7 gives 0x30303037.
        const char ch = p > digits ? *--p : '0';
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(ch)) << shift;
    }
    return code;
}

namespace {

// The C library's wide-character case tables of a UTF-8 locale, whatever locale the process or
// thread runs under. Built once and kept for the process.
locale_t CaseLocale() {
    // A function-local static is initialized once even when threads arrive together. Where C.UTF-8
    // is not available, the fallback maps ASCII letters only.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

bool IsSurrogate(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

// Maps the UTF-16 text in place. A mapping that would change a character's UTF-16 length (none
// does in Unicode's simple mappings) is not applied.
template <typename Map>
void MapCase(char16_t* text, Map&& map) {
    const locale_t locale = CaseLocale();
    for (char16_t* p = text; *p; ++p) {
        std::uint32_t cp = *p;
        // p[1] can be read because *p is not the terminator; at worst p[1] is.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(p[1]) - 0xDC00);
            const auto mapped = static_cast<std::uint32_t>(map(static_cast<wint_t>(cp), locale));
            if (mapped >= 0x10000 && mapped <= 0x10FFFF) {
                // Lowering D801 DC00 (U+10400) gives U+10428, whose offset 0x428 splits into 1 and
                // 0x28 and is stored as D801 DC28.
                p[0] = static_cast<char16_t>(0xD800 + ((mapped - 0x10000) >> 10));
                p[1] = static_cast<char16_t>(0xDC00 + ((mapped - 0x10000) & 0x3FF));
            }
            ++p;
        } else if (!IsSurrogate(cp)) {
            const auto mapped = static_cast<std::uint32_t>(map(static_cast<wint_t>(cp), locale));
            if (mapped < 0x10000 && !IsSurrogate(mapped))
                *p = static_cast<char16_t>(mapped);
        }
    }
}

template <typename Map>
char* ConvertCase(const char* text, Map&& map) {
    if (!text)
        return nullptr;
    System::CWideCharConverter converter;
    // The wide buffer belongs to converter and may be edited in place. CreateUTF8 gives its buffer
    // away, so the result outlives this local converter.
    char16_t* wide = converter.ToWide(text);
    if (!wide)
        return nullptr;
    MapCase(wide, map);
    return converter.CreateUTF8(wide);
}

} // namespace

char* ToLowerUTF8(const char* text) {
    return ConvertCase(text, towlower_l);
}

char* ToUpperUTF8(const char* text) {
    return ConvertCase(text, towupper_l);
}

} // namespace Tovik::Core
