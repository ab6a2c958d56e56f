// COM initialisation counts, the drag-and-drop helper class and storage media.
#include "win/Ole.h"

#include "win/Driver.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/impl/Com.h"
#include "win/impl/GlobalMemory.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace Tovik::Platform::Win {

// The Windows x64 layouts: data objects and CF_HDROP blocks carry them between components.
static_assert(sizeof(GUID) == 16);
// The pointer must be 8-byte aligned, so 6 bytes of padding follow the 2-byte format at the start,
// and the size is rounded up from 28 to 32.
static_assert(sizeof(FORMATETC) == 32 && offsetof(FORMATETC, ptd) == 8 &&
              offsetof(FORMATETC, dwAspect) == 16 && offsetof(FORMATETC, lindex) == 20 &&
              offsetof(FORMATETC, tymed) == 24);
static_assert(sizeof(STGMEDIUM) == 24 && offsetof(STGMEDIUM, hGlobal) == 8 &&
              offsetof(STGMEDIUM, pUnkForRelease) == 16);
static_assert(sizeof(DROPFILES) == 20 && offsetof(DROPFILES, pt) == 4 &&
              offsetof(DROPFILES, fNC) == 12 && offsetof(DROPFILES, fWide) == 16);

// These identifiers are compared byte for byte with the ones callers pass, so they must keep the
// values Windows defines.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_DragDropHelper = {
    0x4657278A, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const IID IID_IDropTargetHelper = {
    0x4657278B, 0x411B, 0x11D2, {0x83, 0x9A, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const IID IID_IDragSourceHelper = {
    0xDE5BF786, 0x477A, 0x11D2, {0x83, 0x9D, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0xD0}};
const IID IID_IDragSourceHelper2 = {
    0x83E07D0D, 0x0C5F, 0x4163, {0xBF, 0x1A, 0x60, 0xB2, 0x74, 0x05, 0x1E, 0x40}};

bool IsEqualGUID(const GUID& a, const GUID& b) noexcept {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {

// OleInitialize raises both counts and CoInitialize only com, so com is never less than ole.
struct SThreadCom {
    int com = 0; // CoInitialize and OleInitialize
    int ole = 0; // OleInitialize
};
// Initialisation belongs to a thread: a CoInitialize on one thread does not let another create
// objects.
thread_local SThreadCom t_com;

// This switch hides a single interface in QueryInterface, whereas g_failHelper makes
// CoCreateInstance report the whole class as unregistered. Both are atomic so that the driver can
// flip them while other threads are asking.
std::atomic<bool> g_refuseHelper2{false};
std::atomic<bool> g_failHelper{false};

// What the helpers were told, for the test driver (any thread may record).
struct SHelperRecord {
    std::mutex mutex;
    std::vector<SDragHelperCall> calls;
};
// Created on first use and left allocated, so a helper called late in process shutdown still finds
// a live mutex and list.
SHelperRecord& HelperRecord() {
    static SHelperRecord* record = new SHelperRecord(); // never destroyed
    return *record;
}

void Record(SDragHelperCall call) {
    SHelperRecord& record = HelperRecord();
    std::lock_guard lock(record.mutex);
    record.calls.push_back(std::move(call));
}

// A null point is recorded as (0, 0), which a reader of the record cannot tell from a real point
// at the origin.
SDragHelperCall Call(SDragHelperCall::EKind kind, HWND hwnd, const POINT* point, DWORD value) {
    SDragHelperCall call;
    call.kind = kind;
    call.hwnd = hwnd;
    call.point = point ? *point : POINT{};
    call.value = value;
    return call;
}

// The drag-and-drop helper: one object answering the target and source helper interfaces,
// recording every call and showing nothing.
class CDragDropHelper final : public IDropTargetHelper, public IDragSourceHelper2 {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The object has more than one IUnknown base, so IUnknown is always answered through the
        // target side. COM identity depends on the same pointer coming back each time.
        if (iid == IID_IUnknown || iid == IID_IDropTargetHelper)
            *object = static_cast<IDropTargetHelper*>(this);
        else if (iid == IID_IDragSourceHelper)
            *object = static_cast<IDragSourceHelper*>(this);
        else if (iid == IID_IDragSourceHelper2 && !g_refuseHelper2.load())
            *object = static_cast<IDragSourceHelper2*>(this);
        else
            return E_NOINTERFACE;
        // Reached only when an interface was found; a refusal leaves the count unchanged and the
        // output null.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The count is kept in a local because the member is gone once the object deletes itself.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    // IDropTargetHelper
    HRESULT DragEnter(HWND target, IDataObject*, POINT* point, DWORD effect) override {
        Record(Call(SDragHelperCall::EKind::TargetEnter, target, point, effect));
        return S_OK;
    }
    HRESULT DragLeave() override {
        Record(Call(SDragHelperCall::EKind::TargetLeave, nullptr, nullptr, 0));
        return S_OK;
    }
    HRESULT DragOver(POINT* point, DWORD effect) override {
        Record(Call(SDragHelperCall::EKind::TargetOver, nullptr, point, effect));
        return S_OK;
    }
    HRESULT Drop(IDataObject*, POINT* point, DWORD effect) override {
        Record(Call(SDragHelperCall::EKind::TargetDrop, nullptr, point, effect));
        return S_OK;
    }
    HRESULT Show(BOOL show) override {
        Record(Call(SDragHelperCall::EKind::TargetShow, nullptr, nullptr, show ? 1 : 0));
        return S_OK;
    }

    // IDragSourceHelper2
    HRESULT InitializeFromBitmap(SHDRAGIMAGE* image, IDataObject* data) override {
        // A refused call is not recorded, so the driver sees only the calls that succeeded.
        if (!image || !data)
            return E_INVALIDARG;
        SDragHelperCall call;
        call.kind = SDragHelperCall::EKind::SourceBitmap;
        call.image = *image;
        call.pixels = ReadBitmap(image->hbmpDragImage);
        Record(std::move(call));
        return S_OK;
    }
    HRESULT InitializeFromWindow(HWND window, POINT* point, IDataObject* data) override {
        if (!data)
            return E_INVALIDARG;
        Record(Call(SDragHelperCall::EKind::SourceWindow, window, point, 0));
        return S_OK;
    }
    HRESULT SetFlags(DWORD flags) override {
        Record(Call(SDragHelperCall::EKind::SourceFlags, nullptr, nullptr, flags));
        return S_OK;
    }

private:
    // Private, so the object can be ended only through Release and cannot live on the stack.
    ~CDragDropHelper() = default;

    // The bitmap stays its owner's, so its pixels are copied now: the 32-bit DIB sections that
    // drag images are; any other bitmap gives an empty image.
    static CImage ReadBitmap(HBITMAP bitmap) {
        DIBSECTION section{};
        GdiFlush(); // drawing through cairo may still wait to reach the bitmap's memory
        // GetObjectW fills a whole DIBSECTION only for a DIB section; a plain bitmap gives a
        // smaller size and is turned away here together with other depths.
        if (!bitmap || GetObjectW(bitmap, sizeof section, &section) != sizeof section ||
            section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits)
            return {};
        const int width = section.dsBm.bmWidth;
        const int height = section.dsBm.bmHeight;
        // The sign of biHeight tells the row order. The copy is always top-down, so for a
        // bottom-up bitmap of 10 rows, row 0 is taken from stored row 9.
        const bool topDown = section.dsBmih.biHeight < 0;
        CImage image(width, height);
        const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row =
                bits + static_cast<std::size_t>(topDown ? y : height - 1 - y) *
                           static_cast<std::size_t>(section.dsBm.bmWidthBytes);
            // Copies the visible 4 bytes per pixel and not bmWidthBytes, since the two images may
            // pad their rows differently.
            std::memcpy(image.Row(y), row, static_cast<std::size_t>(width) * 4);
        }
        return image;
    }

    // Starts at 1 for the creator, a reference that CoCreateInstance gives up before returning.
    ULONG m_references = 1;
};

} // namespace

bool Impl::OleInitializedOnThisThread() noexcept {
    return t_com.ole > 0;
}

// Clears the switches and the record but leaves the thread's initialisation counts alone, so tests
// must still balance their own calls.
void Impl::ResetComForTest() {
    g_refuseHelper2.store(false);
    g_failHelper.store(false);
    SHelperRecord& record = HelperRecord();
    std::lock_guard lock(record.mutex);
    record.calls.clear();
}

void CTestDriver::RefuseDragSourceHelper2(bool refuse) {
    g_refuseHelper2.store(refuse);
}

void CTestDriver::FailDragDropHelper(bool fail) {
    g_failHelper.store(fail);
}

// Takes the list and empties it under one lock, so a call recorded by another thread meanwhile is
// neither lost nor returned twice.
std::vector<SDragHelperCall> CTestDriver::TakeDragHelperCalls() {
    SHelperRecord& record = HelperRecord();
    std::lock_guard lock(record.mutex);
    return std::exchange(record.calls, {});
}

// The first call on a thread gives S_OK and later ones S_FALSE. Both are successes, and each needs
// its own CoUninitialize.
HRESULT CoInitialize(void*) noexcept {
    return t_com.com++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() noexcept {
    // After OleInitialize and CoInitialize the counts are com 2 and ole 1. One CoUninitialize
    // brings com to 1, and a second changes nothing.
    if (t_com.com > t_com.ole) // an OleInitialize's share stays until OleUninitialize
        --t_com.com;
}

HRESULT OleInitialize(void*) noexcept {
    ++t_com.com;
    // The result depends on the ole count alone, so the first OleInitialize gives S_OK even after
    // a CoInitialize.
    return t_com.ole++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() noexcept {
    // An unmatched call is ignored; going on would make the counts negative and use up a
    // CoInitialize's share.
    if (t_com.ole == 0)
        return;
    --t_com.ole;
    --t_com.com;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid,
                         void** object) noexcept {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Checked after the output is nulled, so the caller holds a null pointer on this and the later
    // failures.
    if (t_com.com == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return E_INVALIDARG; // no class here can be aggregated
    if (clsid != CLSID_DragDropHelper || g_failHelper.load())
        return REGDB_E_CLASSNOTREG;
    // The new object holds 1 reference and a successful QueryInterface makes it 2, so the Release
    // leaves 1 for the caller. If the interface is refused, that same Release drops the count to 0
    // and deletes the object.
    auto* helper = new CDragDropHelper();
    const HRESULT result = helper->QueryInterface(iid, object);
    static_cast<IDropTargetHelper*>(helper)->Release(); // the interface's reference remains
    return result;
}

// Frees what the medium holds and then clears the structure, so a second call finds no type and no
// object and does nothing.
void ReleaseStgMedium(STGMEDIUM* medium) noexcept {
    if (!medium)
        return;
    // When this object is set, it is responsible for the storage, so the handle itself must not be
    // freed here as well.
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_GDI:
            DeleteObject(medium->hBitmap);
            break;
        case TYMED_FILE:
            CoTaskMemFree(medium->lpszFileName); // the file itself is left where it is
            break;
        case TYMED_ISTREAM:
            if (medium->pstm)
                medium->pstm->Release();
            break;
        case TYMED_ISTORAGE:
            if (medium->pstg)
                medium->pstg->Release();
            break;
        default:
            break;
        }
    }
    *medium = STGMEDIUM{};
}

// Works on the bytes of a global memory block and ignores the format, so a handle of another kind,
// such as a bitmap, gives null. The caller owns the copy.
HANDLE OleDuplicateData(HANDLE source, CLIPFORMAT, UINT flags) noexcept {
    std::vector<std::uint8_t> bytes;
    if (!source || !Impl::CopyGlobalBlock(static_cast<HGLOBAL>(source), bytes))
        return nullptr;
    HGLOBAL copy = GlobalAlloc(flags ? flags : GMEM_MOVEABLE, bytes.size());
    if (!copy)
        return nullptr;
    // An empty source still gives a copy of its own; the copying is skipped because an empty
    // vector's data pointer may be null.
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(copy), bytes.data(), bytes.size());
        GlobalUnlock(copy);
    }
    return copy;
}

} // namespace Tovik::Platform::Win
