#pragma once

#include "core/DynamicVector.h"

namespace Tovik::Core {

// The framework's string: a growable, zero-terminated byte string holding UTF-8 text by
// convention. Every operation works on bytes; none interprets UTF-8 sequences.
//
// The storage is the copying vector underneath: size counts the bytes in use including the
// terminator (size 0: empty, possibly keeping a buffer for reuse; size 1: a lone terminator;
// size n: n - 1 bytes of text and the terminator). The string owns its buffer; Attach adopts a
// caller's new[] array, and Detach and Duplicate hand new[] arrays to the caller, who frees them
// with delete[]. Sizes, lengths and positions are int. Out-of-range positions, negative counts
// and null texts give defined results, never errors.
//
// No lock: several threads may read one string, writing needs the owner's exclusion. The C-string
// view, GetLength, IsEmpty, indexing and the comparisons never allocate, so they are safe on the
// audio thread; editing operations may allocate.
//
// Texts given as const char* may point into this string's own buffer (Assign, Append and Insert
// then give the result a separate copy would give); Format's arguments must not.
class CCharString : public TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier> {
public:
    CCharString() noexcept = default;
    // Implicit on purpose: a C string stands for a string everywhere. A null text gives no buffer.
    CCharString(const char* text);
    // attach set: adopts the new[] array as Attach does; otherwise copies it.
    CCharString(char* text, bool attach);
    CCharString(const CCharString& other);

    CCharString& operator=(const CCharString& other);
    // A null text empties the string and frees its buffer.
    CCharString& operator=(const char* text);

    // Copies the other's C-string view (up to its first NUL); an empty source leaves a lone
    // terminator.
    void Assign(const CCharString& other, bool shrink = false);
    // Copies the text; a null text empties the string and frees its buffer whatever the flag.
    void Assign(const char* text, bool shrink = false);
    // Frees the current buffer and adopts the new[] array (null: no buffer).
    void Attach(char* text);
    // Hands the buffer to the caller (null when there is none) and leaves the string empty.
    char* Detach();
    // A new[] copy of the text and its terminator (a one-byte empty text for an empty string).
    char* Duplicate() const;

    // The text; the shared empty text when there is none. Never null.
    operator const char*() const noexcept { return m_size >= 2 ? m_data : s_emptyText; }
    int GetLength() const noexcept { return m_size > 0 ? m_size - 1 : 0; }
    bool IsEmpty() const noexcept { return m_size == 0 || m_data[0] == '\0'; }

    // Reading: the byte at 0 <= index <= length (index = length is the terminator); any other
    // index yields a NUL byte, never a reference into writable memory.
    const char& operator[](int index) const noexcept;
    // Writing: a reference into the buffer for 0 <= index <= length when the string holds a
    // text (size 1 or more). Any other index yields a per-thread scratch byte that reads as NUL
    // on return; writes to it are discarded, so a stray write can never alter the shared empty
    // text or another string.
    char& operator[](int index) noexcept;

    // Appends the other's whole length (NUL bytes included) and a terminator.
    void Append(const CCharString& other, bool shrink = false);
    // A null or empty text changes nothing.
    void Append(const char* text, bool shrink = false);
    // Appends count bytes verbatim and a terminator; a negative count (or null bytes with a
    // positive count) changes nothing.
    void Append(const char* bytes, int count, bool shrink = false);
    // Places the text before the byte at position (position = length appends); a null text or a
    // position outside 0..length changes nothing.
    void Insert(const char* text, int position);
    // Replaces every non-overlapping occurrence from the left; returns how many. Allocates once.
    int Replace(const char* pattern, const char* replacement);
    // Cuts the text to length bytes (a negative length counts as 0) when it is longer.
    void Truncate(int length, bool shrink = false);
    // Size 0; release frees the buffer, otherwise it is kept for reuse.
    void Clear(bool release = false);
    // Makes room for length bytes of text and the terminator, keeping the text; afterwards the
    // size is the current length + 1. With shrink the capacity may come down, never below that.
    void Reserve(int length, bool shrink = false);
    // printf-style formatting under the calling thread's locale; the buffer only ever grows.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // ASCII capitals become small letters; other bytes stay.
    void ToLower();

    // This string becomes source's bytes start..end inclusive; see CharString.cpp for the clamps.
    void AssignSubString(const CCharString& source, int start, int end, bool shrink = false);
    void SubString(int start, int end, CCharString& out) const;
    // This string becomes the first min(count, source length) bytes of source.
    void AssignLeft(const CCharString& source, int count, bool shrink = false);

    int CountOccurrences(const char* pattern) const;
    // The first index in start..length holding c (the terminator takes part); -1 when none.
    int Find(char c, int start = 0) const;
    // The first occurrence at or after start; -1 when start >= length or none.
    int Find(const char* pattern, int start = 0) const;
    // Scans from start down to 0 (start outside 0..length starts at length); -1 when none.
    int ReverseFind(char c, int start = -1) const;

    bool operator==(const CCharString& other) const noexcept;
    bool operator==(const char* text) const noexcept; // null compares as ""
    bool operator!=(const CCharString& other) const noexcept { return !(*this == other); }
    bool operator!=(const char* text) const noexcept { return !(*this == text); }
    // Unsigned byte order of the views: the key order of every ordered map and set of strings.
    bool operator<(const CCharString& other) const noexcept;

    // strtod in the "C" locale of the calling thread ('.' is always the decimal separator).
    // False, value untouched, for a string with no buffer; otherwise true when a character was
    // consumed, value receiving the number (0 when none could be read).
    bool ToDouble(double& value) const;
    // strtol in the given base (0: by prefix), clamped to the int range; value always receives
    // the result (0 when nothing could be read); true when a character was consumed.
    bool ToInt(int& value, int base = 10) const;

private:
    bool PointsIntoBuffer(const char* text) const noexcept;
    void SetText(const char* bytes, int length, bool shrink);
    void AppendBytes(const char* bytes, int count, bool shrink);

    static const char s_emptyText[1];
};

} // namespace Tovik::Core
