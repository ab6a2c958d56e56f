/*
 * Stores the formats and media given to a data object in one growing array and answers the data
 * object's queries from it. SetData replaces the entry that Find returns or appends a new one, and
 * GetData looks up the same way and hands out a copy made by CopyStorageMedium. The array is raw
 * task memory, grown by moving bytes, so entries must stay plain structs without constructors or
 * destructors. Growing may move it, so pointers and references to entries do not survive a SetData
 * that appends.
 */
#include "gui/dnd/DataObjectContainer.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

void CopyStorageMedium(Win::STGMEDIUM* destination, const Win::STGMEDIUM* source,
                       const Win::FORMATETC* format) {
    // The medium's handles and pointers share one union, so hGlobal stands for whichever handle
    // tymed names. OleDuplicateData uses the clipboard format to decide how to duplicate it.
    switch (source->tymed) {
    case Win::TYMED_HGLOBAL:
    case Win::TYMED_FILE:
    case Win::TYMED_GDI:
    case Win::TYMED_MFPICT:
    case Win::TYMED_ENHMF:
        destination->hGlobal =
            static_cast<Win::HGLOBAL>(Win::OleDuplicateData(source->hGlobal, format->cfFormat, 0));
        break;
    case Win::TYMED_ISTREAM:
        destination->pstm = source->pstm;
        if (destination->pstm)
            destination->pstm->AddRef();
        break;
    case Win::TYMED_ISTORAGE:
        destination->pstg = source->pstg;
        if (destination->pstg)
            destination->pstg->AddRef();
        break;
    // Without a known medium type no handle is copied, so the destination keeps the value it had;
    // both callers here clear it first.
    default:
        break;
    }
    destination->tymed = source->tymed;
    destination->pUnkForRelease = source->pUnkForRelease;
    if (destination->pUnkForRelease)
        destination->pUnkForRelease->AddRef();
}

// Each entry's medium is released before the array that holds it. Both frees accept null, so an
// empty container needs no special case.
CGenericDataObjectContainer::~CGenericDataObjectContainer() {
    for (int i = 0; i < m_count; ++i) {
        Win::CoTaskMemFree(m_entries[i].format.ptd);
        Win::ReleaseStgMedium(&m_entries[i].medium);
    }
    Win::CoTaskMemFree(m_entries);
}

CGenericDataObjectContainer::SEntry*
CGenericDataObjectContainer::Find(const Win::FORMATETC& format) {
    // The medium type is not compared: storing the same id, aspect and lindex in another medium
    // replaces the entry instead of adding one.
    for (int i = 0; i < m_count; ++i) {
        const Win::FORMATETC& entry = m_entries[i].format;
        if (entry.cfFormat == format.cfFormat && entry.dwAspect == format.dwAspect &&
            entry.lindex == format.lindex)
            return &m_entries[i];
    }
    return nullptr;
}

Win::HRESULT CGenericDataObjectContainer::GetData(Win::FORMATETC* format, Win::STGMEDIUM* medium) {
    if (!format)
        return Win::E_INVALIDARG;
    if (!medium)
        return Win::E_POINTER;
    // Cleared first so that the failing returns below leave no stale handle with the caller.
    medium->hGlobal = nullptr;
    const SEntry* entry = Find(*format);
    if (!entry)
        return Win::DV_E_FORMATETC;
    // tymed is a bit set, so one shared bit is enough: a request for global memory or a stream
    // matches an entry held in global memory.
    if (!(entry->format.tymed & format->tymed))
        return Win::DV_E_TYMED;
    CopyStorageMedium(medium, &entry->medium, &entry->format);
    return Win::S_OK;
}

Win::HRESULT CGenericDataObjectContainer::QueryGetData(Win::FORMATETC* format) {
    if (!format)
        return Win::E_INVALIDARG;
    if (!(format->dwAspect & Win::DVASPECT_CONTENT))
        return Win::DV_E_DVASPECT;
    // The first full match wins. Otherwise the error reflects the last entry looked at, and an
    // empty container answers DV_E_TYMED.
    Win::HRESULT answer = Win::DV_E_TYMED;
    for (int i = 0; i < m_count; ++i) {
        const bool typeMatches = (m_entries[i].format.tymed & format->tymed) != 0;
        if (typeMatches && m_entries[i].format.cfFormat == format->cfFormat)
            return Win::S_OK;
        answer = typeMatches ? Win::DV_E_CLIPFORMAT : Win::DV_E_TYMED;
    }
    return answer;
}

Win::HRESULT CGenericDataObjectContainer::SetData(Win::FORMATETC* format, Win::STGMEDIUM* medium,
                                                  Win::BOOL release) {
    if (!format || !medium)
        return Win::E_INVALIDARG;
    SEntry* entry = Find(*format);
    if (entry) {
        Win::CoTaskMemFree(entry->format.ptd);
        Win::ReleaseStgMedium(&entry->medium);
    } else {
        // Kept in a separate pointer because a failed realloc leaves the old array valid and still
        // owned. A null m_entries makes this a plain allocation. The count rises only after
        // success.
        void* grown = Win::CoTaskMemRealloc(m_entries, sizeof(SEntry) * (m_count + 1));
        if (!grown)
            return Win::E_OUTOFMEMORY;
        m_entries = static_cast<SEntry*>(grown);
        entry = &m_entries[m_count++];
    }
    // The target device is not copied: the entry must not free a pointer its caller owns.
    entry->format = *format;
    entry->format.ptd = nullptr;
    // Grown memory is uninitialised and a replaced entry still holds its released handle, so the
    // medium is zeroed before it is filled.
    entry->medium = {};
    // Ownership moves only on this path. The error returns above leave the medium with the caller,
    // who must still release it.
    if (release)
        entry->medium = *medium;
    else
        CopyStorageMedium(&entry->medium, medium, format);
    return Win::S_OK;
}

} // namespace Tovik::GUI
