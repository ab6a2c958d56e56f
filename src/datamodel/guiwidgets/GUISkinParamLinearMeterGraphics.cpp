/*
 * Lays out and draws a bar with a thumb on its fill edge, and turns position and state changes
 * into small redraw requests. The two resolved centres and the bar's margins give the thumb's
 * overhang, and the bar offset, thumb position and total size follow from it, so these formulas
 * must change together. Drawing, hit testing and redrawing take their places from the same
 * functions, which compute them anew on each call.
 */
#include "datamodel/guiwidgets/GUISkinParamLinearMeterGraphics.h"

#include "graphics/drawing/DrawSurface.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

namespace {

bool IsEmpty(const Core::C2DRectangle& rect) {
    return rect.width <= 0 || rect.height <= 0;
}

Core::C2DRectangle Moved(Core::C2DRectangle rect, const Core::C2DPoint& offset) {
    rect.x += offset.x;
    rect.y += offset.y;
    return rect;
}

// -1 stands for the middle of the length.
int ResolveCenter(int center, int length) {
    // Rounds down for an even length: 21 gives 10, 20 gives 9. A length of 0 gives 0, since
    // integer division truncates -1 / 2 towards zero.
    return center == -1 ? (length - 1) / 2 : center;
}

} // namespace

// One position command serves two events, as its handler reads both the position and the reverse
// flag. Neither position nor state is applied here: OnStateChanged needs StateToImageIndex, which
// is pure virtual and cannot reach a derived class until this constructor has finished.
template <class TStateValue, int N, class TWidgetState>
TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::TGUISkinParamLinearMeterGraphics(
    Controls::IParamViewer& viewer, const Core::TIConstValue<TWidgetState>& state)
    : m_viewer(viewer)
    , m_state(state)
    , m_positionCommand(this, &TGUISkinParamLinearMeterGraphics::OnPositionChanged)
    , m_stateCommand(this, &TGUISkinParamLinearMeterGraphics::OnStateChanged)
    , m_partCommand(this, &TGUISkinParamLinearMeterGraphics::OnPartInvalidated) {
    m_bar.GetOffImages().SetImagesCount(N);
    m_bar.GetOnImages().SetImagesCount(N);
    m_thumb.GetImageCatalog().SetImagesCount(N);
    m_viewer.GetPositionChangedEvent().AppendListener(&m_positionCommand);
    m_viewer.GetReverseChangedEvent().AppendListener(&m_positionCommand);
    m_state.GetValueChangedEvent().AppendListener(&m_stateCommand);
    m_bar.GetInvalidateEvent().AppendListener(&m_partCommand);
    m_thumb.GetInvalidateEvent().AppendListener(&m_partCommand);
}

// The viewer and the state outlive this object and must not keep pointers to its commands. The bar
// and the thumb must let go here too: the commands are declared after them and so are destroyed
// first.
template <class TStateValue, int N, class TWidgetState>
TGUISkinParamLinearMeterGraphics<TStateValue, N,
                                 TWidgetState>::~TGUISkinParamLinearMeterGraphics() {
    m_thumb.GetInvalidateEvent().RemoveListener(&m_partCommand);
    m_bar.GetInvalidateEvent().RemoveListener(&m_partCommand);
    m_state.GetValueChangedEvent().RemoveListener(&m_stateCommand);
    m_viewer.GetReverseChangedEvent().RemoveListener(&m_positionCommand);
    m_viewer.GetPositionChangedEvent().RemoveListener(&m_positionCommand);
}

template <class TStateValue, int N, class TWidgetState>
Core::C2DPoint
TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::ResolvedBarCenter() const {
    const Core::C2DSize size = m_bar.GetSize();
    return {ResolveCenter(m_barCenter.x, size.width), ResolveCenter(m_barCenter.y, size.height)};
}

// Resolved against the largest image, not the current one, so a state with a smaller image does
// not shift the centre.
template <class TStateValue, int N, class TWidgetState>
Core::C2DPoint
TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::ResolvedThumbCenter() const {
    const Core::C2DSize size = m_thumb.GetMaxImageSize();
    return {ResolveCenter(m_thumbCenter.x, size.width),
            ResolveCenter(m_thumbCenter.y, size.height)};
}

// Counts only what the margins do not absorb. A thumb 21 wide with its centre at 10, on a
// horizontal bar with margins of 4, gives 10 - 4 = 6 before and 21 - 10 - 1 - 4 = 6 after.
template <class TStateValue, int N, class TWidgetState>
typename TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::SOverhang
TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::ThumbOverhang() const {
    const Core::C2DSize thumb = m_thumb.GetMaxImageSize();
    const Core::C2DPoint c = ResolvedThumbCenter();
    const int s = m_bar.GetStartMargin();
    const int e = m_bar.GetEndMargin();
    SOverhang overhang;
    // Without a thumb image there is nothing to leave room for, wherever its centre was put.
    if (m_bar.IsHorizontal()) {
        if (thumb.width != 0)
            overhang = {std::max(c.x - s, 0), std::max(thumb.width - c.x - 1 - e, 0)};
    } else if (thumb.height != 0) {
        // Top first: the end of a vertical bar is at the top.
        overhang = {std::max(c.y - e, 0), std::max(thumb.height - c.y - 1 - s, 0)};
    }
    return overhang;
}

// Across the bar, the part with the smaller centre coordinate moves until both centres meet. With
// b.y = 4 and c.y = 10 a horizontal bar goes 6 down, while GetThumbPosition leaves the thumb at y
// = 0.
template <class TStateValue, int N, class TWidgetState>
Core::C2DPoint
TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::GetBarOffset() const {
    const Core::C2DPoint b = ResolvedBarCenter();
    const Core::C2DPoint c = ResolvedThumbCenter();
    const int along = ThumbOverhang().before;
    if (m_bar.IsHorizontal())
        return {along, std::max(c.y, b.y) - b.y};
    return {std::max(c.x, b.x) - b.x, along};
}

// On a horizontal bar 100 wide with margins of 4, a thumb 21 wide centred at 10 can travel 100 - 4
// - 4 - 1 = 91 pixels. At travel 0 its x is 4 + 0 - 10 + 6 = 0; at 91 it is 91, so it ends at 112,
// the width ComputeSize returns.
template <class TStateValue, int N, class TWidgetState>
Core::C2DPoint
TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::GetThumbPosition() const {
    const Core::C2DPoint b = ResolvedBarCenter();
    const Core::C2DPoint c = ResolvedThumbCenter();
    const Core::C2DPoint offset = GetBarOffset();
    const Core::C2DSize bar = m_bar.GetSize();
    const int s = m_bar.GetStartMargin();
    const int e = m_bar.GetEndMargin();
    const float r = m_bar.GetFillRatio();
    // The thumb centre travels between the margins, one pixel short of the far edge.
    if (m_bar.IsHorizontal())
        return {s + LinearFillLength(bar.width - s - e - 1, r) - c.x + offset.x,
                std::max(b.y, c.y) - c.y};
    // The end of a vertical bar is at the top while y grows downwards, hence the end margin and
    // the inverted ratio.
    return {std::max(b.x, c.x) - c.x,
            e + LinearFillLength(bar.height - s - e - 1, 1 - r) - c.y + offset.y};
}

// Across the bar, adds the larger reach before the shared centre line to the larger reach from it
// on: a bar 9 high centred at 4 and a thumb 21 high centred at 10 give 10 + max(5, 11) = 21.
template <class TStateValue, int N, class TWidgetState>
Core::C2DSize TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::ComputeSize() const {
    const Core::C2DPoint b = ResolvedBarCenter();
    const Core::C2DPoint c = ResolvedThumbCenter();
    const Core::C2DSize bar = m_bar.GetSize();
    const Core::C2DSize thumb = m_thumb.GetMaxImageSize();
    const SOverhang overhang = ThumbOverhang();
    if (m_bar.IsHorizontal())
        return {bar.width + overhang.before + overhang.after,
                std::max(b.y, c.y) + std::max(bar.height - b.y, thumb.height - c.y)};
    return {std::max(b.x, c.x) + std::max(bar.width - b.x, thumb.width - c.x),
            bar.height + overhang.before + overhang.after};
}

template <class TStateValue, int N, class TWidgetState>
void TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::SetSize(
    const Core::C2DSize& size) {
    C2DGraphicsBase::SetSize(size);
    // Read back from the base class, so that the bar is fitted to the size actually stored.
    const Core::C2DSize own = GetSize();
    const SOverhang overhang = ThumbOverhang();
    // Only the length along the bar changes. A width of 112 with overhangs of 6 leaves 100; one
    // smaller than the overhangs gives 0, not a negative length.
    Core::C2DSize bar = m_bar.GetSize();
    if (m_bar.IsHorizontal())
        bar.width = std::max(own.width - overhang.before - overhang.after, 0);
    else
        bar.height = std::max(own.height - overhang.before - overhang.after, 0);
    m_bar.SetSize(bar);
}

template <class TStateValue, int N, class TWidgetState>
void TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::Draw(
    Graphics::IDrawSurface& surface) {
    Graphics::IDrawTransform& transform = surface.GetTransform();
    const Core::C2DPoint bar = GetBarOffset();
    transform.Translate(bar.x, bar.y);
    m_bar.Draw(surface);
    // Undone before the thumb is placed, because the thumb's position already includes the bar
    // offset.
    transform.Translate(-bar.x, -bar.y);
    const Core::C2DPoint thumb = GetThumbPosition();
    transform.Translate(thumb.x, thumb.y);
    m_thumb.Draw(surface);
    transform.Translate(-thumb.x, -thumb.y);
}

template <class TStateValue, int N, class TWidgetState>
bool TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::HitTest(
    const Core::C2DPoint& point) {
    const Core::C2DPoint bar = GetBarOffset();
    if (m_bar.HitTest({point.x - bar.x, point.y - bar.y}))
        return true;
    const Core::C2DPoint thumb = GetThumbPosition();
    return m_thumb.HitTest({point.x - thumb.x, point.y - thumb.y});
}

template <class TStateValue, int N, class TWidgetState>
bool TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::SetOpacity(double) {
    return false;
}

template <class TStateValue, int N, class TWidgetState>
bool TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::IsTransparent() {
    if (m_bar.IsTransparent())
        return true;
    // The thumb's overhang leaves part of the area uncovered.
    const Core::C2DSize all = ComputeSize();
    const Core::C2DSize bar = m_bar.GetSize();
    // A thumb that is only taller than a horizontal bar counts too: 21 rows centred on a bar of 9
    // leave 6 uncovered above and 6 below.
    return all.width > bar.width || all.height > bar.height;
}

// Takes the largest image size, so one rectangle covers the thumb in whichever state it is shown.
template <class TStateValue, int N, class TWidgetState>
Core::C2DRectangle
TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::ThumbRect() const {
    return {GetThumbPosition(), m_thumb.GetMaxImageSize()};
}

template <class TStateValue, int N, class TWidgetState>
void TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::Redraw(
    const Core::C2DRectangle& rect) {
    if (!IsEmpty(rect))
        GetInvalidateEvent().Notify(rect);
}

template <class TStateValue, int N, class TWidgetState>
void TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::OnPositionChanged() {
    // The thumb's old place and the old fill must be taken before the bar changes, as both are
    // computed from its current values.
    Redraw(ThumbRect());
    const Core::C2DRectangle oldFilled = m_bar.GetFilledRect();
    const bool oldReversed = m_bar.IsReversed();
    m_updating = true;
    m_bar.SetFillRatio(static_cast<float>(m_viewer.GetPosition()));
    m_bar.SetReversed(m_viewer.IsReversed());
    m_updating = false;
    Redraw(ThumbRect());
    const Core::C2DPoint offset = GetBarOffset();
    // With another direction the two fills no longer start at the same end, so the band below
    // would not hold and the whole bar is redrawn.
    if (oldReversed != m_bar.IsReversed()) {
        Redraw({offset, m_bar.GetSize()});
        return;
    }
    const Core::C2DRectangle newFilled = m_bar.GetFilledRect();
    if (newFilled == oldFilled)
        return;
    // Both rectangles grow from the same end: what lies in one only is a band past the shorter.
    Core::C2DRectangle band = BoundingRectangle(oldFilled, newFilled);
    // A fill going from 40 to 55 pixels has bounds of 55 and an intersection of 40, which leaves a
    // band of 15. With one fill empty there is no common part to take off.
    if (!IsEmpty(oldFilled) && !IsEmpty(newFilled))
        band.Subtract(Core::C2DRectangle::Intersection(oldFilled, newFilled));
    Redraw(Moved(band, offset));
}

template <class TStateValue, int N, class TWidgetState>
void TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::OnStateChanged() {
    const int index = StateToImageIndex(m_state.GetValue());
    m_updating = true;
    m_bar.SetImageIndex(index);
    m_thumb.SetCurrentImage(index);
    m_updating = false;
    // One thumb rectangle is enough here, since a new state changes the image but not the fill.
    Redraw(ThumbRect());
    Redraw({GetBarOffset(), m_bar.GetSize()});
}

// The flag holds this back while OnPositionChanged and OnStateChanged set the parts, as both send
// smaller rectangles of their own.
template <class TStateValue, int N, class TWidgetState>
void TGUISkinParamLinearMeterGraphics<TStateValue, N, TWidgetState>::OnPartInvalidated(
    const Core::C2DRectangle&) {
    // A change of the bar's layout (orientation, margins) moves everything.
    if (!m_updating)
        Invalidate();
}

// The member bodies are in this source file, so another combination of arguments needs its own
// instantiation here and an extern declaration in the header.
template class TGUISkinParamLinearMeterGraphics<InactiveWidget::EStateValue, 2,
                                                GUI::IWidgetBase::EWidgetState>;
template class TGUISkinParamLinearMeterGraphics<GUI::IWidgetBase::EWidgetState, 4,
                                                GUI::IWidgetBase::EWidgetState>;

} // namespace Tovik::DataModel::GUIWidgets
