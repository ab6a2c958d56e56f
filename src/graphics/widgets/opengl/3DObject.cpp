/*
 * Keeps a tree of drawable objects and carries change notices up it. Each parent registers its
 * redraw command on its children's changed events, so a change climbs level by level to the root
 * and stops at the first hidden object. Rendering goes the other way, from parent to visible
 * children.
 */
#include "graphics/widgets/opengl/3DObject.h"

#include "gl/GlHeaders.h"

#include <algorithm>

namespace Tovik::GUI::OpenGL {

C3DObjectBase::C3DObjectBase()
    : m_redraw(this, &C3DObjectBase::NotifyChanged) {}

C3DObjectBase::~C3DObjectBase() {
    for (std::unique_ptr<I3DObject>& child : m_children)
        child->GetChangedEvent().RemoveListener(&m_redraw);
    m_children.clear();
}

void C3DObjectBase::NotifyChanged() {
    if (m_visible)
        m_changed.Notify();
}

void C3DObjectBase::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    // Notifies directly, because NotifyChanged would swallow the notice when the object has just
    // been hidden.
    m_changed.Notify();
}

void C3DObjectBase::SetOpacity(float opacity) {
    const float clamped = std::clamp(opacity, 0.0f, 1.0f);
    if (clamped == m_opacity)
        return;
    m_opacity = clamped;
    NotifyChanged();
}

void C3DObjectBase::SetPosition(float x, float y, float z) {
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
    NotifyChanged();
}

void C3DObjectBase::AddChild(I3DObject* child, I3DObject* before) {
    if (child == nullptr)
        return;
    // A null or unknown sibling matches nothing, which leaves the end position.
    auto at = std::find_if(m_children.begin(), m_children.end(),
                           [before](const std::unique_ptr<I3DObject>& each) {
                               return before != nullptr && each.get() == before;
                           });
    child->GetChangedEvent().AddListener(&m_redraw);
    m_children.emplace(at, child);
    // Below a hidden object nothing shows, so nothing needs drawing again.
    NotifyChanged();
}

I3DObject* C3DObjectBase::ReleaseChild(I3DObject* child) {
    auto at = std::find_if(
        m_children.begin(), m_children.end(),
        [child](const std::unique_ptr<I3DObject>& each) { return each.get() == child; });
    if (child == nullptr || at == m_children.end())
        return nullptr;
    child->GetChangedEvent().RemoveListener(&m_redraw);
    // Gives up ownership first; erasing alone would delete the child.
    at->release();
    m_children.erase(at);
    NotifyChanged();
    return child;
}

void C3DObjectBase::Render() {
    // Translations add up down the tree: a child at x = 2 under a parent at x = 1 draws at x = 3.
    // The pop restores the matrix for the next sibling.
    glPushMatrix();
    glTranslatef(m_position[0], m_position[1], m_position[2]);
    Draw();
    for (std::unique_ptr<I3DObject>& child : m_children) {
        if (child->IsVisible())
            child->Render();
    }
    glPopMatrix();
}

} // namespace Tovik::GUI::OpenGL
