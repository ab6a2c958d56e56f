#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::AppEngine {

// A graphics object whose content can be replaced while the widgets drawing it keep this same
// object: every drawing and size operation goes to the content, and the content's size changes
// and redraw requests are relayed as the wrapper's own. Without content it is an empty,
// transparent graphics of size (0, 0) that nothing hits and that ignores sizes.
//
// Ownership: the content is borrowed; whoever installs content deletes the content SetContent
// hands back. Threads: the GUI thread only.
class GraphicsWrapper : public virtual Graphics::I2DGraphics {
public:
    GraphicsWrapper();
    ~GraphicsWrapper() override;
    GraphicsWrapper(const GraphicsWrapper&) = delete;
    GraphicsWrapper& operator=(const GraphicsWrapper&) = delete;

    // Installs the content (null: none) and returns the previous one for the caller to delete.
    Graphics::I2DGraphics* SetContent(Graphics::I2DGraphics* content);
    Graphics::I2DGraphics* GetContent() const { return m_content; }

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChanged; }
    void SetSize(const Core::C2DSize& size) override;
    Graphics::CRedrawRequestEvent& GetInvalidateEvent() override { return m_redrawRequest; }
    bool IsTransparent() override;
    void ClipOutOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& origin,
                           const Core::C2DRectangle& clip) override;
    void SetScale(double scale) override;

private:
    void OnContentRedraw(const Core::C2DRectangle& rect);
    void OnContentSizeChanged();

    Graphics::I2DGraphics* m_content = nullptr;
    Core::TArgCommand<GraphicsWrapper, const Core::C2DRectangle&> m_redrawRelay;
    Core::TCommand<GraphicsWrapper> m_sizeRelay;
    Core::CEventProvider m_sizeChanged;
    Graphics::CRedrawRequestEvent m_redrawRequest;
};

} // namespace Tovik::AppEngine
