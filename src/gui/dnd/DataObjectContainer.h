#pragma once

#include "win/Ole.h"

namespace Tovik::GUI {

// The format of data handed over in global memory: content aspect, no target device.
inline Platform::Win::FORMATETC MakeHGlobalFormat(unsigned id) {
    return {static_cast<Platform::Win::CLIPFORMAT>(id), nullptr, Platform::Win::DVASPECT_CONTENT,
            -1, Platform::Win::TYMED_HGLOBAL};
}

// Copies a storage medium: memory, file, GDI and metafile handles are duplicated, streams and
// storages shared with a reference taken; the release object is shared with a reference taken.
void CopyStorageMedium(Platform::Win::STGMEDIUM* destination,
                       const Platform::Win::STGMEDIUM* source,
                       const Platform::Win::FORMATETC* format);

// The data a data object has been given, one medium per format (id, aspect and lindex). It owns
// the media stored in it and releases them when replaced or destroyed; GetData hands out copies.
// One thread (the data object's).
class CGenericDataObjectContainer {
public:
    CGenericDataObjectContainer() = default;
    virtual ~CGenericDataObjectContainer();
    CGenericDataObjectContainer(const CGenericDataObjectContainer&) = delete;
    CGenericDataObjectContainer& operator=(const CGenericDataObjectContainer&) = delete;

    virtual Platform::Win::HRESULT GetData(Platform::Win::FORMATETC* format,
                                           Platform::Win::STGMEDIUM* medium);
    virtual Platform::Win::HRESULT QueryGetData(Platform::Win::FORMATETC* format);
    // With release the medium itself is taken over, otherwise a copy is stored.
    virtual Platform::Win::HRESULT SetData(Platform::Win::FORMATETC* format,
                                           Platform::Win::STGMEDIUM* medium,
                                           Platform::Win::BOOL release);

    int GetCount() const { return m_count; }
    const Platform::Win::FORMATETC& GetFormat(int index) const { return m_entries[index].format; }

private:
    struct SEntry {
        Platform::Win::FORMATETC format;
        Platform::Win::STGMEDIUM medium;
    };
    SEntry* Find(const Platform::Win::FORMATETC& format);

    SEntry* m_entries = nullptr;
    int m_count = 0;
};

} // namespace Tovik::GUI
