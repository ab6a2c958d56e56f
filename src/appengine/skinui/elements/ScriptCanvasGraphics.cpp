#include "appengine/skinui/elements/ScriptCanvasGraphics.h"

#include "core/Command.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Font.h"

namespace Tovik::AppEngine {

namespace {

// Puts the previous current surface back when the script ends, however it ends.
class CCurrentSurfaceScope {
public:
    explicit CCurrentSurfaceScope(Graphics::IDrawSurface& surface)
        : m_previous(Graphics::SetCurrentDrawSurface(&surface)) {}
    ~CCurrentSurfaceScope() { Graphics::SetCurrentDrawSurface(m_previous); }
    CCurrentSurfaceScope(const CCurrentSurfaceScope&) = delete;
    CCurrentSurfaceScope& operator=(const CCurrentSurfaceScope&) = delete;

private:
    Graphics::IDrawSurface* m_previous;
};

// Restores the surface's drawing state however the script ends.
class CSavedState {
public:
    explicit CSavedState(Graphics::IDrawSurface& surface)
        : m_surface(surface) {
        m_surface.SaveState();
    }
    ~CSavedState() { m_surface.RestoreState(); }
    CSavedState(const CSavedState&) = delete;
    CSavedState& operator=(const CSavedState&) = delete;

private:
    Graphics::IDrawSurface& m_surface;
};

} // namespace

CScriptCanvasGraphics::CScriptCanvasGraphics(Core::ICommand* renderScript, bool mouseSensitive)
    : m_renderScript(renderScript)
    , m_mouseSensitive(mouseSensitive) {}

CScriptCanvasGraphics::~CScriptCanvasGraphics() = default;

void CScriptCanvasGraphics::Draw(Graphics::IDrawSurface& surface) {
    if (!m_renderScript)
        return;
    CSavedState state(surface);
    if (m_font)
        surface.GetFont().SetFont(m_font.get());
    surface.GetSource().SetRGB(m_textColor.r / 255.0, m_textColor.g / 255.0, m_textColor.b / 255.0);
    surface.GetTransform().Scale(m_scale, m_scale);
    // The canvas's clip leaves its rectangle as the path: a script starts from an empty one, so
    // that a fill it makes without a path of its own fills nothing.
    surface.GetPath().Clear();
    CCurrentSurfaceScope current(surface);
    m_renderScript->Execute();
}

void CScriptCanvasGraphics::SetFont(const Graphics::IFont& font) {
    m_font.reset(font.Clone());
    Invalidate();
}

void CScriptCanvasGraphics::SetTextColor(const Core::CColor& color) {
    if (color == m_textColor)
        return;
    m_textColor = color;
    Invalidate();
}

} // namespace Tovik::AppEngine
