/*
 * Splits, joins and normalises path text held in a single string, without asking the file system.
 * The splitting methods return fresh copies and leave the text alone, while the others edit it in
 * place. Normalize is the base for MakeAbsolute, MakeRelative and GoUp: each calls it first and
 * then relies on its result, which has '/' as the only separator, none at the end except for the
 * root itself, and ".." only at the front of a relative path.
 */
#include "core/files/Path.h"

#include "core/text/StringTokenizer.h"
#include "core/text/StringUtils.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace Tovik::System {
namespace {

// A new[] copy of text[start, end).
char* CopyRange(const char* text, int start, int end) {
    // An empty or reversed range gives an allocated "", so the caller has a buffer to free in
    // every case.
    const int length = end > start ? end - start : 0;
    char* copy = new char[length + 1];
    if (length > 0)
        std::memcpy(copy, text + start, static_cast<std::size_t>(length));
    copy[length] = '\0';
    return copy;
}

bool EndsWithSeparator(const Core::CCharString& text) {
    return !text.IsEmpty() && IsPathSeparator(text[text.GetLength() - 1]);
}

// Whether a '/'-separated segment of the text is "." or "..".
bool HasDotSegment(const char* text) {
    for (const char* segment = text; segment != nullptr;) {
        const char* end = std::strchr(segment, '/');
        const std::size_t length =
            end ? static_cast<std::size_t>(end - segment) : std::strlen(segment);
        // At length 1 both character tests read the same '.', at length 2 they cover both; names
        // such as ".a" or "..." do not match.
        if ((length == 1 || length == 2) && segment[0] == '.' && segment[length - 1] == '.')
            return true;
        segment = end ? end + 1 : nullptr;
    }
    return false;
}

} // namespace

int CPath::LastSeparator() const {
    for (int i = m_text.GetLength() - 1; i >= 0; --i) {
        if (IsPathSeparator(m_text[i]))
            return i;
    }
    return -1;
}

char* CPath::GetExtension() const {
    const int dot = m_text.ReverseFind('.');
    return Core::StringUtils::Duplicate(dot < 0 ? "" : static_cast<const char*>(m_text) + dot);
}

char* CPath::GetFileName() const {
    // Two scans from the end: for "/a/b//" the first moves end from 6 to 4, the second stops at
    // start 3, giving "b". Text made only of separators has no name and gives null.
    int end = m_text.GetLength();
    while (end > 0 && IsPathSeparator(m_text[end - 1]))
        --end;
    if (end == 0)
        return nullptr;
    int start = end;
    while (start > 0 && !IsPathSeparator(m_text[start - 1]))
        --start;
    return CopyRange(m_text, start, end);
}

char* CPath::GetFileNameWithoutExtension() const {
    char* name = GetFileName();
    if (!name)
        return Core::StringUtils::Duplicate("");
    if (char* dot = std::strrchr(name, '.'))
        *dot = '\0';
    return name;
}

char* CPath::GetFolder() const {
    // Without a separator LastSeparator is -1, so the range is empty and the result "".
    return CopyRange(m_text, 0, LastSeparator() + 1);
}

void CPath::InsertBeforeExtension(const char* text) {
    const int dot = m_text.ReverseFind('.');
    if (dot >= 0)
        m_text.Insert(text, dot);
}

void CPath::Append(const char* component) {
    AddTrailingSeparator();
    m_text.Append(component);
}

void CPath::AddTrailingSeparator() {
    if (!m_text.IsEmpty() && !EndsWithSeparator(m_text))
        m_text.Append("/");
}

void CPath::RemoveTrailingSeparators() {
    int length = m_text.GetLength();
    // The first character stays: a lone separator is the root, and dropping it would turn the
    // path into the current folder.
    while (length > 1 && IsPathSeparator(m_text[length - 1]))
        --length;
    m_text.Truncate(length);
}

int CPath::ToForwardSlashes() {
    int count = 0;
    const int length = m_text.GetLength();
    for (int i = 0; i < length; ++i) {
        if (m_text[i] == '\\') {
            m_text[i] = '/';
            ++count;
        }
    }
    return count;
}

bool CPath::IsAbsolute() const {
    return !m_text.IsEmpty() && IsPathSeparator(m_text[0]);
}

void CPath::Normalize() {
    // Must come first: the "//" search, the segment test and the tokenizer below know only '/'.
    ToForwardSlashes();
    RemoveTrailingSeparators();
    // Only empty, "." and ".." segments change below (a file's extension is no reason to
    // rebuild the path: skins resolve several paths per image).
    if (m_text.Find("//") < 0 && !HasDotSegment(m_text))
        return;

    const bool absolute = IsAbsolute();
    std::vector<Core::CCharString> parts;
    Core::CStringTokenizer tokenizer(m_text, '/');
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next())
        parts.push_back(tokenizer.GetToken());

    const int count = static_cast<int>(parts.size());
    for (int i = 0; i < count; ++i) {
        if (parts[i] != "..")
            continue;
        // Looks back for the nearest component still standing. A cancelled pair is overwritten
        // with "." instead of erased, so the indices hold: in "a/b/../../c" the first ".." cancels
        // b, the second steps over the two dots and cancels a, leaving "c". An earlier ".." ends
        // the search uncancelled, which keeps "../.." whole.
        int j = i - 1;
        for (; j >= 0; --j) {
            if (parts[j].IsEmpty() || parts[j] == ".")
                continue;
            if (parts[j] != "..") {
                parts[j] = ".";
                parts[i] = ".";
            }
            break;
        }
        // Above the root there is only the root itself.
        if (j < 0 && absolute)
            parts[i] = ".";
    }

    Core::CCharString result(absolute ? "/" : "");
    bool first = true;
    for (const Core::CCharString& part : parts) {
        if (part.IsEmpty() || part == ".")
            continue;
        if (!first)
            result.Append("/");
        result.Append(part);
        first = false;
    }
    m_text = result;
}

bool CPath::MakeAbsolute(const char* baseFolder) {
    Normalize();
    if (IsAbsolute())
        return false;
    CPath base(baseFolder);
    base.Normalize();
    // Joined to nothing, the path would stay as it was.
    if (base.m_text.IsEmpty())
        return false;
    base.AddTrailingSeparator();
    base.m_text.Append(m_text);
    m_text = base.m_text;
    return true;
}

bool CPath::MakeRelative(const char* baseFolder) {
    Normalize();
    CPath base(baseFolder);
    base.Normalize();
    // A base that names no folder ("", ".", "a/..") contains nothing.
    if (base.m_text.IsEmpty())
        return false;
    // The separator makes the prefix test match whole components: base "/a/b" becomes "/a/b/",
    // which rejects "/a/bc" and also "/a/b" itself. Base "/" gains nothing, so "/x" becomes "x".
    base.AddTrailingSeparator();
    const int length = base.m_text.GetLength();
    if (std::strncmp(m_text, base.m_text, static_cast<std::size_t>(length)) != 0)
        return false;
    m_text.Assign(static_cast<const char*>(m_text) + length);
    return true;
}

void CPath::GoUp() {
    Normalize();
    if (m_text == "/")
        return;
    // The last component, compared within the text's length.
    const int separator = LastSeparator();
    const std::string_view text(m_text, static_cast<std::size_t>(m_text.GetLength()));
    // A last component of ".." cannot be dropped, since that would lead down again; another ".."
    // is added instead. A separator at 0 is the root and is kept, so "/a" becomes "/".
    if (separator >= 0 && text.substr(static_cast<std::size_t>(separator) + 1) != "..") {
        m_text.Truncate(separator == 0 ? 1 : separator);
        return;
    }
    if (!m_text.IsEmpty())
        m_text.Append("/");
    // The result is left unnormalised: "a" gives "a/..", and CreateFolderRecursive recognises that
    // last ".." as its sign to stop climbing.
    m_text.Append("..");
}

} // namespace Tovik::System
