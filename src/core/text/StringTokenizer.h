#pragma once

#include "core/CharString.h"

namespace Tovik::Core {

// Walks a separated list ("a;b;c", paths, dotted identifiers) one field at a time, forwards or
// backwards, without copying the source. A field is the text between neighbouring separators or
// between a separator and an end; empty fields count ("a,,b" has three fields, "a," two), and an
// empty source has none.
//
// The tokenizer borrows the source: it must outlive the tokenizer and stay unchanged while the
// tokenizer is used. A walk starts with First or Last:
//     for (t.First(); !t.IsEnd(); t.Next()) use(t.GetToken());
// Once the end is reached the tokenizer stays there until First or Last starts a new walk. One
// thread at a time; allocates (the token is a copy), so not for the audio thread.
class CStringTokenizer {
public:
    CStringTokenizer(const CCharString& source, char separator);
    // The source is borrowed, so a temporary would dangle.
    CStringTokenizer(CCharString&& source, char separator) = delete;

    void First();
    void Last();
    void Next();
    void Previous();
    bool IsEnd() const { return m_end; }
    void SetEnd();
    const CCharString& GetToken() const { return m_token; }

private:
    CCharString m_token;
    const CCharString& m_source;
    char m_separator;
    // The separator bounding the current field on the side of the walk: forwards the one after
    // it (or the length), backwards the one before it (or -1).
    int m_position = 0;
    int m_direction = 0; // 1 forwards, -1 backwards, 0 stopped
    bool m_end = false;
};

} // namespace Tovik::Core
