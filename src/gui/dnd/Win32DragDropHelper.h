#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "gui/dnd/DragDropInterfaces.h"
#include "win/Ole.h"

#include <vector>

namespace Tovik::Graphics {
class IDrawSurface;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

class CGenericDataObjectContainer;

// Carries a native widget's drag sources and drop targets onto OLE drag and drop: registers the
// window as a drop target while it has targets, starts a drag when the mouse leaves the drag
// rectangle with a source chosen at the button press, and runs the OLE loop with a data object
// that renders each format only when a target asks for it. Sources and targets are borrowed and
// must stay alive while registered. One per native widget; the widget's window thread only.
class CWin32DragDropHelper {
public:
    CWin32DragDropHelper() = default;
    ~CWin32DragDropHelper();
    CWin32DragDropHelper(const CWin32DragDropHelper&) = delete;
    CWin32DragDropHelper& operator=(const CWin32DragDropHelper&) = delete;

    bool AddDragSource(IDragDropSource* source);
    bool RemoveDragSource(IDragDropSource* source);
    bool AddDropTarget(IDragDropTarget* target);
    bool RemoveDropTarget(IDragDropTarget* target);
    // The widget's window, or null when it goes; registration follows the window.
    void SetWindow(Platform::Win::HWND window);
    Platform::Win::HRESULT RegisterDropTarget();

    // Fed by the widget's window procedure: a left press chooses the pending source (true when
    // one was found), moves may start its drag (true when a drag ran), a release forgets it.
    bool OnMouseDown(const IMouseEvent& event);
    void OnMouseUp();
    bool TryStartDrag(const IMouseEvent& event);

    IDragDropSource* FindDragSource(const Core::C2DPoint& point) const;
    IDragDropTarget* FindDropTarget(const Core::C2DPoint& point) const;

private:
    class CWin32DropSource;
    class CWin32DropTarget;
    class Win32DragDataObject;

    void Unregister();
    void ShowDragImage(Platform::Win::IDataObject* data, IDragDropSource& source,
                       const IMouseEvent& event);

    std::vector<IDragDropSource*> m_dragSources;
    std::vector<IDragDropTarget*> m_dropTargets;
    Platform::Win::HWND m_window = nullptr;
    CWin32DropTarget* m_registeredTarget = nullptr;
    IDragDropSource* m_pendingSource = nullptr;
    // The source of the drag under way; null once it is removed (a listener of the drop may tear
    // its owner down), so that the drag's end does not reach it.
    IDragDropSource* m_draggingSource = nullptr;
    Core::C2DPoint m_mouseDownPosition;
};

} // namespace Tovik::GUI
