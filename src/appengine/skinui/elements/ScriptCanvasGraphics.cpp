#include "appengine/skinui/elements/ScriptCanvasGraphics.h"

#include "core/Command.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Font.h"

namespace Tovik::AppEngine {

namespace {

thread_local Graphics::IDrawSurface* t_scriptSurface = nullptr;

// Puts the previous script surface back when the script ends, however it ends.
class CScriptSurfaceScope {
public:
    explicit CScriptSurfaceScope(Graphics::IDrawSurface& surface)
        : m_previous(SetCurrentScriptSurface(&surface)) {}
    ~CScriptSurfaceScope() { SetCurrentScriptSurface(m_previous); }
    CScriptSurfaceScope(const CScriptSurfaceScope&) = delete;
    CScriptSurfaceScope& operator=(const CScriptSurfaceScope&) = delete;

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

Graphics::IDrawSurface* GetCurrentScriptSurface() {
    return t_scriptSurface;
}

Graphics::IDrawSurface* SetCurrentScriptSurface(Graphics::IDrawSurface* surface) {
    Graphics::IDrawSurface* previous = t_scriptSurface;
    t_scriptSurface = surface;
    return previous;
}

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
    CScriptSurfaceScope current(surface);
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
