#pragma once

#include "audio/plugingui/editor/PluginEditor.h"
#include "core/EventProvider.h"
#include "win/Types.h"

#include <atomic>
#include <cstdint>

struct AEffect;

namespace Tovik::Audio::VSTHost {

// A hosted VST2 plug-in's own editor as the framework's plug-in editor: it opens inside a window
// the framework gives it, gets idle time and tracks its size in pixels, taken from the plug-in's
// rectangle (at open, and at every idle until the plug-in shows that it announces its own size)
// or from the plug-in's requests through the host callback.
//
// Ownership: borrows the effect, which outlives the adapter. Threads: the thread of the window
// that hosts the editor for everything, size listeners included; SetPluginResizes and Resize may
// come from any thread (plug-ins call the host from their audio thread too): a request from
// another thread is only stored, without allocating or waiting, and the next Idle applies it.
class CVSTEditorAdapter : public virtual Plugin::IPluginEditor,
                          public virtual Graphics::IConst2DSize {
public:
    // The widest and tallest editor taken; a rectangle or request beyond it is cut to it.
    static constexpr int kMaxSide = 16384;

    explicit CVSTEditorAdapter(AEffect* effect);
    ~CVSTEditorAdapter() override;
    CVSTEditorAdapter(const CVSTEditorAdapter&) = delete;
    CVSTEditorAdapter& operator=(const CVSTEditorAdapter&) = delete;

    // Always true, whatever the plug-in answers; the further arguments are not used.
    bool Open(Platform::Win::HWND__* parent, void* argument1, void* argument2) override;
    void Close() override;
    // A VST2 editor has no zoom of its own.
    bool SetZoom(double /*factor*/) override { return false; }
    // Gives the plug-in its idle calls; 0.
    int Idle() override;

    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChangedEvent; }

    // The plug-in announces its own size changes (the host callback passes true): the rectangle
    // is no longer polled at idle, for good.
    void SetPluginResizes(bool resizes) noexcept;
    // The plug-in asks for this size.
    void Resize(const Core::C2DSize& size);

private:
    void UpdateSize(const Core::C2DSize& size);
    void ReadRect();
    void ApplyResize(const Core::C2DSize& size);
    bool OnOwnerThread() const noexcept;

    std::atomic<bool> m_sizePolling{true};
    AEffect* m_effect;
    Core::CEventProvider m_sizeChangedEvent;
    Core::C2DSize m_size;
    Platform::Win::HWND__* m_parent = nullptr;
    bool m_pluginOpened = false; // effEditOpen was sent: effEditClose is owed
    // The thread that may resize: the creator's until an editor opens, then the parent window's.
    std::atomic<Platform::Win::DWORD> m_ownerThread;
    // A request from another thread, width and height packed (high and low 32 bits) so that
    // the pair never tears; kNoRequest when none is waiting.
    static constexpr std::uint64_t kNoRequest = ~std::uint64_t{0};
    std::atomic<std::uint64_t> m_pendingSize{kNoRequest};
};

} // namespace Tovik::Audio::VSTHost
