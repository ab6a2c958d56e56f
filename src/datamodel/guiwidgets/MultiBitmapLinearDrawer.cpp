/*
 * Draws a bar as four rectangles cut from two sets of images, on and off. ComputeSections splits
 * the bar into two margins with a filled and an unfilled part between them, and CatalogOf picks
 * the image set for each. Draw, HitTest and GetFilledRect compute the sections anew on each call,
 * so they agree with one another and no layout has to be refreshed after a setter.
 */
#include "datamodel/guiwidgets/MultiBitmapLinearDrawer.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

// Rounds to the nearest pixel, halves upwards: a length of 101 at ratio 0.5 gives 50.5 + 0.5 = 51.
int LinearFillLength(int length, float ratio) {
    // Single precision as the images were cut for; the truncation saturates at the int range.
    return Core::TruncateToPixel(static_cast<double>(static_cast<float>(length) * ratio + 0.5f));
}

template <class T>
void CMultiBitmapLinearDrawer::Store(T& member, T value) {
    // Setting the same value again requests no repaint.
    if (member == value)
        return;
    member = value;
    Invalidate();
}

void CMultiBitmapLinearDrawer::SetFillRatio(float ratio) {
    // The comparison is false for a NaN too, which therefore becomes 0. ComputeSections relies on
    // the limits: it tests the ratio for exactly 0 and exactly 1.
    Store(m_fillRatio, ratio > 0 ? std::min(ratio, 1.0f) : 0.0f);
}

void CMultiBitmapLinearDrawer::SetImageIndex(int index) {
    Store(m_imageIndex, index);
}

void CMultiBitmapLinearDrawer::SetReversed(bool reversed) {
    Store(m_reversed, reversed);
}

void CMultiBitmapLinearDrawer::SetHorizontal(bool horizontal) {
    Store(m_horizontal, horizontal);
}

void CMultiBitmapLinearDrawer::SetStartMargin(int margin) {
    Store(m_startMargin, margin);
}

void CMultiBitmapLinearDrawer::SetEndMargin(int margin) {
    Store(m_endMargin, margin);
}

// The start margin is at the left of a horizontal bar and at the bottom of a vertical one. For a
// width of 100, margins of 10 and a ratio of 0.25, the length is 80 and the fill 20, so the
// sections cover 0 to 10, 10 to 30, 30 to 90 and 90 to 100.
void CMultiBitmapLinearDrawer::ComputeSections(SSection (&sections)[kSections]) const {
    const Core::C2DSize size = GetSize();
    const int s = m_startMargin;
    const int e = m_endMargin;
    const float r = m_fillRatio;
    if (m_horizontal) {
        const int length = size.width - s - e;
        const int fill = LinearFillLength(length, r);
        // With an on image wider than the bar, a full fill shows the image's right-hand part.
        const auto& lit = m_reversed ? m_offImages : m_onImages;
        const int litWidth = lit.GetImageSize(m_imageIndex).width;
        // An image 120 wide on a bar 100 wide gives a shift of 20, so the filled part is read 20
        // pixels further right in the image than it is drawn.
        const int shift = std::max(0, litWidth - size.width);
        // The start margin lights as soon as the ratio leaves 0, even if the fill still rounds to
        // no pixels; the end margin lights only at exactly 1.
        sections[0] = {{0, 0, s, size.height}, r != 0};
        sections[1] = {{s, 0, fill, size.height}, true, shift};
        sections[2] = {{s + fill, 0, length - fill, size.height}, false};
        sections[3] = {{size.width - e, 0, e, size.height}, r == 1};
    } else {
        const int length = size.height - e - s;
        const int fill = LinearFillLength(length, r);
        // Listed from top to bottom, so the end margin comes first and the fill grows upwards: at
        // height 100 with margins of 10 and a ratio of 0.25 it covers rows 70 to 90.
        sections[0] = {{0, 0, size.width, e}, r == 1};
        sections[1] = {{0, e, size.width, length - fill}, false};
        sections[2] = {{0, e + length - fill, size.width, fill}, true};
        sections[3] = {{0, size.height - s, size.width, s}, r != 0};
    }
}

const Graphics::CDynamicImageCatalog&
CMultiBitmapLinearDrawer::CatalogOf(const SSection& section) const {
    // A reversed bar lights its sections with the off images and the rest with the on images.
    return section.lit != m_reversed ? m_onImages : m_offImages;
}

void CMultiBitmapLinearDrawer::Draw(Graphics::IDrawSurface& surface) {
    SSection sections[kSections];
    ComputeSections(sections);
    for (const SSection& section : sections) {
        const Core::C2DRectangle& rect = section.rect;
        // Empty sections and those that margins larger than the bar turn negative draw nothing.
        if (rect.width <= 0 || rect.height <= 0)
            continue;
        // Apart from the shift, a section is read from the same coordinates it is drawn at, so the
        // parts join into one continuous picture.
        const Core::C2DRectangle source(rect.x + section.sourceShift, rect.y, rect.width,
                                        rect.height);
        CatalogOf(section).DrawImagePartAt(m_imageIndex, surface, source, rect.GetPosition());
    }
}

bool CMultiBitmapLinearDrawer::HitTest(const Core::C2DPoint& point) {
    SSection sections[kSections];
    ComputeSections(sections);
    for (const SSection& section : sections) {
        const Core::C2DRectangle& rect = section.rect;
        // The right and bottom borders are excluded, so a point on the line between two sections
        // belongs to the second one only.
        if (point.x < rect.x || point.x >= rect.x + rect.width || point.y < rect.y ||
            point.y >= rect.y + rect.height)
            continue;
        // The point of the image that is shown there.
        return CatalogOf(section).HitTestImage(m_imageIndex, point,
                                               Core::C2DPoint(-section.sourceShift, 0));
    }
    return false;
}

bool CMultiBitmapLinearDrawer::SetOpacity(double opacity) {
    // Both results are taken before they are combined, so the on image gets the opacity even when
    // the off image returns false.
    const bool off = m_offImages.SetImageOpacity(m_imageIndex, opacity);
    const bool on = m_onImages.SetImageOpacity(m_imageIndex, opacity);
    return off && on;
}

bool CMultiBitmapLinearDrawer::IsTransparent() {
    return m_offImages.IsImageTransparent(m_imageIndex) ||
           m_onImages.IsImageTransparent(m_imageIndex);
}

Core::C2DSize CMultiBitmapLinearDrawer::GetMaxImageSize() const {
    Core::C2DSize largest;
    for (const Graphics::CImageCatalog* catalog : {&m_offImages, &m_onImages}) {
        for (int i = 0; i < catalog->GetImagesCount(); ++i) {
            const Core::C2DSize size = catalog->GetImageSize(i);
            largest.width = std::max(largest.width, size.width);
            largest.height = std::max(largest.height, size.height);
        }
    }
    return largest;
}

void CMultiBitmapLinearDrawer::FitSizeToImages() {
    SetSize(GetMaxImageSize());
}

Core::C2DRectangle CMultiBitmapLinearDrawer::GetFilledRect() const {
    SSection sections[kSections];
    ComputeSections(sections);
    Core::C2DRectangle covered;
    for (const SSection& section : sections) {
        // Compares which image set is shown, not whether the section is lit. In the example of
        // ComputeSections a reversed bar shows on images from 30 to 100, the unfilled part and the
        // end margin.
        if (&CatalogOf(section) == &m_onImages)
            covered = BoundingRectangle(covered, section.rect);
    }
    return covered;
}

// Empty rectangles are left out rather than merged, since an empty one at the origin would stretch
// the result to 0, 0. GetFilledRect depends on this when it starts from an empty rectangle.
Core::C2DRectangle BoundingRectangle(const Core::C2DRectangle& a, const Core::C2DRectangle& b) {
    const bool aEmpty = a.width <= 0 || a.height <= 0;
    const bool bEmpty = b.width <= 0 || b.height <= 0;
    if (aEmpty)
        return bEmpty ? Core::C2DRectangle() : b;
    if (bEmpty)
        return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

} // namespace Tovik::DataModel::GUIWidgets
