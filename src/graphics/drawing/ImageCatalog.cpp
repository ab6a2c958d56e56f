/*
 * Keeps an indexed list of images, each with an optional mouse mask, and answers drawing, size,
 * opacity and hit test requests by index. Requests pass through GetEntry or GetImage, which turn a
 * bad index and an empty entry into the same null, so callers need no range check of their own.
 * Drawing goes on to the entry's virtual methods, which decide how its image reaches the surface.
 */
#include "graphics/drawing/ImageCatalog.h"

#include "graphics/drawing/SharedImageResource.h"

namespace Tovik::Graphics {

CImageElement::CImageElement(ISharedImageResource* image, I2DDrawer* mask)
    : m_image(image)
    , m_mask(mask) {}

// Defaulted here because the header only forward-declares the two types that the unique_ptrs must
// delete.
CImageElement::~CImageElement() = default;

void CNormalImageElement::DrawPart(IDrawSurface& surface, const Geometry::Rectangle<double>& part,
                                   const Geometry::Point<double>& destination) {
    // An entry may hold a null image. The Graphics:: prefix is needed because the member DrawPart
    // hides the free function of that name.
    if (GetImage() != nullptr)
        Graphics::DrawPart(*GetImage(), surface, part, destination, 1.0);
}

void CNormalImageElement::DrawPart(IDrawSurface& surface, const Core::C2DRectangle& part,
                                   const Core::C2DPoint& destination) {
    if (GetImage() != nullptr)
        Graphics::DrawPart(*GetImage(), surface, part, destination, 1.0);
}

void CNormalImageElement::DrawAt(IDrawSurface& surface, const Core::C2DPoint& point) {
    if (GetImage() != nullptr)
        Graphics::DrawAt(*GetImage(), surface, point, 1.0);
}

// A negative count would turn into a huge size_t, so it makes an empty catalog instead.
CImageCatalog::CImageCatalog(int count)
    : m_entries(static_cast<std::size_t>(count > 0 ? count : 0)) {}

CImageCatalog::~CImageCatalog() = default;

CImageElement* CImageCatalog::GetEntry(int index) const {
    if (index < 0 || index >= GetImagesCount())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

// The entry is built before the index is checked, so ownership passes in every case: at a bad
// index the local entry deletes both the image and the mask on return.
void CImageCatalog::SetNormalImage(int index, ISharedImageResource* image, I2DDrawer* mask) {
    auto entry = std::make_unique<CNormalImageElement>(image, mask);
    if (index < 0 || index >= GetImagesCount())
        return;
    m_entries[static_cast<std::size_t>(index)] = std::move(entry);
}

Core::C2DSize CImageCatalog::GetImageSize(int index) const {
    const ISharedImageResource* image = GetImage(index);
    return image != nullptr ? image->GetSize() : Core::C2DSize();
}

ISharedImageResource* CImageCatalog::GetImage(int index) const {
    const CImageElement* entry = GetEntry(index);
    return entry != nullptr ? entry->GetImage() : nullptr;
}

void CImageCatalog::DrawImagePart(int index, IDrawSurface& surface,
                                  const Geometry::Rectangle<double>& part,
                                  const Geometry::Point<double>& destination) const {
    if (CImageElement* entry = GetEntry(index))
        entry->DrawPart(surface, part, destination);
}

void CImageCatalog::DrawImagePartAt(int index, IDrawSurface& surface,
                                    const Core::C2DRectangle& part,
                                    const Core::C2DPoint& destination) const {
    if (CImageElement* entry = GetEntry(index))
        entry->DrawPart(surface, part, destination);
}

bool CImageCatalog::SetImageOpacity(int index, double opacity) const {
    ISharedImageResource* image = GetImage(index);
    // A missing image counts as faded, so the caller does not set up a buffer for nothing.
    return image == nullptr || image->SetOpacity(opacity);
}

bool CImageCatalog::IsImageTransparent(int index) const {
    ISharedImageResource* image = GetImage(index);
    return image == nullptr || image->IsTransparent();
}

bool CImageCatalog::HitTestImage(int index, const Core::C2DPoint& point,
                                 const Core::C2DPoint& origin) const {
    const CImageElement* entry = GetEntry(index);
    if (entry == nullptr)
        return false;
    // With the origin at (10, 5), the point (15, 8) becomes (5, 3) in the image.
    const Core::C2DPoint local(point.x - origin.x, point.y - origin.y);
    // A mask decides alone; the image's size is not consulted then.
    if (entry->GetMask() != nullptr)
        return entry->GetMask()->HitTest(local);
    const Core::C2DSize size = GetImageSize(index);
    // The far edges are excluded: a width of 10 accepts 0 to 9. An entry without an image has size
    // (0, 0) and so is never hit.
    return local.x >= 0 && local.x < size.width && local.y >= 0 && local.y < size.height;
}

bool CImageCatalog::IsSameImage(int a, int b) const {
    const ISharedImageResource* first = GetImage(a);
    const ISharedImageResource* second = GetImage(b);
    // Two missing images do not count as the same. Separate resources do when they return the same
    // native image.
    return first != nullptr && second != nullptr &&
           first->GetNativeImage() == second->GetNativeImage();
}

void CDynamicImageCatalog::SetImagesCount(int count) {
    // Shrinking deletes the entries at the end with their images and masks, so pointers obtained
    // from GetImage for them become invalid.
    m_entries.resize(static_cast<std::size_t>(count > 0 ? count : 0));
}

} // namespace Tovik::Graphics
