#pragma once

#include "core/runtime/Iterator.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "gui/WidgetInterfaces.h"

namespace Tovik::Graphics {
class I2DGraphics;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

class IInputManager;

// A widget without a window of its own: a rectangle inside a native host widget that draws
// through its content graphics, takes the input its host routes to it and holds child light
// widgets. Positions are relative to the parent (the root's to its host widget); the size is the
// content graphics' size. Only the root of a tree stores a host widget and a host; the others ask
// their parent. Links between parent and children are kept from both sides. Window thread only.
class ILightWidget : public virtual IWidgetBase {
public:
    // The tree's input manager: the parent's answer, or the one stored at the root.
    virtual IInputManager* GetLightWidgetHost() const = 0;
    // Moves the widget under another parent, drawn directly above `above` when that is a sibling
    // (else on top); null detaches it.
    virtual void SetParent(ILightWidget* parent, bool owned, ILightWidget* above) = 0;
    // Makes the widget the root of a tree hosted by a native widget (nulls: no host).
    virtual void SetHost(IWidget* hostWidget, IInputManager* host) = 0;
    // Screen coordinates of the widget's origin; (0, 0) without a host widget.
    virtual Core::C2DPoint GetScreenPosition() const = 0;
    // Notified when the widget's effective visibility may have changed.
    virtual Core::IEventProvider& GetShownChangedEvent() = 0;
    // Notify the event here and in every descendant.
    virtual void NotifyShownChanged() = 0;
    virtual void NotifyPositionInHostChanged() = 0;
    virtual ILightWidget* GetParent() const = 0;
    // An owned child is deleted with its parent. Inserting a child again only changes its owned
    // flag.
    virtual void InsertChild(ILightWidget* child, bool owned, ILightWidget* above) = 0;
    // Whether the widget owned the child (false when it is not a child); never deletes it.
    virtual bool RemoveChild(ILightWidget* child) = 0;
    // Removes every child, deleting those owned.
    virtual void DeleteAllChildren() = 0;
    // The children in drawing order, bottom first; the caller deletes the iterator and does not
    // change the children while it walks.
    virtual Containers::IIterator<ILightWidget>* CreateChildrenIterator() = 0;
    // What the widget shows: its size, drawing and hit area.
    virtual const Graphics::I2DGraphics& GetGraphics() const = 0;
    virtual Graphics::I2DGraphics& GetGraphics() = 0;
    // Paints the widget with its children and answers hit tests for the whole subtree.
    virtual const Graphics::I2DGraphics& GetRecursiveGraphics() const = 0;
    virtual Graphics::I2DGraphics& GetRecursiveGraphics() = 0;
    // Where the host delivers the input it routes to this widget.
    virtual IKeyboardTarget& GetKeyboardTarget() = 0;
    virtual IMouseTarget& GetMouseTarget() = 0;
    // The drag source or drop target that takes a drag or a drop at the point, or null.
    virtual IDragDropSource* GetDragSourceAt(const Core::C2DPoint& point) = 0;
    virtual IDragDropTarget* GetDropTargetAt(const Core::C2DPoint& point) = 0;
    // Disabled, normal, focused or mouse over; its event fires on each change.
    virtual Core::TIConstValue<IWidgetBase::EWidgetState>& GetState() = 0;
    // Draw through a cached off-screen picture of the widget and its children.
    virtual void SetBuffered(bool buffered) = 0;
    virtual bool IsBuffered() const = 0;
    // The cairo operator that puts the widget on what lies below (2: over).
    virtual void SetBlendMode(int mode) = 0;
    virtual int GetBlendMode() const = 0;
    ~ILightWidget() override = default;
};

} // namespace Tovik::GUI
