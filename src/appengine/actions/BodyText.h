#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Tovik::AppEngine::ModelActions {

// A downloaded body as UTF-8 text, built from its bytes as they arrive: each invalid sequence
// becomes U+FFFD, and a sequence cut at the end of one piece waits for the next. It also says
// when the text is worth handing to a model string again: publishing it each time it has
// doubled keeps the copies of a long download linear in its size. One thread at a time.
class CBodyText {
public:
    void Clear();
    // Converts the bytes, after any held back from the previous piece.
    void Append(std::string_view bytes);
    // The last piece has come: bytes still held back are converted (as invalid).
    void Finish();

    const std::string& GetText() const { return m_text; }
    // True when the text has changed since MarkPublished and, unless final, has at least
    // doubled since then.
    bool IsWorthPublishing(bool final) const;
    void MarkPublished() { m_published = m_text.size(); }

private:
    std::string m_text;
    std::string m_heldBack; // the start of a sequence whose last bytes have not come yet
    std::size_t m_published = 0;
};

} // namespace Tovik::AppEngine::ModelActions
