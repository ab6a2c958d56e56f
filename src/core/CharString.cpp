/*
 * Keeps a text as zero-terminated bytes in a dynamic vector whose size counts the terminator, so
 * "abc" has size 4. A cleared string may keep its buffer at size 0, with old bytes still in it.
 * Assigning goes through SetText and appending through AppendBytes, which resize, copy and
 * terminate. Resizing can move the buffer, so a source inside the string's own buffer is copied
 * aside first or shifted in place. Replace counts its matches beforehand and builds the result in
 * a second string that it swaps in.
 */
#include "core/CharString.h"

#include "core/text/StringUtils.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace Tovik::Core {

// The const operator[] returns a reference to this terminator for an index out of range.
const char CCharString::s_emptyText[1] = {'\0'};

namespace {

// Sizes beyond the int range cannot be represented; they fail as an allocation would.
int CheckedSize(long long size) {
    // The sum is formed in long long by the callers, so a length of 2147483647 plus its terminator
    // arrives as 2147483648 and throws instead of wrapping to a negative int.
    if (size > INT_MAX) {
        throw std::bad_alloc();
    }
    return static_cast<int>(size);
}

int Length(const char* text) noexcept {
    return static_cast<int>(std::strlen(text));
}

} // namespace

CCharString::CCharString(const char* text) {
    if (text != nullptr) {
        SetText(text, Length(text), true);
    }
}

CCharString::CCharString(char* text, bool attach) {
    if (attach) {
        Attach(text);
    } else {
        Assign(text, true);
    }
}

// The base starts empty and Assign then copies the text, so the new string gets a buffer of its
// own.
CCharString::CCharString(const CCharString& other)
    : TDynamicVector() {
    Assign(other, true);
}

CCharString& CCharString::operator=(const CCharString& other) {
    Assign(other, true);
    return *this;
}

CCharString& CCharString::operator=(const char* text) {
    Assign(text, true);
    return *this;
}

void CCharString::Assign(const CCharString& other, bool shrink) {
    // SetText must not read from its own buffer, and a self-assignment has nothing to change; it
    // does not shrink the buffer either.
    if (&other == this) {
        return;
    }
    const char* text = other;
    // The length is found by strlen, so a text with a zero byte inside is copied up to that byte.
    // Append goes by the stored size instead.
    SetText(text, Length(text), shrink);
}

void CCharString::Assign(const char* text, bool shrink) {
    if (text == nullptr) {
        ReleaseStorage();
    } else if (PointsIntoBuffer(text)) {
        // Resizing could free the bytes being read. Assigning the tail "cd" of "abcd" to the
        // string itself first saves "cd", then stores it with size 3.
        const CCharString copy(text);
        SetText(copy.m_data, copy.GetLength(), shrink);
    } else {
        SetText(text, Length(text), shrink);
    }
}

void CCharString::Attach(char* text) {
    if (text == nullptr) {
        ReleaseStorage();
        return;
    }
    // The terminator is counted, so an attached "abc" is adopted with 4 for both numbers.
    const int size = CheckedSize(static_cast<long long>(std::strlen(text)) + 1);
    AdoptStorage(text, size, size);
}

char* CCharString::Detach() {
    if (m_data != nullptr && m_size == 0) {
        m_data[0] = '\0'; // the kept bytes are not part of the text
    }
    return TakeStorage();
}

// The result is never null: an empty string yields one byte holding the terminator. The caller
// owns the array and releases it with delete[].
char* CCharString::Duplicate() const {
    const int length = GetLength();
    char* copy = new char[static_cast<std::size_t>(length) + 1];
    if (length > 0) {
        std::memcpy(copy, m_data, static_cast<std::size_t>(length));
    }
    copy[length] = '\0';
    return copy;
}

const char& CCharString::operator[](int index) const noexcept {
    if (index >= 0 && index < m_size) {
        return m_data[index];
    }
    return s_emptyText[0];
}

char& CCharString::operator[](int index) noexcept {
    // The bound is the size, not the length: in "abc" index 3 still gives the stored terminator,
    // and index 4 falls through to the scratch byte.
    if (index >= 0 && index < m_size) {
        return m_data[index];
    }
    // Out-of-range writes land here and are wiped by the next out-of-range access.
    thread_local char scratch = '\0';
    scratch = '\0';
    return scratch;
}

void CCharString::Append(const CCharString& other, bool shrink) {
    // Appending a string to itself works, because AppendBytes notices that the bytes lie in its
    // own buffer.
    AppendBytes(other.m_data, other.GetLength(), shrink);
}

void CCharString::Append(const char* text, bool shrink) {
    // Null and empty text change nothing, not even the buffer's size when shrink is set.
    if (text != nullptr && text[0] != '\0') {
        AppendBytes(text, Length(text), shrink);
    }
}

void CCharString::Append(const char* bytes, int count, bool shrink) {
    // Null bytes are accepted with a count of 0, which still leaves the string terminated.
    if (count < 0 || (bytes == nullptr && count > 0)) {
        return;
    }
    AppendBytes(bytes, count, shrink);
}

void CCharString::Insert(const char* text, int position) {
    const int length = GetLength();
    // A position equal to the length is allowed and appends; others outside the text are ignored.
    if (text == nullptr || position < 0 || position > length) {
        return;
    }
    if (PointsIntoBuffer(text)) {
        const CCharString copy(text);
        Insert(copy.m_data, position);
        return;
    }
    const int count = Length(text);
    SetSize(CheckedSize(static_cast<long long>(length) + count + 1), false);
    // The ranges may overlap, hence memmove. Inserting "cd" at 2 into "abef" resizes to 7, moves
    // "ef" from 2 to 4, writes "cd" at 2 and the terminator at 6.
    std::memmove(m_data + position + count, m_data + position,
                 static_cast<std::size_t>(length - position));
    std::memcpy(m_data + position, text, static_cast<std::size_t>(count));
    m_data[length + count] = '\0';
}

int CCharString::Replace(const char* pattern, const char* replacement) {
    const int count = CountOccurrences(pattern);
    // Also covers a null or empty pattern, for which the count is 0, so the views below are made
    // from valid pointers.
    if (count == 0) {
        return 0;
    }
    if (replacement == nullptr) {
        replacement = "";
    }
    const int length = GetLength();
    const std::string_view text(m_data, static_cast<std::size_t>(length));
    const std::string_view match(pattern);
    const std::string_view with(replacement);
    // The exact length of the result: replacing "X" by "yz" in "aXbX" gives 4 + 2 * (2 - 1) = 6,
    // for "ayzbyz".
    const long long newLength =
        length + static_cast<long long>(count) *
                     (static_cast<long long>(with.size()) - static_cast<long long>(match.size()));
    if (newLength == 0) {
        ReleaseStorage();
        return count;
    }

    // The only allocation: the result is built beside the old text, which pattern and
    // replacement may point into, and adopted at the end.
    CCharString result;
    result.Reserve(CheckedSize(newLength), false);
    char* out = result.m_data;
    std::size_t resume = 0;
    std::size_t found = text.find(match);
    while (found != std::string_view::npos) {
        out = std::copy(text.begin() + static_cast<std::ptrdiff_t>(resume),
                        text.begin() + static_cast<std::ptrdiff_t>(found), out);
        out = std::copy(with.begin(), with.end(), out);
        resume = found + match.size();
        found = resume < text.size() ? text.find(match, resume) : std::string_view::npos;
    }
    out = std::copy(text.begin() + static_cast<std::ptrdiff_t>(resume), text.end(), out);
    *out = '\0';
    // The bytes were written past the size that Reserve left, so the size is set by hand.
    result.m_size = static_cast<int>(newLength) + 1;
    SwapStorage(result);
    return count;
}

void CCharString::Truncate(int length, bool shrink) {
    if (length < 0) {
        length = 0;
    }
    if (length < GetLength()) {
        // Written before the resize, so that the terminator is among the bytes kept if the buffer
        // is reallocated.
        m_data[length] = '\0';
        SetSize(length + 1, shrink);
    }
}

void CCharString::Clear(bool release) {
    if (release) {
        ReleaseStorage();
    } else {
        // The old bytes stay in the buffer, so the size, not the content, tells that the string is
        // empty.
        m_size = 0;
    }
}

void CCharString::Reserve(int length, bool shrink) {
    const int current = GetLength();
    // Grows the buffer without changing the text: Reserve(10) on "abc" resizes to 11, then sets
    // the size back to 4. A smaller request than the current length is raised to it, so no text is
    // cut.
    SetSize(CheckedSize(static_cast<long long>(length > current ? length : current) + 1), shrink);
    m_data[current] = '\0';
    m_size = current + 1;
}

void CCharString::Format(const char* format, ...) {
    if (format == nullptr) {
        format = "";
    }
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy. The arguments must
    // not point into this string's buffer, which the first pass already overwrites.
    va_copy(again, args);
    // One pass when the result fits the buffer; a second one after growing otherwise.
    int length = std::vsnprintf(m_data, static_cast<std::size_t>(m_capacity), format, args);
    va_end(args);
    // The returned length excludes the terminator: 8 characters need 9 bytes, so a capacity of 8
    // leads to a second pass.
    if (length >= 0 && length + 1 > m_capacity) {
        SetSize(length + 1, false);
        length = std::vsnprintf(m_data, static_cast<std::size_t>(m_capacity), format, again);
    }
    va_end(again);
    if (length < 0) {
        // An encoding error leaves no usable output: the result is the empty text.
        SetSize(1, false);
        m_data[0] = '\0';
        return;
    }
    m_size = length + 1;
}

void CCharString::ToLower() {
    const int length = GetLength();
    for (int i = 0; i < length; ++i) {
        // Works on ASCII letters whatever the locale; bytes above 0x7F stay as they are.
        if (m_data[i] >= 'A' && m_data[i] <= 'Z') {
            m_data[i] = static_cast<char>(m_data[i] - 'A' + 'a');
        }
    }
}

// A start at or beyond the source length empties this string and frees its buffer; a start
// below 0 counts as 0; an end of -1 or at or beyond the source length means the last byte; an
// end before the start leaves this string empty.
void CCharString::AssignSubString(const CCharString& source, int start, int end, bool shrink) {
    const int sourceLength = source.GetLength();
    if (start >= sourceLength) {
        ReleaseStorage();
        return;
    }
    if (start < 0) {
        start = 0;
    }
    if (end == -1 || end >= sourceLength) {
        end = sourceLength - 1;
    }
    if (end < start) {
        SetSize(0, shrink);
        return;
    }
    // Both ends are included: 1 to 3 of "abcdef" is 3 bytes, "bcd".
    const int count = end - start + 1;
    if (&source == this) {
        // Moved within the buffer before the resize, which could otherwise drop bytes that are
        // still needed.
        std::memmove(m_data, m_data + start, static_cast<std::size_t>(count));
        m_data[count] = '\0';
        SetSize(count + 1, shrink);
    } else {
        SetText(source.m_data + start, count, shrink);
    }
}

void CCharString::SubString(int start, int end, CCharString& out) const {
    // Passing this string as out is fine, since AssignSubString handles its own source.
    out.AssignSubString(*this, start, end, false);
}

void CCharString::AssignLeft(const CCharString& source, int count, bool shrink) {
    const int sourceLength = source.GetLength();
    const int kept = count < sourceLength ? count : sourceLength;
    if (kept <= 0) {
        ReleaseStorage();
    } else if (&source == this) {
        // The kept bytes already stand at the front, so cutting needs no copy.
        m_data[kept] = '\0';
        SetSize(kept + 1, shrink);
    } else {
        SetText(source.m_data, kept, shrink);
    }
}

int CCharString::CountOccurrences(const char* pattern) const {
    if (pattern == nullptr || pattern[0] == '\0' || GetLength() == 0) {
        return 0;
    }
    const std::string_view text(m_data, static_cast<std::size_t>(GetLength()));
    const std::string_view match(pattern);
    int count = 0;
    std::size_t found = text.find(match);
    while (found != std::string_view::npos) {
        ++count;
        // Continues after the whole match, so "aaaa" holds "aa" twice, not three times. Replace
        // steps the same way and sizes its buffer by this count, so the two must stay alike.
        found = text.find(match, found + match.size());
    }
    return count;
}

int CCharString::Find(char c, int start) const {
    const int length = GetLength();
    if (start < 0) {
        start = 0;
    }
    if (start > length) {
        return -1;
    }
    const char* text = *this;
    // The extra byte takes in the terminator: looking for '\0' in "abc" returns 3.
    const void* found = std::memchr(text + start, c, static_cast<std::size_t>(length - start) + 1);
    return found != nullptr ? static_cast<int>(static_cast<const char*>(found) - text) : -1;
}

int CCharString::Find(const char* pattern, int start) const {
    const int length = GetLength();
    if (start < 0) {
        start = 0;
    }
    // A start at the length is already a miss here, while the character search accepts it.
    if (pattern == nullptr || start >= length) {
        return -1;
    }
    const std::string_view text(m_data, static_cast<std::size_t>(length));
    const std::size_t found = text.find(pattern, static_cast<std::size_t>(start));
    return found != std::string_view::npos ? static_cast<int>(found) : -1;
}

int CCharString::ReverseFind(char c, int start) const {
    const int length = GetLength();
    // A negative start, or one beyond the end, means the whole text; the scan begins at the
    // terminator, so '\0' is found there.
    if (start < 0 || start > length) {
        start = length;
    }
    const char* text = *this;
    for (int i = start; i >= 0; --i) {
        if (text[i] == c) {
            return i;
        }
    }
    return -1;
}

bool CCharString::operator==(const CCharString& other) const noexcept {
    return std::strcmp(*this, other) == 0;
}

bool CCharString::operator==(const char* text) const noexcept {
    // A null text counts as empty, so it equals a string without content.
    return std::strcmp(*this, text != nullptr ? text : "") == 0;
}

bool CCharString::operator<(const CCharString& other) const noexcept {
    // strcmp compares as unsigned char, so bytes above 0x7F order after ASCII.
    return std::strcmp(*this, other) < 0;
}

bool CCharString::ToDouble(double& value) const {
    return m_data != nullptr && StringUtils::ToDouble(*this, value) > 0;
}

bool CCharString::ToInt(int& value, int base) const {
    return StringUtils::ToInt(*this, value, base) > 0;
}

bool CCharString::PointsIntoBuffer(const char* text) const noexcept {
    // Compared as integers, because ordering pointers into different arrays has no specified
    // result. The range spans the capacity rather than the size, since a resize also invalidates
    // pointers into unused bytes.
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    const auto begin = reinterpret_cast<std::uintptr_t>(m_data);
    return m_data != nullptr && address >= begin &&
           address < begin + static_cast<std::uintptr_t>(m_capacity);
}

// bytes must not point into this string's buffer.
void CCharString::SetText(const char* bytes, int length, bool shrink) {
    SetSize(CheckedSize(static_cast<long long>(length) + 1), shrink);
    if (length > 0) {
        std::memcpy(m_data, bytes, static_cast<std::size_t>(length));
    }
    m_data[length] = '\0';
}

void CCharString::AppendBytes(const char* bytes, int count, bool shrink) {
    // The nested call runs at most once, as the copy has a buffer of its own.
    if (count > 0 && PointsIntoBuffer(bytes)) {
        CCharString copy;
        copy.SetText(bytes, count, false);
        AppendBytes(copy.m_data, count, shrink);
        return;
    }
    const int length = GetLength();
    SetSize(CheckedSize(static_cast<long long>(length) + count + 1), shrink);
    if (count > 0) {
        // The first new byte overwrites the old terminator: adding 2 bytes to "abc" resizes to 6,
        // fills 3 and 4 and terminates at 5.
        std::memcpy(m_data + length, bytes, static_cast<std::size_t>(count));
    }
    m_data[length + count] = '\0';
}

} // namespace Tovik::Core
