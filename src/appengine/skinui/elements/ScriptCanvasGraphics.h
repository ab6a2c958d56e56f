#pragma once

#include "core/Disconnect.h"
#include "core/text/Color.h"
#include "graphics/drawing/Graphics2D.h"

#include <memory>
#include <string>

namespace Tovik::Core {
class ICommand;
} // namespace Tovik::Core

namespace Tovik::Graphics {
class IFont;
} // namespace Tovik::Graphics

namespace Tovik::AppEngine {

// The script with each word "this" (not inside a longer name of letters, digits and '_')
// replaced by the id, so that a canvas's script reaches the canvas's own published objects.
std::string ReplaceScriptThis(const std::string& script, const char* id);

// The content of a CANVAS: each draw runs the skin's render script on the surface, with the
// canvas font and text colour selected, the surface scaled to skin units and an empty path; the
// surface (whose transform steps stay within what it can draw) is this thread's current draw
// surface for the script's duration, and the previous one comes back even when the script
// throws.
//
// Borrows the render script (owned by the skin model, which disconnects the canvas before it
// lets the script go: Disconnect forgets it, so later draws do nothing); owns its font. GUI
// thread only.
class CScriptCanvasGraphics : public Graphics::C2DGraphicsBase, public virtual Core::IDisconnect {
public:
    CScriptCanvasGraphics(Core::ICommand* renderScript, bool mouseSensitive);
    ~CScriptCanvasGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return m_mouseSensitive; }
    // True (no opacity buffer) when the script applies the opacity itself.
    bool SetOpacity(double) override { return m_scriptHandlesOpacity; }
    bool IsTransparent() override { return m_transparent; }
    void SetScale(double) override {}
    void Disconnect() override { m_renderScript = nullptr; }

    void SetScriptHandlesOpacity(bool handles) { m_scriptHandlesOpacity = handles; }
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    void SetDrawScale(double scale) { m_scale = scale; }
    double GetDrawScale() const { return m_scale; }

    // A copy of the font becomes the canvas font and the canvas repaints.
    void SetFont(const Graphics::IFont& font);
    // The canvas font (null until one is given).
    const Graphics::IFont* GetFont() const { return m_font.get(); }
    Core::CColor GetTextColor() const { return m_textColor; }
    // Repaints only when the colour changes.
    void SetTextColor(const Core::CColor& color);

private:
    bool m_scriptHandlesOpacity = false;
    double m_scale = 1.0;
    bool m_transparent = true;
    Core::ICommand* m_renderScript;
    Core::CColor m_textColor{0, 0, 0};
    std::unique_ptr<Graphics::IFont> m_font;
    bool m_mouseSensitive;
};

} // namespace Tovik::AppEngine
