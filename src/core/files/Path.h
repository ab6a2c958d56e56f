#pragma once

#include "core/CharString.h"

namespace Tovik::System {

// True for '/' (this system's separator) and '\' (the separator of paths written into
// documents on other systems), which every path operation reads alike.
constexpr bool IsPathSeparator(char c) noexcept {
    return c == '/' || c == '\\';
}

// A path value: the text of a file or folder path with the operations that split, join and
// normalise it. The native separator is '/', and a '\' in the text counts as a separator too, so
// paths read from documents written elsewhere work unchanged; normalising rewrites them with '/'.
// A path that starts with a separator is absolute: that leading root is never dropped, and no
// ".." goes above it.
//
// Operations look at the text only, never at the file system. Those that produce a new text
// return a new[] C string that the caller frees with delete[]. A value type: one thread at a
// time per object; allocates, so not for the audio thread.
class CPath {
public:
    CPath() = default;
    CPath(const Core::CCharString& text)
        : m_text(text) {}
    CPath(const char* text)
        : m_text(text) {} // null gives the empty path

    const char* GetString() const { return m_text; }

    // Takes ownership of a new[] C string as the new text.
    void Attach(char* text) { m_text.Attach(text); }
    // Hands the buffer to the caller (null when the path is empty) and leaves the path empty.
    char* Detach() { return m_text.Detach(); }

    // From the last '.' of the whole text to its end, the '.' included; "" without a '.'.
    char* GetExtension() const;
    // The last non-empty component (trailing separators skipped); null when there is none.
    char* GetFileName() const;
    // The file name up to its last '.'; the whole name without one; "" without a file name.
    char* GetFileNameWithoutExtension() const;
    // The text up to and including the last separator; "" when there is none.
    char* GetFolder() const;

    // Inserts the text before the last '.' of the whole text; nothing without a '.'.
    void InsertBeforeExtension(const char* text);
    // Adds a '/' unless the path is empty or ends with a separator, then the component.
    void Append(const char* component);
    void AddTrailingSeparator();
    // Removes the separators at the end, except a root separator that is the whole path.
    void RemoveTrailingSeparators();
    // Replaces every '\' with '/'; returns how many were replaced.
    int ToForwardSlashes();

    // Starts at the root: the first character is a separator.
    bool IsAbsolute() const;

    // Rewrites the separators as '/', removes trailing separators, empty and "." components,
    // and cancels each ".." against the component before it. A ".." that has nothing to cancel
    // stays in a relative path and disappears at the root of an absolute one ("/.." is "/").
    void Normalize();
    // Normalises; an absolute path stays as it is (false), and so does any path when the base
    // normalises to nothing (null, "", ".", "a/..": false). Otherwise the path becomes the
    // normalised base, a separator and the path (true); it is absolute when the base is.
    bool MakeAbsolute(const char* baseFolder);
    // Normalises; when the path lies inside the normalised base folder (names compare
    // case-sensitively, whole components only) it becomes the part after the base (true).
    // False, path normalised, otherwise or for a base that normalises to nothing.
    bool MakeRelative(const char* baseFolder);
    // Normalises, then moves to the parent: drops the last component ("/a/b" gives "/a", "/a"
    // gives "/", "/" stays), or appends ".." when the path has no component to drop ("a" gives
    // "a/..", "" gives "..", "../.." gives "../../..").
    void GoUp();

private:
    int LastSeparator() const;

    Core::CCharString m_text;
};

} // namespace Tovik::System
