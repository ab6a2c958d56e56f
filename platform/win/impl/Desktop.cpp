/*
 * Keeps the process-wide state behind the window calls in one CDesktop: windows, handles, atoms
 * and thread queues. Calls that touch it take the desktop mutex and then use the functions whose
 * names end in Locked, which expect it to be held. CHandleTable turns a handle into a record after
 * checking slot, kind and generation, so a handle kept after its removal finds nothing.
 * RemoveWindowLocked takes a window and its descendants out of the shared state before their
 * records free. Where a queue's mutex is needed too, it is taken after the desktop mutex.
 */
#include "win/impl/Internal.h"

#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Window.h"
#include "win/impl/DriverState.h"
#include "win/impl/Text.h"
#include "win/impl/Tree.h"
#include "win/impl/controls/Controls.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace Tovik::Platform::Win {

namespace {
thread_local DWORD t_lastError = 0;
std::atomic<DWORD> g_nextThreadId{1};
} // namespace

DWORD GetLastError() noexcept {
    return t_lastError;
}

void SetLastError(DWORD error) noexcept {
    t_lastError = error;
}

DWORD GetCurrentThreadId() noexcept {
    // Given on a thread's first call and kept for its life; it is a running number, not the
    // system's thread id.
    thread_local const DWORD id = g_nextThreadId.fetch_add(1);
    return id;
}

namespace Impl {

// The table shares ownership of the object until Remove. The handle is the slot index plus one in
// the upper bits and the generation in the lower 16: slot 2 at generation 5 gives 0x30005. The
// plus one keeps handles at 0x10000 or above, so none is null.
std::uintptr_t CHandleTable::Add(EHandleKind kind, std::shared_ptr<void> object) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    SSlot& slot = m_slots[index];
    slot.kind = kind;
    slot.object = std::move(object);
    return (static_cast<std::uintptr_t>(index) + 1) << 16 | slot.generation;
}

// After 0x30005 is removed, slot 2 is at generation 6, so the old value does not match even when
// the slot is in use again. The pointer returned carries no ownership: it is good only while the
// table or someone else holds the object.
void* CHandleTable::Find(std::uintptr_t value, EHandleKind kind) const noexcept {
    const std::uintptr_t index = (value >> 16) - 1; // wraps for values below 0x10000
    if (index >= m_slots.size())
        return nullptr;
    const SSlot& slot = m_slots[index];
    if (slot.kind != kind || slot.generation != (value & 0xFFFF))
        return nullptr;
    return slot.object.get();
}

// A stale value is ignored. The kind is not checked, so a caller that cares must look the handle
// up first.
void CHandleTable::Remove(std::uintptr_t value) noexcept {
    const std::uintptr_t index = (value >> 16) - 1;
    if (index >= m_slots.size() || m_slots[index].generation != (value & 0xFFFF))
        return;
    SSlot& slot = m_slots[index];
    slot.kind = EHandleKind::None;
    slot.object.reset();
    // A generation that wrapped would make the slot's first handle valid again: a slot that has
    // used every generation is retired for good (one empty record per 65,535 reuses).
    if (slot.generation == 0xFFFF)
        return;
    ++slot.generation;
    m_free.push_back(static_cast<std::uint32_t>(index));
}

void CThreadQueue::Wake() noexcept {
    ++wakeCount;
    wake.notify_all();
}

CDesktop::CDesktop() {
    // The root of message-only windows has a class of its own, as on Win32.
    auto message = std::make_shared<CClassRecord>();
    message->name = "Message";
    message->proc = &DefWindowProcW;
    message->system = true;
    atomNames.emplace_back("Message");
    // Must match the name's place in atomNames: FindAtomLocked gives index 0 the atom 0xC000.
    message->atom = 0xC000;
    classes.push_back(message);
    // The desktop is passed in because Desktop() is still building its static object here and must
    // not be called again.
    AddStandardControlClasses(*this);
}

CDesktop& Desktop() noexcept {
    // Never deleted, so threads and static destructors that run late in the process can still use
    // it.
    static CDesktop* const desktop = new CDesktop;
    return *desktop;
}

CWindowRecord* FindWindowLocked(HWND hwnd) noexcept {
    auto* window = static_cast<CWindowRecord*>(
        Desktop().handles.Find(reinterpret_cast<std::uintptr_t>(hwnd), EHandleKind::Window));
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

CWindowRecord* FindOwnWindowLocked(HWND hwnd) noexcept {
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (window && window->thread->id != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return window;
}

CWindowRecord* FindWindowForOutputLocked(HWND hwnd, const void* output) noexcept {
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (window && !output) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return window;
}

namespace {
void CollectDescendants(CWindowRecord& window, bool parentsFirst,
                        std::vector<CWindowRecord*>& out) {
    if (parentsFirst)
        out.push_back(&window);
    for (auto& child : window.children)
        CollectDescendants(*child, parentsFirst, out);
    if (!parentsFirst)
        out.push_back(&window);
}
} // namespace

// Includes the window itself. For A with children B and C, and D under B, the result is A, B, D, C
// with parentsFirst and D, B, C, A without.
std::vector<CWindowRecord*> DescendantsLocked(CWindowRecord& window, bool parentsFirst) {
    std::vector<CWindowRecord*> out;
    CollectDescendants(window, parentsFirst, out);
    return out;
}

void RemoveWindowLocked(CWindowRecord& window) {
    // Keep the record alive until its own bookkeeping is done; callers in its procedure hold
    // their own references.
    std::shared_ptr<CWindowRecord> keep = UnlinkLocked(window);
    // Children come before parents. The records outlive this loop although their handles are
    // removed in it, because the child lists still hold them; that is why those lists are dropped
    // only at the end.
    for (CWindowRecord* each : DescendantsLocked(window, false)) {
        Desktop().paintCandidates.erase(each);
        if (each->owner) {
            --each->owner->ownedCount;
            each->owner = nullptr;
        }
        const HWND hwnd = each->handle;
        Desktop().handles.Remove(reinterpret_cast<std::uintptr_t>(hwnd));
        if (each->ownDc) // a CS_OWNDC window's DC ends with it
            Desktop().handles.Remove(reinterpret_cast<std::uintptr_t>(each->ownDc));
        each->destroyed = true;
        each->properties.clear();
        if (each->windowClass)
            --each->windowClass->windows;
        std::vector<std::shared_ptr<SSendRecord>> unserved;
        if (each->thread) {
            std::lock_guard lock(each->thread->mutex);
            auto& timers = each->thread->timers;
            timers.erase(std::remove_if(timers.begin(), timers.end(),
                                        [&](const STimer& timer) { return timer.hwnd == hwnd; }),
                         timers.end());
            // Only taken out under the queue's mutex; they are completed after it is released.
            unserved = TakeIncomingLocked(*each->thread, hwnd);
        }
        // Senders waiting for the window are never left waiting.
        for (auto& send : unserved)
            CompleteSend(*send, 0, ERROR_INVALID_WINDOW_HANDLE);
        // Owned windows outlive an owner removed without messages: they lose it.
        for (CWindowRecord* root : {&Desktop().desktopRoot, &Desktop().messageRoot}) {
            for (auto& top : root->children) {
                // The count ends the scan as soon as the last owned window is found, and at once
                // for a window that owns none.
                if (each->ownedCount == 0)
                    break;
                if (top->owner == each) {
                    top->owner = nullptr;
                    --each->ownedCount;
                }
            }
        }
    }
    // Children were unlinked with their handles; drop the links so the records free.
    for (CWindowRecord* each : DescendantsLocked(window, true)) {
        each->parent = nullptr;
        each->linked = false;
    }
    window.children.clear();
}

std::string DescribeWindowLocked(const CWindowRecord& window) {
    char line[160];
    std::snprintf(line, sizeof line, "%p class \"%s\" title \"", static_cast<void*>(window.handle),
                  window.windowClass ? window.windowClass->name.c_str() : "");
    std::string text = line;
    text += Utf16ToUtf8(window.text);
    std::snprintf(line, sizeof line, "\" thread %u style 0x%08X rect (%d, %d, %d, %d)",
                  window.thread ? window.thread->id : 0u, window.style, window.rect.left,
                  window.rect.top, window.rect.right, window.rect.bottom);
    return text + line;
}

ATOM FindAtomLocked(const char* name) noexcept {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value < 0x10000)
        return static_cast<ATOM>(value);
    const auto& names = Desktop().atomNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name's atom is its position, so names must never be removed or reordered: index 2 is
        // 0xC002 for good.
        if (EqualsAsciiNoCase(names[i], name))
            return static_cast<ATOM>(0xC000 + i);
    }
    return 0;
}

ATOM AddAtomLocked(const char* name) noexcept {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value < 0x10000) {
        // An integer atom, or a string atom passed by its number: that one must exist.
        if (value >= 0xC000)
            return value - 0xC000 < Desktop().atomNames.size() ? static_cast<ATOM>(value) : 0;
        return value > 0 ? static_cast<ATOM>(value) : 0;
    }
    const std::string_view text(name);
    if (text.empty() || text.size() > 255)
        return 0;
    // "#123" names the integer atom 123, as on Win32.
    if (text[0] == '#' && text.size() > 1 &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most five digits reach stoul, so it cannot overflow; a longer number counts as 0 and
        // is refused. The largest accepted is #49151, one below 0xC000.
        const unsigned long number = text.size() <= 6 ? std::stoul(std::string(text.substr(1))) : 0;
        return number > 0 && number < 0xC000 ? static_cast<ATOM>(number) : 0;
    }
    if (const ATOM atom = FindAtomLocked(name))
        return atom;
    auto& names = Desktop().atomNames;
    // 0x4000 names fill 0xC000 to 0xFFFF; one more would not fit in an atom.
    if (names.size() >= 0x4000)
        return 0;
    names.emplace_back(text);
    return static_cast<ATOM>(0xC000 + names.size() - 1);
}

void WakeAllQueues() {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // Same order as in RemoveWindowLocked: desktop mutex, then queue mutex. Taking them the other
    // way round elsewhere could deadlock.
    for (auto& queue : desktop.threads) {
        std::lock_guard queueLock(queue->mutex);
        queue->Wake();
    }
}

} // namespace Impl

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) noexcept {
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    Impl::CWindowRecord* window = Impl::FindWindowLocked(hwnd);
    if (!window)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return window->thread ? window->thread->id : 0;
}

BOOL IsWindow(HWND hwnd) noexcept {
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    // Asks the table directly, as FindWindowLocked would set the last error for a mere question.
    return desktop.handles.Find(reinterpret_cast<std::uintptr_t>(hwnd),
                                Impl::EHandleKind::Window) != nullptr;
}

ATOM GlobalAddAtomA(const char* name) noexcept {
    Impl::CDesktop& desktop = Impl::Desktop();
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(desktop.mutex);
    const ATOM atom = Impl::AddAtomLocked(name);
    if (!atom)
        SetLastError(ERROR_INVALID_PARAMETER);
    return atom;
}

} // namespace Tovik::Platform::Win
