/*
 * Wraps a GDI region and answers questions about it through bounding boxes. Intersect and Offset
 * change the held region in place, while Clone and GetIntersection work on a region of their own.
 */
#include "graphics/drawing/Region.h"

#include "win/Gdi.h"

namespace Tovik::Graphics {

namespace Win = Platform::Win;

namespace {

Win::HRGN CreateRectangleRegion(const Core::C2DRectangle& r) {
    // GDI takes edges, not sizes, and leaves out the right and bottom ones: x 5 with width 10
    // covers pixels 5 to 14.
    return Win::CreateRectRgn(r.x, r.y, r.x + r.width, r.y + r.height);
}

Core::C2DRectangle BoxOf(Win::HRGN region) {
    Win::RECT box{};
    // GetRgnBox returns 0 on failure; an empty region succeeds with a box of zeros.
    if (region == nullptr || Win::GetRgnBox(region, &box) == 0)
        return {};
    return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}

} // namespace

CSimple2DRegion::CSimple2DRegion(const Core::C2DRectangle& rectangle)
    : m_region(CreateRectangleRegion(rectangle))
    , m_owned(1) {}

CSimple2DRegion::CSimple2DRegion(Win::HRGN region)
    : m_region(region)
    , m_owned(1) {}

CSimple2DRegion::~CSimple2DRegion() {
    if (m_owned != 0 && m_region != nullptr)
        Win::DeleteObject(m_region);
}

Core::C2DRectangle CSimple2DRegion::GetBoundingBox() const {
    return BoxOf(m_region);
}

bool CSimple2DRegion::IsEmpty() const {
    const Core::C2DRectangle box = GetBoundingBox();
    return box.width == 0 || box.height == 0;
}

ISimple2DRegion* CSimple2DRegion::Clone() const {
    // CombineRgn needs an existing destination region, so the clone starts empty and is then
    // overwritten.
    auto* clone = new CSimple2DRegion(Core::C2DRectangle());
    Win::CombineRgn(clone->m_region, m_region, nullptr, Win::RGN_COPY);
    return clone;
}

void CSimple2DRegion::Intersect(const Core::C2DRectangle& rectangle) {
    Win::HRGN other = CreateRectangleRegion(rectangle);
    Win::CombineRgn(m_region, m_region, other, Win::RGN_AND);
    Win::DeleteObject(other);
}

void CSimple2DRegion::Offset(const Core::C2DPoint& offset) {
    Win::OffsetRgn(m_region, offset.x, offset.y);
}

Core::C2DRectangle CSimple2DRegion::GetIntersection(const Core::C2DRectangle& rectangle) const {
    Win::HRGN part = CreateRectangleRegion(rectangle);
    // The temporary region is both source and destination, so m_region is only read. A region (0,
    // 0, 10, 10) and a rectangle (5, 5, 20, 20) give (5, 5, 5, 5).
    Win::CombineRgn(part, part, m_region, Win::RGN_AND);
    const Core::C2DRectangle box = BoxOf(part);
    Win::DeleteObject(part);
    return box;
}

} // namespace Tovik::Graphics
