#pragma once

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/GraphicResourcesManager.h"

namespace Tovik::Graphics {

// The handle a proxy manager hands out: every handle of one block shares one handle of the
// target manager's bitmap, so that a GUI holds at most one share of each bitmap of the common
// cache however many handles it uses. Bitmap operations forward to the target bitmap; the block
// lets its target handle go with its last handle. The count is atomic.
class CSharedBitmapProxy : public virtual ISharedBitmap {
public:
    // Takes the target handle into a new block.
    explicit CSharedBitmapProxy(ISharedBitmap* target);
    ~CSharedBitmapProxy() override;

    CSharedBitmapProxy(const CSharedBitmapProxy&) = delete;
    CSharedBitmapProxy& operator=(const CSharedBitmapProxy&) = delete;

    Platform::Win::HBITMAP GetSystemHandle() const override;
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;
    const void* GetData() const override;
    void* GetData() override;
    IDrawSurface* CreateDrawSurface() const override;
    IDrawSurface* CreateDrawSurface() override;
    void Clear() override;
    ISharedImage* CreateSharedImage() override;
    IRGBPixelAccess* CreatePixelAccess() const override;
    IRGBPixelAccess* CreatePixelAccess() override;

    ISharedBitmap* Share() const override;
    ISharedBitmap* Share() override;
    // The handles on the block.
    int GetShareCount() const override;

private:
    struct SBlock;
    explicit CSharedBitmapProxy(SBlock* block);

    SBlock* m_block;
};

// One GUI's manager: its own caches hold what the GUI uses, and every bitmap comes from the
// target (the process-wide manager) wrapped in CSharedBitmapProxy handles; SVG images are
// parsed per proxy. Purge and Trim give the GUI's shares back and then let the target drop what
// nobody holds any more, under the target's lock; destroying the proxy purges it all. The target
// must outlive the proxy. A memory budget (SetMemoryBudget; 0, the default, sets none) also
// bounds what the GUI decodes: a bitmap that would take its caches past the budget is refused
// (null, remembered as a failed load), so that a skin's files cannot fill the process; a file
// whose header declares more than is left is refused before it is decoded.
class CGraphicResourcesManagerProxy : public CGraphicResourcesManagerBase {
public:
    explicit CGraphicResourcesManagerProxy(IGraphicResourcesManager& target);
    ~CGraphicResourcesManagerProxy() override;

    // The target's lock, then the proxy's own: every proxy operation takes them in this order
    // (its creators reach the target while the proxy's caches are held), so no two threads can
    // each hold one of them while waiting for the other.
    void Lock() override;
    void Unlock() override;

    ISharedBitmap* GetCachedBitmap(const char* name, double scale, bool fromMaskCache) override;
    void Purge(bool all) override;
    void Trim() override;

protected:
    ISharedBitmap* CreateMaskBitmap(const SKey& key) override;
    ISharedBitmap* CreateAlphaMaskBitmap(const SKey& key) override;
    ISharedBitmap* CreateBitmap(const SKey& key, bool& hasAlpha) override;
    ISharedBitmap* CreateMaskedBitmap(const char* name, const char* maskName, bool& maskMissing,
                                      double scale, bool& hasAlpha) override;

private:
    // The bitmap, or null (the bitmap released) when keeping it would pass the budget.
    ISharedBitmap* WithinBudget(ISharedBitmap* bitmap) const;
    // Whether decoding the file (a PNG by its header, an SVG by its size at the scale) stays
    // within what is left of the budget: a few compressed bytes may declare gigabytes, which
    // must be refused before they are decoded, not after. True for what cannot be told before.
    bool FitsBeforeDecoding(const char* name, double scale);

    IGraphicResourcesManager& m_target;
};

} // namespace Tovik::Graphics
