/*
 * Draws a visible root and turns its changed events into redraws of the view.
 */
#include "graphics/widgets/opengl/GUI3DObjectViewer.h"

namespace Tovik::GUI::OpenGL {

CGUI3DObjectViewer::CGUI3DObjectViewer(I3DObject* root)
    : m_root(root != nullptr ? root : new C3DCompositeObject)
    , m_redraw(this, &CGUI3DObjectViewer::OnRootChanged) {
    m_root->GetChangedEvent().AddListener(&m_redraw);
}

CGUI3DObjectViewer::~CGUI3DObjectViewer() {
    // The command is destroyed before the root, so the root must forget it first.
    m_root->GetChangedEvent().RemoveListener(&m_redraw);
}

void CGUI3DObjectViewer::DrawScene() {
    if (m_root->IsVisible())
        m_root->Render();
}

} // namespace Tovik::GUI::OpenGL
