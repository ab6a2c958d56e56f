/*
 * Shows a plug-in's view inside a parent window, follows the sizes it asks for, and turns the
 * edits made in it into captures and parameter values. Open attaches the view and reads its size
 * before and after; Close undoes that and brings the size back to (0, 0). A size request on the
 * window's own thread is applied at once, while one from elsewhere waits in a single atomic slot
 * that Idle empties. The component handler is separate: it passes edit gestures by parameter id to
 * the parameters adapter until it is cleared.
 */
#include "audio/pluginhost/vst3/VST3EditorAdapter.h"

#include "gui/windows/DpiConversion.h"
#include "win/Window.h"

#include <algorithm>
#include <utility>

namespace Tovik::Audio::VST3Host {

namespace {

// A rectangle turned inside out or beyond the window system's coordinates would size the
// editor's window negatively or absurdly.
Core::C2DSize Vst3ViewRectSize(const Steinberg::ViewRect& rect) {
    // The difference is taken in 64 bits, since two extreme 32-bit coordinates would overflow an
    // int. Left 100 and right 40 give -60, cut to 0; an extent of 20000 is cut to 16384.
    auto side = [](long long extent) {
        return static_cast<int>(std::clamp<long long>(extent, 0, CVST3EditorAdapter::kMaxSide));
    };
    return {side(static_cast<long long>(rect.right) - rect.left),
            side(static_cast<long long>(rect.bottom) - rect.top)};
}

// 800 by 600 becomes 0x0000032000000258. Going through uint32 keeps a height's sign bits out of
// the width's half. Sizes cut to 0..kMaxSide can never pack to kNoRequest, which has all bits set.
std::uint64_t PackVst3ViewSize(const Core::C2DSize& size) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(size.width)) << 32) |
           static_cast<std::uint32_t>(size.height);
}

Core::C2DSize UnpackVst3ViewSize(std::uint64_t packed) {
    return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFFu)};
}

} // namespace

using PluginHost::EHostedCall;

// ---- CVST3EditorAdapter

CVST3EditorAdapter::CVST3EditorAdapter(Steinberg::IPlugView* view)
    : m_view(view)
    , m_ownerThread(Platform::Win::GetCurrentThreadId()) {
    // No guard can be set this early, so both calls go straight to the view.
    if (m_view != nullptr) {
        m_view->addRef();
        m_view->setFrame(this);
    }
}

CVST3EditorAdapter::~CVST3EditorAdapter() {
    Detach();
}

void CVST3EditorAdapter::Detach() {
    // Close has to run while m_view is still set, because it calls removed on it.
    Close();
    if (m_view != nullptr) {
        // The member is emptied first, so a resizeView made from inside setFrame no longer matches
        // and is refused, and a second Detach finds nothing to release.
        Steinberg::IPlugView* view = std::exchange(m_view, nullptr);
        PluginHost::ReleaseHosted(m_guard, EHostedCall::kRelease,
                                  [view] { view->setFrame(nullptr); });
        PluginHost::ReleaseHosted(m_guard, EHostedCall::kRelease, [view] { view->release(); });
    }
}

void CVST3EditorAdapter::SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept {
    m_guard = guard;
}

bool CVST3EditorAdapter::Open(Platform::Win::HWND__* parent, void* /*argument1*/,
                              void* /*argument2*/) {
    // Asked before Close, so that an unsupported view leaves things as they were.
    if (m_view == nullptr ||
        !PluginHost::CallHosted(m_guard, EHostedCall::kEditorOpen, false, [this] {
            return m_view->isPlatformTypeSupported(Steinberg::kPlatformTypeHWND) ==
                   Steinberg::kResultOk;
        }))
        return false;
    Close();
    m_parent = parent;
    const Platform::Win::DWORD windowThread =
        parent != nullptr ? Platform::Win::GetWindowThreadProcessId(parent, nullptr) : 0;
    // Set before attached is called, because the view may call resizeView from inside it and is
    // then judged against the new window's thread. Without a parent, or when the window yields no
    // thread, the calling thread takes the role.
    m_ownerThread.store(windowThread != 0 ? windowThread : Platform::Win::GetCurrentThreadId());
    ReadViewSize();
    // A silenced plug-in is not asked to attach, so it is not asked to remove either; one that
    // threw while it attached is, as a step of letting it go.
    m_viewAttached = m_guard == nullptr || !m_guard->HasFailed();
    const bool attached = PluginHost::CallHosted(m_guard, EHostedCall::kEditorOpen, false, [&] {
        return m_view->attached(parent, Steinberg::kPlatformTypeHWND) == Steinberg::kResultOk;
    });
    // The view may choose its size while it attaches.
    ReadViewSize();
    return attached;
}

void CVST3EditorAdapter::Close() {
    if (m_parent != nullptr && m_view != nullptr && m_viewAttached)
        PluginHost::ReleaseHosted(m_guard, EHostedCall::kEditorClose,
                                  [this] { m_view->removed(); });
    m_parent = nullptr;
    m_viewAttached = false;
    // A request stored for the editor that is gone must not size the next one.
    m_pendingSize.store(kNoRequest);
    UpdateSize({0, 0});
}

int CVST3EditorAdapter::Idle() {
    // Reading and clearing in one step keeps a request that arrives meanwhile for the next Idle.
    // Later requests overwrite earlier ones, so just the newest is applied.
    const std::uint64_t pending = m_pendingSize.exchange(kNoRequest);
    if (pending != kNoRequest)
        ApplyResize(UnpackVst3ViewSize(pending));
    return 0;
}

Steinberg::tresult CVST3EditorAdapter::resizeView(Steinberg::IPlugView* view,
                                                  Steinberg::ViewRect* newSize) {
    if (view == nullptr || view != m_view || newSize == nullptr)
        return Steinberg::kInvalidArgument;
    const Core::C2DSize size = Vst3ViewRectSize(*newSize);
    if (!OnOwnerThread()) {
        // m_size and the view are left alone here, as they belong to the owner thread; the plug-in
        // gets kResultOk before the resize has happened.
        m_pendingSize.store(PackVst3ViewSize(size));
        return Steinberg::kResultOk;
    }
    ApplyResize(size);
    return Steinberg::kResultOk;
}

void CVST3EditorAdapter::ApplyResize(const Core::C2DSize& size) {
    // This also ends a recursion: a view that answers onSize by asking for the same size again
    // finds m_size already equal, which is why m_size is set before onSize is called.
    if (size == m_size || m_view == nullptr)
        return;
    // The view and the listeners measure in the parent window's DPI terms, whatever the
    // thread's own setting.
    const GUI::DpiAwarenessContext previous = GUI::SetThreadDpiAwarenessFromWindow(m_parent);
    m_size = size;
    Steinberg::ViewRect rect{0, 0, size.width, size.height};
    PluginHost::RunHosted(m_guard, EHostedCall::kEditorIdle, [&] { m_view->onSize(&rect); });
    m_sizeChangedEvent.Notify();
    if (previous != nullptr)
        GUI::SwapThreadDpiAwarenessContext(previous);
}

bool CVST3EditorAdapter::OnOwnerThread() const noexcept {
    return Platform::Win::GetCurrentThreadId() == m_ownerThread.load();
}

void CVST3EditorAdapter::ReadViewSize() {
    Steinberg::ViewRect rect;
    // A view that does not tell its size keeps the last one known.
    if (PluginHost::CallHosted(m_guard, EHostedCall::kEditorIdle, false,
                               [&] { return m_view->getSize(&rect) == Steinberg::kResultOk; }))
        UpdateSize(Vst3ViewRectSize(rect));
}

// Unlike ApplyResize this does not call onSize: the size came from the view itself, or the editor
// is closing.
void CVST3EditorAdapter::UpdateSize(const Core::C2DSize& size) {
    if (size == m_size)
        return;
    m_size = size;
    m_sizeChangedEvent.Notify();
}

// ---- CVST3ComponentHandler

Steinberg::tresult CVST3ComponentHandler::beginEdit(Steinberg::Vst::ParamID id) {
    // The pointer is loaded once into a local, so a Clear between the test and the use cannot turn
    // it into null. A parameter that cannot be automated opens no capture, yet the plug-in still
    // gets kResultOk.
    if (CVST3HostParamsAdapter* params = m_params.load()) {
        const int index = params->FindAutomatableIndex(id);
        if (index >= 0)
            params->GetParam(index).BeginCapture();
    }
    return Steinberg::kResultOk;
}

Steinberg::tresult CVST3ComponentHandler::performEdit(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized) {
    // Passed on for any id, automatable or not, because the adapter caches the values of both
    // kinds.
    if (CVST3HostParamsAdapter* params = m_params.load())
        params->OnPerformEdit(id, valueNormalized);
    return Steinberg::kResultOk;
}

Steinberg::tresult CVST3ComponentHandler::endEdit(Steinberg::Vst::ParamID id) {
    if (CVST3HostParamsAdapter* params = m_params.load()) {
        const int index = params->FindAutomatableIndex(id);
        // An endEdit without a beginEdit before it announces nothing, since EndCapture checks the
        // capture flag.
        if (index >= 0)
            params->GetParam(index).EndCapture();
    }
    return Steinberg::kResultOk;
}

} // namespace Tovik::Audio::VST3Host
