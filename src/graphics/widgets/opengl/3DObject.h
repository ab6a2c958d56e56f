#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"

#include <memory>
#include <vector>

namespace Tovik::GUI::OpenGL {

// An object of a 3D view's scene: drawn with OpenGL at its position relative to its parent, with
// owned children drawn after it. Whoever renders an object (its parent, the view) tests its
// visibility first; the changed event asks the view to render again.
class I3DObject {
public:
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual float GetOpacity() const = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    // With a context current and the parent's transform in place.
    virtual void Render() = 0;
    // Takes ownership of the child and draws it in front of `before` (at the end when before is
    // null or not a child).
    virtual void AddChild(I3DObject* child, I3DObject* before) = 0;
    // Takes the child out of the scene and hands it back to the caller, who owns it again; null
    // when it is not a child.
    virtual I3DObject* ReleaseChild(I3DObject* child) = 0;
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    virtual ~I3DObject() = default;
};

// What every 3D object shares: visibility, opacity (0 to 1), position, the owned children and the
// changed event, which the object notifies while it is visible (hiding notifies too) and which
// the changes of visible children reach through it. Concrete objects draw their own geometry in
// Draw and ask for a redraw with NotifyChanged.
//
// Owns its children. The thread of the view's window only; nothing is locked.
class C3DObjectBase : public I3DObject {
public:
    C3DObjectBase();
    ~C3DObjectBase() override;
    C3DObjectBase(const C3DObjectBase&) = delete;
    C3DObjectBase& operator=(const C3DObjectBase&) = delete;

    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return m_opacity; }
    void SetPosition(float x, float y, float z) override;
    void Render() override;
    void AddChild(I3DObject* child, I3DObject* before) override;
    I3DObject* ReleaseChild(I3DObject* child) override;
    Core::IEventProvider& GetChangedEvent() override { return m_changed; }
    // The children in drawing order.
    std::size_t GetChildCount() const { return m_children.size(); }
    I3DObject* GetChild(std::size_t index) const { return m_children[index].get(); }

protected:
    // The object's own geometry, in its coordinates, without the children.
    virtual void Draw() = 0;
    // Notifies the changed event when the object is visible.
    void NotifyChanged();
    // Listens to the object's model sources: runs NotifyChanged.
    Core::ICommand& GetRedrawCommand() { return m_redraw; }

private:
    Core::TCommand<C3DObjectBase> m_redraw;
    float m_opacity = 1.0f;
    bool m_visible = true;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    Core::CEventProvider m_changed;
    std::vector<std::unique_ptr<I3DObject>> m_children;
};

// The root of a view's scene: draws nothing of its own.
class C3DCompositeObject : public C3DObjectBase {
protected:
    void Draw() override {}
};

} // namespace Tovik::GUI::OpenGL
