#pragma once

#include "core/CharString.h"
#include "core/Enable.h"
#include "core/EventProvider.h"
#include "gui/dnd/DragDropInterfaces.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Tovik::Core {
class ICommand;
} // namespace Tovik::Core

namespace Tovik::GUI {

// A drag source serving each type from the first provider registered for it. Providers, reset
// commands and the drag image are borrowed: their owners keep them alive while registered. The
// reset commands run when a drag ends with an allowed move (the dragged data left this widget).
// GUI thread only.
class CDragDropSourceBase : public virtual Core::CEnable,
                            public virtual IDragDropSource,
                            public virtual IClipboardDataProvider {
public:
    CDragDropSourceBase() = default;
    CDragDropSourceBase(const CDragDropSourceBase&) = delete;
    CDragDropSourceBase& operator=(const CDragDropSourceBase&) = delete;

    // False when the provider names no type that is still free.
    bool AddProvider(IClipboardDataProvider& provider);
    void AddResetCommand(Core::ICommand* command);
    void SetAllowedOperations(int mask) { m_allowedOperations = mask; }
    void SetDragImage(Graphics::I2DGraphics* image) { m_dragImage = image; }

    bool IsDragging() const { return m_dragging; }
    DragDropOperation GetDragOperation() const { return m_operation; }
    Core::IEventProvider& GetDraggingChangedEvent() { return m_draggingChanged; }
    Core::IEventProvider& GetDragOperationChangedEvent() { return m_operationChanged; }

    Containers::IConstValueIterator<const char*>* BuildProvidedTypesIterator() const override;
    bool ProvideData(System::IClipboard& destination, const char* type) override;

    bool CanDragAt(const Core::C2DPoint& point) override;
    Graphics::I2DGraphics* GetDragImage() override { return m_dragImage; }
    void GetDragImagePosition(Core::C2DPoint& position) override { position = {0, 0}; }
    bool ProvidesType(const char* type) override;
    int BeginDrag(const Core::C2DPoint& mouseDownPosition, const IMouseEvent& event) override;
    bool SetDragOperation(DragDropOperation operation) override;
    void EndDrag(DragDropOperation operation) override;

private:
    void ChangeOperation(DragDropOperation operation);
    void ChangeDragging(bool dragging);

    std::map<Core::CCharString, IClipboardDataProvider*> m_providers;
    std::vector<Core::ICommand*> m_resetCommands;
    DragDropOperation m_operation = kDragDropNone;
    bool m_dragging = false;
    Core::CEventProvider m_draggingChanged;
    Core::CEventProvider m_operationChanged;
    Graphics::I2DGraphics* m_dragImage = nullptr;
    int m_allowedOperations = kDragDropCopy | kDragDropMove;
};

// A drop target that hands dropped data to its receivers, each allowed its own operations.
// Receivers are borrowed. GUI thread only.
class CDragDropTargetBase : public virtual Core::CEnable, public virtual IDragDropTarget {
public:
    CDragDropTargetBase() = default;
    CDragDropTargetBase(const CDragDropTargetBase&) = delete;
    CDragDropTargetBase& operator=(const CDragDropTargetBase&) = delete;

    bool AddReceiver(IClipboardDataReceiver& receiver, int operations);
    // Lets go of every receiver (and the types they accept), also from inside a drop: the
    // receivers not asked yet are not asked.
    void RemoveReceivers();

    bool IsDropping() const { return m_dropping; }
    DragDropOperation GetDropOperation() const { return m_operation; }
    Core::IEventProvider& GetDroppingChangedEvent() { return m_droppingChanged; }
    Core::IEventProvider& GetDropOperationChangedEvent() { return m_operationChanged; }
    // Notified at every drop, before the receivers run; a listener may remove them.
    Core::IEventProvider& GetDroppedEvent() { return m_dropped; }

    bool CanDropAt(const Core::C2DPoint& point) override;
    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const override;
    DragDropOperation OnDragEnter(System::IClipboard& data, const IMouseEvent& event,
                                  int allowed) override;
    DragDropOperation OnDragOver(System::IClipboard& data, const IMouseEvent& event,
                                 int allowed) override;
    void OnDragLeave() override;
    DragDropOperation QueryDropOperation(System::IClipboard& data, const IMouseEvent& event,
                                         int allowed) override;
    DragDropOperation OnDrop(System::IClipboard& data, const IMouseEvent& event,
                             int allowed) override;

private:
    DragDropOperation TrackDrag(System::IClipboard& data, const IMouseEvent& event, int allowed);
    void ChangeOperation(DragDropOperation operation);
    void ChangeDropping(bool dropping);

    std::vector<std::pair<IClipboardDataReceiver*, int>> m_receivers;
    std::set<Core::CCharString> m_supportedTypes;
    DragDropOperation m_operation = kDragDropNone;
    bool m_dropping = false;
    Core::CEventProvider m_droppingChanged;
    Core::CEventProvider m_operationChanged;
    Core::CEventProvider m_dropped;
};

} // namespace Tovik::GUI
