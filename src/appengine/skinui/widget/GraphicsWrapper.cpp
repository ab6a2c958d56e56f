/*
 * Passes drawing, hit tests, opacity, scale and size to a borrowed content behind a null check,
 * and sends the content's redraw and size events back out as its own. SetContent is the one place
 * that attaches and detaches the two relays, so they follow the current content alone. Widgets can
 * therefore stay subscribed to the wrapper while its content is swapped.
 */
#include "appengine/skinui/widget/GraphicsWrapper.h"

namespace Tovik::AppEngine {

GraphicsWrapper::GraphicsWrapper()
    : m_redrawRelay(this, &GraphicsWrapper::OnContentRedraw)
    , m_sizeRelay(this, &GraphicsWrapper::OnContentSizeChanged) {}

GraphicsWrapper::~GraphicsWrapper() {
    // The relays are members, so they must leave the content's events before they are destroyed;
    // the content must still be alive here.
    SetContent(nullptr);
}

Graphics::I2DGraphics* GraphicsWrapper::SetContent(Graphics::I2DGraphics* content) {
    Graphics::I2DGraphics* previous = m_content;
    if (previous) {
        previous->GetInvalidateEvent().RemoveListener(&m_redrawRelay);
        previous->GetSizeChangedEvent().RemoveListener(&m_sizeRelay);
    }
    m_content = content;
    if (content) {
        content->GetInvalidateEvent().AddListener(&m_redrawRelay);
        content->GetSizeChangedEvent().AddListener(&m_sizeRelay);
    }
    // Neither of the wrapper's own events is notified here, so a caller that needs a redraw or a
    // new layout after the swap must ask for it.
    return previous;
}

void GraphicsWrapper::Draw(Graphics::IDrawSurface& surface) {
    if (m_content)
        m_content->Draw(surface);
}

bool GraphicsWrapper::HitTest(const Core::C2DPoint& point) {
    return m_content != nullptr && m_content->HitTest(point);
}

bool GraphicsWrapper::SetOpacity(double opacity) {
    // Without content this reports success, but the value is not kept for content installed later.
    return m_content == nullptr || m_content->SetOpacity(opacity);
}

Core::C2DSize GraphicsWrapper::GetSize() const {
    return m_content ? m_content->GetSize() : Core::C2DSize{0, 0};
}

void GraphicsWrapper::SetSize(const Core::C2DSize& size) {
    if (m_content)
        m_content->SetSize(size);
}

bool GraphicsWrapper::IsTransparent() {
    return m_content == nullptr || m_content->IsTransparent();
}

void GraphicsWrapper::ClipOutOpaqueArea(Graphics::IDrawSurface& surface,
                                        const Core::C2DPoint& origin,
                                        const Core::C2DRectangle& clip) {
    if (m_content)
        m_content->ClipOutOpaqueArea(surface, origin, clip);
}

void GraphicsWrapper::SetScale(double scale) {
    if (m_content)
        m_content->SetScale(scale);
}

void GraphicsWrapper::OnContentRedraw(const Core::C2DRectangle& rect) {
    m_redrawRequest.Notify(rect);
}

void GraphicsWrapper::OnContentSizeChanged() {
    m_sizeChanged.Notify();
}

} // namespace Tovik::AppEngine
