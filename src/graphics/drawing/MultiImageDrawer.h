#pragma once

#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageCatalog.h"

namespace Tovik::Graphics {

// Shows one image of its catalog at a time: the frames of image knobs, sliders, switches and
// meters. The owner fills the catalog, picks the index to show and sets the size (or fits it to
// the images). An index outside the catalog or an empty entry shows nothing and is never hit.
// GUI thread only.
class CMultiImageDrawer : public C2DGraphicsBase {
public:
    CMultiImageDrawer() = default;

    CDynamicImageCatalog& GetImageCatalog() { return m_catalog; }
    const CDynamicImageCatalog& GetImageCatalog() const { return m_catalog; }

    int GetCurrentImage() const { return m_currentImage; }
    void SetCurrentImage(int index);
    // The largest width and the largest height among the images; (0, 0) without images.
    Core::C2DSize GetMaxImageSize() const;
    void FitSizeToImages();

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

private:
    CDynamicImageCatalog m_catalog;
    int m_currentImage = 0;
};

} // namespace Tovik::Graphics
