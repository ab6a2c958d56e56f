/*
 * Finds images, masks and SVG documents by name and scale and caches them under one lock. A lookup
 * hands the caller a share of its own; on a miss it calls a creator, stores a second share and
 * returns the first. Creators call the lookups again for their source images, so the lock must let
 * the same thread enter repeatedly, and the sources stay cached too. The resource methods wrap the
 * results for drawing at a scale. Purging drops what only the cache still holds, or everything.
 */
#include "graphics/drawing/GraphicResourcesManager.h"

#include "core/ScopedLock.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BitmapOperations.h"
#include "graphics/drawing/Image.h"
#include "graphics/drawing/SVGImage.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace Tovik::Graphics {

namespace {

constexpr std::size_t kInitialBuckets = 16;

bool IsEmptyName(const char* name) {
    return name == nullptr || *name == 0;
}

// Builds the names of derived cache entries: a.png and b.png joined by <+> give a.png<+>b.png,
// which keeps the masked image apart from the plain one.
Core::CCharString Join(const char* name, const char* suffix, const char* more = nullptr) {
    Core::CCharString joined(name);
    joined.Append(suffix);
    if (more != nullptr)
        joined.Append(more);
    return joined;
}

std::uint64_t CountBytes(const ISharedBitmap* bitmap) {
    if (bitmap == nullptr)
        return 0;
    const Core::C2DSize size = bitmap->GetSize();
    // Widened before multiplying, so that large bitmaps do not overflow an int. 100 by 50 at 32
    // bits gives 20000 bytes, and at 1 bit 625; row padding is not counted.
    return static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) *
           static_cast<std::uint64_t>(bitmap->GetBitsPerPixel()) / 8;
}

// The load and draw scales of a mask or masked resource: SVG names above scale 1 are rendered at
// the scale, so that they stay sharp; everything else is loaded at 1 and drawn scaled.
void SplitScales(const char* name, double scale, double& loadScale, double& drawScale) {
    // The two scales multiply to the requested one: a.svg at 1.5 loads at 1.5 and draws at 1,
    // while a.svg at 0.5 or a.png at 1.5 loads at 1 and draws at the scale.
    const bool rendered = IsSVGResourceName(name) && scale > 1;
    loadScale = rendered ? scale : 1.0;
    drawScale = rendered ? 1.0 : scale;
}

} // namespace

bool IsSVGResourceName(const char* name) {
    if (name == nullptr)
        return false;
    const std::string_view text(name);
    // Case-sensitive: a name ending in .SVG is handled as an ordinary bitmap file.
    return text.size() >= 4 && text.substr(text.size() - 4) == ".svg";
}

std::size_t CGraphicResourcesManagerBase::SKeyHash::operator()(const SKey& key) const {
    const std::size_t name = std::hash<std::string_view>()(std::string_view(key.name));
    // 0 and -0 are one key: they must hash alike.
    const std::size_t scale = std::hash<double>()(key.scale == 0 ? 0.0 : key.scale);
    return name ^ (scale + 0x9e3779b97f4a7c15ULL + (name << 6) + (name >> 2));
}

CGraphicResourcesManagerBase::CGraphicResourcesManagerBase()
    : m_maskCache(kInitialBuckets)
    , m_imageCache(kInitialBuckets) {
    m_maskCache.max_load_factor(1.0f);
    m_imageCache.max_load_factor(1.0f);
}

CGraphicResourcesManagerBase::~CGraphicResourcesManagerBase() {
    PurgeCaches(true);
}

// ---- cache helpers

bool CGraphicResourcesManagerBase::FindShared(const CBitmapCache& cache, const SKey& key,
                                              ISharedBitmap*& bitmap, bool* hasAlpha) {
    const auto found = cache.find(key);
    if (found == cache.end())
        return false;
    // A null bitmap is a remembered failure. The method still answers true, so callers return the
    // null and do not try to create it again.
    bitmap = found->second.bitmap != nullptr ? found->second.bitmap->Share() : nullptr;
    if (hasAlpha != nullptr)
        *hasAlpha = found->second.hasAlpha;
    return true;
}

void CGraphicResourcesManagerBase::Store(CBitmapCache& cache, std::uint64_t& bytes, const SKey& key,
                                         ISharedBitmap* bitmap, bool hasAlpha) {
    ISharedBitmap* share = bitmap != nullptr ? bitmap->Share() : nullptr;
    // An entry already under the key wins: the new share is deleted and the byte count stays as it
    // was. A null bitmap is stored as well and counts 0 bytes.
    if (!cache.emplace(key, SEntry{share, hasAlpha}).second) {
        delete share;
        return;
    }
    bytes += CountBytes(share);
}

void CGraphicResourcesManagerBase::PurgeCache(CBitmapCache& cache, std::uint64_t& bytes, bool all) {
    // Drops the cache's shares even of bitmaps in use, and resets the count without measuring them
    // one by one.
    if (all) {
        for (auto& entry : cache)
            delete entry.second.bitmap;
        cache.clear();
        bytes = 0;
        return;
    }
    for (auto entry = cache.begin(); entry != cache.end();) {
        ISharedBitmap* bitmap = entry->second.bitmap;
        // A share count of 1 means the cache is the only holder. Remembered failures stay, so a
        // name that failed is tried again only after a full purge.
        if (bitmap == nullptr || bitmap->GetShareCount() != 1) {
            ++entry;
            continue;
        }
        // Measured before the delete, with the same formula Store added, so that the count returns
        // to where it was.
        bytes -= CountBytes(bitmap);
        delete bitmap;
        entry = cache.erase(entry);
    }
}

// ---- lookups

ISharedBitmap* CGraphicResourcesManagerBase::GetMaskBitmap(const char* name, double scale) {
    // Held during creation as well: a second thread asking for the same mask waits and then finds
    // it cached, at the price of blocking other lookups meanwhile.
    const System::CScopedLock lock(*this);
    if (IsEmptyName(name))
        return nullptr;
    const SKey key{name, scale};
    ISharedBitmap* bitmap = nullptr;
    if (FindShared(m_maskCache, key, bitmap, nullptr))
        return bitmap;
    bitmap = CreateMaskBitmap(key);
    Store(m_maskCache, m_maskBytes, key, bitmap, false);
    return bitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::GetAlphaMaskBitmap(const char* name, double scale) {
    const System::CScopedLock lock(*this);
    if (IsEmptyName(name))
        return nullptr;
    // Alpha masks live in the same cache as the plain masks, and the suffix keeps the two kinds of
    // one image apart.
    const SKey key{Join(name, ":alpha"), scale};
    ISharedBitmap* bitmap = nullptr;
    if (FindShared(m_maskCache, key, bitmap, nullptr))
        return bitmap;
    // The creator gets the plain name, because it loads the image by it; only the cache entry
    // carries the suffix.
    bitmap = CreateAlphaMaskBitmap(SKey{name, scale});
    Store(m_maskCache, m_maskBytes, key, bitmap, false);
    return bitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::LoadBitmap(const char* name, double scale,
                                                        bool* hasAlpha) {
    const System::CScopedLock lock(*this);
    // Set before the early return, so the caller's flag is defined for an empty name too.
    if (hasAlpha != nullptr)
        *hasAlpha = false;
    if (IsEmptyName(name))
        return nullptr;
    const SKey key{name, scale};
    ISharedBitmap* bitmap = nullptr;
    if (FindShared(m_imageCache, key, bitmap, hasAlpha))
        return bitmap;
    // A local flag, because the entry must record the transparency even when the caller passes no
    // pointer.
    bool alpha = false;
    bitmap = CreateBitmap(key, alpha);
    Store(m_imageCache, m_imageBytes, key, bitmap, alpha);
    if (hasAlpha != nullptr)
        *hasAlpha = alpha;
    return bitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::LoadMaskedBitmap(const char* name,
                                                              const char* maskName, double scale,
                                                              bool* hasAlpha) {
    const System::CScopedLock lock(*this);
    // Without a mask this is the plain image, cached under its own name. The call enters the lock
    // a second time.
    if (IsEmptyName(maskName))
        return LoadBitmap(name, scale, hasAlpha);
    if (hasAlpha != nullptr)
        *hasAlpha = false;
    if (IsEmptyName(name))
        return nullptr;
    const SKey key{Join(name, "<+>", maskName), scale};
    ISharedBitmap* bitmap = nullptr;
    if (FindShared(m_imageCache, key, bitmap, hasAlpha))
        return bitmap;
    bool maskMissing = false;
    bool alpha = false;
    bitmap = CreateMaskedBitmap(name, maskName, maskMissing, scale, alpha);
    // With the mask missing the result is just the plain image, already cached under its own name,
    // so no joined entry is made and the next call goes through the creator again. LoadBitmap has
    // remembered the mask's failure, however, so a mask file that appears later is noticed only
    // after a full purge. A missing image leaves maskMissing false, and that null is cached under
    // the joined name.
    if (!maskMissing)
        Store(m_imageCache, m_imageBytes, key, bitmap, alpha);
    if (hasAlpha != nullptr)
        *hasAlpha = alpha;
    return bitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::GetCachedBitmap(const char* name, double scale,
                                                             bool fromMaskCache) {
    const System::CScopedLock lock(*this);
    if (IsEmptyName(name))
        return nullptr;
    // An SVG is rendered at the requested scale, which keeps it sharp. Other names are answered
    // from the cache alone: one that was never loaded gives null and is not read from file.
    if (!fromMaskCache && IsSVGResourceName(name))
        return LoadBitmap(name, scale, nullptr);
    CBitmapCache& cache = fromMaskCache ? m_maskCache : m_imageCache;
    std::uint64_t& bytes = fromMaskCache ? m_maskBytes : m_imageBytes;
    const SKey key{name, scale};
    ISharedBitmap* bitmap = nullptr;
    // At scale 1 there is no other entry to derive from, so the result stands, found or not.
    if (FindShared(cache, key, bitmap, nullptr) || scale == 1.0)
        return bitmap;
    const auto base = cache.find(SKey{name, 1.0});
    if (base == cache.end() || base->second.bitmap == nullptr)
        return nullptr;
    const bool hasAlpha = base->second.hasAlpha;
    // For example, a.png cached at 1 and asked for at 2 is scaled from the cached bitmap and then
    // stored under 2, so the next call finds it directly. A failed scaling is not stored and is
    // tried again.
    bitmap = ScaleBitmap(*base->second.bitmap, scale);
    if (bitmap != nullptr)
        Store(cache, bytes, key, bitmap, hasAlpha);
    return bitmap;
}

SVGImageItem* CGraphicResourcesManagerBase::GetSVGImage(const char* path) {
    const System::CScopedLock lock(*this);
    if (IsEmptyName(path))
        return nullptr;
    const auto found = m_svgCache.find(path);
    if (found != m_svgCache.end()) {
        // This reference is the caller's, who must release it; the cache keeps its own.
        found->second->AddRef();
        return found->second;
    }
    IConstSVGImage* image = LoadSVGImage(path);
    // Unlike bitmaps, a failed SVG load is not remembered here, so the next call tries the file
    // again.
    if (image == nullptr)
        return nullptr;
    auto* item =
        new Core::MTRefCountItem<const IConstSVGImage&, Core::OwnedPtr<const IConstSVGImage>>(
            image);
    m_svgCache.emplace(path, item);
    // The item's first reference belongs to the cache and this second one to the caller.
    // PurgeCaches relies on it when it takes a count of 1 as unused.
    item->AddRef();
    return item;
}

IConstSVGImage* CGraphicResourcesManagerBase::LoadSVGImage(const char* path) {
    return LoadSVGImageFile(path);
}

// ---- resources

ISharedImageResource* CGraphicResourcesManagerBase::CreateMaskResource(const char* name,
                                                                       double scale) {
    return CreateMaskCacheResource(name, scale, false);
}

ISharedImageResource* CGraphicResourcesManagerBase::CreateAlphaMaskResource(const char* name,
                                                                            double scale) {
    return CreateMaskCacheResource(name, scale, true);
}

ISharedImageResource*
CGraphicResourcesManagerBase::CreateMaskCacheResource(const char* name, double scale, bool alpha) {
    double loadScale = 1.0;
    double drawScale = scale;
    SplitScales(name, scale, loadScale, drawScale);
    // An alpha mask is null when the image has no transparency, and then no resource is made
    // either.
    ISharedBitmap* bitmap =
        alpha ? GetAlphaMaskBitmap(name, loadScale) : GetMaskBitmap(name, loadScale);
    if (bitmap == nullptr)
        return nullptr;
    // Named as cached, so that its device bitmaps come from the same mask's entries.
    return new CSharedBitmapResource(bitmap, drawScale, false, this,
                                     alpha ? Join(name, ":alpha") : Core::CCharString(name),
                                     loadScale, true);
}

ISharedImageResource* CGraphicResourcesManagerBase::CreateImageResource(const char* name,
                                                                        double scale) {
    if (IsSVGResourceName(name)) {
        SVGImageItem* item = GetSVGImage(name);
        if (item == nullptr)
            return nullptr;
        // Held by a unique_ptr so that the refusal below frees the resource.
        auto resource = std::make_unique<CSharedSVGResource>(item, scale, this, name);
        // Drawn once at the size it is shown, within its time: one that does not finish is
        // refused as a file that gives no image.
        if (!resource->DrawAtItsSize())
            return nullptr;
        return resource.release();
    }
    bool hasAlpha = false;
    // Loaded at 1 whatever the scale: the resource scales when drawing, so one cached bitmap
    // serves several scales.
    ISharedBitmap* bitmap = LoadBitmap(name, 1.0, &hasAlpha);
    if (bitmap == nullptr)
        return nullptr;
    return new CSharedBitmapResource(bitmap, scale, hasAlpha, this, name);
}

ISharedImageResource* CGraphicResourcesManagerBase::CreateMaskedImageResource(const char* name,
                                                                              const char* maskName,
                                                                              double scale) {
    // An SVG without a mask thus becomes an SVG resource and not a bitmap.
    if (IsEmptyName(maskName))
        return CreateImageResource(name, scale);
    double loadScale = 1.0;
    double drawScale = scale;
    // Only the image's name decides. With a.svg at 2 and the mask m.png, both load at 2, the mask
    // scaled up from its own scale 1 bitmap, so that their sizes follow the same scale when they
    // are combined.
    SplitScales(name, scale, loadScale, drawScale);
    bool hasAlpha = false;
    ISharedBitmap* bitmap = LoadMaskedBitmap(name, maskName, loadScale, &hasAlpha);
    if (bitmap == nullptr)
        return nullptr;
    return new CSharedBitmapResource(bitmap, drawScale, hasAlpha, this, Join(name, "<+>", maskName),
                                     loadScale, false);
}

// ---- purge and trim

void CGraphicResourcesManagerBase::PurgeCaches(bool all) {
    const System::CScopedLock lock(*this);
    PurgeCache(m_imageCache, m_imageBytes, all);
    PurgeCache(m_maskCache, m_maskBytes, all);
    for (auto item = m_svgCache.begin(); item != m_svgCache.end();) {
        // A full purge takes items in use out of the cache as well; they live on through their
        // holders' references.
        if (!all && item->second->GetRefCount() != 1) {
            ++item;
            continue;
        }
        item->second->Release();
        item = m_svgCache.erase(item);
    }
}

void CGraphicResourcesManagerBase::TrimCaches() {
    const System::CScopedLock lock(*this);
    // Drops whatever is unused, not just enough to fit: with a budget of 100, 80 bytes of images
    // and 30 of masks start a purge. Bitmaps in use can keep the total above the budget. SVG
    // documents are not counted, but unused ones go in the same purge.
    if (m_imageBytes + m_maskBytes > m_memoryBudget)
        PurgeCaches(false);
}

void CGraphicResourcesManagerBase::Purge(bool all) {
    PurgeCaches(all);
}

void CGraphicResourcesManagerBase::Trim() {
    TrimCaches();
}

void CGraphicResourcesManagerBase::SetMemoryBudget(std::uint64_t bytes) {
    const System::CScopedLock lock(*this);
    // Nothing is dropped here; a lower budget takes effect at the next TrimCaches.
    m_memoryBudget = bytes;
}

std::uint64_t CGraphicResourcesManagerBase::GetMemoryBudget() const {
    const System::CScopedLock lock(m_lock);
    return m_memoryBudget;
}

std::uint64_t CGraphicResourcesManagerBase::GetCachedBytes() const {
    const System::CScopedLock lock(m_lock);
    return m_imageBytes + m_maskBytes;
}

const ISharedBitmap* CGraphicResourcesManagerBase::FindCachedBitmap(const char* name, double scale,
                                                                    bool maskCache) const {
    const System::CScopedLock lock(m_lock);
    const CBitmapCache& cache = maskCache ? m_maskCache : m_imageCache;
    const auto found = cache.find(SKey{name, scale});
    // This is the cache's own object, not a share: the caller must not delete it, and it is valid
    // only until its entry is purged. Null stands both for no entry and for a remembered failure.
    return found != cache.end() ? found->second.bitmap : nullptr;
}

int CGraphicResourcesManagerBase::GetCachedSVGCount() const {
    const System::CScopedLock lock(m_lock);
    return static_cast<int>(m_svgCache.size());
}

// ---- the process-wide manager's creators

ISharedBitmap* CGraphicResourcesManager::CreateBitmap(const SKey& key, bool& hasAlpha) {
    hasAlpha = false;
    if (IsSVGResourceName(key.name)) {
        SVGImageItem* item = GetSVGImage(key.name);
        if (item == nullptr)
            return nullptr;
        Platform::Win::HBITMAP raster = RasterizeSVGImage(item->Get(), key.scale, &hasAlpha);
        // The raster no longer needs the document. The cache keeps its reference, so another scale
        // can be rendered without reading the file again.
        item->Release();
        return raster != nullptr ? new CSharedBitmap(raster) : nullptr;
    }
    // LoadBitmap at scale 1 may come back into this method, but then passes this branch and
    // decodes the file, so the recursion is one level deep. The alpha flag is the original's.
    if (key.scale != 1.0) {
        // Decoded once: every other scale derives from the cached scale 1 bitmap.
        const std::unique_ptr<ISharedBitmap> original(LoadBitmap(key.name, 1.0, &hasAlpha));
        return original != nullptr ? ScaleBitmap(*original, key.scale) : nullptr;
    }
    CSharedNativeObject* record = LoadImageFile(key.name, &hasAlpha);
    if (record == nullptr)
        return nullptr;
    auto* bitmap = new CSharedBitmap(record);
    // The bitmap holds the record by its own share, so the loader's is given back.
    record->Release();
    return bitmap;
}

ISharedBitmap* CGraphicResourcesManager::CreateMaskBitmap(const SKey& key) {
    // Goes through the image cache, so the source image stays cached at this scale beside its
    // mask.
    const std::unique_ptr<ISharedBitmap> image(LoadBitmap(key.name, key.scale, nullptr));
    if (image == nullptr)
        return nullptr;
    auto mask = std::make_unique<CDIBBitmap>(image->GetSize(), 1);
    if (mask->GetSystemHandle() == nullptr)
        return nullptr;
    // Copying into a bitmap of 1 bit per pixel is what reduces the image to a two-valued mask.
    CopyBitmapInto(*image, *mask);
    return mask.release();
}

ISharedBitmap* CGraphicResourcesManager::CreateAlphaMaskBitmap(const SKey& key) {
    bool hasAlpha = false;
    const std::unique_ptr<ISharedBitmap> image(LoadBitmap(key.name, key.scale, &hasAlpha));
    // An image without transparency has no alpha mask. GetAlphaMaskBitmap caches this null, so the
    // question is settled until a full purge.
    if (image == nullptr || !hasAlpha)
        return nullptr;
    return ExtractAlphaMask(*image);
}

ISharedBitmap* CGraphicResourcesManager::CreateMaskedBitmap(const char* name, const char* maskName,
                                                            bool& maskMissing, double scale,
                                                            bool& hasAlpha) {
    maskMissing = false;
    hasAlpha = false;
    bool imageAlpha = false;
    std::unique_ptr<ISharedBitmap> image(LoadBitmap(name, scale, &imageAlpha));
    if (image == nullptr)
        return nullptr;
    const std::unique_ptr<ISharedBitmap> mask(LoadBitmap(maskName, scale, nullptr));
    if (mask == nullptr) {
        // The plain image, with its own transparency.
        maskMissing = true;
        hasAlpha = imageAlpha;
        return image.release();
    }
    // The mask supplies transparency, so the result counts as having alpha even when the image had
    // none.
    hasAlpha = true;
    return CombineWithMask(*image, *mask);
}

} // namespace Tovik::Graphics
