#pragma once

#include "core/CharString.h"
#include "core/CriticalSection.h"
#include "core/Lock.h"
#include "graphics/drawing/ImageResources.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Tovik::Graphics {

class ISharedBitmap;
class IConstSVGImage;

// Turns resource names (file paths) and scale factors into bitmaps and drawable image resources,
// loading each file once and sharing what it loaded. Bitmap results are new handles that the
// caller deletes and that share the cached pixels; null means a missing or unreadable file and
// is never reported otherwise. Failed loads are remembered until a full purge.
//
// Name forms: name + "<+>" + maskName is an image whose alpha comes from a mask image; name +
// ":alpha" is an image's alpha mask. Every operation holds the manager's re-entrant lock (ILock)
// for its whole duration, so any thread may call it; callers may also hold the lock around
// several calls.
class IGraphicResourcesManager : public virtual Core::ILock {
public:
    // A 1-bit version of the image.
    virtual ISharedBitmap* GetMaskBitmap(const char* name, double scale) = 0;
    // An 8-bit grey bitmap of the image's alpha values; null for an image without transparency.
    virtual ISharedBitmap* GetAlphaMaskBitmap(const char* name, double scale) = 0;
    // The image as a colour bitmap; hasAlpha (may be null) receives whether it has transparent
    // pixels.
    virtual ISharedBitmap* LoadBitmap(const char* name, double scale, bool* hasAlpha) = 0;
    // The image with its alpha taken from the grey levels of a separate mask image (the plain
    // image when the mask cannot be loaded).
    virtual ISharedBitmap* LoadMaskedBitmap(const char* name, const char* maskName, double scale,
                                            bool* hasAlpha) = 0;
    // Image resources, owned by the caller, over the bitmaps above (SVG names draw their
    // image's drawing at the device size).
    virtual ISharedImageResource* CreateMaskResource(const char* name, double scale) = 0;
    virtual ISharedImageResource* CreateAlphaMaskResource(const char* name, double scale) = 0;
    virtual ISharedImageResource* CreateImageResource(const char* name, double scale) = 0;
    virtual ISharedImageResource* CreateMaskedImageResource(const char* name, const char* maskName,
                                                            double scale) = 0;
    // A bitmap from a cache without reading a file (scaled from the cached scale 1 when needed).
    virtual ISharedBitmap* GetCachedBitmap(const char* name, double scale, bool fromMaskCache) = 0;
    // Drops every cache entry (all), or those only the cache holds.
    virtual void Purge(bool all) = 0;
    // Purge(false) when the cached bytes exceed the memory budget.
    virtual void Trim() = 0;
    virtual void SetMemoryBudget(std::uint64_t bytes) = 0;
    ~IGraphicResourcesManager() override = default;
};

// The caches shared by the process-wide manager and the per-GUI proxies; the two subclasses
// differ only in the creators that fill a cache on a miss. Cache keys are a name (bytes) and a
// scale (by value). Bitmap handles may be released on any thread (atomic share counts).
class CGraphicResourcesManagerBase : public virtual IGraphicResourcesManager {
public:
    CGraphicResourcesManagerBase();
    ~CGraphicResourcesManagerBase() override;

    CGraphicResourcesManagerBase(const CGraphicResourcesManagerBase&) = delete;
    CGraphicResourcesManagerBase& operator=(const CGraphicResourcesManagerBase&) = delete;

    void Lock() override { m_lock.Lock(); }
    void Unlock() override { m_lock.Unlock(); }

    ISharedBitmap* GetMaskBitmap(const char* name, double scale) override;
    ISharedBitmap* GetAlphaMaskBitmap(const char* name, double scale) override;
    ISharedBitmap* LoadBitmap(const char* name, double scale, bool* hasAlpha) override;
    ISharedBitmap* LoadMaskedBitmap(const char* name, const char* maskName, double scale,
                                    bool* hasAlpha) override;
    ISharedImageResource* CreateMaskResource(const char* name, double scale) override;
    ISharedImageResource* CreateAlphaMaskResource(const char* name, double scale) override;
    ISharedImageResource* CreateImageResource(const char* name, double scale) override;
    ISharedImageResource* CreateMaskedImageResource(const char* name, const char* maskName,
                                                    double scale) override;
    ISharedBitmap* GetCachedBitmap(const char* name, double scale, bool fromMaskCache) override;
    void Purge(bool all) override;
    void Trim() override;
    void SetMemoryBudget(std::uint64_t bytes) override;

    // A new reference to the cached SVG image of the file (loaded on a miss), or null; failed
    // loads are not cached.
    SVGImageItem* GetSVGImage(const char* path);

    // What the caches hold, for the owners' budgets and for tests.
    std::uint64_t GetCachedBytes() const;
    std::uint64_t GetMemoryBudget() const;
    // The cache entry's handle (null when absent or null) without a new share.
    const ISharedBitmap* FindCachedBitmap(const char* name, double scale, bool maskCache) const;
    int GetCachedSVGCount() const;

    struct SKey {
        Core::CCharString name;
        double scale = 1.0;
        bool operator==(const SKey& other) const {
            return scale == other.scale && name == other.name;
        }
    };

protected:
    // The creators: each returns a new handle or null, called under the lock with the plain name.
    virtual ISharedBitmap* CreateMaskBitmap(const SKey& key) = 0;
    virtual ISharedBitmap* CreateAlphaMaskBitmap(const SKey& key) = 0;
    virtual ISharedBitmap* CreateBitmap(const SKey& key, bool& hasAlpha) = 0;
    virtual ISharedBitmap* CreateMaskedBitmap(const char* name, const char* maskName,
                                              bool& maskMissing, double scale, bool& hasAlpha) = 0;
    // A new, uncached image parsed from the file.
    virtual IConstSVGImage* LoadSVGImage(const char* path);

    // The base's own operations, for subclasses that wrap them.
    void PurgeCaches(bool all);
    void TrimCaches();

private:
    struct SKeyHash {
        std::size_t operator()(const SKey& key) const;
    };
    struct SEntry {
        ISharedBitmap* bitmap = nullptr;
        bool hasAlpha = false;
    };
    using CBitmapCache = std::unordered_map<SKey, SEntry, SKeyHash>;

    // Share of a hit (null for a null entry); false on a miss.
    static bool FindShared(const CBitmapCache& cache, const SKey& key, ISharedBitmap*& bitmap,
                           bool* hasAlpha);
    // Keeps a share of the bitmap (or a null entry) under the key and counts its bytes.
    static void Store(CBitmapCache& cache, std::uint64_t& bytes, const SKey& key,
                      ISharedBitmap* bitmap, bool hasAlpha);
    static void PurgeCache(CBitmapCache& cache, std::uint64_t& bytes, bool all);
    // A resource over the mask cache's bitmap of the name: the 1-bit mask or the alpha mask.
    ISharedImageResource* CreateMaskCacheResource(const char* name, double scale, bool alpha);

    CBitmapCache m_maskCache;
    CBitmapCache m_imageCache;
    std::unordered_map<std::string, SVGImageItem*> m_svgCache;
    std::uint64_t m_imageBytes = 0;
    std::uint64_t m_maskBytes = 0;
    std::uint64_t m_memoryBudget = 0;
    mutable System::CCriticalSection m_lock;
};

// The process-wide manager, which reads files: raster files are decoded once per name (every
// other scale is derived from the cached scale 1 bitmap), SVG files parsed once and rendered
// once per scale. Lives from its first use to process exit (the process-wide resources manager
// owns it).
class CGraphicResourcesManager : public CGraphicResourcesManagerBase {
public:
    CGraphicResourcesManager() = default;
    ~CGraphicResourcesManager() override = default;

protected:
    ISharedBitmap* CreateMaskBitmap(const SKey& key) override;
    ISharedBitmap* CreateAlphaMaskBitmap(const SKey& key) override;
    ISharedBitmap* CreateBitmap(const SKey& key, bool& hasAlpha) override;
    ISharedBitmap* CreateMaskedBitmap(const char* name, const char* maskName, bool& maskMissing,
                                      double scale, bool& hasAlpha) override;
};

// Whether the name ends exactly (case-sensitively) in ".svg": the manager's test for SVG names.
bool IsSVGResourceName(const char* name);

} // namespace Tovik::Graphics
