#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/Point.h"
#include "graphics/drawing/Rectangle.h"

#include <memory>
#include <vector>

namespace Tovik::Graphics {

class I2DDrawer;
class IDrawSurface;
class ISharedImageResource;

// One entry of an image catalog: an image and, optionally, the mouse mask that decides where the
// image reacts to the mouse. The entry owns both. GUI thread only.
class CImageElement {
public:
    // Takes ownership of both (the mask may be null).
    CImageElement(ISharedImageResource* image, I2DDrawer* mask);
    virtual ~CImageElement();

    CImageElement(const CImageElement&) = delete;
    CImageElement& operator=(const CImageElement&) = delete;

    // The part of the image with its corner at the destination.
    virtual void DrawPart(IDrawSurface& surface, const Geometry::Rectangle<double>& part,
                          const Geometry::Point<double>& destination) = 0;
    virtual void DrawPart(IDrawSurface& surface, const Core::C2DRectangle& part,
                          const Core::C2DPoint& destination) = 0;
    // The whole image with its origin at the point.
    virtual void DrawAt(IDrawSurface& surface, const Core::C2DPoint& point) = 0;

    ISharedImageResource* GetImage() const { return m_image.get(); }
    I2DDrawer* GetMask() const { return m_mask.get(); }

private:
    std::unique_ptr<ISharedImageResource> m_image;
    std::unique_ptr<I2DDrawer> m_mask;
};

// The entry that draws its image as it is, fully opaque (the image's own opacity applies).
class CNormalImageElement : public CImageElement {
public:
    using CImageElement::CImageElement;

    void DrawPart(IDrawSurface& surface, const Geometry::Rectangle<double>& part,
                  const Geometry::Point<double>& destination) override;
    void DrawPart(IDrawSurface& surface, const Core::C2DRectangle& part,
                  const Core::C2DPoint& destination) override;
    void DrawAt(IDrawSurface& surface, const Core::C2DPoint& point) override;
};

// The indexed images an image-showing graphics draws from (one picture, the frames of a knob,
// the states of a button). The catalog owns its entries. An index outside the catalog or an empty
// entry is answered, never an error: nothing is drawn, sizes are (0, 0), hit tests miss.
// GUI thread only; no locks.
class CImageCatalog {
public:
    explicit CImageCatalog(int count);
    virtual ~CImageCatalog();

    CImageCatalog(const CImageCatalog&) = delete;
    CImageCatalog& operator=(const CImageCatalog&) = delete;

    int GetImagesCount() const { return static_cast<int>(m_entries.size()); }

    // Replaces the entry by one that owns the image and the mask (null: none). At a bad index
    // the catalog does not take them, and they are deleted at once rather than leaked.
    void SetNormalImage(int index, ISharedImageResource* image, I2DDrawer* mask);

    Core::C2DSize GetImageSize(int index) const;
    // The entry's image, still owned by the catalog; null at a bad index or an empty entry.
    ISharedImageResource* GetImage(int index) const;
    void DrawImagePart(int index, IDrawSurface& surface, const Geometry::Rectangle<double>& part,
                       const Geometry::Point<double>& destination) const;
    void DrawImagePartAt(int index, IDrawSurface& surface, const Core::C2DRectangle& part,
                         const Core::C2DPoint& destination) const;
    // The image's own answer; true where there is no image (nothing to fade).
    bool SetImageOpacity(int index, double opacity) const;
    // True where there is no image.
    bool IsImageTransparent(int index) const;
    // The point lies in the image placed at the origin: inside its mask when it has one, else
    // inside its size.
    bool HitTestImage(int index, const Core::C2DPoint& point, const Core::C2DPoint& origin) const;
    // Both images exist and are drawn from the same native image.
    bool IsSameImage(int a, int b) const;

protected:
    // null at a bad index.
    CImageElement* GetEntry(int index) const;

    std::vector<std::unique_ptr<CImageElement>> m_entries;
};

// An image catalog whose number of entries can change.
class CDynamicImageCatalog : public CImageCatalog {
public:
    explicit CDynamicImageCatalog(int count = 0)
        : CImageCatalog(count) {}

    // Deletes the entries past the new count; keeps the others; new entries are empty.
    void SetImagesCount(int count);
};

} // namespace Tovik::Graphics
