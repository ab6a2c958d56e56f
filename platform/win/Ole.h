#pragma once

#include "win/Clipboard.h"
#include "win/Types.h"

// COM-shaped objects and OLE-shaped drag and drop, inside this process only.
//
// Objects are reference counted through IUnknown and delete themselves on their last Release;
// an object and its interfaces belong to the thread that made it (counts are not atomic).
// CoInitialize and OleInitialize count per thread; RegisterDragDrop, DoDragDrop and
// CoCreateInstance need them. CoCreateInstance knows one class, the drag-and-drop helper, whose
// objects record what they are told (the test driver reads the record) and draw nothing.
//
// DoDragDrop runs a modal loop on the calling thread: it captures the mouse, takes the thread's
// mouse and key input for itself, and dispatches every other message, so sent messages, paints
// and timers keep being served. It asks the source's QueryContinueDrag first, before any input,
// and again on every key or button change; moves find the window under the point and its
// nearest ancestor with a target registered on this thread (deviation: targets of other threads
// are not reached). A DoDragDrop while another runs on the same thread fails (E_UNEXPECTED).
namespace Tovik::Platform::Win {

using ULONG = std::uint32_t;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
bool IsEqualGUID(const GUID& a, const GUID& b) noexcept;
inline bool operator==(const GUID& a, const GUID& b) noexcept {
    return IsEqualGUID(a, b);
}

inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
inline constexpr HRESULT DV_E_CLIPFORMAT = static_cast<HRESULT>(0x8004006Au);
inline constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);
inline constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_FILE = 2;
inline constexpr DWORD TYMED_ISTREAM = 4;
inline constexpr DWORD TYMED_ISTORAGE = 8;
inline constexpr DWORD TYMED_GDI = 16;
inline constexpr DWORD TYMED_MFPICT = 32;
inline constexpr DWORD TYMED_ENHMF = 64;
inline constexpr DWORD DATADIR_GET = 1;
inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;
inline constexpr DWORD MK_ALT = 0x20; // the drag key state's Alt flag (other MK_ values: Input.h)
inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;

extern const IID IID_IUnknown;
extern const IID IID_IDataObject;
extern const IID IID_IEnumFORMATETC;
extern const IID IID_IDropSource;
extern const IID IID_IDropTarget;
extern const CLSID CLSID_DragDropHelper;
extern const IID IID_IDropTargetHelper;
extern const IID IID_IDragSourceHelper;
extern const IID IID_IDragSourceHelper2;

// Objects delete themselves: nothing deletes through an interface pointer.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Shared by media that hand over a stream or a storage; nothing here calls more than IUnknown.
class IStream : public IUnknown {
protected:
    ~IStream() = default;
};
class IStorage : public IUnknown {
protected:
    ~IStorage() = default;
};
struct IAdviseSink;
struct IEnumSTATDATA;

struct DVTARGETDEVICE; // opaque: allocated with the task allocator

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

struct STGMEDIUM {
    DWORD tymed;
    union {
        HBITMAP hBitmap;
        HANDLE hMetaFilePict;
        HANDLE hEnhMetaFile;
        HGLOBAL hGlobal;
        char16_t* lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};

// The header of a CF_HDROP block: file names follow at pFiles, each terminated, the list ended by
// an empty name. Blocks cross the clipboard as bytes: read them field by field.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

class IEnumFORMATETC : public IUnknown {
public:
    virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** clone) = 0;

protected:
    ~IEnumFORMATETC() = default;
};

class IDataObject : public IUnknown {
public:
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) = 0;
    virtual HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                            DWORD* connection) = 0;
    virtual HRESULT DUnadvise(DWORD connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) = 0;

protected:
    ~IDataObject() = default;
};

class IDropSource : public IUnknown {
public:
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
    virtual HRESULT GiveFeedback(DWORD effect) = 0;

protected:
    ~IDropSource() = default;
};

struct POINTL {
    LONG x;
    LONG y;
};

class IDropTarget : public IUnknown {
public:
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

class IDropTargetHelper : public IUnknown {
public:
    virtual HRESULT DragEnter(HWND target, IDataObject* data, POINT* point, DWORD effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT DragOver(POINT* point, DWORD effect) = 0;
    virtual HRESULT Drop(IDataObject* data, POINT* point, DWORD effect) = 0;
    virtual HRESULT Show(BOOL show) = 0;

protected:
    ~IDropTargetHelper() = default;
};

class IDragSourceHelper : public IUnknown {
public:
    // The bitmap stays the caller's: the helper keeps a copy of its pixels.
    virtual HRESULT InitializeFromBitmap(SHDRAGIMAGE* image, IDataObject* data) = 0;
    virtual HRESULT InitializeFromWindow(HWND window, POINT* point, IDataObject* data) = 0;

protected:
    ~IDragSourceHelper() = default;
};

class IDragSourceHelper2 : public IDragSourceHelper {
public:
    virtual HRESULT SetFlags(DWORD flags) = 0;

protected:
    ~IDragSourceHelper2() = default;
};

// Per-thread counts: S_OK for the first, S_FALSE for each later one.
HRESULT CoInitialize(void* reserved) noexcept;
void CoUninitialize() noexcept;
HRESULT OleInitialize(void* reserved) noexcept;
void OleUninitialize() noexcept;
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object) noexcept;

// Takes a reference to the target until RevokeDragDrop or DestroyWindow of the window, which
// releases it. Revoking by the handle a window had still works after the window was removed
// without DestroyWindow (its reference is released).
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) noexcept;
HRESULT RevokeDragDrop(HWND hwnd) noexcept;
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects,
                   DWORD* effect) noexcept;

// Releases the medium's release object when it has one, else frees what the medium holds
// (global memory, a GDI object, a file name, a stream or storage reference); then clears it.
void ReleaseStgMedium(STGMEDIUM* medium) noexcept;
// A new movable copy of a global memory block; null for anything else.
HANDLE OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags) noexcept;

} // namespace Tovik::Platform::Win
