// Rendering contexts, the current context of each thread and SwapBuffers.
#include "gl/Wgl.h"

#include "gl/GlContextProvider.h"
#include "win/Errors.h"
#include "win/GlWindow.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Tovik::Platform::Gl {

namespace {

namespace Win = Tovik::Platform::Win;

struct SContext {
    IGlContextProvider* provider = nullptr;
    std::unique_ptr<IGlContext> context;
    int format = 0;
    bool current = false; // on some thread
};

// Contexts by handle value. Values are never reused, so a deleted or made-up handle is refused.
struct SContextTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<SContext>> contexts;
    std::uintptr_t next = 1;
};

SContextTable& Contexts() {
    static auto* const table = new SContextTable(); // never destroyed: threads may end late
    return *table;
}

std::shared_ptr<SContext> FindContext(HGLRC handle) {
    SContextTable& table = Contexts();
    std::lock_guard lock(table.mutex);
    const auto found = table.contexts.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.contexts.end() ? nullptr : found->second;
}

// The calling thread's current context and the drawable it renders to (kept alive while it
// does, even past its window).
struct SCurrent {
    HGLRC handle = nullptr;
    std::shared_ptr<SContext> context;
    std::shared_ptr<CGlDrawable> drawable;

    // A thread that ends with a current context finishes its rendering (into a drawable that
    // goes now) and leaves it free for other threads.
    ~SCurrent() {
        if (context) {
            context->provider->ReleaseCurrent();
            std::lock_guard lock(Contexts().mutex);
            context->current = false;
        }
    }
};

thread_local SCurrent t_current;

void ReleaseCurrent() {
    if (!t_current.context)
        return;
    t_current.context->provider->ReleaseCurrent();
    {
        std::lock_guard lock(Contexts().mutex);
        t_current.context->current = false;
    }
    t_current = {};
}

std::shared_ptr<CGlDrawable> DrawableOf(const Win::SGlTarget& target) {
    return std::static_pointer_cast<CGlDrawable>(target.state);
}

bool Fail(DWORD error) {
    Win::SetLastError(error);
    return false;
}

} // namespace

HGLRC wglCreateContext(HDC hdc) noexcept {
    Win::SGlTarget target;
    if (!Win::GetGlTarget(hdc, &target))
        return nullptr;
    if (target.pixelFormat == 0) {
        Win::SetLastError(Win::ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    auto record = std::make_shared<SContext>();
    record->provider = &GetContextProvider();
    record->format = target.pixelFormat;
    record->context = record->provider->CreateContext(target.pixelFormat);
    if (!record->context) {
        Win::SetLastError(Win::ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SContextTable& table = Contexts();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t value = table.next++ << 4; // never 0, never a small made-up number
    table.contexts.emplace(value, std::move(record));
    return reinterpret_cast<HGLRC>(value);
}

namespace {

constexpr int kMostContextEndedListeners = 8;
std::atomic<FContextEnded> g_contextEnded[kMostContextEndedListeners];

} // namespace

void AddContextEndedListener(FContextEnded listener) noexcept {
    for (auto& slot : g_contextEnded) {
        FContextEnded empty = nullptr;
        if (slot.compare_exchange_strong(empty, listener) || empty == listener)
            return;
    }
}

BOOL wglDeleteContext(HGLRC handle) noexcept {
    std::shared_ptr<SContext> record = FindContext(handle);
    if (!record)
        return Fail(Win::ERROR_INVALID_HANDLE);
    if (t_current.context == record)
        ReleaseCurrent();
    SContextTable& table = Contexts();
    {
        std::lock_guard lock(table.mutex);
        if (record->current)
            return Fail(ERROR_BUSY);
        table.contexts.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
    record->provider->DeleteContext(std::move(record->context));
    for (auto& slot : g_contextEnded) {
        if (const FContextEnded listener = slot.load())
            listener(handle);
    }
    return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC handle) noexcept {
    // Whatever happens, the thread's previous context is no longer current, as in WGL.
    ReleaseCurrent();
    if (!handle)
        return TRUE;
    std::shared_ptr<SContext> record = FindContext(handle);
    if (!record)
        return Fail(Win::ERROR_INVALID_HANDLE);
    Win::SGlTarget target;
    if (!Win::GetGlTarget(hdc, &target))
        return FALSE;
    if (target.pixelFormat != record->format)
        return Fail(Win::ERROR_INVALID_PIXEL_FORMAT);
    {
        // Claimed before the provider runs, so that no other thread takes it meanwhile.
        std::lock_guard lock(Contexts().mutex);
        if (record->current)
            return Fail(ERROR_BUSY);
        record->current = true;
    }
    std::shared_ptr<CGlDrawable> drawable = DrawableOf(target);
    drawable->SetSize(target.clientPixels.cx, target.clientPixels.cy);
    if (!record->provider->MakeCurrent(*record->context, *drawable)) {
        std::lock_guard lock(Contexts().mutex);
        record->current = false;
        return Fail(Win::ERROR_NOT_ENOUGH_MEMORY);
    }
    t_current.handle = handle;
    t_current.context = std::move(record);
    t_current.drawable = std::move(drawable);
    return TRUE;
}

HGLRC wglGetCurrentContext() noexcept {
    return t_current.handle;
}

BOOL SwapBuffers(HDC hdc) noexcept {
    Win::SGlTarget target;
    if (!Win::GetGlTarget(hdc, &target))
        return FALSE;
    if (target.pixelFormat == 0)
        return Fail(Win::ERROR_INVALID_PIXEL_FORMAT);
    std::shared_ptr<CGlDrawable> drawable = DrawableOf(target);
    if (t_current.drawable == drawable && !t_current.context->provider->Present(*drawable))
        return FALSE;
    return Win::DrawOpaquePixels(hdc, drawable->Image(), drawable->ImageWidth(),
                                 drawable->ImageHeight());
}

} // namespace Tovik::Platform::Gl
