#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

namespace Tovik::Graphics {

// A region of whole pixels: the area a paint message asks to redraw, held, clipped and tested.
// Used on the GUI thread that paints.
class ISimple2DRegion {
public:
    // (0, 0, 0, 0) when the box cannot be read or the region is empty.
    virtual Core::C2DRectangle GetBoundingBox() const = 0;
    virtual bool IsEmpty() const = 0;
    // A new region with the same area, owned by the caller.
    virtual ISimple2DRegion* Clone() const = 0;
    virtual void Intersect(const Core::C2DRectangle& rectangle) = 0;
    virtual void Offset(const Core::C2DPoint& offset) = 0;
    // The bounding box of the region's part within the rectangle; the region is unchanged.
    virtual Core::C2DRectangle GetIntersection(const Core::C2DRectangle& rectangle) const = 0;
    virtual ~ISimple2DRegion() = default;
};

// A region over a native region handle, which it owns and deletes.
class CSimple2DRegion : public ISimple2DRegion {
public:
    explicit CSimple2DRegion(const Core::C2DRectangle& rectangle);
    // Takes ownership of the handle.
    explicit CSimple2DRegion(Platform::Win::HRGN region);
    ~CSimple2DRegion() override;

    CSimple2DRegion(const CSimple2DRegion&) = delete;
    CSimple2DRegion& operator=(const CSimple2DRegion&) = delete;

    Core::C2DRectangle GetBoundingBox() const override;
    bool IsEmpty() const override;
    ISimple2DRegion* Clone() const override;
    void Intersect(const Core::C2DRectangle& rectangle) override;
    void Offset(const Core::C2DPoint& offset) override;
    Core::C2DRectangle GetIntersection(const Core::C2DRectangle& rectangle) const override;

    Platform::Win::HRGN GetSystemHandle() const { return m_region; }

private:
    Platform::Win::HRGN m_region;
    int m_owned;
};

} // namespace Tovik::Graphics
