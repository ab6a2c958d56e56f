#pragma once

#include "core/Command.h"
#include "layout/LayoutCell.h"

#include <utility>
#include <vector>

namespace Tovik::Layout {

// The base of the cells that hold children: margins, requested size, automatic width and
// height, the content's alignment inside the cell and the content size the subclass computes.
// UpdateLayout sizes the cell from its content on each automatic side and from the requested
// size on the other. The relayout command requests a layout of this cell; subclasses connect it
// to their children's options.
//
// GUI thread only, like every cell.
class CBaseGroupLayoutCell : public CLayoutCell, public virtual IGroupLayoutCell {
public:
    CBaseGroupLayoutCell(int hMargin, int vMargin);
    ~CBaseGroupLayoutCell() override = default;

    // Sets both automatic flags.
    virtual void SetAutoSize(bool autoSize);
    // Computes the content size from the displayed children; with updateChildren each child is
    // brought up to date first.
    virtual void ComputeContentSize(bool updateChildren) = 0;
    // The child's extent in this cell's coordinates (its size times its own scaling). With
    // update the child's layout runs first, and a side that a ratio sizes counts only with the
    // child's minimum, since placement gives it its length.
    virtual Core::C2DSize GetChildContribution(const CLayoutElement& element, bool update);

    void UpdateLayout() override;

    void SetAutoWidth(bool autoWidth) override;
    void SetAutoHeight(bool autoHeight) override;
    void SetCellSize(const Core::C2DSize& size) override;
    void SetCellWidth(int width) override;
    void SetCellHeight(int height) override;
    void SetInternalAlign(int hAlign, int vAlign) override;
    void SetHAlign(int align) override;
    int GetHAlign() const override { return m_hAlign; }
    void SetVAlign(int align) override;
    int GetVAlign() const override { return m_vAlign; }
    void SetHMargin(int margin) override;
    int GetHMargin() const override { return m_margins.x; }
    void SetVMargin(int margin) override;
    int GetVMargin() const override { return m_margins.y; }

    Core::C2DSize GetCellSize() const { return m_cellSize; }
    bool IsAutoWidth() const { return m_autoWidth; }
    bool IsAutoHeight() const { return m_autoHeight; }
    Core::C2DSize GetContentSize() const { return m_contentSize; }

protected:
    // The origin of a child placed at position (inside the inner box) when this cell sits at
    // origin with the effective scaling scale: the offset moves the content.
    Geometry::Point<double> GetChildPlacementPoint(const Geometry::Point<double>& origin,
                                                   const Core::C2DPoint& position,
                                                   double scale) const;
    void SetContentSize(const Core::C2DSize& size) { m_contentSize = size; }
    // Stores the requested size without asking for a layout (the caller is laying out).
    void StoreCellSize(const Core::C2DSize& size) { m_cellSize = size; }
    Core::ICommand* GetRelayoutCommand() { return &m_relayoutCommand; }
    // Takes the child just stored in element: parent link to its options copy, a layout request,
    // and this cell's listener on those options.
    void LinkChild(CLayoutElement& element);
    // Lets the child go: the listener leaves its options, its parent link is cleared when it
    // still points here (it pointed at the options copy that goes with the element), and an
    // owned child is deleted.
    void UnlinkChild(CLayoutElement& element);

private:
    void OnChildOptionsChanged() { RequestLayout(); }
    template <typename T>
    void SetAndRelayout(T& stored, T value);

    Core::TCommand<CBaseGroupLayoutCell> m_relayoutCommand;
    Core::C2DPoint m_margins;
    Core::C2DSize m_cellSize;
    int m_hAlign = Core::Align::kLeft;
    int m_vAlign = Core::Align::kTop;
    bool m_autoWidth = true;
    bool m_autoHeight = true;
    Core::C2DSize m_contentSize;
};

// Suspends the events of cells while their parent places them, so that listeners see each
// cell's final place and size once; the destructor resumes every cell whose events were on.
class CSuspendedCellEvents {
public:
    CSuspendedCellEvents() = default;
    ~CSuspendedCellEvents();
    CSuspendedCellEvents(const CSuspendedCellEvents&) = delete;
    CSuspendedCellEvents& operator=(const CSuspendedCellEvents&) = delete;

    void Reserve(std::size_t count) { m_cells.reserve(count); }
    void Suspend(ILayoutCell* cell);

private:
    std::vector<std::pair<ILayoutCell*, bool>> m_cells;
};

} // namespace Tovik::Layout
