/*
 * Presents a text drawer as a graphics object whose text colour is looked up by widget state. A
 * state change reaches OnStateChanged, which hands the drawer the colour for that state, and the
 * drawer's redraw requests go out through ForwardInvalidate. Sizes travel both ways: SetSize
 * passes one down to the drawer, and OnDrawerSizeChanged takes the drawer's own changes back.
 */
#include "datamodel/guiwidgets/TextControlGraphics.h"

namespace Tovik::DataModel::GUIWidgets {

CTextControlGraphics::CTextControlGraphics(
    const Core::TIConstValue<const char*>& text,
    const Core::TIConstValue<PushableWidget::EStateValue>& state, bool autoSize)
    : m_drawer(text, autoSize)
    , m_invalidateForwarder(this, &CTextControlGraphics::ForwardInvalidate)
    , m_stateListener(this, &CTextControlGraphics::OnStateChanged)
    , m_sizeListener(this, &CTextControlGraphics::OnDrawerSizeChanged)
    , m_state(state) {
    m_drawer.GetInvalidateEvent().AppendListener(&m_invalidateForwarder);
    m_drawer.GetSizeChangedEvent().AppendListener(&m_sizeListener);
    m_state.GetValueChangedEvent().AppendListener(&m_stateListener);
    // The listeners only report later changes, so the drawer's present size and the present
    // state's colour are taken over here.
    SetSize(m_drawer.GetSize());
    OnStateChanged();
}

CTextControlGraphics::~CTextControlGraphics() {
    // The state outlives this object, so a listener left in its event would be called after its
    // destruction.
    m_state.GetValueChangedEvent().RemoveListener(&m_stateListener);
    m_drawer.GetSizeChangedEvent().RemoveListener(&m_sizeListener);
    m_drawer.GetInvalidateEvent().RemoveListener(&m_invalidateForwarder);
}

void CTextControlGraphics::Draw(Graphics::IDrawSurface& surface) {
    m_drawer.Draw(surface);
}

bool CTextControlGraphics::HitTest(const Core::C2DPoint& point) {
    return m_drawer.HitTest(point);
}

bool CTextControlGraphics::SetOpacity(double opacity) {
    return m_drawer.SetOpacity(opacity);
}

bool CTextControlGraphics::IsTransparent() {
    return m_drawer.IsTransparent();
}

void CTextControlGraphics::SetScale(double scale) {
    m_drawer.SetScale(scale);
}

void CTextControlGraphics::SetSize(const Core::C2DSize& size) {
    m_drawer.SetSize(size);
    C2DGraphicsBase::SetSize(size);
}

void CTextControlGraphics::SetStateTextColor(int state, const Core::CColor& color) {
    // An unchanged colour returns early and so causes no redraw.
    if (state < 0 || state >= kStatesCount || m_stateTextColors[state] == color)
        return;
    m_stateTextColors[state] = color;
    // Looks up the current state again, so a new colour for state 4 while state 2 is showing just
    // sets the colour of 2 once more.
    OnStateChanged();
}

Core::CColor CTextControlGraphics::GetStateTextColor(int state) const {
    // The range check also protects OnStateChanged, which passes the state's value in unchecked: a
    // value outside the array gives a default colour.
    return state >= 0 && state < kStatesCount ? m_stateTextColors[state] : Core::CColor();
}

void CTextControlGraphics::ForwardInvalidate(const Core::C2DRectangle& rectangle) {
    GetInvalidateEvent().Notify(rectangle);
}

void CTextControlGraphics::OnStateChanged() {
    m_drawer.SetTextColor(GetStateTextColor(m_state.GetValue()));
}

void CTextControlGraphics::OnDrawerSizeChanged() {
    // Calls the base version because this class's SetSize would send the size back to the drawer
    // that has just reported it.
    C2DGraphicsBase::SetSize(m_drawer.GetSize());
}

} // namespace Tovik::DataModel::GUIWidgets
