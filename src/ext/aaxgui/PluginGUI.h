#pragma once

#include "aax/EffectGUI.h"
#include "gui/windows/NullWindow.h"

namespace Tovik::Audio::Plugin {
class IPluginGUI;
} // namespace Tovik::Audio::Plugin

namespace Tovik::Core {
class ICommand;
} // namespace Tovik::Core

namespace TovikExt::AAXPlugin {

// The effect GUI of one effect instance. It builds no editor of its own: it reaches the
// instance's plug-in editor through the effect parameters' custom data 'igui', opens it in the
// host's native window (view containers of kind AAX_eViewContainer_NativeWindow; others are left
// alone), reports its size and makes the host's view follow the editor's size changes. When the
// host asks for the size before it has given a window, the editor opens in a hidden stand-by
// window, where it stays until a view container arrives; the stand-by window goes then. Deleted
// with the editor still open (no view closed, no Uninitialize), it closes the editor first.
//
// Creating one turns on the windowing layer's asynchronous reading of the Alt key, for good and
// for the whole process (hosts keep Alt from the plug-in's message queue).
//
// Ownership: owns the stand-by window and the resize command it registers with the editor while
// a view is open; borrows the editor (owned by the plug-in instance). Threads: the host's GUI
// thread; the resize command runs on the editor's window thread.
class CAAXPluginGUI final : public AAX_CEffectGUI {
public:
    CAAXPluginGUI();
    ~CAAXPluginGUI() override;

    // The creation procedure the description offers the host: null when building fails.
    static AAX_IEffectGUI* Create();

    // Closes an editor left in the stand-by window and unhooks from the editor while the effect
    // parameters still lead to it; the view container's own closing is the base's.
    AAX_Result Uninitialize() override;
    AAX_Result CreateViewContainer() override;
    AAX_Result DeleteViewContainer() override;
    AAX_Result GetViewSize(AAX_Point* size) const override;

    // The instance's editor, or null (no effect parameters, no editor, or a failed answer).
    Tovik::Audio::Plugin::IPluginGUI* GetEditor() const;
    // Asks the host's view container for the editor's current size.
    AAX_Result OnEditorResized();

private:
    // The custom-data answer: its result code (an answer of the wrong size is
    // AAX_ERROR_NULL_OBJECT); editor is set only on success, and may be null.
    AAX_Result FetchEditor(Tovik::Audio::Plugin::IPluginGUI*& editor) const;
    // Takes the resize command off the editor (when there is one) and deletes it.
    void DropResizeCommand(Tovik::Audio::Plugin::IPluginGUI* editor);
    void OnEditorSizeChanged() { OnEditorResized(); }

    // Made on demand by the const size query.
    mutable Tovik::GUI::CNullWindow m_standBy;
    Tovik::Core::ICommand* m_resizeCommand = nullptr;
};

} // namespace TovikExt::AAXPlugin
