/*
 * Translates clipboard calls by format name into OLE data object calls by format id, with global
 * memory as the only medium. Writing copies the caller's bytes into a new global block and passes
 * that block to the data object; reading wraps the block received in a buffer object that frees it
 * later. The format iterator walks the data object's own enumerator and turns ids back into names.
 * The clipboard and each iterator hold their own reference to the data object, so an iterator may
 * outlive the clipboard that made it.
 */
#include "gui/dnd/DataObjectClipboard.h"

#include "core/clipboard/ClipboardFormats.h"
#include "core/clipboard/ConstBuffer.h"
#include "gui/dnd/DataObjectContainer.h"

#include <cstring>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// The global memory of a storage medium, locked on first use; freed (or its release object
// released) with the buffer.
class CWin32OwnedGlobalDataBuffer : public Core::IConstBuffer {
public:
    // Takes over the handle, and with it the reference in release when that is not null; the
    // caller must not release the medium as well.
    CWin32OwnedGlobalDataBuffer(Win::HGLOBAL handle, Win::IUnknown* release)
        : m_handle(handle)
        , m_release(release) {}
    ~CWin32OwnedGlobalDataBuffer() override {
        // The lock is undone before the memory goes. When the medium came with a release object,
        // that object is responsible for the memory, so freeing the handle here too would free it
        // twice.
        if (m_locked)
            Win::GlobalUnlock(m_handle);
        if (m_release)
            m_release->Release();
        else
            Win::GlobalFree(m_handle);
    }
    // A copy would release the same memory a second time.
    CWin32OwnedGlobalDataBuffer(const CWin32OwnedGlobalDataBuffer&) = delete;
    CWin32OwnedGlobalDataBuffer& operator=(const CWin32OwnedGlobalDataBuffer&) = delete;

    const void* GetData() const override {
        // The lock is taken once and kept, so the pointer stays valid until the buffer is
        // destroyed. A failed lock returns null and is tried again on the next call.
        if (!m_locked)
            m_locked = Win::GlobalLock(m_handle);
        return m_locked;
    }
    // The size is that of the global block, which the system may round up above the size asked
    // for. Readers therefore need their own end mark, such as a NUL.
    int GetSize() const override { return static_cast<int>(Win::GlobalSize(m_handle)); }

private:
    mutable void* m_locked = nullptr;
    Win::HGLOBAL m_handle;
    Win::IUnknown* m_release;
};

// The names of the formats a data object offers; the enumerator is made on first use and its end
// ends the walk.
class Win32DataObjectFormatsIter : public Containers::IConstValueIterator<const char*> {
public:
    explicit Win32DataObjectFormatsIter(Win::IDataObject* data)
        : m_data(data) {
        m_data->AddRef();
    }
    ~Win32DataObjectFormatsIter() override {
        ReleaseEnumerator();
        m_data->Release();
    }
    Win32DataObjectFormatsIter(const Win32DataObjectFormatsIter&) = delete;
    Win32DataObjectFormatsIter& operator=(const Win32DataObjectFormatsIter&) = delete;

    // The enumerator doubles as the position: null means the end, which is also the state before
    // First has been called.
    bool IsEnd() const override { return m_enumerator == nullptr; }
    void GoToEnd() override { ReleaseEnumerator(); }
    void First() override {
        if (!m_enumerator)
            m_data->EnumFormatEtc(Win::DATADIR_GET, &m_enumerator);
        // Reset lets First restart a walk that is already under way; Next then loads the first
        // name, so that GetValue is valid straight after First.
        if (m_enumerator)
            m_enumerator->Reset();
        Next();
    }
    void Next() override {
        if (!m_enumerator)
            m_data->EnumFormatEtc(Win::DATADIR_GET, &m_enumerator);
        // A data object that gives no enumerator is treated as offering no formats.
        if (!m_enumerator)
            return;
        Win::FORMATETC format{};
        Win::ULONG fetched = 0;
        if (m_enumerator->Next(1, &format, &fetched) != Win::S_OK || fetched != 1) {
            ReleaseEnumerator();
            return;
        }
        // The enumerator's caller owns the target device it returns, so it is freed for each
        // format even though only the id is used.
        Win::CoTaskMemFree(format.ptd);
        System::GetClipboardFormatName(format.cfFormat, m_name, sizeof m_name);
    }
    // Points into the iterator's own buffer, which the next step overwrites; a name needed for
    // longer must be copied.
    const char* GetValue() const override { return m_name; }

private:
    void ReleaseEnumerator() {
        if (m_enumerator)
            m_enumerator->Release();
        m_enumerator = nullptr;
    }

    char m_name[256] = {};
    Win::IEnumFORMATETC* m_enumerator = nullptr;
    Win::IDataObject* m_data;
};

} // namespace

Win32DataObjectClipboard::Win32DataObjectClipboard(Win::IDataObject* data)
    : m_data(data) {
    if (m_data)
        m_data->AddRef();
}

Win32DataObjectClipboard::~Win32DataObjectClipboard() {
    if (m_data)
        m_data->Release();
}

bool Win32DataObjectClipboard::Clear() {
    // False tells the caller that nothing was cleared.
    return false;
}

bool Win32DataObjectClipboard::SetData(const void* data, int size, const char* formatName) {
    if (!m_data || !data || size <= 0)
        return false;
    const unsigned id = System::GetClipboardFormatId(formatName);
    if (id == 0)
        return false;
    Win::HGLOBAL memory = Win::GlobalAlloc(Win::GMEM_MOVEABLE, static_cast<std::size_t>(size));
    if (!memory)
        return false;
    void* bytes = Win::GlobalLock(memory);
    if (!bytes) {
        Win::GlobalFree(memory);
        return false;
    }
    std::memcpy(bytes, data, static_cast<std::size_t>(size));
    // Unlocked before the handover, because the block then belongs to the data object, which locks
    // it for itself.
    Win::GlobalUnlock(memory);
    Win::FORMATETC format = MakeHGlobalFormat(id);
    // Zeroing leaves pUnkForRelease null, which means that whoever releases the medium frees the
    // memory with GlobalFree.
    Win::STGMEDIUM medium{};
    medium.tymed = Win::TYMED_HGLOBAL;
    medium.hGlobal = memory;
    // The last argument, 1, passes ownership of the medium on success, so the block must not be
    // freed or used after S_OK.
    if (m_data->SetData(&format, &medium, 1) != Win::S_OK) {
        // Refused: the medium was not taken over.
        Win::GlobalFree(memory);
        return false;
    }
    return true;
}

bool Win32DataObjectClipboard::HasFormat(const char* formatName) {
    const unsigned id = System::GetClipboardFormatId(formatName);
    if (!m_data || id == 0)
        return false;
    Win::FORMATETC format = MakeHGlobalFormat(id);
    // Only asks whether the format could be delivered as global memory; no data is transferred.
    return m_data->QueryGetData(&format) == Win::S_OK;
}

int Win32DataObjectClipboard::GetSequenceNumber() {
    // A constant, so callers cannot detect a change of the data by comparing numbers.
    return -1;
}

Core::IConstBuffer* Win32DataObjectClipboard::GetData(const char* formatName) {
    const unsigned id = System::GetClipboardFormatId(formatName);
    if (!m_data || id == 0)
        return nullptr;
    Win::FORMATETC format = MakeHGlobalFormat(id);
    Win::STGMEDIUM medium{};
    if (m_data->GetData(&format, &medium) != Win::S_OK)
        return nullptr;
    // A medium the buffer class cannot hold is released here, since nothing else will do it.
    if (medium.tymed != Win::TYMED_HGLOBAL || !medium.hGlobal) {
        Win::ReleaseStgMedium(&medium);
        return nullptr;
    }
    // Ownership of the medium moves into the buffer, and the buffer to the caller, who must delete
    // it.
    return new CWin32OwnedGlobalDataBuffer(medium.hGlobal, medium.pUnkForRelease);
}

Containers::IConstValueIterator<const char*>* Win32DataObjectClipboard::CreateFormatsIterator() {
    return m_data ? new Win32DataObjectFormatsIter(m_data) : nullptr;
}

} // namespace Tovik::GUI
