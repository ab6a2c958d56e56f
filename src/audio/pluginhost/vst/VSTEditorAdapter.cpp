#include "audio/pluginhost/vst/VSTEditorAdapter.h"
#include "audio/pluginhost/vst/VSTCalls.h"

#include "gui/windows/DpiConversion.h"
#include "vst/Vst2.h"
#include "win/Window.h"

#include <algorithm>

namespace Tovik::Audio::VSTHost {
namespace {

// A rectangle turned inside out or beyond the window system's coordinates would size the
// editor's window negatively or absurdly.
int ClampEditorSide(long long side) {
    return static_cast<int>(std::clamp<long long>(side, 0, CVSTEditorAdapter::kMaxSide));
}

std::uint64_t PackEditorSize(const Core::C2DSize& size) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(size.width)) << 32) |
           static_cast<std::uint32_t>(size.height);
}

Core::C2DSize UnpackEditorSize(std::uint64_t packed) {
    return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFFu)};
}

} // namespace

CVSTEditorAdapter::CVSTEditorAdapter(AEffect* effect)
    : m_effect(effect)
    , m_ownerThread(Platform::Win::GetCurrentThreadId()) {}

CVSTEditorAdapter::~CVSTEditorAdapter() {
    Close();
}

bool CVSTEditorAdapter::Open(Platform::Win::HWND__* parent, void* /*argument1*/,
                             void* /*argument2*/) {
    Close();
    ReadRect();
    m_parent = parent;
    const Platform::Win::DWORD windowThread =
        parent != nullptr ? Platform::Win::GetWindowThreadProcessId(parent, nullptr) : 0;
    m_ownerThread.store(windowThread != 0 ? windowThread : Platform::Win::GetCurrentThreadId());
    // A silenced plug-in is not asked to open, so it is not asked to close either; one that
    // threw while it opened is, as a step of letting it go.
    const PluginHost::CHostedPluginGuard* guard = VstGuard(m_effect);
    m_pluginOpened = guard == nullptr || !guard->HasFailed();
    VstDispatch(m_effect, effEditOpen, 0, 0, parent);
    // Many plug-ins know their size only once their editor exists.
    ReadRect();
    return true;
}

void CVSTEditorAdapter::Close() {
    if (m_parent != nullptr && m_pluginOpened)
        VstReleaseStep(m_effect, effEditClose);
    m_parent = nullptr;
    m_pluginOpened = false;
    // A request stored for the editor that is gone must not size the next one.
    m_pendingSize.store(kNoRequest);
    UpdateSize({0, 0});
}

int CVSTEditorAdapter::Idle() {
    VstDispatch(m_effect, effIdle);
    VstDispatch(m_effect, effEditIdle);
    const std::uint64_t pending = m_pendingSize.exchange(kNoRequest);
    if (pending != kNoRequest)
        ApplyResize(UnpackEditorSize(pending));
    if (m_sizePolling.load())
        ReadRect();
    return 0;
}

void CVSTEditorAdapter::SetPluginResizes(bool resizes) noexcept {
    // Only ever switched off: a plug-in that once announced its size keeps doing so.
    if (resizes)
        m_sizePolling.store(false);
}

void CVSTEditorAdapter::Resize(const Core::C2DSize& size) {
    const Core::C2DSize clamped{ClampEditorSide(size.width), ClampEditorSide(size.height)};
    if (!OnOwnerThread()) {
        m_pendingSize.store(PackEditorSize(clamped));
        return;
    }
    ApplyResize(clamped);
}

void CVSTEditorAdapter::ApplyResize(const Core::C2DSize& size) {
    // Listeners measure in the parent window's DPI terms, whatever the thread's own setting.
    const GUI::DpiAwarenessContext previous = GUI::SetThreadDpiAwarenessFromWindow(m_parent);
    UpdateSize(size);
    if (previous != nullptr)
        GUI::SwapThreadDpiAwarenessContext(previous);
}

bool CVSTEditorAdapter::OnOwnerThread() const noexcept {
    return Platform::Win::GetCurrentThreadId() == m_ownerThread.load();
}

void CVSTEditorAdapter::UpdateSize(const Core::C2DSize& size) {
    if (size == m_size)
        return;
    m_size = size;
    m_sizeChangedEvent.Notify();
}

void CVSTEditorAdapter::ReadRect() {
    ERect* rect = nullptr;
    VstDispatch(m_effect, effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return;
    UpdateSize({ClampEditorSide(static_cast<long long>(rect->right) - rect->left),
                ClampEditorSide(static_cast<long long>(rect->bottom) - rect->top)});
}

} // namespace Tovik::Audio::VSTHost
