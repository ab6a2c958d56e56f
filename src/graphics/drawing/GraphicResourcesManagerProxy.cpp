/*
 * Serves one GUI's bitmap requests from a target manager while holding that GUI to a memory
 * budget. On a cache miss the base class calls a creator here, which estimates the decoded size
 * from the file where it can, asks the target for the bitmap, and lets the result go if its real
 * size does not fit. Counted handles stand for a single handle of the target, so copies made
 * within the GUI add no shares there.
 */
#include "graphics/drawing/GraphicResourcesManagerProxy.h"

#include "core/ScopedLock.h"
#include "graphics/drawing/Image.h"
#include "graphics/drawing/SVGImage.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace Tovik::Graphics {

namespace {

// A null result is passed on as null rather than wrapped, because the proxy's methods dereference
// their target unchecked.
ISharedBitmap* Wrap(ISharedBitmap* bitmap) {
    return bitmap != nullptr ? new CSharedBitmapProxy(bitmap) : nullptr;
}

} // namespace

// ---- CSharedBitmapProxy

struct CSharedBitmapProxy::SBlock {
    ISharedBitmap* target;
    std::atomic<int> handles{1};
};

CSharedBitmapProxy::CSharedBitmapProxy(ISharedBitmap* target)
    : m_block(new SBlock{target}) {}

CSharedBitmapProxy::CSharedBitmapProxy(SBlock* block)
    : m_block(block) {
    // Relaxed order is enough: the handle being shared keeps the block alive during the call, and
    // no other data is read on the strength of the new count.
    m_block->handles.fetch_add(1, std::memory_order_relaxed);
}

CSharedBitmapProxy::~CSharedBitmapProxy() {
    // fetch_sub returns the count before the decrement, so 1 marks the last handle.
    // Acquire-release makes what other threads did through their handles visible before the target
    // and the block are deleted.
    if (m_block->handles.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    delete m_block->target;
    delete m_block;
}

Platform::Win::HBITMAP CSharedBitmapProxy::GetSystemHandle() const {
    return m_block->target->GetSystemHandle();
}

Core::C2DSize CSharedBitmapProxy::GetSize() const {
    return m_block->target->GetSize();
}

int CSharedBitmapProxy::GetBitsPerPixel() const {
    return m_block->target->GetBitsPerPixel();
}

const void* CSharedBitmapProxy::GetData() const {
    // The stored pointer is non-const, so the cast is what selects the const overload.
    return static_cast<const IBitmap*>(m_block->target)->GetData();
}

void* CSharedBitmapProxy::GetData() {
    return m_block->target->GetData();
}

IDrawSurface* CSharedBitmapProxy::CreateDrawSurface() const {
    return static_cast<const IBitmap*>(m_block->target)->CreateDrawSurface();
}

IDrawSurface* CSharedBitmapProxy::CreateDrawSurface() {
    return m_block->target->CreateDrawSurface();
}

void CSharedBitmapProxy::Clear() {
    m_block->target->Clear();
}

ISharedImage* CSharedBitmapProxy::CreateSharedImage() {
    return m_block->target->CreateSharedImage();
}

IRGBPixelAccess* CSharedBitmapProxy::CreatePixelAccess() const {
    return static_cast<const IBitmap*>(m_block->target)->CreatePixelAccess();
}

IRGBPixelAccess* CSharedBitmapProxy::CreatePixelAccess() {
    return m_block->target->CreatePixelAccess();
}

ISharedBitmap* CSharedBitmapProxy::Share() const {
    return new CSharedBitmapProxy(m_block);
}

ISharedBitmap* CSharedBitmapProxy::Share() {
    return new CSharedBitmapProxy(m_block);
}

int CSharedBitmapProxy::GetShareCount() const {
    return m_block->handles.load(std::memory_order_acquire);
}

// ---- CGraphicResourcesManagerProxy

CGraphicResourcesManagerProxy::CGraphicResourcesManagerProxy(IGraphicResourcesManager& target)
    : m_target(target) {}

CGraphicResourcesManagerProxy::~CGraphicResourcesManagerProxy() {
    CGraphicResourcesManagerProxy::Purge(true);
}

void CGraphicResourcesManagerProxy::Lock() {
    m_target.Lock();
    CGraphicResourcesManagerBase::Lock();
}

void CGraphicResourcesManagerProxy::Unlock() {
    CGraphicResourcesManagerBase::Unlock();
    m_target.Unlock();
}

// Looks only in the target's caches; the result enters none of the proxy's own and is not measured
// against its budget.
ISharedBitmap* CGraphicResourcesManagerProxy::GetCachedBitmap(const char* name, double scale,
                                                              bool fromMaskCache) {
    return Wrap(m_target.GetCachedBitmap(name, scale, fromMaskCache));
}

// The GUI's shares must go first, since the target's Purge(false) spares entries that are still
// held outside its cache. It gets false even when all is true, so bitmaps used by other GUIs stay
// cached. Holding the target's lock across both steps keeps other threads' requests to it from
// coming in between.
void CGraphicResourcesManagerProxy::Purge(bool all) {
    const System::CScopedLock lock(m_target);
    PurgeCaches(all);
    m_target.Purge(false);
}

void CGraphicResourcesManagerProxy::Trim() {
    const System::CScopedLock lock(m_target);
    TrimCaches();
    m_target.Purge(false);
}

ISharedBitmap* CGraphicResourcesManagerProxy::WithinBudget(ISharedBitmap* bitmap) const {
    const std::uint64_t budget = GetMemoryBudget();
    if (bitmap == nullptr || budget == 0)
        return bitmap;
    const Core::C2DSize size = bitmap->GetSize();
    // Each side is widened to 64 bits before multiplying, so the product is not formed in a
    // narrower type. A 100 by 50 bitmap at 32 bits counts 100 * 50 * 32 / 8 = 20000 bytes; landing
    // exactly on the budget still fits.
    const std::uint64_t bytes = static_cast<std::uint64_t>(size.width) *
                                static_cast<std::uint64_t>(size.height) *
                                static_cast<std::uint64_t>(bitmap->GetBitsPerPixel()) / 8;
    if (GetCachedBytes() + bytes <= budget)
        return bitmap;
    delete bitmap; // the target drops it at the next purge unless another GUI holds it
    return nullptr;
}

bool CGraphicResourcesManagerProxy::FitsBeforeDecoding(const char* name, double scale) {
    const std::uint64_t budget = GetMemoryBudget();
    if (budget == 0 || name == nullptr || *name == 0)
        return true;
    // Decoded already: keeping a share costs nothing more.
    if (const auto* common = dynamic_cast<const CGraphicResourcesManagerBase*>(&m_target);
        common != nullptr && common->FindCachedBitmap(name, scale, false) != nullptr)
        return true;
    // The sizes the files declare: the image at scale 1, and the scaled copy made from it.
    double width = 0;
    double height = 0;
    bool scaledCopy = false;
    if (IsSVGResourceName(name)) {
        SVGImageItem* item = GetSVGImage(name);
        if (item == nullptr)
            return true; // the load fails by itself
        width = item->Get().GetWidth() * scale;
        height = item->Get().GetHeight() * scale;
        item->Release();
    } else {
        Core::C2DSize size;
        if (!ReadPNGImageFileSize(name, size))
            return true; // another format: checked once decoded
        width = size.width;
        height = size.height;
        scaledCopy = scale != 1.0;
    }
    const auto bytes = [](double w, double h) {
        // Working in doubles with a cap keeps huge declared sizes from overflowing; negative sides
        // count as 0.
        return std::min(std::max(w, 0.0) * std::max(h, 0.0) * 4.0, 1e18);
    };
    double needed = bytes(width, height);
    // A scaled raster copy is made from the scale 1 bitmap, so both count: 200 by 100 at scale 2
    // needs 80000 + 320000 = 400000 bytes.
    if (scaledCopy)
        needed += bytes(width * scale, height * scale);
    return static_cast<double>(GetCachedBytes()) + needed <= static_cast<double>(budget);
}

// The estimate takes four bytes a pixel even for a 1-bit mask: a 100 by 100 image is weighed as
// 40000 bytes before the request, while the finished mask counts 1250.
ISharedBitmap* CGraphicResourcesManagerProxy::CreateMaskBitmap(const SKey& key) {
    if (!FitsBeforeDecoding(key.name, key.scale))
        return nullptr;
    return WithinBudget(Wrap(m_target.GetMaskBitmap(key.name, key.scale)));
}

ISharedBitmap* CGraphicResourcesManagerProxy::CreateAlphaMaskBitmap(const SKey& key) {
    if (!FitsBeforeDecoding(key.name, key.scale))
        return nullptr;
    return WithinBudget(m_target.GetAlphaMaskBitmap(key.name, key.scale));
}

ISharedBitmap* CGraphicResourcesManagerProxy::CreateBitmap(const SKey& key, bool& hasAlpha) {
    if (!FitsBeforeDecoding(key.name, key.scale)) {
        // The target is not asked on this path, so the flag has to be set here.
        hasAlpha = false;
        return nullptr;
    }
    return WithinBudget(Wrap(m_target.LoadBitmap(key.name, key.scale, &hasAlpha)));
}

ISharedBitmap* CGraphicResourcesManagerProxy::CreateMaskedBitmap(const char* name,
                                                                 const char* maskName,
                                                                 bool& maskMissing, double scale,
                                                                 bool& hasAlpha) {
    maskMissing = false;
    if (!FitsBeforeDecoding(name, scale) || !FitsBeforeDecoding(maskName, scale)) {
        hasAlpha = false;
        return nullptr;
    }
    return WithinBudget(Wrap(m_target.LoadMaskedBitmap(name, maskName, scale, &hasAlpha)));
}

} // namespace Tovik::Graphics
