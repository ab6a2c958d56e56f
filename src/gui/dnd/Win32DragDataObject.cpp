#include "gui/dnd/Win32DragDataObject.h"

#include "core/clipboard/ClipboardFormats.h"
#include "gui/dnd/DataObjectClipboard.h"

#include <memory>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

Win::FORMATETC MakeFormat(unsigned id) {
    return {static_cast<Win::CLIPFORMAT>(id), nullptr, Win::DVASPECT_CONTENT, -1,
            Win::TYMED_HGLOBAL};
}

template <class Object>
Win::HRESULT AnswerInterface(Object* object, const Win::IID& own, const Win::IID& iid, void** out) {
    if (!out)
        return Win::E_POINTER;
    if (iid == Win::IID_IUnknown || iid == own) {
        object->AddRef();
        *out = object;
        return Win::S_OK;
    }
    *out = nullptr;
    return Win::E_NOINTERFACE;
}

} // namespace

// The container's entries first, then the source's type names that have a format number and
// were not rendered yet. Holds a
// reference to its data object, whose container it reads, so that it may outlive the drag.
class CWin32DragDropHelper::Win32DragDataObject::Win32DragDataObjectEnumFormatEtc final
    : public Win::IEnumFORMATETC {
public:
    explicit Win32DragDataObjectEnumFormatEtc(Win32DragDataObject* data)
        : m_data(data)
        , m_types(data->m_source ? data->m_source->BuildProvidedTypesIterator() : nullptr)
        , m_container(data->m_container) {
        m_data->AddRef();
    }

    Win::HRESULT QueryInterface(const Win::IID& iid, void** object) override {
        return AnswerInterface(this, Win::IID_IEnumFORMATETC, iid, object);
    }
    Win::ULONG AddRef() override { return ++m_references; }
    Win::ULONG Release() override {
        const Win::ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    Win::HRESULT Next(Win::ULONG count, Win::FORMATETC* formats, Win::ULONG* fetched) override {
        if (fetched)
            *fetched = 0;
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
        m_index = -1;
        return Win::S_OK;
    }
    Win::HRESULT Clone(Win::IEnumFORMATETC** clone) override {
        if (!clone)
            return Win::S_OK;
        auto* copy = new Win32DragDataObjectEnumFormatEtc(m_data);
        for (int i = -1; i < m_index; ++i)
            copy->Advance(nullptr);
        *clone = copy;
        return Win::S_OK;
    }

private:
    ~Win32DragDataObjectEnumFormatEtc() {
        m_types.reset();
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
            *out = MakeFormat(id);
        return true;
    }

    Win::ULONG m_references = 1;
    Win32DragDataObject* m_data;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> m_types;
    int m_index = -1;
    const CGenericDataObjectContainer& m_container;
};

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::QueryInterface(const Win::IID& iid,
                                                                       void** object) {
    return AnswerInterface(this, Win::IID_IDataObject, iid, object);
}

Win::ULONG CWin32DragDropHelper::Win32DragDataObject::Release() {
    const Win::ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::GetData(Win::FORMATETC* format,
                                                                Win::STGMEDIUM* medium) {
    if (!format || !medium)
        return Win::DV_E_FORMATETC;
    if (m_container.QueryGetData(format) == Win::S_OK)
        return m_container.GetData(format, medium);
    if (!(format->tymed & Win::TYMED_HGLOBAL))
        return Win::DV_E_TYMED;
    char name[256];
    System::GetClipboardFormatName(format->cfFormat, name, sizeof name);
    if (m_source && name[0] != '\0') {
        // The view holds a reference to this object for the rendering only.
        Win32DataObjectClipboard clipboard(this);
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
    return m_source && name[0] != '\0' && m_source->ProvidesType(name) ? Win::S_OK
                                                                       : Win::DV_E_CLIPFORMAT;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::GetCanonicalFormatEtc(Win::FORMATETC* in,
                                                                              Win::FORMATETC* out) {
    if (in && out) {
        *out = *in;
        out->ptd = nullptr;
    }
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
    if (enumerator)
        *enumerator = new Win32DragDataObjectEnumFormatEtc(this);
    return Win::S_OK;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::DAdvise(Win::FORMATETC*, Win::DWORD,
                                                                Win::IAdviseSink*, Win::DWORD*) {
    return Win::OLE_E_ADVISENOTSUPPORTED;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::DUnadvise(Win::DWORD) {
    return Win::OLE_E_ADVISENOTSUPPORTED;
}

Win::HRESULT CWin32DragDropHelper::Win32DragDataObject::EnumDAdvise(Win::IEnumSTATDATA**) {
    return Win::OLE_E_ADVISENOTSUPPORTED;
}

} // namespace Tovik::GUI
