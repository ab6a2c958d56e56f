#pragma once

#include "core/text/ConstValueIterator.h"
#include "graphics/drawing/IntegerGeometry.h"

namespace Tovik::System {
class IClipboard;
} // namespace Tovik::System

namespace Tovik::Graphics {
class I2DGraphics;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

class IMouseEvent;

// The platform-neutral drag-and-drop model. Data always travels through a System::IClipboard that
// the platform layer supplies (for a drag, a view of the drag's data object). Type names are
// zero-terminated UTF-8 clipboard format names compared byte-wise. Points are logical client
// coordinates of the widget. Type-name iterators are allocated by the callee and deleted by the
// caller. Clipboards are passed as mutable references because reading one may open it. Everything
// runs on the thread of the widget's window.

// A set of operations is the OR of these values (the same bits as the OLE drop effects).
using DragDropOperation = int;
inline constexpr DragDropOperation kDragDropNone = 0;
inline constexpr DragDropOperation kDragDropCopy = 1;
inline constexpr DragDropOperation kDragDropMove = 2;
inline constexpr DragDropOperation kDragDropLink = 4;

// Supplies data of the types it names into a clipboard.
class IClipboardDataProvider {
public:
    virtual Containers::IConstValueIterator<const char*>* BuildProvidedTypesIterator() const = 0;
    // Writes the data of that type through destination.SetData; false when it cannot.
    virtual bool ProvideData(System::IClipboard& destination, const char* type) = 0;
    virtual ~IClipboardDataProvider() = default;
};

// Takes data of the types it names out of a clipboard.
class IClipboardDataReceiver {
public:
    virtual Containers::IConstValueIterator<const char*>* BuildAcceptedTypesIterator() = 0;
    virtual bool CanReceiveData(System::IClipboard& source) = 0;
    virtual bool ReceiveData(System::IClipboard& source) = 0;
    virtual ~IClipboardDataReceiver() = default;
};

// Offers data for dragging out of a widget.
class IDragDropSource : public virtual IClipboardDataProvider {
public:
    virtual bool CanDragAt(const Core::C2DPoint& point) = 0;
    // The graphics drawn as the drag image, or null for none.
    virtual Graphics::I2DGraphics* GetDragImage() = 0;
    // Where the drag image's top-left corner lies, in the coordinates of the mouse position.
    virtual void GetDragImagePosition(Core::C2DPoint& position) = 0;
    virtual bool ProvidesType(const char* type) = 0;
    // The allowed operations; 0 means that no drag starts.
    virtual int BeginDrag(const Core::C2DPoint& mouseDownPosition, const IMouseEvent& event) = 0;
    // True when the source has set the mouse cursor itself; false leaves the default cursors.
    virtual bool SetDragOperation(DragDropOperation operation) = 0;
    // The drag is over; operation is what the drop did (none when cancelled or refused).
    virtual void EndDrag(DragDropOperation operation) = 0;
};

// Accepts data dropped on a widget.
class IDragDropTarget {
public:
    virtual bool CanDropAt(const Core::C2DPoint& point) = 0;
    virtual Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const = 0;
    virtual DragDropOperation OnDragEnter(System::IClipboard& data, const IMouseEvent& event,
                                          int allowed) = 0;
    virtual DragDropOperation OnDragOver(System::IClipboard& data, const IMouseEvent& event,
                                         int allowed) = 0;
    virtual void OnDragLeave() = 0;
    // What a drop here would do now; asked right before OnDrop.
    virtual DragDropOperation QueryDropOperation(System::IClipboard& data, const IMouseEvent& event,
                                                 int allowed) = 0;
    // The operation performed.
    virtual DragDropOperation OnDrop(System::IClipboard& data, const IMouseEvent& event,
                                     int allowed) = 0;
    virtual ~IDragDropTarget() = default;
};

// The operation that a drop with these allowed operations and keys performs: copy with Control,
// link with Alt, otherwise move, copy, link in that order of preference.
DragDropOperation ChooseDragDropOperation(int allowed, const IMouseEvent& event);

} // namespace Tovik::GUI
