/*
 * Checks an owning, NUL-terminated byte string through its public calls, with each test building
 * its own strings and sharing nothing with the others. Two numbers run through the tests: the size
 * counts the terminator and the length does not, so an empty string may have size 0 or size 1.
 * Many expectations pin down which of these two states an operation leaves, and whether the buffer
 * is kept, replaced or released. The rest cover bounds that are clamped, arguments pointing into
 * the string's own buffer, and number parsing.
 */
#include "core/CharString.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <string>

using Tovik::Core::CCharString;

namespace {

// Copies up to the first NUL, so a text with embedded NUL bytes would look shorter here; such
// texts are compared with memcmp instead.
std::string Text(const CCharString& s) {
    return std::string(static_cast<const char*>(s));
}

} // namespace

TEST(CharString, NewStringHasNoBufferAndReadsAsEmptyText) {
    const CCharString s;
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_EQ(s.GetData(), nullptr);
    // The conversion to const char* gives readable empty text even though GetData() is null, so
    // callers can pass a new string straight to C functions.
    ASSERT_NE(static_cast<const char*>(s), nullptr);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(s == "");
    EXPECT_TRUE(s == static_cast<const char*>(nullptr));
    EXPECT_FALSE(s != "");

    const CCharString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.GetData(), nullptr);
}

TEST(CharString, CopyOfEmptyStringHoldsLoneTerminatorAndStillEqualsEmpty) {
    const CCharString empty;
    const CCharString copy(empty);
    // The copy owns one byte, the terminator, while its source has size 0. Emptiness must
    // therefore be judged by length, not by size.
    EXPECT_EQ(copy.GetSize(), 1);
    EXPECT_EQ(copy.GetLength(), 0);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(copy == "");
    EXPECT_TRUE(copy == empty);
    EXPECT_FALSE(copy < empty);
    EXPECT_FALSE(empty < copy);
}

TEST(CharString, ConstructionAssignmentAndOwnership) {
    CCharString s("abc");
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(s.GetCapacity(), 4);

    s = "longer text";
    EXPECT_EQ(Text(s), "longer text");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetData(), nullptr);

    s.Assign("xyz", false);
    s.Assign(static_cast<const char*>(nullptr), false); // frees whatever the flag
    EXPECT_EQ(s.GetData(), nullptr);

    // The block comes from new[] and is handed over as it is: 3 characters and the terminator give
    // size and capacity 4. Detach returns the same pointer and leaves the string without a buffer,
    // so the caller must then delete[] it.
    char* owned = new char[4];
    std::strcpy(owned, "own");
    CCharString attached(owned, true);
    EXPECT_EQ(attached.GetData(), owned);
    EXPECT_EQ(attached.GetSize(), 4);
    EXPECT_EQ(attached.GetCapacity(), 4);
    char* detached = attached.Detach();
    EXPECT_EQ(detached, owned);
    EXPECT_EQ(attached.GetData(), nullptr);
    EXPECT_EQ(attached.GetSize(), 0);
    EXPECT_EQ(attached.GetCapacity(), 0);
    delete[] detached;

    // With false the text is copied. An array on the stack must not be adopted, since the string
    // would later try to free it.
    char source[] = "copied";
    CCharString copied(source, false);
    EXPECT_NE(copied.GetData(), source);
    EXPECT_EQ(Text(copied), "copied");

    CCharString none;
    EXPECT_EQ(none.Detach(), nullptr);
    none.Attach(nullptr);
    EXPECT_EQ(none.GetCapacity(), 0);
}

TEST(CharString, DetachOfClearedStringAndDuplicateOfEmptyGiveEmptyText) {
    CCharString s("abc");
    // The size drops to 0 but the buffer stays, so Detach still has memory to give away and has to
    // return it as terminated empty text.
    s.Clear(false);
    EXPECT_NE(s.GetData(), nullptr); // kept for reuse
    char* detached = s.Detach();
    ASSERT_NE(detached, nullptr);
    EXPECT_STREQ(detached, "");
    delete[] detached;

    // Covers both empty states, without a buffer and with a lone terminator. Each gives a separate
    // block that the caller must delete[].
    for (const CCharString& empty : {CCharString(), CCharString("")}) {
        char* copy = empty.Duplicate();
        EXPECT_STREQ(copy, "");
        delete[] copy;
    }
    const CCharString text("hello");
    char* copy = text.Duplicate();
    EXPECT_NE(copy, text.GetData());
    EXPECT_STREQ(copy, "hello");
    delete[] copy;
}

TEST(CharString, ClearKeepsOrReleasesTheBuffer) {
    CCharString s("some text");
    const int capacity = s.GetCapacity();
    s.Clear(false);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetCapacity(), capacity);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s, "");
    s.Clear(true);
    EXPECT_EQ(s.GetData(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0);
}

TEST(CharString, FindAndReverseFindIncludeTheTerminatorPosition) {
    const CCharString s("abcd");
    // The terminator at index 4 counts as a findable position, although it lies outside the
    // length.
    EXPECT_EQ(s.Find('\0', 0), 4);
    EXPECT_EQ(s.ReverseFind('\0', -1), 4);
    EXPECT_EQ(s.Find('d', 4), -1);
    // A negative start searches from the beginning, whereas a start beyond the terminator finds
    // nothing.
    EXPECT_EQ(s.Find('a', -3), 0);
    EXPECT_EQ(s.Find('a', 5), -1);
    EXPECT_EQ(s.Find("cd", 3), -1);
    EXPECT_EQ(s.Find("cd", 0), 2);
    // An empty pattern matches at the start index as long as that index is inside the text: 2
    // gives 2, but 4, the length, gives -1.
    EXPECT_EQ(s.Find("", 2), 2);
    EXPECT_EQ(s.Find("", 4), -1);
    EXPECT_EQ(s.Find(static_cast<const char*>(nullptr), 0), -1);
    // The start of a reverse search is bounded to the text, and -1 stands for its end.
    EXPECT_EQ(s.ReverseFind('a', 10), 0);
    EXPECT_EQ(s.ReverseFind('c', 1), -1);
    EXPECT_EQ(s.ReverseFind('x', -1), -1);

    const CCharString empty;
    EXPECT_EQ(empty.Find('\0', 0), 0);
    EXPECT_EQ(empty.ReverseFind('\0', -1), 0);
    EXPECT_EQ(empty.Find("", 0), -1);
}

TEST(CharString, SubStringsClampTheirBounds) {
    const CCharString source("abcd");
    struct Case {
        int start;
        int end;
        const char* expected;
    };
    // The end index is inclusive, so 2..2 is "c". A start of -4 becomes 0, and an end of 9 or -1
    // reaches the last character, but an end of -5 gives an empty result.
    for (const Case& c : {Case{1, -1, "bcd"}, Case{1, 9, "bcd"}, Case{-4, 1, "ab"}, Case{2, 2, "c"},
                          Case{2, 1, ""}, Case{4, -1, ""}, Case{1, -5, ""}}) {
        CCharString out("previous");
        source.SubString(c.start, c.end, out);
        EXPECT_EQ(Text(out), c.expected) << c.start << ".." << c.end;
        EXPECT_EQ(out.GetLength(), static_cast<int>(std::strlen(c.expected)));
    }
    CCharString beyond("previous");
    beyond.AssignSubString(source, 4, -1, false);
    EXPECT_EQ(beyond.GetData(), nullptr);

    // Appending to a substring checks that its size and terminator were set correctly, as the new
    // text must start right after "cd".
    CCharString tail;
    source.SubString(2, -1, tail);
    tail.Append("x", false);
    EXPECT_EQ(Text(tail), "cdx");

    CCharString self("abcdef");
    // Source and target are the same object, so characters 2 to 4 must survive until they have
    // been moved to the front.
    self.AssignSubString(self, 2, 4, true);
    EXPECT_EQ(Text(self), "cde");
}

TEST(CharString, AssignLeftTakesAtMostTheSourceLength) {
    const CCharString source("abcd");
    CCharString s;
    s.AssignLeft(source, 9);
    EXPECT_EQ(Text(s), "abcd");
    EXPECT_EQ(s.GetLength(), 4);
    s.AssignLeft(source, 2);
    EXPECT_EQ(Text(s), "ab");
    // Taking nothing releases the buffer and leaves size 0, unlike Truncate, which keeps the
    // terminator.
    s.AssignLeft(source, 0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetData(), nullptr);
    CCharString self("abcd");
    self.AssignLeft(self, 3);
    EXPECT_EQ(Text(self), "abc");
}

TEST(CharString, AppendVariants) {
    CCharString s;
    s.Append(CCharString(), false);
    EXPECT_EQ(s.GetSize(), 1); // lone terminator

    CCharString t;
    t.Append("", false);
    t.Append(static_cast<const char*>(nullptr), false);
    EXPECT_EQ(t.GetSize(), 0); // nothing changed

    // A count of zero adds no characters but still turns the string without a buffer into one
    // holding a terminator. An empty or null text without a count, as above, does not.
    t.Append("ab", 0, false);
    EXPECT_EQ(t.GetSize(), 1);
    t.Append("ab", -1, false);
    EXPECT_EQ(t.GetSize(), 1);

    CCharString bytes("x");
    // The explicit count carries the NUL byte along: 1 + 3 characters make length 4, and the
    // comparison takes 5 bytes to include the terminator.
    bytes.Append("a\0b", 3, false);
    EXPECT_EQ(bytes.GetLength(), 4);
    EXPECT_EQ(std::memcmp(bytes.GetData(), "xa\0b\0", 5), 0);
    CCharString joined("<");
    joined.Append(bytes, false); // the whole length, NUL bytes included
    EXPECT_EQ(joined.GetLength(), 5);
    EXPECT_EQ(joined[4], 'b');
}

TEST(CharString, AppendingGrowsGeometrically) {
    CCharString s;
    int reallocations = 0;
    const char* data = nullptr;
    for (int i = 0; i < 1000; ++i) {
        s.Append("x", false);
        if (s.GetData() != data) {
            ++reallocations;
            data = s.GetData();
        }
        EXPECT_EQ(s.GetCapacity() % 4, 0);
    }
    EXPECT_EQ(s.GetLength(), 1000);
    // The 1000 characters need 1001 bytes. Growing by a fixed 4 bytes would take about 250
    // reallocations, so staying below 20 requires steps that grow with the size.
    EXPECT_LT(reallocations, 20);
}

TEST(CharString, TextsFromTheOwnBufferActAsSeparateCopies) {
    CCharString doubled("abc");
    // The argument is the string itself, so its text must remain readable while the buffer grows,
    // and its length must be taken before anything is added.
    doubled.Append(doubled, false);
    EXPECT_EQ(Text(doubled), "abcabc");

    CCharString same("abc");
    const CCharString& itself = same;
    same = itself;
    EXPECT_EQ(Text(same), "abc");

    CCharString suffix("hello world");
    suffix.Assign(suffix.GetData() + 6, true);
    EXPECT_EQ(Text(suffix), "world");

    CCharString appended("abc");
    appended.Reserve(3, false);
    // The argument "bc" lies inside the buffer being extended. The result needs 6 bytes, so
    // freeing the old block before copying would leave the pointer dangling.
    appended.Append(appended.GetData() + 1, false);
    EXPECT_EQ(Text(appended), "abcbc");

    CCharString inserted("abcd");
    // Making room at index 1 shifts the very bytes being inserted, so "cd" has to be preserved
    // first: "a" + "cd" + "bcd".
    inserted.Insert(inserted.GetData() + 2, 1);
    EXPECT_EQ(Text(inserted), "acdbcd");

    CCharString replaced("a-b");
    // The replacement is the whole old text "a-b", giving "a" + "a-b" + "b". The dash it brings in
    // is not searched again, hence a count of 1.
    EXPECT_EQ(replaced.Replace("-", replaced.GetData()), 1);
    EXPECT_EQ(Text(replaced), "aa-bb");
}

TEST(CharString, InsertPlacesTextBeforePosition) {
    struct Case {
        int position;
        const char* expected;
    };
    // Positions from 0 up to the length are accepted, the length meaning append. Outside that
    // range the text stays unchanged.
    for (const Case& c :
         {Case{0, "xyab"}, Case{1, "axyb"}, Case{2, "abxy"}, Case{3, "ab"}, Case{-1, "ab"}}) {
        CCharString s("ab");
        s.Insert("xy", c.position);
        EXPECT_EQ(Text(s), c.expected) << c.position;
    }
    CCharString s("ab");
    s.Insert(nullptr, 0);
    EXPECT_EQ(Text(s), "ab");
    CCharString empty;
    empty.Insert("new", 0);
    EXPECT_EQ(Text(empty), "new");
}

TEST(CharString, ReplaceCountsAndRewritesNonOverlappingMatches) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        int count;
        const char* expected;
    };
    // The search resumes after each match: in "aaa" it matches at 0, goes on at 2 and leaves the
    // last "a". A null replacement deletes the match, and an empty or null pattern matches
    // nothing.
    for (const Case& c :
         {Case{"aaaa", "aa", "b", 2, "bb"}, Case{"aaa", "aa", "b", 1, "ba"},
          Case{"a.b.c", ".", "::", 2, "a::b::c"}, Case{"xab", "ab", nullptr, 1, "x"},
          Case{"abc", "", "z", 0, "abc"}, Case{"abc", nullptr, "z", 0, "abc"},
          Case{"abc", "zz", "y", 0, "abc"}, Case{"", "a", "b", 0, ""}}) {
        CCharString s(c.text);
        EXPECT_EQ(s.Replace(c.pattern, c.replacement), c.count) << c.text;
        EXPECT_EQ(Text(s), c.expected) << c.text;
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(c.expected)));
    }
    CCharString all("abc");
    // A replacement that leaves no characters also gives up the buffer, so the size is 0 rather
    // than 1.
    EXPECT_EQ(all.Replace("abc", ""), 1);
    EXPECT_EQ(all.GetSize(), 0);
    EXPECT_EQ(all.GetData(), nullptr);
}

TEST(CharString, CountOccurrencesResumesAfterEachMatch) {
    EXPECT_EQ(CCharString("aaa").CountOccurrences("aa"), 1);
    EXPECT_EQ(CCharString("abab").CountOccurrences("ab"), 2);
    EXPECT_EQ(CCharString("abab").CountOccurrences(""), 0);
    EXPECT_EQ(CCharString("abab").CountOccurrences(nullptr), 0);
    EXPECT_EQ(CCharString().CountOccurrences("a"), 0);
}

TEST(CharString, TruncateCutsOnlyLongerTexts) {
    CCharString s("abc");
    s.Truncate(5);
    EXPECT_EQ(Text(s), "abc");
    s.Truncate(2);
    EXPECT_EQ(Text(s), "ab");
    EXPECT_EQ(s.GetSize(), 3);
    // A negative length counts as 0, and the terminator remains, which makes the size 1.
    s.Truncate(-5);
    EXPECT_EQ(s.GetSize(), 1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CharString, ReserveKeepsTheTextAndFormatReusesTheBuffer) {
    CCharString s;
    s.Reserve(50);
    EXPECT_EQ(s.GetSize(), 1);
    EXPECT_EQ(s.GetLength(), 0);
    // 50 characters and the terminator need 51 bytes, rounded up to the next multiple of 4.
    EXPECT_EQ(s.GetCapacity(), 52);
    const char* buffer = s.GetData();
    s.Format("%d", 12345);
    EXPECT_EQ(Text(s), "12345");
    EXPECT_EQ(s.GetSize(), 6);
    // "12345" needs 6 of the 52 bytes, so formatting must write into the existing block instead of
    // allocating another.
    EXPECT_EQ(s.GetData(), buffer);
    EXPECT_EQ(s.GetCapacity(), 52);

    CCharString text("keep");
    text.Reserve(100, false);
    EXPECT_EQ(Text(text), "keep");
    EXPECT_GE(text.GetCapacity(), 101);
    text.Reserve(2, true); // never below the current size
    EXPECT_EQ(Text(text), "keep");
    EXPECT_GE(text.GetCapacity(), 5);

    CCharString grown("x");
    grown.Format("%s-%s-%s", "a long argument", "another one", "and a third");
    EXPECT_EQ(Text(grown), "a long argument-another one-and a third");
    grown.Format("%s", "");
    EXPECT_EQ(grown.GetSize(), 1);
}

TEST(CharString, ToLowerMapsOnlyAsciiCapitals) {
    // The bytes above 0x7F must pass through untouched, or multi-byte UTF-8 characters would be
    // damaged.
    CCharString s("AbC-Z\xC3\x84\xFF");
    s.ToLower();
    EXPECT_EQ(Text(s), "abc-z\xC3\x84\xFF");
}

TEST(CharString, ComparisonsUseUnsignedByteOrder) {
    EXPECT_TRUE(CCharString("B") < CCharString("a"));
    EXPECT_TRUE(CCharString("ab") < CCharString("abc"));
    EXPECT_FALSE(CCharString("abc") < CCharString("ab"));
    EXPECT_TRUE(CCharString("") < CCharString("a"));
    // As a signed char, 0x80 would be negative and sort before "z"; comparing unsigned bytes puts
    // it after.
    EXPECT_TRUE(CCharString("z") < CCharString("\x80"));
    EXPECT_TRUE(CCharString("abc") == CCharString("abc"));
    EXPECT_TRUE(CCharString("abc") != "abd");
    EXPECT_TRUE("abc" == CCharString("abc"));
}

TEST(CharString, IndexOutsideTheTextReadsNulAndCannotWriteSharedMemory) {
    const CCharString text("abc");
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(text[3], '\0');
    EXPECT_EQ(text[-1], '\0');
    EXPECT_EQ(text[4], '\0');

    CCharString writable("abc");
    writable[1] = 'X';
    EXPECT_EQ(Text(writable), "aXc");
    // Writes outside the text must not reach it, and the next read at such an index has to give
    // NUL again despite the stored 'Q'.
    writable[-1] = 'Q';
    writable[4] = 'Q';
    EXPECT_EQ(writable[-1], '\0');
    EXPECT_EQ(writable[4], '\0');
    EXPECT_EQ(Text(writable), "aXc");

    CCharString empty;
    empty[0] = 'Q'; // a string without text must not hand out the shared empty text
    EXPECT_EQ(empty[0], '\0');
    EXPECT_STREQ(empty, "");
    EXPECT_STREQ(CCharString(), "");
    EXPECT_STREQ(CCharString(""), "");
}

TEST(CharString, ToDoubleAlwaysUsesDotAsDecimalSeparator) {
    // Where the comma is the decimal separator, a plain strtod would stop at the dot and read
    // "1.5" as 1.
    Tovik::Testing::CCommaLocale comma;
    TOVIK_REQUIRE_COMMA_LOCALE(comma);

    double value = -1;
    EXPECT_TRUE(CCharString("1.5").ToDouble(value));
    EXPECT_EQ(value, 1.5);
    // A text that is not a number sets the value to 0, whereas a string without a buffer, tested
    // below, leaves it as it was.
    EXPECT_FALSE(CCharString("abc").ToDouble(value));
    EXPECT_EQ(value, 0.0);
    value = 7;
    EXPECT_FALSE(CCharString().ToDouble(value));
    EXPECT_EQ(value, 7.0);
    // The thread's own locale is back afterwards.
    EXPECT_STREQ(localeconv()->decimal_point, ",");
}

TEST(CharString, ToIntParsesInBaseAndClampsToIntRange) {
    struct Case {
        const char* text;
        int base;
        bool ok;
        int value;
    };
    // Base 0 takes the base from the prefix, so "0x1A" is 26. Trailing characters are ignored and
    // values out of range are clamped, both still counting as success; the invalid base 1 fails.
    // Starting from -7 shows that a failure writes 0.
    for (const Case& c :
         {Case{"ff", 16, true, 255}, Case{"0x1A", 0, true, 26}, Case{"-42", 10, true, -42},
          Case{"12abc", 10, true, 12}, Case{"", 10, false, 0}, Case{"abc", 10, false, 0},
          Case{"99999999999", 10, true, INT_MAX}, Case{"-99999999999", 10, true, INT_MIN},
          Case{"12", 1, false, 0}}) {
        int value = -7;
        EXPECT_EQ(CCharString(c.text).ToInt(value, c.base), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    int value = -7;
    EXPECT_FALSE(CCharString().ToInt(value, 10));
    EXPECT_EQ(value, 0);
}
