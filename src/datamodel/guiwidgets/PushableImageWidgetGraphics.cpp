/*
 * Keeps a multi-image drawer in step with a widget's state and stands in for it towards the
 * widget. State changes arrive through one listener and select the image; the drawer's invalid
 * rectangles arrive through another and are repeated as this object's own.
 */
#include "datamodel/guiwidgets/PushableImageWidgetGraphics.h"

#include "graphics/drawing/SharedImageResource.h"

namespace Tovik::DataModel::GUIWidgets {

CPushableImageWidgetGraphics::CPushableImageWidgetGraphics(
    const Core::TIConstValue<PushableWidget::EStateValue>& state)
    : m_state(state)
    , m_stateCommand(this, &CPushableImageWidgetGraphics::OnStateChanged)
    , m_invalidateForwarder(this, &CPushableImageWidgetGraphics::ForwardInvalidate) {
    // The slots are set up before any state selects one.
    m_drawer.GetImageCatalog().SetImagesCount(kStateImagesCount);
    m_state.GetValueChangedEvent().AppendListener(&m_stateCommand);
    m_drawer.GetInvalidateEvent().AppendListener(&m_invalidateForwarder);
    // The event reports later changes only, so the initial state is fetched here.
    m_drawer.SetCurrentImage(m_state.GetValue());
}

CPushableImageWidgetGraphics::~CPushableImageWidgetGraphics() {
    // The state outlives this object, so a listener left in its list would dangle.
    m_drawer.GetInvalidateEvent().RemoveListener(&m_invalidateForwarder);
    m_state.GetValueChangedEvent().RemoveListener(&m_stateCommand);
}

void CPushableImageWidgetGraphics::Draw(Graphics::IDrawSurface& surface) {
    m_drawer.Draw(surface);
}

bool CPushableImageWidgetGraphics::HitTest(const Core::C2DPoint& point) {
    return m_drawer.HitTest(point);
}

bool CPushableImageWidgetGraphics::SetOpacity(double opacity) {
    return m_drawer.SetOpacity(opacity);
}

bool CPushableImageWidgetGraphics::IsTransparent() {
    return m_drawer.IsTransparent();
}

void CPushableImageWidgetGraphics::SetImage(int index, Graphics::ISharedImageResource* image,
                                            Graphics::I2DDrawer* mask) {
    m_drawer.GetImageCatalog().SetNormalImage(index, image, mask);
}

void CPushableImageWidgetGraphics::FitSizeToImages() {
    m_drawer.FitSizeToImages();
    // The two sizes are separate, so the fitted one is copied.
    SetSize(m_drawer.GetSize());
}

void CPushableImageWidgetGraphics::OnStateChanged() {
    // No mapping is needed: kHover is 3 and shows slot 3.
    m_drawer.SetCurrentImage(m_state.GetValue());
}

void CPushableImageWidgetGraphics::ForwardInvalidate(const Core::C2DRectangle& rectangle) {
    GetInvalidateEvent().Notify(rectangle);
}

} // namespace Tovik::DataModel::GUIWidgets
