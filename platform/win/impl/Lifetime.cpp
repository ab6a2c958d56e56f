// Creating and destroying windows, with Win32's message sequences.
#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Classes.h"
#include "win/impl/Com.h"
#include "win/impl/Dpi.h"
#include "win/impl/Focus.h"
#include "win/impl/Internal.h"
#include "win/impl/Paint.h"
#include "win/impl/Text.h"
#include "win/impl/Tree.h"

namespace Tovik::Platform::Win {

namespace {

using namespace Impl;

// Makes the record and links it into the tree; null with the last error set when the class or
// the parent is wrong.
HWND MakeRecord(DWORD exStyle, const char16_t* className, DWORD style, int x, int y, int width,
                int height, HWND parent, HMENU menu, HINSTANCE instance,
                const std::shared_ptr<CThreadQueue>& thread) {
    // The mutex is held to the end, so no other thread sees a half-linked record. The checks that
    // refuse the call come before the first change, so a refusal has nothing to undo.
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const auto classValue = reinterpret_cast<std::uintptr_t>(className);
    // A value below 0x10000 is an atom, not a pointer, and must not be dereferenced. Null gives
    // atom 0 and is caught by the next test before the name is read.
    const ATOM atom = classValue < 0x10000 ? static_cast<ATOM>(classValue) : 0;
    if (!className || (!atom && !*className)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    auto windowClass = FindClassLocked(atom ? "" : Utf16ToUtf8(ViewOf(className)), atom, instance);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    CWindowRecord* parentRecord = &desktop.desktopRoot;
    CWindowRecord* owner = nullptr;
    // For a child, the parent argument is its place in the tree; for other windows it names an
    // owner, and the window itself hangs from a root.
    if (style & WS_CHILD) {
        if (!parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        if (parent == HWND_MESSAGE) {
            parentRecord = &desktop.messageRoot;
        } else if (!(parentRecord = FindWindowLocked(parent))) {
            return nullptr;
        }
    } else if (parent == HWND_MESSAGE) {
        parentRecord = &desktop.messageRoot;
    } else if (parent) {
        CWindowRecord* found = FindWindowLocked(parent);
        if (!found)
            return nullptr;
        // An owner is a top-level window: given a button inside a dialog, the dialog becomes the
        // owner.
        owner = TopLevelOf(*found);
    }
    // DestroyWindow lists a dying window's descendants at set moments; a child added later could
    // miss WM_DESTROY.
    if (parentRecord->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }

    auto record = std::make_shared<CWindowRecord>();
    record->windowClass = windowClass;
    record->proc = windowClass->proc;
    record->style = style & ~WS_VISIBLE; // shown after creation, with its messages
    // Only windows directly under a root, whose handle is null, may keep WS_EX_TOPMOST.
    record->exStyle = parentRecord->handle ? exStyle & ~WS_EX_TOPMOST : exStyle;
    record->parent = parentRecord;
    record->owner = owner;
    // DestroyWindow skips its search for owned windows when this count is zero, so it must match
    // the owner links.
    if (owner)
        ++owner->ownedCount;
    record->thread = thread;
    // For a child the menu argument carries its numeric id.
    record->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
    record->dpiContext = CurrentDpiContext();
    // A default x discards the given y as well, and a default width the given height. A window
    // under a root then gets just its frame, leaving an empty client area.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = height = 0;
        if (!parentRecord->handle) {
            const RECT frame = NonClientInsets(record->style, record->exStyle, false);
            width = frame.left + frame.right;
            height = frame.top + frame.bottom;
        }
    }
    SaturatePlacement(x, y, width, height);
    PlacementToPhysicalLocked(*record, true, x, y, width, height);
    // The conversion may have changed the values, so they are saturated again before the right and
    // bottom edges are summed.
    SaturatePlacement(x, y, width, height);
    record->rect = {x, y, x + width, y + height};
    record->handle = reinterpret_cast<HWND>(desktop.handles.Add(EHandleKind::Window, record));
    InsertInZOrderLocked(record, HWND_TOP);
    ++windowClass->windows;
    return record->handle;
}

} // namespace

// Each handler run by Send may destroy the window, so only its handle is kept between steps, and
// the record is looked up again under the mutex when needed.
HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* windowName,
                     DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param) noexcept {
    const std::shared_ptr<CThreadQueue> thread = CurrentQueue();
    if (!thread) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const HWND hwnd =
        MakeRecord(exStyle, className, style, x, y, width, height, parent, menu, instance, thread);
    if (!hwnd)
        return nullptr;

    // Handlers see the caller's own arguments: CW_USEDEFAULT and WS_VISIBLE appear here although
    // the record holds neither.
    CREATESTRUCTW create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // A window that refuses WM_NCCREATE gets WM_NCDESTROY but no WM_DESTROY, and is removed
    // directly.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        Send(hwnd, WM_NCDESTROY);
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        if (CWindowRecord* window = FindWindowLocked(hwnd))
            RemoveWindowLocked(*window);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    // Once WM_CREATE has run, a refusal takes the full DestroyWindow sequence, WM_DESTROY
    // included.
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT client{};
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return nullptr;
        // Measured only now, because the WM_CREATE handler may have moved or resized the window.
        client = ClientRectToWindowSpaceLocked(*window, ClientRectInParent(*window));
    }
    Send(hwnd, WM_SIZE, SIZE_RESTORED,
         MakeLParam(static_cast<WORD>(client.right - client.left),
                    static_cast<WORD>(client.bottom - client.top)));
    Send(hwnd, WM_MOVE, 0,
         MakeLParam(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param) noexcept {
    // A null class name also counts as an atom here; it passes through as null and MakeRecord
    // refuses it.
    const bool classIsAtom = reinterpret_cast<std::uintptr_t>(className) < 0x10000;
    const std::u16string wideClass = classIsAtom ? std::u16string() : Utf8ToUtf16(className);
    const std::u16string wideName = Utf8ToUtf16(windowName);
    // CREATESTRUCTW points into the converted strings, so they must live until this call returns.
    return CreateWindowExW(
        exStyle, classIsAtom ? reinterpret_cast<const char16_t*>(className) : wideClass.c_str(),
        windowName ? wideName.c_str() : nullptr, style, x, y, width, height, parent, menu, instance,
        param);
}

BOOL DestroyWindow(HWND hwnd) noexcept {
    CDesktop& desktop = Desktop();
    std::vector<HWND> owned;
    bool wasVisible = false;
    bool wasShown = false;
    {
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindOwnWindowLocked(hwnd);
        if (!window)
            return FALSE;
        if (window->destroying)
            return TRUE; // already on its way out: its messages are being sent
        // What it covered shows again; nothing is shown when an ancestor is going too.
        wasShown = IsShownLocked(*window);
        wasVisible = window->style & WS_VISIBLE;
        window->destroying = true; // a DestroyWindow from the handlers below changes nothing
    }
    // A visible window is hidden first, as ShowWindow(SW_HIDE) would tell it.
    if (wasVisible)
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    {
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(hwnd);
        if (!window)
            return TRUE;
        // Cleared after WM_SHOWWINDOW, so that handler still finds the window marked visible.
        window->style &= ~WS_VISIBLE;
        if (wasShown)
            OnVisibilityChangedLocked(*window, false);
        // Owned windows hang directly from one of the two roots, so no deeper search is needed.
        for (CWindowRecord* root : {&desktop.desktopRoot, &desktop.messageRoot}) {
            for (auto& top : root->children) {
                if (window->ownedCount == 0)
                    break;
                // DestroyWindow refuses another thread's windows, so those are not collected.
                if (top->owner == window && top->thread == window->thread)
                    owned.push_back(top->handle);
            }
        }
    }
    OnWindowLeaving(hwnd,
                    ELeaving::Destroyed); // activation, focus and capture leave before WM_DESTROY
    // Runs with the mutex released, as each call takes it again and sends messages. Owned windows
    // are gone before their owner gets WM_DESTROY.
    for (HWND each : owned)
        DestroyWindow(each);

    // Returns handles, since a handler may free a record before its turn comes. Marking every
    // descendant makes a DestroyWindow call on one of them return at once instead of sending its
    // messages twice.
    auto subtree = [&](bool parentsFirst) {
        std::vector<HWND> handles;
        std::lock_guard lock(desktop.mutex);
        if (CWindowRecord* window = FindWindowLocked(hwnd)) {
            for (CWindowRecord* each : DescendantsLocked(*window, parentsFirst)) {
                each->destroying = true;
                handles.push_back(each->handle);
            }
        }
        return handles;
    };
    // WM_DESTROY goes from parent to child, WM_NCDESTROY from child to parent: for A holding B,
    // the order is A, B, then B, A.
    for (HWND each : subtree(true))
        Send(each, WM_DESTROY);
    // Listed afresh, because WM_DESTROY handlers may have changed the tree.
    const std::vector<HWND> removed = subtree(false);
    for (HWND each : removed)
        Send(each, WM_NCDESTROY);

    {
        std::lock_guard lock(desktop.mutex);
        if (CWindowRecord* window = FindWindowLocked(hwnd))
            RemoveWindowLocked(*window); // owned windows of other threads lose their owner
    }
    // Uses the list taken before removal, as the handles no longer lead to records.
    ReleaseDropTargetsOf(removed);
    return TRUE;
}

} // namespace Tovik::Platform::Win
