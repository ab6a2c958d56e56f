#pragma once

#include "core/text/ConstValueIterator.h"

namespace Tovik::Core {
class IConstBuffer;
}

namespace Tovik::System {

// The system clipboard seen through format names: data is stored and fetched as plain byte
// blocks per format, and the formats on the clipboard can be listed by name (see
// ClipboardFormats.h for how names map to format numbers). The object clipboard builds on it;
// other clipboards (drag and drop data objects) implement the same interface.
//
// The clipboard is shared with every other user of the system clipboard: an operation fails
// (false or null) when someone else holds it open. Not for the audio thread.
class IClipboard {
public:
    // Empties the clipboard; false when it could not be opened or emptied.
    virtual bool Clear() = 0;
    // Stores a copy of size bytes under the format, keeping the data of other formats. False for
    // null data, a size of 0 or less, a name that gives no format, or when the clipboard cannot
    // be opened.
    virtual bool SetData(const void* data, int size, const char* formatName) = 0;
    // Whether data of that format is on the clipboard; false for a null name.
    virtual bool HasFormat(const char* formatName) = 0;
    // Changes with every change of the clipboard's content.
    virtual int GetSequenceNumber() = 0;
    // A new buffer over the data of that format (the caller deletes it), or null when there is
    // none or the clipboard cannot be opened.
    virtual Core::IConstBuffer* GetData(const char* formatName) = 0;
    // A new iterator over the names of the formats on the clipboard (the caller deletes it), or
    // null when the clipboard cannot be opened. The clipboard stays open for the iterator's life,
    // so other users find it busy meanwhile; the walk starts with First.
    virtual Containers::IConstValueIterator<const char*>* CreateFormatsIterator() = 0;
    virtual ~IClipboard() = default;
};

// The process-wide clipboard.
//
// Every operation opens the clipboard around its work and closes it afterwards. Opening is
// counted, so nested use (data fetched while a formats iterator holds the clipboard open) opens
// the system clipboard once. When someone else holds the clipboard, opening retries every 10 ms,
// 10 attempts in all, and then gives up: a busy clipboard costs about 90 ms before the operation
// fails.
//
// Threads: the open count is not locked; use the clipboard from one thread at a time (the user
// interface thread). Blocks the calling thread while retrying, so never on the audio thread.
class CClipboard : public virtual IClipboard {
public:
    CClipboard() = default;
    ~CClipboard() override;

    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    bool Clear() override;
    bool SetData(const void* data, int size, const char* formatName) override;
    bool HasFormat(const char* formatName) override;
    int GetSequenceNumber() override;
    Core::IConstBuffer* GetData(const char* formatName) override;
    Containers::IConstValueIterator<const char*>* CreateFormatsIterator() override;

private:
    class CWin32ClipboardFormatsIter;

    bool Open();
    void Close();

    int m_openCount = 0;
};

// The process-wide clipboard, built on first use and destroyed at exit.
IClipboard* GetClipboard();

} // namespace Tovik::System
