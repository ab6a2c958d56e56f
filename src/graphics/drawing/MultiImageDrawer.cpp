/*
 * Draws, hit-tests and fades the catalog image that m_currentImage names by passing each call on
 * with that index. Switching images asks for a redraw but leaves the size alone, so an owner that
 * wants room for every image calls FitSizeToImages once the catalog is filled.
 */
#include "graphics/drawing/MultiImageDrawer.h"

#include <algorithm>

namespace Tovik::Graphics {

void CMultiImageDrawer::SetCurrentImage(int index) {
    if (index == m_currentImage)
        return;
    m_currentImage = index;
    Invalidate();
}

Core::C2DSize CMultiImageDrawer::GetMaxImageSize() const {
    Core::C2DSize largest;
    for (int i = 0; i < m_catalog.GetImagesCount(); ++i) {
        // Each side grows on its own, so the result may match no single image: 10 by 40 and 30 by
        // 20 give 30 by 40.
        const Core::C2DSize size = m_catalog.GetImageSize(i);
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    return largest;
}

void CMultiImageDrawer::FitSizeToImages() {
    SetSize(GetMaxImageSize());
}

void CMultiImageDrawer::Draw(IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    m_catalog.DrawImagePartAt(m_currentImage, surface,
                              Core::C2DRectangle(0, 0, size.width, size.height),
                              Core::C2DPoint(0, 0));
}

bool CMultiImageDrawer::HitTest(const Core::C2DPoint& point) {
    return m_catalog.HitTestImage(m_currentImage, point, Core::C2DPoint(0, 0));
}

bool CMultiImageDrawer::SetOpacity(double opacity) {
    return m_catalog.SetImageOpacity(m_currentImage, opacity);
}

bool CMultiImageDrawer::IsTransparent() {
    return m_catalog.IsImageTransparent(m_currentImage);
}

} // namespace Tovik::Graphics
