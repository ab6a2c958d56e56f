/*
 * Keeps one table of cell positions and sizes, and draws, hit-tests and clips nine images through
 * it. Layout derives the table from the images' natural sizes and the box size, so SetImage and
 * SetSize both run it, while Draw, HitTest and ClipOutOpaqueArea only read it. The resize mode
 * affects how the middle cells are painted but not where they lie, so changing it needs a repaint
 * and no new layout. IsTransparent is worked out from the images on each call and decides whether
 * ClipOutOpaqueArea may treat the box cell by cell.
 */
#include "datamodel/guiwidgets/ImageGroupBoxGraphics.h"

#include "graphics/drawing/DrawSurface.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

namespace {

using Graphics::CImageGraphics;

constexpr int kTop = CImageGraphics::kEdgeTop;
constexpr int kLeft = CImageGraphics::kEdgeLeft;
constexpr int kBottom = CImageGraphics::kEdgeBottom;
constexpr int kRight = CImageGraphics::kEdgeRight;

// Every edge that meets another cell is snapped; the frame's outer edges are not.
constexpr int kSnappedEdges[CImageGroupBoxGraphics::kCells] = {
    kBottom | kRight,        kLeft | kBottom | kRight,        kLeft | kBottom,
    kTop | kBottom | kRight, kTop | kLeft | kBottom | kRight, kTop | kLeft | kBottom,
    kTop | kRight,           kTop | kLeft | kRight,           kTop | kLeft,
};

// The edges and the centre, which take the resize mode.
constexpr int kResizedCells[] = {1, 7, 3, 5, 4};

// Judged by size alone: a width or height of zero is enough, since such an image covers no pixels.
bool IsMissing(const CImageGraphics& cell) {
    const Core::C2DSize size = cell.GetImageSize();
    return size.width <= 0 || size.height <= 0;
}

} // namespace

CImageGroupBoxGraphics::CImageGroupBoxGraphics() {
    for (int i = 0; i < kCells; ++i)
        m_cells[i].SetPixelAlignment(kSnappedEdges[i]);
    // The mode equals the member's initial value, so no repaint is requested, but the five resized
    // cells still receive it. This is why SetResizeMode hands the mode on even when it has not
    // changed.
    SetResizeMode(CImageGraphics::kDrawRepeat);
}

void CImageGroupBoxGraphics::SetImage(int cell, Graphics::ISharedImageResource* image,
                                      Graphics::I2DDrawer* mask) {
    if (cell < 0 || cell >= kCells) {
        delete image;
        delete mask;
        return;
    }
    m_cells[cell].SetImage(image, mask);
    // The natural sizes place the cells: a new image moves its neighbours.
    Layout();
    Invalidate();
}

void CImageGroupBoxGraphics::SetResizeMode(int mode) {
    const bool changed = mode != m_resizeMode;
    m_resizeMode = mode;
    for (const int cell : kResizedCells)
        m_cells[cell].SetDrawMode(mode);
    if (changed)
        Invalidate();
}

void CImageGroupBoxGraphics::SetSize(const Core::C2DSize& size) {
    // The base class goes first because Layout reads the new size back through GetSize.
    C2DGraphicsBase::SetSize(size);
    Layout();
}

// Corners and edges take their thickness from their own images. In a box 100 wide with corners 10
// wide, cell 1 starts at x = 10 and gets 100 - 10 - 10 = 80 pixels, and cell 2 starts at x = 90.
void CImageGroupBoxGraphics::Layout() {
    const Core::C2DSize size = GetSize();
    const int w = size.width;
    const int h = size.height;
    Core::C2DSize n[kCells];
    for (int i = 0; i < kCells; ++i)
        n[i] = m_cells[i].GetImageSize();

    m_positions[0] = {0, 0};
    m_positions[1] = {n[0].width, 0};
    m_positions[2] = {w - n[2].width, 0};
    m_positions[3] = {0, n[0].height};
    // The centre starts where the left and top edge images end, not at the corner's size, so thin
    // edges between large corners leave it more room.
    m_positions[4] = {n[3].width, n[1].height};
    m_positions[5] = {w - n[5].width, n[2].height};
    m_positions[6] = {0, h - n[6].height};
    m_positions[7] = {n[6].width, h - n[7].height};
    m_positions[8] = {w - n[8].width, h - n[8].height};

    // A box smaller than its corners leaves the edges and the centre empty, never negative.
    for (int i = 0; i < kCells; ++i)
        m_sizes[i] = n[i];
    // At a width of 15 with corners 10 wide the difference is -5, so the top edge gets 0. The
    // corners keep their size and overlap: the right one then starts at x = 5.
    m_sizes[1].width = std::max(w - n[0].width - n[2].width, 0);
    m_sizes[3].height = std::max(h - n[0].height - n[6].height, 0);
    m_sizes[5].height = std::max(h - n[2].height - n[8].height, 0);
    m_sizes[7].width = std::max(w - n[6].width - n[8].width, 0);
    m_sizes[4] = {std::max(w - n[3].width - n[5].width, 0),
                  std::max(h - n[1].height - n[7].height, 0)};

    for (int i = 0; i < kCells; ++i) {
        CImageGraphics& cell = m_cells[i];
        cell.SetSize(m_sizes[i]);
        // Outside the middle column and row a cell fits its extent along the frame's edge: the
        // edges repeat or stretch only along the frame.
        cell.SetStretchHorizontally(i % 3 != 1 && m_sizes[i].width == n[i].width);
        // As a result the corners fit both ways, cells 1 and 7 only vertically, cells 3 and 5 only
        // horizontally and the centre neither way.
        cell.SetStretchVertically(i / 3 != 1 && m_sizes[i].height == n[i].height);
    }
}

void CImageGroupBoxGraphics::Draw(Graphics::IDrawSurface& surface) {
    for (int i = 0; i < kCells; ++i) {
        // Saved and restored per cell, so each translation starts from the box's own origin
        // instead of adding to the previous cell's.
        surface.SaveState();
        surface.GetTransform().Translate(m_positions[i].x, m_positions[i].y);
        m_cells[i].Draw(surface);
        surface.RestoreState();
    }
}

bool CImageGroupBoxGraphics::HitTest(const Core::C2DPoint& point) {
    for (int i = 0; i < kCells; ++i) {
        const Core::C2DPoint local(point.x - m_positions[i].x, point.y - m_positions[i].y);
        // A repeated image would answer for points past its cell too.
        if (local.x < 0 || local.y < 0 || local.x >= m_sizes[i].width ||
            local.y >= m_sizes[i].height)
            continue;
        // A miss here does not end the search: in a box smaller than its corners, cells overlap
        // and a later one may still answer.
        if (m_cells[i].HitTest(local))
            return true;
    }
    return false;
}

bool CImageGroupBoxGraphics::SetOpacity(double opacity) {
    bool all = true;
    // The call stands before the && so that a cell still gets the opacity after an earlier one has
    // returned false.
    for (CImageGraphics& cell : m_cells)
        all = cell.SetOpacity(opacity) && all;
    return all;
}

bool CImageGroupBoxGraphics::IsTransparent() {
    bool missing[kCells];
    int missingCount = 0;
    for (int i = 0; i < kCells; ++i) {
        missing[i] = IsMissing(m_cells[i]);
        missingCount += missing[i] ? 1 : 0;
        // A missing cell answers transparent for nothing: only the gaps it leaves count.
        if (!missing[i] && m_cells[i].IsTransparent())
            return true;
    }
    if (missingCount == kCells)
        return true;
    // The centre alone fills the whole box.
    if (missingCount == kCells - 1 && !missing[4])
        return false;
    // A row or column that mixes present and missing cells has a hole. With only cell 2 missing,
    // row 0 counts 1 and the answer is true; with none missing, all counts are 0 and the box is
    // opaque.
    for (int k = 0; k < 3; ++k) {
        const int row[3] = {3 * k, 3 * k + 1, 3 * k + 2};
        const int column[3] = {k, k + 3, k + 6};
        for (const int* line : {row, column}) {
            const int lineMissing = (missing[line[0]] ? 1 : 0) + (missing[line[1]] ? 1 : 0) +
                                    (missing[line[2]] ? 1 : 0);
            if (lineMissing != 0 && lineMissing != 3)
                return true;
        }
    }
    return false;
}

void CImageGroupBoxGraphics::ClipOutOpaqueArea(Graphics::IDrawSurface& surface,
                                               const Core::C2DPoint& offset,
                                               const Core::C2DRectangle& clip) {
    if (!IsTransparent()) {
        C2DGraphicsBase::ClipOutOpaqueArea(surface, offset, clip);
        return;
    }
    // Both rectangles are in the surface's coordinates. If they share no whole pixel the cells
    // have nothing to cut out.
    const Core::C2DRectangle covered =
        Core::C2DRectangle::Intersection(Core::C2DRectangle(offset, GetSize()), clip);
    if (covered.width < 1 || covered.height < 1)
        return;
    // Ends early once the clip is empty, as no later cell could remove more from it.
    for (int i = 0; i < kCells && !surface.IsClipEmpty(); ++i)
        m_cells[i].ClipOutOpaqueArea(
            surface, Core::C2DPoint(offset.x + m_positions[i].x, offset.y + m_positions[i].y),
            clip);
}

} // namespace Tovik::DataModel::GUIWidgets
