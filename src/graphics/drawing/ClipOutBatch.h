#pragma once

#include "graphics/drawing/IntegerGeometry.h"

#include <vector>

namespace Tovik::Graphics {

class IDrawSurface;

// Gathers the rectangles that IDrawSurface::ClipOutRectangle would take out of the surface's clip
// one at a time, and takes them out with one clip when applied: a clip narrowed once per opaque
// child costs cairo a clip intersection each, which made a full repaint's clipping dearer than
// the drawing it saved.
//
// While a batch is open on a surface (on this thread), ClipOutRectangle on that surface records
// instead of clipping. The surface's transform must not change while the batch is open. Batches
// nest: the innermost one open on a surface records. Not thread-safe; one thread.
class CClipOutBatch {
public:
    explicit CClipOutBatch(IDrawSurface& surface);
    CClipOutBatch(const CClipOutBatch&) = delete;
    CClipOutBatch& operator=(const CClipOutBatch&) = delete;
    // Applies what is still recorded.
    ~CClipOutBatch();

    // Takes every recorded rectangle out of the clip at once and closes the batch.
    void Apply();

    // The batch recording for the surface on this thread, or null.
    static CClipOutBatch* Active(const IDrawSurface& surface) noexcept;
    void Record(const Core::C2DRectangle& rectangle);

private:
    IDrawSurface& m_surface;
    CClipOutBatch* m_outer;
    std::vector<Core::C2DRectangle> m_holes;
    bool m_open = true;
};

} // namespace Tovik::Graphics
