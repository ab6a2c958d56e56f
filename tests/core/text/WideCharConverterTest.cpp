/*
 * Converts text between UTF-8, UTF-16 and numbered code pages with a CWideCharConverter and checks
 * the resulting characters. ToWide, ToUTF8 and ToMultiByte return buffers that the converter
 * keeps, so a later call in the same direction can overwrite an earlier result; CreateWide and
 * CreateUTF8 hand a separate array to the caller. Null stands for null input or a refused code
 * page, while empty text still gives a terminated buffer.
 */
#include "core/text/WideCharConverter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Tovik::System::CWideCharConverter;

TEST(WideCharConverter, RoundTripsBmpAndSupplementaryCharacters) {
    // "é" (2 bytes), "€" (3 bytes), U+1D11E (4 bytes, a surrogate pair in UTF-16)
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9Ez";
    CWideCharConverter converter;
    // Eleven bytes become six UTF-16 units, since the four-byte character takes two. ToUTF8 then
    // reads this result, so converting back must not disturb the wide buffer.
    const char16_t* wide = converter.ToWide(text);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"a\u00E9\u20AC\U0001D11Ez");
    const char* back = converter.ToUTF8(wide);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
}

TEST(WideCharConverter, EmptyTextGivesEmptyBufferAndNullGivesNull) {
    CWideCharConverter converter;
    const char16_t* wide = converter.ToWide("");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], u'\0');
    const char* narrow = converter.ToUTF8(u"");
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "");

    EXPECT_EQ(converter.ToWide(nullptr), nullptr);
    EXPECT_EQ(converter.ToUTF8(nullptr), nullptr);
    EXPECT_EQ(converter.CreateWide(nullptr), nullptr);
}

TEST(WideCharConverter, ShorterTextReusesTheBuffer) {
    CWideCharConverter converter;
    // The longer text comes first, so the second fits in the buffer already there. After that,
    // first reads "abc": the earlier result is gone.
    const char16_t* first = converter.ToWide("0123456789");
    const char16_t* second = converter.ToWide("abc");
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::u16string(first), u"abc");

    const char* narrowFirst = converter.ToUTF8(u"0123456789");
    EXPECT_EQ(converter.ToUTF8(u"xy"), narrowFirst);
}

TEST(WideCharConverter, CreateHandsOverDistinctBuffers) {
    CWideCharConverter converter;
    // The caller owns these arrays and has to free them with delete[], which unique_ptr<char[]>
    // does here.
    std::unique_ptr<char[]> a(converter.CreateUTF8(u"one"));
    std::unique_ptr<char[]> b(converter.CreateUTF8(u"two"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_STREQ(a.get(), "one");
    EXPECT_STREQ(b.get(), "two");

    std::unique_ptr<char16_t[]> w(converter.CreateWide("w"));
    EXPECT_NE(converter.ToWide("w"), w.get());
    EXPECT_EQ(std::u16string(w.get()), u"w");
}

TEST(WideCharConverter, UnknownCodePageGivesNullAndKeepsTheBuffer) {
    CWideCharConverter converter;
    const char16_t* wide = converter.ToWide("kept");
    // A refused code page must leave the buffer untouched, so wide, fetched earlier, still reads
    // "kept".
    EXPECT_EQ(converter.ToWide(12345, "other"), nullptr);
    EXPECT_EQ(std::u16string(wide), u"kept");

    const char* narrow = converter.ToUTF8(u"kept");
    EXPECT_EQ(converter.ToMultiByte(12345, u"other"), nullptr);
    EXPECT_STREQ(narrow, "kept");

    // The empty text is empty in every code page.
    const char16_t* emptyWide = converter.ToWide(12345, "");
    ASSERT_NE(emptyWide, nullptr);
    EXPECT_EQ(emptyWide[0], u'\0');
    const char* emptyNarrow = converter.ToMultiByte(12345, u"");
    ASSERT_NE(emptyNarrow, nullptr);
    EXPECT_STREQ(emptyNarrow, "");
}

TEST(WideCharConverter, MalformedInputIsReplacedNotDropped) {
    // The stray 0x80 gives one U+FFFD, and the two bytes of the cut sequence give one together.
    // The literal is split because "\x80b" would be read as a single longer hex escape.
    CWideCharConverter converter;
    // A stray continuation byte and a truncated 3-byte sequence at the end.
    EXPECT_EQ(std::u16string(converter.ToWide("a\x80"
                                              "b\xE2\x82")),
              u"a\uFFFDb\uFFFD");
    // Unpaired lead and trail surrogates.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
    // EF BF BD is U+FFFD in UTF-8, once for each lone surrogate.
    EXPECT_STREQ(converter.ToUTF8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(WideCharConverter, Windows1252ReadsLatinAndItsOwnHighRowAndWritesBack) {
    CWideCharConverter converter;
    // 0xB1 plus-minus (Latin-1), 0x80 euro and 0x9F Y-diaeresis (the code page's own row), 0x81
    // (unassigned: kept as the control character).
    const char* text = "\xB1\x80\x9F\x81z";
    const char16_t* wide = converter.ToWide(CWideCharConverter::kWindows1252CodePage, text);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"\u00B1\u20AC\u0178\u0081z");
    // The way back must invert the special row: U+20AC returns to 0x80 and U+0178 to 0x9F, while
    // U+0081 becomes 0x81 again.
    const char* back = converter.ToMultiByte(CWideCharConverter::kWindows1252CodePage, wide);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
    // A character the code page lacks is written as '?'.
    EXPECT_STREQ(converter.ToMultiByte(CWideCharConverter::kWindows1252CodePage, u"a\u4E2D"), "a?");
}
