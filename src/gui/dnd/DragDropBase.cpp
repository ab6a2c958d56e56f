/*
 * Tracks the state of a drag for its source and for its target, and routes the data to registered
 * providers and receivers. A source maps type names to providers and follows the drag from
 * BeginDrag through SetDragOperation to EndDrag. A target sends its enter, over and query calls
 * through TrackDrag, and finishes in OnDragLeave or OnDrop. Both change their state through
 * setters that notify only when the value differs, so repeated calls during a drag cause no
 * repeated notifications. Providers and receivers are kept by address and must stay alive while
 * registered.
 */
#include "gui/dnd/DragDropBase.h"

#include "core/Command.h"
#include "core/RunScope.h"
#include "gui/dnd/TypeNamesIterator.h"
#include "gui/input/Events.h"

#include <cstddef>
#include <memory>

namespace Tovik::GUI {

namespace {

using TypeIterator = std::unique_ptr<Containers::IConstValueIterator<const char*>>;

} // namespace

// Copy under modifier 3 is tested before link under modifier 0, so copy wins when both are down
// and allowed. A modifier whose operation is not allowed is ignored and the fixed order decides:
// with copy and link allowed and no modifier down, the result is copy. An empty mask gives none.
DragDropOperation ChooseDragDropOperation(int allowed, const IMouseEvent& event) {
    if (event.IsModifierKeyDown(3) && (allowed & kDragDropCopy))
        return kDragDropCopy;
    if (event.IsModifierKeyDown(0) && (allowed & kDragDropLink))
        return kDragDropLink;
    for (DragDropOperation preferred : {kDragDropMove, kDragDropCopy, kDragDropLink}) {
        if (allowed & preferred)
            return preferred;
    }
    return kDragDropNone;
}

// ---- source

bool CDragDropSourceBase::AddProvider(IClipboardDataProvider& provider) {
    // The iterator is a new object owned by this call; a provider that returns none adds nothing.
    const TypeIterator types(provider.BuildProvidedTypesIterator());
    if (!types)
        return false;
    bool added = false;
    for (types->First(); !types->IsEnd(); types->Next()) {
        const char* name = types->GetValue();
        // emplace keeps an existing entry, so the first provider registered for a type stays in
        // charge of it. The result is true when at least one type was new: a provider of two
        // types, one already taken, still returns true.
        if (name && m_providers.emplace(name, &provider).second)
            added = true;
    }
    return added;
}

void CDragDropSourceBase::AddResetCommand(Core::ICommand* command) {
    m_resetCommands.push_back(command);
}

Containers::IConstValueIterator<const char*>*
CDragDropSourceBase::BuildProvidedTypesIterator() const {
    return new CTypeNamesIterator(m_providers);
}

bool CDragDropSourceBase::ProvideData(System::IClipboard& destination, const char* type) {
    if (!type)
        return false;
    // An unknown type is refused here, before any provider is called.
    const auto found = m_providers.find(type);
    return found != m_providers.end() && found->second &&
           found->second->ProvideData(destination, type);
}

bool CDragDropSourceBase::CanDragAt(const Core::C2DPoint&) {
    return IsEnabled();
}

bool CDragDropSourceBase::ProvidesType(const char* type) {
    if (!type)
        return false;
    const auto found = m_providers.find(type);
    return found != m_providers.end() && found->second;
}

int CDragDropSourceBase::BeginDrag(const Core::C2DPoint&, const IMouseEvent&) {
    // The operation is cleared before dragging is announced, so listeners of the dragging change
    // do not see the result of an earlier drag.
    ChangeOperation(kDragDropNone);
    ChangeDragging(true);
    return m_allowedOperations;
}

bool CDragDropSourceBase::SetDragOperation(DragDropOperation operation) {
    ChangeOperation(operation);
    return false;
}

void CDragDropSourceBase::EndDrag(DragDropOperation operation) {
    // The final operation is announced while dragging is still true, which lets listeners tell the
    // outcome of a drag from the reset to none below.
    ChangeOperation(operation);
    // The reset commands run only for a move that this source allows; after a copy, a link or a
    // cancelled drag they are left out. They run before dragging ends.
    if (operation == kDragDropMove && (m_allowedOperations & kDragDropMove)) {
        for (Core::ICommand* command : m_resetCommands) {
            if (command)
                command->Execute();
        }
    }
    ChangeDragging(false);
    ChangeOperation(kDragDropNone);
}

void CDragDropSourceBase::ChangeOperation(DragDropOperation operation) {
    if (operation == m_operation)
        return;
    // Stored before the notification, so a listener that reads the value back gets the new one.
    m_operation = operation;
    m_operationChanged.Notify();
}

void CDragDropSourceBase::ChangeDragging(bool dragging) {
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    m_draggingChanged.Notify();
}

// ---- target

bool CDragDropTargetBase::AddReceiver(IClipboardDataReceiver& receiver, int operations) {
    // The receiver is registered even when it lists no types: tracking asks CanReceiveData and
    // does not consult the type set.
    m_receivers.emplace_back(&receiver, operations);
    const TypeIterator types(receiver.BuildAcceptedTypesIterator());
    if (types) {
        for (types->First(); !types->IsEnd(); types->Next()) {
            if (const char* name = types->GetValue())
                m_supportedTypes.insert(name);
        }
    }
    return true;
}

void CDragDropTargetBase::RemoveReceivers() {
    // Both are cleared together, since the type set is built from the receivers and does not
    // record which of them added a name.
    m_receivers.clear();
    m_supportedTypes.clear();
}

bool CDragDropTargetBase::CanDropAt(const Core::C2DPoint&) {
    return IsEnabled();
}

Containers::IConstValueIterator<const char*>*
CDragDropTargetBase::BuildSupportedTypesIterator() const {
    return new CTypeNamesIterator(m_supportedTypes);
}

DragDropOperation CDragDropTargetBase::TrackDrag(System::IClipboard& data, const IMouseEvent& event,
                                                 int allowed) {
    // Collects the operations of the receivers that can take this data, then limits them to what
    // the source allows. If one accepts copy, another move, and the source allows copy and link,
    // only copy is left and is chosen whatever modifiers are down. Without a willing receiver the
    // mask is 0 and the result none.
    int mask = 0;
    for (const auto& [receiver, operations] : m_receivers) {
        if (receiver->CanReceiveData(data))
            mask |= operations;
    }
    const DragDropOperation result = ChooseDragDropOperation(mask & allowed, event);
    ChangeOperation(result);
    // Dropping is only raised here; OnDragLeave and OnDrop lower it again.
    if (result != kDragDropNone)
        ChangeDropping(true);
    return result;
}

DragDropOperation CDragDropTargetBase::OnDragEnter(System::IClipboard& data,
                                                   const IMouseEvent& event, int allowed) {
    return TrackDrag(data, event, allowed);
}

DragDropOperation CDragDropTargetBase::OnDragOver(System::IClipboard& data,
                                                  const IMouseEvent& event, int allowed) {
    return TrackDrag(data, event, allowed);
}

DragDropOperation CDragDropTargetBase::QueryDropOperation(System::IClipboard& data,
                                                          const IMouseEvent& event, int allowed) {
    return TrackDrag(data, event, allowed);
}

void CDragDropTargetBase::OnDragLeave() {
    // The operation goes back to none first, so listeners of the dropping change already see it
    // cleared.
    ChangeOperation(kDragDropNone);
    ChangeDropping(false);
}

DragDropOperation CDragDropTargetBase::OnDrop(System::IClipboard& data, const IMouseEvent& event,
                                              int allowed) {
    // A listener or receiver may tear down what owns the target: it is touched after them.
    const Core::CRunScope scope;
    DragDropOperation result = ChooseDragDropOperation(allowed, event);
    ChangeOperation(result);
    // Listeners hear of the drop before any receiver reads the data, with the chosen operation
    // already set.
    m_dropped.Notify();
    bool received = false;
    // By index: a listener of the drop, or a receiver, may let go of the receivers.
    for (std::size_t i = 0; i < m_receivers.size(); ++i) {
        // The pointer is copied out because the calls below may change the list it came from. The
        // loop does not stop at the first success: each receiver that can take the data gets it.
        IClipboardDataReceiver* receiver = m_receivers[i].first;
        if (receiver->CanReceiveData(data) && receiver->ReceiveData(data))
            received = true;
    }
    // With no receiver succeeding the drop counts as none, and that is what the caller is told.
    if (!received) {
        result = kDragDropNone;
        ChangeOperation(kDragDropNone);
    }
    ChangeDropping(false);
    // Resets the target for the next drag; result keeps the operation to return.
    ChangeOperation(kDragDropNone);
    return result;
}

void CDragDropTargetBase::ChangeOperation(DragDropOperation operation) {
    if (operation == m_operation)
        return;
    m_operation = operation;
    m_operationChanged.Notify();
}

void CDragDropTargetBase::ChangeDropping(bool dropping) {
    // TrackDrag asks for true on each move that finds an operation; this test leaves one
    // notification for the whole stay.
    if (dropping == m_dropping)
        return;
    m_dropping = dropping;
    m_droppingChanged.Notify();
}

} // namespace Tovik::GUI
