#pragma once

#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageGraphics.h"

namespace Tovik::DataModel::GUIWidgets {

// A frame of any size drawn from nine images: the four corners at their natural size, the four
// edges and the centre repeated (or stretched) over the rest; each edge only along the frame,
// the centre both ways. Cells are numbered in reading order (0 top-left, 4 centre, 8
// bottom-right); missing images leave their cells empty. Cell edges that meet another cell are
// snapped to device pixels so that fractional display scales leave no seams. Owns the nine
// cells and their images. GUI thread only, no lock, never the audio thread.
class CImageGroupBoxGraphics : public Graphics::C2DGraphicsBase {
public:
    static constexpr int kCells = 9;

    CImageGroupBoxGraphics();

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // True only when every cell fades itself.
    bool SetOpacity(double opacity) override;
    // Lays the cells out over the new size.
    void SetSize(const Core::C2DSize& size) override;
    // Transparent where a cell is, and where missing cells leave gaps in a row or a column.
    bool IsTransparent() override;
    void ClipOutOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& offset,
                           const Core::C2DRectangle& clip) override;

    // Gives a cell its image and mouse mask (both owned from now on; null: none) and lays the
    // cells out again. A cell outside 0 to 8 deletes both at once.
    void SetImage(int cell, Graphics::ISharedImageResource* image, Graphics::I2DDrawer* mask);
    // How the edges and the centre fill their cells (CImageGraphics draw modes); the corners
    // always keep their natural size.
    void SetResizeMode(int mode);
    int GetResizeMode() const { return m_resizeMode; }

    const Graphics::CImageGraphics& GetCell(int cell) const { return m_cells[cell]; }
    Core::C2DPoint GetCellPosition(int cell) const { return m_positions[cell]; }

private:
    void Layout();

    Graphics::CImageGraphics m_cells[kCells];
    Core::C2DPoint m_positions[kCells];
    Core::C2DSize m_sizes[kCells];
    int m_resizeMode = Graphics::CImageGraphics::kDrawRepeat;
};

} // namespace Tovik::DataModel::GUIWidgets
