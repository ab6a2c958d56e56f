#pragma once

#include "core/clipboard/Clipboard.h"
#include "win/Ole.h"

namespace Tovik::GUI {

// A clipboard view of one OLE data object (a drag's data, or data from another program), so that
// drop targets and data providers read and write it as they do the system clipboard. Holds a
// reference to the data object for its life. Clear does nothing (a data object cannot be emptied).
// Thread of the data object.
class Win32DataObjectClipboard : public System::IClipboard {
public:
    explicit Win32DataObjectClipboard(Platform::Win::IDataObject* data);
    ~Win32DataObjectClipboard() override;
    Win32DataObjectClipboard(const Win32DataObjectClipboard&) = delete;
    Win32DataObjectClipboard& operator=(const Win32DataObjectClipboard&) = delete;

    bool Clear() override;
    bool SetData(const void* data, int size, const char* formatName) override;
    bool HasFormat(const char* formatName) override;
    int GetSequenceNumber() override;
    Core::IConstBuffer* GetData(const char* formatName) override;
    Containers::IConstValueIterator<const char*>* CreateFormatsIterator() override;

private:
    Platform::Win::IDataObject* m_data;
};

} // namespace Tovik::GUI
