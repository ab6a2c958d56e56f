#pragma once

// The two objects a hosted VST3 plug-in talks back to: the frame around its editor view, which is
// also the framework's plug-in editor, and the component handler that turns its edits into
// captures and values of the parameter adapters.

#include "audio/plugingui/editor/PluginEditor.h"
#include "audio/pluginhost/vst3/VST3HostParamsAdapter.h"
#include "core/EventProvider.h"
#include "vst/vst3/Controller.h"
#include "vst/vst3/FObject.h"
#include "win/Types.h"

#include <atomic>
#include <cstdint>

namespace Tovik::Audio::VST3Host {

// A hosted plug-in's editor view shown inside a window the framework gives it, and the view's
// frame. The size is the view's, in pixels, (0, 0) while closed.
//
// Ownership: reference-counted; the creator holds the first reference, the adapter holds one on
// the view until Detach. Threads: the thread of the editor's window for everything, size
// listeners included. A plug-in may ask for a new size from any thread: a request from another
// thread is only stored (without allocating or waiting) and the next Idle applies it.
class CVST3EditorAdapter : public Steinberg::FObjectWith<Steinberg::IPlugFrame>,
                           public virtual Plugin::IPluginEditor,
                           public virtual Graphics::IConst2DSize {
public:
    // The widest and tallest editor taken; a rectangle beyond it is cut to it.
    static constexpr int kMaxSide = 16384;

    explicit CVST3EditorAdapter(Steinberg::IPlugView* view);
    ~CVST3EditorAdapter() override;

    Steinberg::FClassID isA() const override { return "CVST3EditorAdapter"; }

    // False without a view, for a view that cannot live in a native window, or when it refuses
    // to attach (the parent stays recorded, so Close still removes it). The further arguments
    // are not used.
    bool Open(Platform::Win::HWND__* parent, void* argument1, void* argument2) override;
    void Close() override;
    bool SetZoom(double /*factor*/) override { return false; }
    // Applies a size the plug-in asked for from another thread; 0.
    int Idle() override;

    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChangedEvent; }

    Steinberg::tresult resizeView(Steinberg::IPlugView* view,
                                  Steinberg::ViewRect* newSize) override;

    // Closes the editor and lets the view go, before the plug-in is terminated.
    void Detach();
    // The plug-in's guard, through which every call into the view goes (null: none).
    void SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept;

private:
    void ReadViewSize();
    void UpdateSize(const Core::C2DSize& size);
    void ApplyResize(const Core::C2DSize& size);
    bool OnOwnerThread() const noexcept;

    Steinberg::IPlugView* m_view;
    Core::CEventProvider m_sizeChangedEvent;
    Core::C2DSize m_size;
    Platform::Win::HWND__* m_parent = nullptr;
    bool m_viewAttached = false; // attached was called: removed is owed
    PluginHost::CHostedPluginGuard* m_guard = nullptr;
    // The thread that may resize: the creator's until an editor opens, then the parent window's.
    std::atomic<Platform::Win::DWORD> m_ownerThread;
    // A request from another thread, width and height packed (high and low 32 bits) so that the
    // pair never tears; kNoRequest when none is waiting.
    static constexpr std::uint64_t kNoRequest = ~std::uint64_t{0};
    std::atomic<std::uint64_t> m_pendingSize{kNoRequest};
};

// The component handler given to a hosted plug-in's edit controller. Its calls reach the
// parameters adapter, whose capture state, value cache and events are thread-safe; after Clear
// every call answers kResultOk and does nothing.
class CVST3ComponentHandler
    : public Steinberg::FObjectWith<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IUnitHandler,
                                    Steinberg::Vst::IComponentHandler2> {
public:
    explicit CVST3ComponentHandler(CVST3HostParamsAdapter* params) noexcept
        : m_params(params) {}

    Steinberg::FClassID isA() const override { return "CVST3ComponentHandler"; }

    // Forgets the parameters adapter, before the plug-in is unloaded.
    void Clear() noexcept { m_params.store(nullptr); }

    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id,
                                   Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult restartComponent(Steinberg::int32 /*flags*/) override {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult notifyUnitSelection(Steinberg::Vst::UnitID /*unitId*/) override {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult notifyProgramListChange(Steinberg::Vst::ProgramListID /*listId*/,
                                               Steinberg::int32 /*programIndex*/) override {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult setDirty(Steinberg::TBool /*state*/) override {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult requestOpenEditor(Steinberg::FIDString /*name*/) override {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult startGroupEdit() override { return Steinberg::kResultOk; }
    Steinberg::tresult finishGroupEdit() override { return Steinberg::kResultOk; }

private:
    std::atomic<CVST3HostParamsAdapter*> m_params;
};

} // namespace Tovik::Audio::VST3Host
