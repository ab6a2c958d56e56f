#pragma once

#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/PluginEditor.h"

namespace Tovik::Audio::Plugin {

class IAudioPlugin;

// The editor of a plug-in that has none of its own (a hosted plug-in, or this plug-in seen
// through its core wrapper): a skinned editor connected to the plug-in's parts, reading the
// plug-in's values at every tick of its timers (a plug-in need not announce its changes), at a
// given zoom, with a skin file its creator sets; the hosting code shows it through GetEditor.
//
// Ownership: owns the skinned editor and its adapter; borrows the plug-in, which must outlive
// its attachment (SetPlugin(nullptr) or the destructor). Threads: the thread of the window the
// editor opens in, for every operation.
class CGenericPluginEditor {
public:
    // A null plug-in leaves the editor unconnected. zoom is the editor's scale factor (1 for
    // none); a factor that is not finite and positive leaves the editor at its own.
    CGenericPluginEditor(IAudioPlugin* plugin, double zoom);
    // Disconnects the editor (the skin, and every proxy it holds over the plug-in's objects,
    // goes), then destroys the adapter and the editor.
    ~CGenericPluginEditor();
    CGenericPluginEditor(const CGenericPluginEditor&) = delete;
    CGenericPluginEditor& operator=(const CGenericPluginEditor&) = delete;

    // Connects the editor to the plug-in's product information, I/O configurations, parameters,
    // strings, presets manager and state (what it lacks stays null), or disconnects it for null;
    // nothing for the plug-in already attached.
    void SetPlugin(IAudioPlugin* plugin);
    IAudioPlugin* GetPlugin() const { return m_plugin; }
    IPluginEditor& GetEditor() { return m_editor; }
    // The skin the editor shows from its next load on.
    void SetSkinFile(const char* path);
    CAudioPluginSkinGUI& GetGUI() { return m_gui; }

private:
    CAudioPluginSkinGUI m_gui;
    CPluginEditor m_editor;
    IAudioPlugin* m_plugin = nullptr;
};

} // namespace Tovik::Audio::Plugin
