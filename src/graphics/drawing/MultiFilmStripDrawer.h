#pragma once

#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageCatalog.h"

namespace Tovik::Graphics {

// Draws one frame of a film strip: an image of N frames of equal size side by side (horizontal)
// or one above the other (vertical). The catalog holds one strip per visual state of the widget;
// the drawer shows the strip of the image index and the frame of the frame index, at the size
// of one frame. The owning widget fills the catalog, sets the frame count and the orientation,
// then calls UpdateSize. GUI thread of its window only.
class CMultiFilmStripDrawer : public C2DGraphicsBase {
public:
    CMultiFilmStripDrawer();
    ~CMultiFilmStripDrawer() override;

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // The strip's own answer: false when the caller must fade it through a buffer.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

    CDynamicImageCatalog& GetCatalog() { return m_catalog; }
    // The frames in every strip; a count below 1 counts as 1.
    void SetFrameCount(int count);
    int GetFrameCount() const { return m_frameCount; }
    // True: frames stacked top to bottom; false: left to right.
    void SetVertical(bool vertical) { m_vertical = vertical; }
    // Redraws unless both strips show the same native image.
    void SetImageIndex(int index);
    int GetImageIndex() const { return m_imageIndex; }
    void SetFrame(int frame);
    int GetFrame() const { return m_frame; }
    // One frame of the largest width and the largest height of the strips.
    void UpdateSize();

    // The frame that shows a normalised position (0 to 1) in a strip of that many frames,
    // rounded to the nearest (halves up).
    static int FrameOfPosition(double position, int frameCount);

private:
    // The strip's length along its frames.
    int GetStripLength() const;

    CDynamicImageCatalog m_catalog;
    int m_frameCount = 1;
    bool m_vertical = true;
    int m_imageIndex = 0;
    int m_frame = 0;
};

} // namespace Tovik::Graphics
