#pragma once

#include "core/Disconnect.h"
#include "graphics/widgets/opengl/3DObject.h"

namespace Tovik::AppEngine {

// An object of a 3D view drawn by a skin script: the render script runs with the object's
// translation in place, then the children are drawn.
//
// Borrows the render script (the skin model owns it) until Disconnect, which forgets it; the
// object then draws only its children. The thread of the view's window only.
class C3DGLScriptObject : public GUI::OpenGL::C3DObjectBase, public virtual Core::IDisconnect {
public:
    // A null script draws nothing of its own.
    explicit C3DGLScriptObject(Core::ICommand* renderScript)
        : m_renderScript(renderScript) {}

    void Disconnect() override { m_renderScript = nullptr; }
    // Asks the view to draw again, so that the script runs again (while visible).
    void Invalidate() { NotifyChanged(); }

protected:
    void Draw() override {
        if (m_renderScript)
            m_renderScript->Execute();
    }

private:
    Core::ICommand* m_renderScript;
};

} // namespace Tovik::AppEngine
