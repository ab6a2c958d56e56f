#pragma once

#include "graphics/widgets/opengl/3DObject.h"
#include "graphics/widgets/opengl/OpenGLWidget.h"

namespace Tovik::GUI::OpenGL {

// A 3D view that shows a tree of 3D objects: the root (drawn when visible) after the camera
// transform, and a redraw of the view whenever the root's changed event fires.
//
// Owns the root (and through it the whole tree). Window thread only; nothing is locked.
class CGUI3DObjectViewer : public COpenGLWidget {
public:
    // Null shows an empty composite.
    explicit CGUI3DObjectViewer(I3DObject* root);
    ~CGUI3DObjectViewer() override;

    I3DObject& GetRoot() { return *m_root; }

protected:
    void DrawScene() override;

private:
    void OnRootChanged() { InvalidateAll(); }

    std::unique_ptr<I3DObject> m_root;
    Core::TCommand<CGUI3DObjectViewer> m_redraw;
};

} // namespace Tovik::GUI::OpenGL
