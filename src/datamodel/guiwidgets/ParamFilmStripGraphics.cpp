/*
 * Turns changes of the viewer's position and of the widget's state into a frame and an image index
 * for the drawer, both through the one handler OnUpdate. Painting, hit tests and opacity go
 * straight to the drawer, and its invalidations come back out as this object's own event. The
 * frame count is held here, in the drawer and as the viewer's positions, so a change has to go
 * through SetImagesCount to keep the three in step.
 */
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"

#include "graphics/drawing/SharedImageResource.h"

#include <algorithm>

namespace Tovik::DataModel::GUIWidgets {

CParamFilmStripGraphics::CParamFilmStripGraphics(
    Controls::IParamViewer& viewer, const Core::TIConstValue<PushableWidget::EStateValue>& state,
    int stateSlots)
    : m_viewer(viewer)
    , m_pushableState(&state)
    , m_stateEvents(state)
    , m_stateSlots(stateSlots)
    , m_updateCommand(this, &CParamFilmStripGraphics::OnUpdate)
    , m_invalidateForwarder(this, &CParamFilmStripGraphics::ForwardInvalidate) {
    Listen();
}

CParamFilmStripGraphics::CParamFilmStripGraphics(
    Controls::IParamViewer& viewer, const Core::TIConstValue<InactiveWidget::EStateValue>& state,
    int stateSlots)
    : m_viewer(viewer)
    , m_inactiveState(&state)
    , m_stateEvents(state)
    , m_stateSlots(stateSlots)
    , m_updateCommand(this, &CParamFilmStripGraphics::OnUpdate)
    , m_invalidateForwarder(this, &CParamFilmStripGraphics::ForwardInvalidate) {
    Listen();
}

// Runs inside the base constructor, where a call of the virtual GetCatalogSize could not reach a
// derived override; the catalog therefore starts with the plain slot count. The closing OnUpdate
// shows the current position and state without waiting for a first event.
void CParamFilmStripGraphics::Listen() {
    m_drawer.GetCatalog().SetImagesCount(m_stateSlots);
    m_drawer.SetFrameCount(m_imagesCount);
    m_viewer.GetPositionChangedEvent().AppendListener(&m_updateCommand);
    m_stateEvents.GetValueChangedEvent().AppendListener(&m_updateCommand);
    m_drawer.GetInvalidateEvent().AppendListener(&m_invalidateForwarder);
    OnUpdate();
}

// The viewer and the state outlive this object, so their events must let go of the commands before
// these members die.
CParamFilmStripGraphics::~CParamFilmStripGraphics() {
    m_drawer.GetInvalidateEvent().RemoveListener(&m_invalidateForwarder);
    m_stateEvents.GetValueChangedEvent().RemoveListener(&m_updateCommand);
    m_viewer.GetPositionChangedEvent().RemoveListener(&m_updateCommand);
}

void CParamFilmStripGraphics::Draw(Graphics::IDrawSurface& surface) {
    m_drawer.Draw(surface);
}

bool CParamFilmStripGraphics::HitTest(const Core::C2DPoint& point) {
    return m_drawer.HitTest(point);
}

bool CParamFilmStripGraphics::SetOpacity(double opacity) {
    return m_drawer.SetOpacity(opacity);
}

bool CParamFilmStripGraphics::IsTransparent() {
    return m_drawer.IsTransparent();
}

// The drawer paints and hit-tests with its own size, so both sizes must change together.
void CParamFilmStripGraphics::SetSize(const Core::C2DSize& size) {
    C2DGraphicsBase::SetSize(size);
    m_drawer.SetSize(size);
}

int CParamFilmStripGraphics::GetCatalogSize(int) const {
    return m_stateSlots;
}

void CParamFilmStripGraphics::SetImagesCount(int count) {
    // A strip has at least one frame: no division by zero, no negative frame or catalog size.
    count = std::clamp(count, 1, kMaxImagesCount);
    m_drawer.GetCatalog().SetImagesCount(GetCatalogSize(count));
    m_viewer.SetPositionsCount(count);
    m_imagesCount = count;
    m_drawer.SetFrameCount(count);
    // Picks the frame again, since the same position means another frame under the new count.
    OnUpdate();
}

void CParamFilmStripGraphics::SetImage(int stateIndex, Graphics::ISharedImageResource* image) {
    m_drawer.GetCatalog().SetNormalImage(stateIndex, image, nullptr);
}

void CParamFilmStripGraphics::SetImageOrientation(int orientation) {
    m_drawer.SetVertical(orientation != 0);
}

void CParamFilmStripGraphics::FitSizeToImages() {
    m_drawer.UpdateSize();
    SetSize(m_drawer.GetSize());
}

// Each constructor sets just one of the two pointers, so the second is valid whenever the first is
// null.
int CParamFilmStripGraphics::GetStateIndex() const {
    if (m_pushableState != nullptr)
        return m_pushableState->GetValue();
    return m_inactiveState->GetValue();
}

void CParamFilmStripGraphics::OnUpdate() {
    const double position = m_viewer.GetPosition();
    // Rounds to the nearest frame: with 5 images, position 0.6 gives 0.6 * 4 + 0.5 = 2.9, frame 2,
    // and position 1 gives 4.5, frame 4, the last one.
    m_drawer.SetFrame(static_cast<int>(position * (m_imagesCount - 1) + 0.5));
    m_drawer.SetImageIndex(GetStateIndex());
}

void CParamFilmStripGraphics::ForwardInvalidate(const Core::C2DRectangle& rectangle) {
    GetInvalidateEvent().Notify(rectangle);
}

} // namespace Tovik::DataModel::GUIWidgets
