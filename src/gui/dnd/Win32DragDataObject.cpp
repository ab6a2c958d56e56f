/*
 * Serves the formats of a drag to whoever asks, rendering each one on demand. GetData looks in the
 * container first; on a miss it turns the format number into a type name, lets the drag source
 * write into a clipboard view of this same object, and reads the result back from the container.
 * QueryGetData takes the same two steps without rendering. The enumerator presents container
 * entries and source types as one sequence of positions. Once the source pointer is null, only
 * formats already in the container can be fetched.
 */
#include "gui/dnd/Win32DragDataObject.h"

#include "core/clipboard/ClipboardFormats.h"
#include "gui/dnd/DataObjectClipboard.h"

#include <memory>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {} // namespace

// The container's entries first, then the source's type names that have a format number and
// were not rendered yet. Holds a
// reference to its data object, whose container it reads, so that it may outlive the drag.
class CWin32DragDropHelper::Win32DragDataObject::Win32DragDataObjectEnumFormatEtc final
    : public TComObject<Win::IEnumFORMATETC> {
public:
    explicit Win32DragDataObjectEnumFormatEtc(Win32DragDataObject* data)
        : TComObject(Win::IID_IEnumFORMATETC)
        , m_data(data)
        , m_types(data->m_source ? data->m_source->BuildProvidedTypesIterator() : nullptr)
        , m_container(data->m_container) {
        // Paired with the Release in the destructor; m_container refers into the data object and
        // would dangle without this reference.
        m_data->AddRef();
    }

    Win::HRESULT Next(Win::ULONG count, Win::FORMATETC* formats, Win::ULONG* fetched) override {
        if (fetched)
            *fetched = 0;
        // Advance dereferences m_types without a test, so an enumerator made after the source was
        // detached stops here.
        if (!m_types)
            return Win::S_FALSE;
        Win::ULONG written = 0;
        for (Win::ULONG i = 0; i < count; ++i) {
            Win::FORMATETC format;
            if (Advance(&format) && formats)
                formats[written++] = format;
        }
        if (fetched)
            *fetched = written;
        return written > 0 ? Win::S_OK : Win::S_FALSE;
    }
    Win::HRESULT Skip(Win::ULONG count) override {
        for (Win::ULONG i = 0; m_types && i < count; ++i)
            Advance(nullptr);
        return Win::S_OK;
    }
    Win::HRESULT Reset() override {
        // The type iterator needs no rewind here: Advance calls First on it when the index reaches
        // the number of container entries.
        m_index = -1;
        return Win::S_OK;
    }
    Win::HRESULT Clone(Win::IEnumFORMATETC** clone) override {
        if (!clone)
            return Win::S_OK;
        auto* copy = new Win32DragDataObjectEnumFormatEtc(m_data);
        // Replays the steps taken so far: with m_index at 2 the loop runs for -1, 0 and 1, and
        // these three calls bring the copy from -1 to 2.
        for (int i = -1; i < m_index; ++i)
            copy->Advance(nullptr);
        *clone = copy;
        return Win::S_OK;
    }

private:
    ~Win32DragDataObjectEnumFormatEtc() override {
        m_types.reset();
        // Comes last, since it may destroy the data object together with the container that
        // m_container refers to.
        m_data->Release();
    }

    // Moves to the next position; true with the element there when it is one to hand out.
    bool Advance(Win::FORMATETC* out) {
        ++m_index;
        const int entries = m_container.GetCount();
        if (m_index < entries) {
            if (out) {
                *out = m_container.GetFormat(m_index);
                out->ptd = nullptr;
            }
            return true;
        }
        // Positions past the container belong to the type names. With two entries, 0 and 1 are the
        // entries, 2 starts the names with First, and later positions step with Next until the
        // end.
        if (m_index == entries)
            m_types->First();
        else if (!m_types->IsEnd())
            m_types->Next();
        if (m_types->IsEnd())
            return false;
        const unsigned id = System::GetClipboardFormatId(m_types->GetValue());
        if (id == 0)
            return false;
        // A format already rendered was listed with the container's entries.
        for (int i = 0; i < entries; ++i) {
            if (m_container.GetFormat(i).cfFormat == id)
                return false;
        }
        if (out)
            *out = MakeHGlobalFormat(id);
        return true;
    }

    Win32DragDataObject* m_data;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> m_types;
    int m_index = -1;
    const CGenericDataObjectContainer& m_container;
};

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::GetData(Win::FORMATETC* format,
                                                                Win::STGMEDIUM* medium) {
    if (!format || !medium)
        return Win::DV_E_FORMATETC;
    if (m_container.QueryGetData(format) == Win::S_OK)
        return m_container.GetData(format, medium);
    // The source's data is offered in global memory only, so a request that rules out this medium
    // fails before anything is rendered.
    if (!(format->tymed & Win::TYMED_HGLOBAL))
        return Win::DV_E_TYMED;
    char name[256];
    System::GetClipboardFormatName(format->cfFormat, name, sizeof name);
    if (m_source && name[0] != '\0') {
        // The view holds a reference to this object for the rendering only.
        Win32DataObjectClipboard clipboard(this);
        // The provider writes into the view, which is built on this object; that is why the
        // container is asked again afterwards.
        if (m_source->ProvideData(clipboard, name))
            return m_container.GetData(format, medium);
    }
    return Win::DV_E_CLIPFORMAT;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::GetDataHere(Win::FORMATETC*,
                                                                    Win::STGMEDIUM*) {
    return Win::STG_E_MEDIUMFULL;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::QueryGetData(Win::FORMATETC* format) {
    if (m_container.QueryGetData(format) == Win::S_OK)
        return Win::S_OK;
    if (!format)
        return Win::DV_E_FORMATETC;
    if (!(format->tymed & Win::TYMED_HGLOBAL))
        return Win::DV_E_TYMED;
    char name[256];
    System::GetClipboardFormatName(format->cfFormat, name, sizeof name);
    // This answer goes by the type name alone: ProvideData may still fail later, and GetData then
    // returns DV_E_CLIPFORMAT.
    return m_source && name[0] != '\0' && m_source->ProvidesType(name) ? Win::S_OK
                                                                       : Win::DV_E_CLIPFORMAT;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::GetCanonicalFormatEtc(Win::FORMATETC* in,
                                                                              Win::FORMATETC* out) {
    if (in && out) {
        *out = *in;
        out->ptd = nullptr;
    }
    // Tells the caller that the rendering does not depend on a target device, which is why ptd is
    // cleared in the copy.
    return Win::DATA_S_SAMEFORMATETC;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::SetData(Win::FORMATETC* format,
                                                                Win::STGMEDIUM* medium,
                                                                Win::BOOL release) {
    return m_container.SetData(format, medium, release);
}

Win::HRESULT
CWin32DragDropHelper::Win32DragDataObject::EnumFormatEtc(Win::DWORD,
                                                         Win::IEnumFORMATETC** enumerator) {
    // The new enumerator already carries one reference, which passes to the caller.
    if (enumerator)
        *enumerator = new Win32DragDataObjectEnumFormatEtc(this);
    return Win::S_OK;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::DAdvise(Win::FORMATETC*, Win::DWORD,
                                                                Win::IAdviseSink*, Win::DWORD*) {
    // Change notifications are refused here and in the two methods below, so no sink is ever
    // stored.
    return Win::OLE_E_ADVISENOTSUPPORTED;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::DUnadvise(Win::DWORD) {
    return Win::OLE_E_ADVISENOTSUPPORTED;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::EnumDAdvise(Win::IEnumSTATDATA**) {
    return Win::OLE_E_ADVISENOTSUPPORTED;
}

} // namespace Tovik::GUI
