/*
 * Shows and hit-tests one frame by sliding a frame-sized window along the current strip. Draw and
 * HitTest both place it at frame times strip length over frame count, worked out anew on each
 * call. The window's size is the one UpdateSize last set, so call UpdateSize again after changing
 * the catalog, the frame count or the orientation.
 */
#include "graphics/drawing/MultiFilmStripDrawer.h"

#include <algorithm>
#include <cstdint>

namespace Tovik::Graphics {

CMultiFilmStripDrawer::CMultiFilmStripDrawer() = default;

CMultiFilmStripDrawer::~CMultiFilmStripDrawer() = default;

void CMultiFilmStripDrawer::SetFrameCount(int count) {
    // Frames divide the strip: a count below 1 would divide by zero or flip the frames.
    m_frameCount = std::max(count, 1);
}

int CMultiFilmStripDrawer::GetStripLength() const {
    const Core::C2DSize size = m_catalog.GetImageSize(m_imageIndex);
    return m_vertical ? size.height : size.width;
}

void CMultiFilmStripDrawer::Draw(IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    Geometry::Rectangle<double> part(0, 0, size.width, size.height);
    // Multiplying before dividing keeps the fraction. With 128 frames on a length of 1000, frame
    // 127 starts at 992.19; a frame length first cut to 7 would put it at 889.
    const double offset = static_cast<double>(m_frame) * GetStripLength() / m_frameCount;
    if (m_vertical)
        part.y += offset;
    else
        part.x += offset;
    m_catalog.DrawImagePart(m_imageIndex, surface, part, Geometry::Point<double>(0, 0));
}

bool CMultiFilmStripDrawer::HitTest(const Core::C2DPoint& point) {
    const Core::C2DSize size = GetSize();
    // Checked before the shift, since a point beyond this frame would otherwise land on a
    // neighbouring one.
    if (point.x < 0 || point.y < 0 || point.x >= size.width || point.y >= size.height)
        return false;
    // In 64 bits, as in Draw: a frame times a strip's length passes the int range.
    const auto offset =
        static_cast<int>(static_cast<std::int64_t>(m_frame) * GetStripLength() / m_frameCount);
    Core::C2DPoint moved = point;
    if (m_vertical)
        moved.y += offset;
    else
        moved.x += offset;
    return m_catalog.HitTestImage(m_imageIndex, moved, Core::C2DPoint(0, 0));
}

bool CMultiFilmStripDrawer::SetOpacity(double opacity) {
    return m_catalog.SetImageOpacity(m_imageIndex, opacity);
}

bool CMultiFilmStripDrawer::IsTransparent() {
    return m_catalog.IsImageTransparent(m_imageIndex);
}

void CMultiFilmStripDrawer::SetImageIndex(int index) {
    if (index == m_imageIndex)
        return;
    // Compared while m_imageIndex still holds the old index; after the assignment it would compare
    // the new strip with itself.
    const bool sameImage = m_catalog.IsSameImage(index, m_imageIndex);
    m_imageIndex = index;
    if (!sameImage)
        Invalidate();
}

void CMultiFilmStripDrawer::SetFrame(int frame) {
    if (frame == m_frame)
        return;
    m_frame = frame;
    Invalidate();
}

void CMultiFilmStripDrawer::UpdateSize() {
    Core::C2DSize largest;
    for (int i = 0; i < m_catalog.GetImagesCount(); ++i) {
        const Core::C2DSize size = m_catalog.GetImageSize(i);
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    // Only the side along the frames is divided, rounding down: a length of 100 with 3 frames
    // gives 33.
    if (m_vertical)
        largest.height /= m_frameCount;
    else
        largest.width /= m_frameCount;
    SetSize(largest);
}

int CMultiFilmStripDrawer::FrameOfPosition(double position, int frameCount) {
    // The cast cuts the fraction, so adding 0.5 rounds: position 0.5 of 128 frames gives 63.5 +
    // 0.5, frame 64.
    return static_cast<int>(position * (std::max(frameCount, 1) - 1) + 0.5);
}

} // namespace Tovik::Graphics
