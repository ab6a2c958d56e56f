/*
 * Calls the StringUtils functions with small literal inputs and checks return values, stored
 * numbers and edited buffers. The number parsers return how many characters they used and store
 * the value through a reference. MatchWildcard tests a text against a pattern, while
 * TranslateWildcards carries the texts covered by the wildcards of one pattern into a second one.
 * Null, empty and out-of-range inputs have fixed results of their own, which callers may rely on.
 */
#include "core/text/StringUtils.h"

#include "core/CharString.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace SU = Tovik::Core::StringUtils;
using Tovik::Core::CCharString;

TEST(StringUtils, NullTextsHaveDefinedResults) {
    EXPECT_EQ(SU::GetLength(nullptr), 0);
    EXPECT_TRUE(SU::IsEmpty(nullptr));
    EXPECT_TRUE(SU::IsEmpty(""));
    EXPECT_TRUE(SU::AreEqual(nullptr, nullptr));
    EXPECT_FALSE(SU::AreEqual(nullptr, ""));
    EXPECT_FALSE(SU::AreEqual("", nullptr));
    EXPECT_EQ(SU::Duplicate(nullptr), nullptr);
    EXPECT_EQ(SU::CountOccurrences(nullptr, "a"), 0);
    EXPECT_EQ(SU::CountOccurrences("aaa", ""), 0);
    EXPECT_EQ(SU::Find(nullptr, "a", 0), -1);
    EXPECT_EQ(SU::Find("abc", nullptr, 0), -1);
    EXPECT_EQ(SU::FindChar(nullptr, 'a', 0), -1);
    EXPECT_EQ(SU::ReverseFindChar(nullptr, 'a', 0), -1);
    EXPECT_EQ(SU::CommonPrefixLength(nullptr, "a"), 0);
    EXPECT_EQ(SU::CommonPrefixLength("", ""), 0);
    EXPECT_FALSE(SU::HasWildcards(nullptr));
    // These two have no result to compare: the check is that they return on null.
    SU::ToUpper(nullptr);
    SU::CapitalizeFirst(nullptr);
}

TEST(StringUtils, AssignCopyReplacesAndToleratesItsOwnText) {
    char* owned = nullptr;
    SU::AssignCopy(owned, "first");
    EXPECT_STREQ(owned, "first");
    // owned + 2 points at "rst" inside "first", so the new copy has to be made before the old
    // buffer is released.
    SU::AssignCopy(owned, owned + 2); // a text inside the one being replaced
    EXPECT_STREQ(owned, "rst");
    SU::AssignCopy(owned, owned); // the pointer already held: nothing happens
    EXPECT_STREQ(owned, "rst");
    SU::AssignCopy(owned, nullptr);
    EXPECT_EQ(owned, nullptr);
}

TEST(StringUtils, SearchesFollowTheirBoundaryRules) {
    EXPECT_EQ(SU::FindChar("abc", '\0', 0), 3); // the terminator takes part
    EXPECT_EQ(SU::FindChar("abc", 'a', -4), 0);
    EXPECT_EQ(SU::FindChar("abc", 'a', 4), -1);
    EXPECT_EQ(SU::ReverseFindChar("a.b.c", '.', 0), 3);
    // The dots are at 1 and 3. A last argument of 2 puts the one at 3 out of reach, while 0 sets
    // no such limit.
    EXPECT_EQ(SU::ReverseFindChar("a.b.c", '.', 2), 1);
    EXPECT_EQ(SU::ReverseFindChar("a.b.c", '\0', 0), 5);
    // A search that begins inside the text and meets none of the characters gives the text's
    // length, 3. One that begins at the length gives -1, so a caller has to handle both results.
    EXPECT_EQ(SU::FindFirstOf("abc", "xy", 1), 3);
    EXPECT_EQ(SU::FindFirstOf("abc", "xy", 3), -1);
    EXPECT_EQ(SU::FindFirstOf("a;b", ";", -2), 1);
    EXPECT_EQ(SU::Find("abcabc", "bc", 2), 4);
    EXPECT_EQ(SU::Find("abc", "", 1), 1);
    EXPECT_EQ(SU::Find("abc", "c", 3), -1);
    // Counting resumes behind each hit, so overlapping ones are left out: "aa" at 0 uses up two of
    // the three letters.
    EXPECT_EQ(SU::CountOccurrences("aaa", "aa"), 1);
    EXPECT_EQ(SU::CountOccurrences("abab", "ab"), 2);
    EXPECT_EQ(SU::CommonPrefixLength("abcd", "abxd"), 2);
    EXPECT_EQ(SU::CommonPrefixLength("ab", "ab"), 2);
}

TEST(StringUtils, ContainsWordNeedsSeparatorsOrEndsOnBothSides) {
    struct Case {
        const char* word;
        const char* text;
        bool expected;
    };
    // In "xab ab" the first "ab" follows an 'x' and does not count, so the search has to go on to
    // the one at 4.
    const Case cases[] = {
        {"ab", "xab ab", true}, {"ab", "xab abc", false}, {"ab", "ab", true}, {"ab", "ab cd", true},
        {"cd", "ab cd", true},  {"b", "ab", false},       {"", "ab", false},  {"abc", "ab", false},
        {nullptr, "ab", false}, {"ab", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SU::ContainsWord(c.word, c.text, ' '), c.expected)
            << (c.word ? c.word : "(null)") << " in " << (c.text ? c.text : "(null)");
    EXPECT_TRUE(SU::ContainsWord("b", "a;b;c", ';'));
}

TEST(StringUtils, MatchWildcardCases) {
    struct Case {
        const char* text;
        const char* pattern;
        bool caseSensitive;
        char terminator;
        bool expected;
    };
    // "*aab" against "aaab" needs a retry: with '*' empty, "aab" meets "aaa" and fails at the 'b',
    // so '*' takes one 'a' and the rest fits. A terminator of 0 compares the whole strings; with
    // ';' both text and pattern end there, so "abc;def" and "abc;x" compare as "abc" and "abc".
    const Case cases[] = {
        {"Gain.xml", "*.XML", false, 0, true},
        {"Gain.xml", "*.XML", true, 0, false},
        {"aaab", "*aab", true, 0, true},
        {"abc", "a?", true, 0, false},
        {"abc", "a?c", true, 0, true},
        {"ab", "*?", true, 0, true}, // '*' may leave the last character to '?'
        {"a", "*?", true, 0, true},
        {"", "*?", true, 0, false},
        {"abc;def", "abc;x", true, ';', true},
        {"abc;def", "abc", true, ';', true},  // the text ends at its terminator too
        {"ab;c", "ab?", true, ';', false},    // '?' finds no character past the terminator
        {"abc;def", "*d*", true, ';', false}, // nor does '*'
        {"", "*", true, 0, true},
        {"", "?", true, 0, false},
        {"", "", true, 0, true},
        {"abc", "", true, 0, false},
        {"*ab", "*b", true, 0, true}, // a literal '*' in the text does not stop the wildcard
        {"osc1.freq", "osc?.*", true, 0, true},
        {"a1b2c", "a*b*c", true, 0, true},
        {"a1b2", "a*b*c", true, 0, false},
        {"ABC", "a*c", false, 0, true},
        {"\xC3\x89", "\xC3\xA9", false, 0, false}, // no folding beyond ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(SU::MatchWildcard(c.text, c.pattern, c.caseSensitive, c.terminator), c.expected)
            << "'" << c.text << "' against '" << c.pattern << "'";
    EXPECT_TRUE(SU::HasWildcards("a?"));
    EXPECT_FALSE(SU::HasWildcards("abc"));
}

TEST(StringUtils, ToDoubleUsesTheDotWhateverTheThreadLocale) {
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);
    // Without a decimal comma really in force the dot would be read anyway, and the checks below
    // would prove nothing.
    ASSERT_TRUE(comma.ReadsComma());

    double value = -1;
    // The parse stops at 'x' after five characters. With the comma in use it would have stopped at
    // the dot and given 1.
    EXPECT_EQ(SU::ToDouble("1.5e3x", value), 5);
    EXPECT_EQ(value, 1500.0);
    EXPECT_EQ(SU::ToDouble("abc", value), 0);
    EXPECT_EQ(value, 0.0);
    // Text without a number stores 0, but null leaves the value as it was.
    value = 7;
    EXPECT_EQ(SU::ToDouble(nullptr, value), 0);
    EXPECT_EQ(value, 7.0);
    EXPECT_TRUE(comma.ReadsComma()); // the thread's own locale is back
}

TEST(StringUtils, ToIntClampsToTheIntRange) {
    struct Case {
        const char* text;
        int base;
        int consumed;
        int value;
    };
    // The count covers the characters read even when the value is clamped: eleven digits for
    // "99999999999", twelve characters with the minus sign. Base 0 lets the prefix choose, so
    // "0x1F" is read as hexadecimal.
    const Case cases[] = {
        {"42", 10, 2, 42},
        {"-17xyz", 10, 3, -17},
        {"ff", 16, 2, 255},
        {"0x1F", 0, 4, 31},
        {"99999999999", 10, 11, INT_MAX}, // fits a 64-bit long, not an int
        {"-99999999999", 10, 12, INT_MIN},
        {"abc", 10, 0, 0},
        {"", 10, 0, 0},
        {"12", 1, 0, 0}, // no such base
    };
    for (const Case& c : cases) {
        // Starting from -5 shows that a failed parse stores 0 and does not just leave the variable
        // alone.
        int value = -5;
        EXPECT_EQ(SU::ToInt(c.text, value, c.base), c.consumed) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    int untouched = 3;
    EXPECT_EQ(SU::ToInt(nullptr, untouched, 10), 0);
    EXPECT_EQ(untouched, 3);
}

TEST(StringUtils, CaseHelpersWorkInPlace) {
    // A writable array, since the functions change the text itself and a literal must not be
    // written to.
    char text[] = "gain 1b";
    SU::CapitalizeFirst(text);
    EXPECT_STREQ(text, "Gain 1b");
    SU::ToUpper(text);
    EXPECT_STREQ(text, "GAIN 1B");
    char empty[] = "";
    SU::CapitalizeFirst(empty);
    EXPECT_STREQ(empty, "");
}

TEST(TranslateWildcards, CarriesTheWildcardTextsOver) {
    struct Case {
        const char* source;
        const char* target;
        const char* name;
        const char* expected;
    };
    // For "a*b*c" and "a1b2c" the wildcards cover "1" and "2", which fill the stars of "x*y*z" in
    // order. With "*.*" and "a.b.c" the first covers "a" and the second "b.c".
    const Case cases[] = {
        {"osc1.*", "group.*", "osc1.freq", "group.freq"},
        {"a*b*c", "x*y*z", "a1b2c", "x1y2z"},
        {"*.in", "*.out", "gain.in", "gain.out"},
        {"a*", "*-copy", "abc", "bc-copy"},
        {"", "x*y", "whatever", "xy"},    // an empty source gives the target without separators
        {"a*b", "p*q*r", "a1b", "p1qr"},  // more target wildcards than source ones
        {"a**b", "p*q*r", "aXb", "pqXr"}, // two wildcards in a row: the second takes the text
        {"*.*", "*_*", "a.b.c", "a_b.c"}, // a wildcard ends at the leftmost following part
        {"*", "[*]", "", "[]"},
    };
    for (const Case& c : cases) {
        CCharString output("stale");
        SU::TranslateWildcards(output, c.name, CCharString(c.source), CCharString(c.target), '*',
                               false);
        EXPECT_EQ(output, c.expected) << c.source << " -> " << c.target << " for " << c.name;
    }
}

TEST(TranslateWildcards, OneCharacterFlagMakesEmptyPartsSingleCharacters) {
    CCharString output;
    // In the table above, with the flag false, the first of two neighbouring wildcards stayed
    // empty. Here each takes a single character, "1" and then "2".
    SU::TranslateWildcards(output, "ab12", CCharString("ab??"), CCharString("x?y?"), '?', true);
    EXPECT_EQ(output, "x1y2");
}

TEST(TranslateWildcards, NullOrMismatchedNameStaysInsideTheName) {
    CCharString output;
    SU::TranslateWildcards(output, nullptr, CCharString("ab*"), CCharString("x*"), '*', true);
    EXPECT_EQ(output, "x");
    // "z" is shorter than the six fixed characters before the wildcard, and skipping them blindly
    // would read past its terminator. The wildcard text counts as empty.
    SU::TranslateWildcards(output, "z", CCharString("abcdef*"), CCharString("x*"), '*', true);
    EXPECT_EQ(output, "x");
}

TEST(TranslateWildcards, OutputMayBeOneOfThePatterns) {
    CCharString pattern("group.*");
    // pattern is both target and output, so its text has to be read before the result replaces it.
    SU::TranslateWildcards(pattern, "osc1.freq", CCharString("osc1.*"), pattern, '*', false);
    EXPECT_EQ(pattern, "group.freq");
}
