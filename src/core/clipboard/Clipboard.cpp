/*
 * Reads, writes and lists the system clipboard by format name, turning names into format numbers
 * before the clipboard is touched. A successful Open is owed one Close: the data operations pay it
 * before they return, while the formats iterator pays it in its destructor. They share
 * m_openCount, so nested opens are only counted and do not reach the system clipboard. The
 * CClipboard object passes its own address to the system calls that open, close and change it.
 */
#include "core/clipboard/Clipboard.h"

#include "core/clipboard/ClipboardFormats.h"
#include "core/clipboard/ConstBuffer.h"
#include "system/SystemClipboard.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace Tovik::System {

namespace {

constexpr int kOpenAttempts = 10;
constexpr auto kOpenRetryDelay = std::chrono::milliseconds(10);

Platform::CSystemClipboard& SystemClipboard() {
    return Platform::CSystemClipboard::Instance();
}

// The data of one format. The system hands out its block only while the clipboard is open, so
// the buffer keeps its own copy, taken while the clipboard was held.
class CWin32GlobalDataBuffer : public virtual Core::IConstBuffer {
public:
    explicit CWin32GlobalDataBuffer(const std::vector<std::uint8_t>& block)
        : m_block(block) {}

    const void* GetData() const override { return m_block.data(); }
    int GetSize() const override { return static_cast<int>(m_block.size()); }

private:
    std::vector<std::uint8_t> m_block;
};

} // namespace

// Walks the formats in the order the system lists them, holding the clipboard open (one count)
// from its creation until it is deleted.
class CClipboard::CWin32ClipboardFormatsIter
    : public virtual Containers::IConstValueIterator<const char*> {
public:
    explicit CWin32ClipboardFormatsIter(CClipboard& clipboard)
        : m_clipboard(clipboard) {}
    ~CWin32ClipboardFormatsIter() override { m_clipboard.Close(); }

    // A copy would give back a count it never took, and could release the clipboard while the
    // first iterator still walks it.
    CWin32ClipboardFormatsIter(const CWin32ClipboardFormatsIter&) = delete;
    CWin32ClipboardFormatsIter& operator=(const CWin32ClipboardFormatsIter&) = delete;

    // The format number alone marks the end: a standard format without a reserved name has the
    // value "" and yet is not the end.
    bool IsEnd() const override { return m_format == 0; }
    void GoToEnd() override { m_format = 0; }
    void First() override { MoveTo(SystemClipboard().EnumFormats(&m_clipboard, 0)); }
    void Next() override {
        // EnumFormats with 0 begins the list, as First uses it, so without this test a Next at the
        // end would start over.
        if (m_format != 0)
            MoveTo(SystemClipboard().EnumFormats(&m_clipboard, m_format));
    }
    const char* GetValue() const override { return m_name; }

private:
    void MoveTo(unsigned format) {
        m_format = format;
        if (format != 0)
            GetClipboardFormatName(format, m_name, sizeof(m_name));
        else
            m_name[0] = '\0';
    }

    unsigned m_format = 0; // 0: the end
    char m_name[256] = {};
    CClipboard& m_clipboard;
};

CClipboard::~CClipboard() {
    // An iterator that outlives its clipboard is a caller error; still give the system
    // clipboard back so that other users are not locked out.
    if (m_openCount > 0)
        SystemClipboard().Close(this);
}

bool CClipboard::Open() {
    if (m_openCount > 0) {
        ++m_openCount;
        return true;
    }
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        if (SystemClipboard().Open(this)) {
            m_openCount = 1;
            return true;
        }
        // The last failure returns at once: 10 attempts have 9 waits between them.
        if (attempt < kOpenAttempts)
            std::this_thread::sleep_for(kOpenRetryDelay);
    }
    return false;
}

void CClipboard::Close() {
    if (m_openCount > 0 && --m_openCount == 0)
        SystemClipboard().Close(this);
}

bool CClipboard::Clear() {
    if (!Open())
        return false;
    const bool emptied = SystemClipboard().Empty(this);
    Close();
    return emptied;
}

bool CClipboard::SetData(const void* data, int size, const char* formatName) {
    if (!data || size <= 0)
        return false;
    const unsigned format = GetClipboardFormatId(formatName);
    // The order matters: format 0 returns before Open, so no count is left to give back and a bad
    // name costs no retries.
    if (format == 0 || !Open())
        return false;
    const bool stored =
        SystemClipboard().SetData(this, format, data, static_cast<std::size_t>(size));
    Close();
    return stored;
}

// False also when the clipboard stayed busy through all attempts, so it does not prove that the
// format is absent.
bool CClipboard::HasFormat(const char* formatName) {
    const unsigned format = GetClipboardFormatId(formatName);
    if (format == 0 || !Open())
        return false;
    const bool available = SystemClipboard().IsFormatAvailable(format);
    Close();
    return available;
}

int CClipboard::GetSequenceNumber() {
    return static_cast<int>(SystemClipboard().GetSequenceNumber());
}

Core::IConstBuffer* CClipboard::GetData(const char* formatName) {
    const unsigned format = GetClipboardFormatId(formatName);
    if (format == 0 || !Open())
        return nullptr;
    Core::IConstBuffer* buffer = nullptr;
    if (const std::vector<std::uint8_t>* block = SystemClipboard().GetData(this, format))
        buffer = new CWin32GlobalDataBuffer(*block);
    Close();
    return buffer;
}

Containers::IConstValueIterator<const char*>* CClipboard::CreateFormatsIterator() {
    if (!Open())
        return nullptr;
    // No Close here: the count passes to the iterator, which stands at the end until First is
    // called.
    return new CWin32ClipboardFormatsIter(*this);
}

IClipboard* GetClipboard() {
    static CClipboard clipboard;
    return &clipboard;
}

} // namespace Tovik::System
