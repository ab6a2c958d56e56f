#pragma once

#include "datamodel/guiwidgets/ColorMapGraphicsBase.h"
#include "graphics/drawing/Bitmap.h"

namespace Tovik::DataModel::Controls {
class ISurfaceViewer;
} // namespace Tovik::DataModel::Controls

namespace Tovik::DataModel::GUIWidgets {

// Draws the surface of a surface viewer as a colour map: the point of a pixel gives the two
// arguments (horizontally x to the right and y upward; vertically x upward and y to the right)
// and the colour range turns the clipped z position into its colour. The surface is evaluated on
// a grid (samples per pixel along a continuous axis, one sample per visible position along a
// discrete one) into a 32-bit bitmap, which is stretched over the graphics with bilinear
// filtering; a paint evaluates only the samples its clip shows. Redraws when the viewer changes
// and when a drawing property changes.
//
// Borrows the viewer, which must outlive it. GUI thread only.
class CGUISurfaceColorMapDrawer : public CColorMapGraphicsBase {
public:
    explicit CGUISurfaceColorMapDrawer(Controls::ISurfaceViewer& viewer);
    ~CGUISurfaceColorMapDrawer() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    // Transparent only while the grid is empty (nothing is drawn) or the opacity is below 1.
    bool IsTransparent() override;

    // 0 horizontal, 1 vertical (the axes exchanged).
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_orientation; }

private:
    // Columns and rows of the bitmap.
    Core::C2DSize GetGridSize() const;
    void Redraw() { Invalidate(); }

    Controls::ISurfaceViewer& m_viewer;
    Graphics::CDIBBitmap m_bitmap{Core::C2DSize(0, 0), 32};
    Core::TCommand<CGUISurfaceColorMapDrawer> m_redrawCommand;
    int m_orientation = 0;
};

} // namespace Tovik::DataModel::GUIWidgets
