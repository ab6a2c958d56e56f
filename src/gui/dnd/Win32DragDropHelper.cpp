/*
 * Connects a window's drag sources and drop targets to OLE drag and drop. For dragging out,
 * OnMouseDown remembers the source under the mouse, and TryStartDrag, once the mouse has moved far
 * enough, runs the modal OLE loop and reports the result to that source. For dropping, a single
 * COM object is registered for the window while there are targets; its callbacks find the target
 * at the mouse position and send it enter, over, leave and drop calls. That object can outlive the
 * helper, so it is detached whenever the registration ends.
 */
#include "gui/dnd/Win32DragDropHelper.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/dnd/ComObject.h"
#include "gui/dnd/DataObjectClipboard.h"
#include "gui/dnd/Win32DragDataObject.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/DpiConversion.h"
#include "win/Dpi.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// Lets through exactly one operation: 2 stays a move, while 0 or a combination such as 3 (copy and
// move) becomes none. The cast works because the operations use the same bits as the OLE effects.
DragDropOperation ToOperation(Win::DWORD effect) {
    return effect == Win::DROPEFFECT_COPY || effect == Win::DROPEFFECT_MOVE ||
                   effect == Win::DROPEFFECT_LINK
               ? static_cast<DragDropOperation>(effect)
               : kDragDropNone;
}

// The drag's key state and point as the mouse event that framework targets read.
class CDragDropMouseEvent : public virtual IMouseEvent {
public:
    CDragDropMouseEvent(Win::DWORD keyState, const Core::C2DPoint& point)
        : m_keyState(keyState)
        , m_point(point) {}

    const INativeEvent* GetNativeEvent() const override { return &m_native; }
    Core::C2DPoint GetPosition() const override { return m_point; }
    // The numbers 0, 1 and 3 select Alt, Shift and Control in the OLE key state; every other
    // number answers false.
    bool IsModifierKeyDown(int modifier) const override {
        switch (modifier) {
        case 0:
            return (m_keyState & Win::MK_ALT) != 0;
        case 1:
            return (m_keyState & Win::MK_SHIFT) != 0;
        case 3:
            return (m_keyState & Win::MK_CONTROL) != 0;
        default:
            return false;
        }
    }
    bool IsButtonDown(int button) const override {
        return IsButtonDownInKeyState(m_keyState, button);
    }
    bool IsAnyButtonDown() const override { return IsAnyButtonDownInKeyState(m_keyState); }

private:
    Win::DWORD m_keyState;
    Core::C2DPoint m_point;
    Private::CDummyEvent m_native;
};

} // namespace

// ---- drop source

class CWin32DragDropHelper::CWin32DropSource final : public TComObject<Win::IDropSource> {
public:
    CWin32DropSource(CWin32DragDropHelper* helper, Win::IDataObject* data)
        : TComObject(Win::IID_IDropSource)
        , m_helper(helper)
        , m_data(data) {}

    Win::HRESULT QueryContinueDrag(Win::BOOL escapePressed, Win::DWORD keyState) override {
        // Escape wins over the button state. Otherwise the drag lasts while the left button is
        // down, and its release tells OLE to drop.
        if (escapePressed)
            return Win::DRAGDROP_S_CANCEL;
        return (keyState & Win::MK_LBUTTON) ? Win::S_OK : Win::DRAGDROP_S_DROP;
    }
    Win::HRESULT GiveFeedback(Win::DWORD effect) override {
        // Read afresh on each call, because RemoveDragSource or OnMouseUp may clear it while the
        // drag loop runs.
        IDragDropSource* source = m_helper ? m_helper->m_pendingSource : nullptr;
        if (!source)
            return Win::DRAGDROP_S_USEDEFAULTCURSORS;
        return source->SetDragOperation(ToOperation(effect)) ? Win::S_OK
                                                             : Win::DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    ~CWin32DropSource() override = default;

    CWin32DragDropHelper* m_helper;
    [[maybe_unused]] Win::IDataObject* m_data; // no reference: the drag holds it
};

// ---- drop target

class CWin32DragDropHelper::CWin32DropTarget final : public TComObject<Win::IDropTarget> {
public:
    explicit CWin32DropTarget(CWin32DragDropHelper* helper)
        : TComObject(Win::IID_IDropTarget)
        , m_helper(helper) {
        void* dropHelper = nullptr;
        // The shell's helper only draws the drag image. If it cannot be created, m_dropHelper
        // stays null, each use tests for that, and drops work without the image.
        if (Win::CoCreateInstance(Win::CLSID_DragDropHelper, nullptr, Win::CLSCTX_INPROC_SERVER,
                                  Win::IID_IDropTargetHelper, &dropHelper) == Win::S_OK)
            m_dropHelper = static_cast<Win::IDropTargetHelper*>(dropHelper);
    }

    // The helper goes (or stops being registered) while OLE may still hold this object: every
    // later call answers "no drop" without touching the helper or its targets.
    void Detach() {
        if (m_current)
            m_current->OnDragLeave();
        m_current = nullptr;
        m_helper = nullptr;
        ForgetData();
    }
    // A framework target is removed from the helper: it must not be called again.
    void Forget(IDragDropTarget* target) {
        // No OnDragLeave is sent here. The next DragOver finds the pointer null and enters
        // whichever target then lies under the mouse.
        if (m_current == target)
            m_current = nullptr;
    }

    Win::HRESULT DragEnter(Win::IDataObject* data, Win::DWORD keyState, Win::POINTL point,
                           Win::DWORD* effect) override {
        // DragOver receives no data object, so the one given here is held until DragLeave, Drop or
        // Detach.
        KeepData(data);
        Win::POINT screen{point.x, point.y};
        DragDropOperation answer = kDragDropNone;
        if (m_helper) {
            const Core::C2DPoint client = ToClient(screen);
            // On entry effect holds what the drag allows, on return what a drop would do, so it is
            // read before SetEffect overwrites it. The mask keeps the copy, move and link bits:
            // 0x80000003 becomes 3.
            const int allowed = effect ? static_cast<int>(*effect & 7) : 0;
            IDragDropTarget* found = m_helper->FindDropTarget(client);
            if (m_current && m_current != found)
                m_current->OnDragLeave();
            // Stored before the call below, so that Forget can clear it if the handler removes the
            // target.
            m_current = found;
            if (m_current) {
                Win32DataObjectClipboard clipboard(m_data);
                answer = ToOperation(static_cast<Win::DWORD>(m_current->OnDragEnter(
                    clipboard, CDragDropMouseEvent(keyState, client), allowed)));
            }
        }
        SetEffect(effect, answer);
        // Runs after the target has answered, because the shell helper is given the resulting
        // effect. The handler may have detached this object meanwhile, hence the new test of
        // m_helper.
        if (m_dropHelper)
            m_dropHelper->DragEnter(m_helper ? m_helper->m_window : nullptr, data, &screen,
                                    static_cast<Win::DWORD>(answer));
        return Win::S_OK;
    }

    Win::HRESULT DragOver(Win::DWORD keyState, Win::POINTL point, Win::DWORD* effect) override {
        Win::POINT screen{point.x, point.y};
        DragDropOperation answer = kDragDropNone;
        if (m_helper) {
            const Core::C2DPoint client = ToClient(screen);
            const int allowed = effect ? static_cast<int>(*effect & 7) : 0;
            IDragDropTarget* found = m_helper->FindDropTarget(client);
            Win32DataObjectClipboard clipboard(m_data);
            const CDragDropMouseEvent event(keyState, client);
            // The same target as before is told of the movement. Otherwise the old one leaves
            // before the new one enters; either may be null, for instance when the mouse crosses a
            // gap between targets.
            if (found == m_current) {
                if (m_current)
                    answer = ToOperation(
                        static_cast<Win::DWORD>(m_current->OnDragOver(clipboard, event, allowed)));
            } else {
                if (m_current)
                    m_current->OnDragLeave();
                m_current = found;
                if (m_current)
                    answer = ToOperation(
                        static_cast<Win::DWORD>(m_current->OnDragEnter(clipboard, event, allowed)));
            }
        }
        SetEffect(effect, answer);
        if (m_dropHelper)
            m_dropHelper->DragOver(&screen, static_cast<Win::DWORD>(answer));
        return Win::S_OK;
    }

    Win::HRESULT DragLeave() override {
        ForgetData();
        if (m_current)
            m_current->OnDragLeave();
        m_current = nullptr;
        if (m_dropHelper)
            m_dropHelper->DragLeave();
        return Win::S_OK;
    }

    Win::HRESULT Drop(Win::IDataObject* data, Win::DWORD keyState, Win::POINTL point,
                      Win::DWORD* effect) override {
        KeepData(data);
        Win::POINT screen{point.x, point.y};
        DragDropOperation answer = kDragDropNone;
        if (m_helper) {
            const Core::C2DPoint client = ToClient(screen);
            const int allowed = effect ? static_cast<int>(*effect & 7) : 0;
            Win32DataObjectClipboard clipboard(m_data);
            IDragDropTarget* found = m_helper->FindDropTarget(client);
            // The drop point may lie on another target than the last DragOver did, so that target
            // is entered before it is asked.
            Enter(found, clipboard, CDragDropMouseEvent(keyState, client), allowed);
            if (m_current)
                answer = ToOperation(static_cast<Win::DWORD>(m_current->QueryDropOperation(
                    clipboard, CDragDropMouseEvent(keyState, client), allowed)));
            if (answer == kDragDropNone)
                m_current = nullptr;
            const CDragDropMouseEvent event(keyState, client);
            Enter(found, clipboard, event, answer);
            // OnDrop gets the operation just agreed as its allowed set, not the full mask: with 3
            // allowed and a query answering 2, it is passed 2. Its own result is what goes back
            // through effect.
            if (m_current)
                answer = ToOperation(
                    static_cast<Win::DWORD>(m_current->OnDrop(clipboard, event, answer)));
            else
                answer = kDragDropNone;
            // No OnDragLeave follows, since OnDrop itself ends the drag for the target.
            m_current = nullptr;
        }
        SetEffect(effect, answer);
        if (m_dropHelper)
            m_dropHelper->Drop(data, &screen, static_cast<Win::DWORD>(answer));
        ForgetData();
        return Win::S_OK;
    }

private:
    ~CWin32DropTarget() override {
        if (m_dropHelper)
            m_dropHelper->Release();
        ForgetData();
    }

    void Enter(IDragDropTarget* found, System::IClipboard& clipboard, const IMouseEvent& event,
               int allowed) {
        if (found == m_current)
            return;
        if (m_current)
            m_current->OnDragLeave();
        m_current = found;
        if (m_current)
            m_current->OnDragEnter(clipboard, event, allowed);
    }

    // Needs m_helper, so callers test it first. The point is passed by value: ScreenToClient
    // changes the copy, and the caller keeps screen coordinates for the drag image.
    Core::C2DPoint ToClient(Win::POINT screen) const {
        Win::ScreenToClient(m_helper->m_window, &screen);
        return PhysicalToLogical(m_helper->m_window, Core::C2DPoint(screen.x, screen.y));
    }

    static void SetEffect(Win::DWORD* effect, DragDropOperation answer) {
        if (effect)
            *effect = static_cast<Win::DWORD>(answer);
    }

    void KeepData(Win::IDataObject* data) {
        // The new reference is added before the old one is given up: if both are the same object,
        // releasing first could destroy it.
        if (data)
            data->AddRef();
        ForgetData();
        m_data = data;
    }
    void ForgetData() {
        if (m_data)
            m_data->Release();
        m_data = nullptr;
    }

    CWin32DragDropHelper* m_helper;
    Win::IDropTargetHelper* m_dropHelper = nullptr;
    Win::IDataObject* m_data = nullptr;
    IDragDropTarget* m_current = nullptr;
};

// ---- helper

CWin32DragDropHelper::~CWin32DragDropHelper() {
    // OLE may keep the COM target alive longer than this object; Unregister clears its pointer
    // back to here.
    Unregister();
}

bool CWin32DragDropHelper::AddDragSource(IDragDropSource* source) {
    // The pointer is borrowed and duplicates are not filtered: a source added twice has to be
    // removed twice.
    m_dragSources.push_back(source);
    return true;
}

bool CWin32DragDropHelper::RemoveDragSource(IDragDropSource* source) {
    const auto found = std::find(m_dragSources.begin(), m_dragSources.end(), source);
    if (found == m_dragSources.end())
        return false;
    m_dragSources.erase(found);
    if (m_pendingSource == source)
        m_pendingSource = nullptr;
    if (m_draggingSource == source)
        m_draggingSource = nullptr;
    return true;
}

bool CWin32DragDropHelper::AddDropTarget(IDragDropTarget* target) {
    m_dropTargets.push_back(target);
    // Does nothing when already registered or when there is no window yet; in the latter case
    // SetWindow registers later.
    RegisterDropTarget();
    return true;
}

bool CWin32DragDropHelper::RemoveDropTarget(IDragDropTarget* target) {
    const auto found = std::find(m_dropTargets.begin(), m_dropTargets.end(), target);
    if (found == m_dropTargets.end())
        return false;
    m_dropTargets.erase(found);
    // Must come before Unregister, whose Detach would otherwise send OnDragLeave to the target
    // just removed.
    if (m_registeredTarget)
        m_registeredTarget->Forget(target);
    if (m_dropTargets.empty())
        Unregister();
    return true;
}

void CWin32DragDropHelper::SetWindow(Win::HWND window) {
    if (window == m_window)
        return;
    // Revokes the registration through m_window, so it has to run before the new handle is stored.
    Unregister();
    m_window = window;
    if (m_window && !m_dropTargets.empty())
        RegisterDropTarget();
}

Win::HRESULT CWin32DragDropHelper::RegisterDropTarget() {
    if (m_registeredTarget || !m_window)
        return Win::S_OK;
    // Comes first because RegisterDragDrop needs OLE on this thread and the constructor below
    // creates a COM object. Unregister makes the matching OleUninitialize call.
    Win::OleInitialize(nullptr);
    m_registeredTarget = new CWin32DropTarget(this);
    const Win::HRESULT result = Win::RegisterDragDrop(m_window, m_registeredTarget);
    if (result != Win::S_OK) {
        // Not registered: undo at once, so that the pairing of initialisations stays exact.
        m_registeredTarget->Detach();
        m_registeredTarget->Release();
        m_registeredTarget = nullptr;
        Win::OleUninitialize();
    }
    return result;
}

void CWin32DragDropHelper::Unregister() {
    if (!m_registeredTarget)
        return;
    // The order matters: revoking ends the registration, Detach disarms the object in case someone
    // still holds it, Release gives up the helper's reference, and OLE closes only after the
    // object could release its shell helper.
    Win::RevokeDragDrop(m_window);
    m_registeredTarget->Detach();
    m_registeredTarget->Release();
    m_registeredTarget = nullptr;
    Win::OleUninitialize();
}

bool CWin32DragDropHelper::OnMouseDown(const IMouseEvent& event) {
    bool found = false;
    if (!m_dragSources.empty() && event.IsButtonDown(0)) {
        m_pendingSource = FindDragSource(event.GetPosition());
        found = m_pendingSource != nullptr;
    }
    // Recorded even when no source was found; TryStartDrag measures from it only while a source is
    // pending.
    m_mouseDownPosition = event.GetPosition();
    return found;
}

void CWin32DragDropHelper::OnMouseUp() {
    m_pendingSource = nullptr;
}

// Registration order decides between overlapping sources: the first that agrees wins. Null entries
// are skipped because AddDragSource does not refuse them.
IDragDropSource* CWin32DragDropHelper::FindDragSource(const Core::C2DPoint& point) const {
    for (IDragDropSource* source : m_dragSources) {
        if (source && source->CanDragAt(point))
            return source;
    }
    return nullptr;
}

IDragDropTarget* CWin32DragDropHelper::FindDropTarget(const Core::C2DPoint& point) const {
    // Follows the same first-match rule as for sources. DragOver searches here on each call, so
    // CanDropAt runs often.
    for (IDragDropTarget* target : m_dropTargets) {
        if (target && target->CanDropAt(point))
            return target;
    }
    return nullptr;
}

bool CWin32DragDropHelper::TryStartDrag(const IMouseEvent& event) {
    if (!m_pendingSource || !event.IsButtonDown(0))
        return false;
    const Core::C2DPoint position = event.GetPosition();
    const int halfWidth = GetDpiAwareSystemMetrics(Win::SM_CXDRAG) / 2;
    const int halfHeight = GetDpiAwareSystemMetrics(Win::SM_CYDRAG) / 2;
    // Keeps a slight movement during a click from starting a drag. With a metric of 4 the half is
    // 2: a shift of 2 on both axes does nothing, while 3 on either axis goes on.
    if (std::abs(position.x - m_mouseDownPosition.x) <= halfWidth &&
        std::abs(position.y - m_mouseDownPosition.y) <= halfHeight)
        return false;
    IDragDropSource* source = m_pendingSource;
    const int allowed = source->BeginDrag(m_mouseDownPosition, event);
    // The source declined but stays pending, so the next move beyond the threshold asks it again.
    if (allowed == 0)
        return false;

    auto* data = new Win32DragDataObject(source);
    auto* dropSource = new CWin32DropSource(this, data);
    Win::OleInitialize(nullptr);
    // Done before the loop, because the shell helper stores the image in the data object that
    // DoDragDrop then carries.
    ShowDragImage(data, *source, event);
    Win::DWORD effect = Win::DROPEFFECT_NONE;
    // DoDragDrop returns only when the drag is over. If RemoveDragSource is called for this source
    // meanwhile, it sets this field to null, and the comparison below then skips EndDrag.
    m_draggingSource = source;
    const Win::HRESULT result =
        Win::DoDragDrop(data, dropSource, static_cast<Win::DWORD>(allowed & 7), &effect);
    // A loop that failed to run ends the drag as a cancel: the source must not stay dragging.
    if (std::exchange(m_draggingSource, nullptr) == source)
        source->EndDrag(result == Win::DRAGDROP_S_DROP ? ToOperation(effect) : kDragDropNone);
    Win::OleUninitialize();
    // The loop handles the button's release itself, so OnMouseUp may not be called; a source left
    // pending could start another drag.
    m_pendingSource = nullptr;
    // Whoever still holds the data object can no longer reach the source.
    data->DetachSource();
    dropSource->Release();
    data->Release();
    // True means that a drag was attempted, whatever its outcome.
    return true;
}

void CWin32DragDropHelper::ShowDragImage(Win::IDataObject* data, IDragDropSource& source,
                                         const IMouseEvent& event) {
    void* created = nullptr;
    // The image is an extra: without the shell helper the drag simply goes on without one.
    if (Win::CoCreateInstance(Win::CLSID_DragDropHelper, nullptr, Win::CLSCTX_INPROC_SERVER,
                              Win::IID_IDragSourceHelper, &created) != Win::S_OK ||
        !created)
        return;
    auto* helper = static_cast<Win::IDragSourceHelper*>(created);
    void* second = nullptr;
    if (helper->QueryInterface(Win::IID_IDragSourceHelper2, &second) == Win::S_OK && second) {
        auto* helper2 = static_cast<Win::IDragSourceHelper2*>(second);
        helper2->SetFlags(1);
        // QueryInterface added a reference for helper2, so the first pointer is released and
        // replaced; the single Release at the end then serves both cases.
        helper->Release();
        helper = helper2;
    }

    Graphics::I2DGraphics* graphics = source.GetDragImage();
    bool shown = false;
    if (graphics) {
        // The bitmap is sized in device pixels: at a scale factor of 1.5, graphics of 100 by 40
        // need 150 by 60. The transform below applies the window's factor, so that drawing in
        // logical units fills the bitmap.
        const Core::C2DSize size = LogicalToPhysical(m_window, graphics->GetSize());
        Graphics::CDIBBitmap bitmap(size, 32);
        if (bitmap.GetSystemHandle()) {
            bitmap.Clear();
            // The surface lives only inside this if statement, so it is gone before the bitmap's
            // handle is passed to the shell helper.
            if (const std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
                surface) {
                const double scale = GetWindowScaleFactor(m_window);
                surface->GetTransform().Scale(scale, scale);
                graphics->Draw(*surface);
            }
            Core::C2DPoint imagePosition;
            source.GetDragImagePosition(imagePosition);
            const Core::C2DSize bitmapSize = bitmap.GetSize();
            Win::SHDRAGIMAGE image{};
            image.sizeDragImage = {bitmapSize.width, bitmapSize.height};
            image.ptOffset = {event.GetPosition().x - imagePosition.x,
                              event.GetPosition().y - imagePosition.y};
            image.hbmpDragImage = bitmap.GetSystemHandle();
            image.crColorKey = Win::GetSysColor(Win::COLOR_WINDOW);
            // The helper keeps a copy of the pixels: the bitmap may go afterwards.
            helper->InitializeFromBitmap(&image, data);
            shown = true;
        }
    }
    // Reached with no graphics or no bitmap handle: the shell helper then takes the image from the
    // window. It expects device pixels, hence the conversion.
    if (!shown) {
        const Core::C2DPoint physical = LogicalToPhysical(m_window, event.GetPosition());
        Win::POINT point{physical.x, physical.y};
        helper->InitializeFromWindow(m_window, &point, data);
    }
    helper->Release();
}

} // namespace Tovik::GUI
