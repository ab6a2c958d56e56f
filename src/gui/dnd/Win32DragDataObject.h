#pragma once

// The data object of a drag started by CWin32DragDropHelper (internal to the drag-and-drop code).

#include "gui/dnd/ComObject.h"
#include "gui/dnd/DataObjectContainer.h"
#include "gui/dnd/Win32DragDropHelper.h"

namespace Tovik::GUI {

// Renders each format through the drag source's providers the first time someone asks for it and
// keeps the result for later requests. Reference counted; deletes itself at the last Release.
class CWin32DragDropHelper::Win32DragDataObject final
    : public TComObject<Platform::Win::IDataObject> {
public:
    explicit Win32DragDataObject(IDragDropSource* source)
        : TComObject(Platform::Win::IID_IDataObject)
        , m_source(source) {}
    // The drag is over: formats not yet rendered are no longer available.
    void DetachSource() { m_source = nullptr; }

    Platform::Win::HRESULT GetData(Platform::Win::FORMATETC* format,
                                   Platform::Win::STGMEDIUM* medium) override;
    Platform::Win::HRESULT GetDataHere(Platform::Win::FORMATETC* format,
                                       Platform::Win::STGMEDIUM* medium) override;
    Platform::Win::HRESULT QueryGetData(Platform::Win::FORMATETC* format) override;
    Platform::Win::HRESULT GetCanonicalFormatEtc(Platform::Win::FORMATETC* in,
                                                 Platform::Win::FORMATETC* out) override;
    Platform::Win::HRESULT SetData(Platform::Win::FORMATETC* format,
                                   Platform::Win::STGMEDIUM* medium,
                                   Platform::Win::BOOL release) override;
    Platform::Win::HRESULT EnumFormatEtc(Platform::Win::DWORD direction,
                                         Platform::Win::IEnumFORMATETC** enumerator) override;
    Platform::Win::HRESULT DAdvise(Platform::Win::FORMATETC* format, Platform::Win::DWORD flags,
                                   Platform::Win::IAdviseSink* sink,
                                   Platform::Win::DWORD* connection) override;
    Platform::Win::HRESULT DUnadvise(Platform::Win::DWORD connection) override;
    Platform::Win::HRESULT EnumDAdvise(Platform::Win::IEnumSTATDATA** enumerator) override;

private:
    class Win32DragDataObjectEnumFormatEtc;
    ~Win32DragDataObject() override = default;

    IDragDropSource* m_source;
    CGenericDataObjectContainer m_container;
};

} // namespace Tovik::GUI
