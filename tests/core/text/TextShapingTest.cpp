#include "core/text/TextShaping.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tovik::Core;

TEST(AbbreviateString, ShortensLabelsForShortHostFields) {
    struct Case {
        const char* text;
        int limit;
        bool dropPunctuation;
        const char* expected;
    };
    const Case cases[] = {
        {"Lo Freq", 4, true, "LFrq"},
        {"Lo Freq", 5, true, "LoFrq"}, // the last word loses its vowel first
        {"Low Frequency", 8, true, "LowFrqnc"},
        {"Gain", 4, true, "Gain"},
        {"Hi Gain", 6, true, "HiGain"}, // removing the space is enough
        {"Lo  Gain", 8, true, "Lo  Gain"},
        {"ABCDEFGHIJ", 4, true, "ABCD"}, // nothing to drop: cut
        {"Sensitivity", 31, true, "Sensitivity"},
        {"Hi-Freq.", 5, true, "HiFrq"},       // punctuation first, then vowels
        {"Jazz", 2, true, "Jz"},              // then doubled letters
        {"Strength", 4, true, "Strh"},        // then small letters from the second-to-last
        {"Attack (ms)", 8, true, "Atck(ms)"}, // parentheses stay
        {"Ab", 0, true, ""},
        {"AbCdE", 3, true, "ACE"},  // only small letters go; capitals stay
        {"Ab Cd", 2, true, "AC"},   // each word's last character goes before any cut
        {"Aaa", 1, true, "A"},      // vowels after the first letter, then the repeat
        {"Mx--d", 3, false, "M--"}, // repeated punctuation stays without dropPunctuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbbreviateString(CCharString(c.text), c.limit, c.dropPunctuation), c.expected)
            << "'" << c.text << "' to " << c.limit;
}

TEST(AbbreviateString, FitsTheHostsShortNameFieldsWordByWordFromTheLast) {
    // 39 characters, five words: each pass works through the words from the last one and stops
    // as soon as the label fits.
    const CCharString label("High Frequency Resonance Amount Control");
    struct Case {
        int limit;
        const char* expected;
    };
    const Case cases[] = {
        {31, "HighFrequencyResonanceAmntCntrl"}, // vowels of the last two words suffice
        {16, "HghFrqncRsncAmtC"},                // doubled "nn" goes, then small letters
        {8, "HghFcRAC"},
        {4, "HFRA"}, // still too long after every pass: cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbbreviateString(label, c.limit, true), c.expected) << c.limit;
}

TEST(AbbreviateString, KeepsPunctuationUnlessAskedToDropIt) {
    EXPECT_EQ(AbbreviateString(CCharString("-12.5 dB"), 7, false), "-12.5dB");
    EXPECT_EQ(AbbreviateString(CCharString("-12.5 dB"), 5, false), "-12.5");
    EXPECT_EQ(AbbreviateString(CCharString("-12.5 dB"), 5, true), "125dB");
}

TEST(MakeFourCharCode, PacksTheLastFourDigitsHighToLow) {
    EXPECT_EQ(MakeFourCharCode(7), 0x30303037u);               // "0007"
    EXPECT_EQ(MakeFourCharCode(12345), 0x32333435u);           // "2345"
    EXPECT_EQ(MakeFourCharCode(0), 0x30303030u);               // "0000"
    EXPECT_EQ(MakeFourCharCode(-5), 0x3030'2D35u);             // "00-5"
    EXPECT_EQ(MakeFourCharCode(-2147483647 - 1), 0x33363438u); // "...3648"
}

TEST(CaseUTF8, MapsAccentedAndNonLatinLetters) {
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"Gain \xC3\xA9t\xC3\xA9", "GAIN \xC3\x89T\xC3\x89", "gain \xC3\xA9t\xC3\xA9"}, // été
        {"\xCF\x83\xD0\xB6", "\xCE\xA3\xD0\x96", "\xCF\x83\xD0\xB6"},                   // σж
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"}, // outside the basic plane
        {"123 -+", "123 -+", "123 -+"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> upper(ToUpperUTF8(c.text));
        std::unique_ptr<char[]> lower(ToLowerUTF8(c.upper));
        ASSERT_TRUE(upper && lower);
        EXPECT_STREQ(upper.get(), c.upper);
        EXPECT_STREQ(lower.get(), c.lower);
    }
    EXPECT_EQ(ToUpperUTF8(nullptr), nullptr);
    EXPECT_EQ(ToLowerUTF8(nullptr), nullptr);
}
