/*
 * Shows a plug-in in a skinned editor by gathering the plug-in's interfaces into a connection
 * table and handing that to the GUI. Attaching and detaching both go through the same connection
 * call.
 */
#include "audio/plugingui/editor/GenericPluginEditor.h"

#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/GUIConnections.h"

namespace Tovik::Audio::Plugin {

// The adapter takes the address of m_gui, which must therefore stay declared before m_editor.
CGenericPluginEditor::CGenericPluginEditor(IAudioPlugin* plugin, double zoom)
    : m_editor(&m_gui) {
    m_gui.SetValuePolling(true);
    m_gui.SetScaleFactor(zoom);
    SetPlugin(plugin);
}

CGenericPluginEditor::~CGenericPluginEditor() {
    m_gui.SetGUIConnections(nullptr);
}

void CGenericPluginEditor::SetPlugin(IAudioPlugin* plugin) {
    // Compares pointers only: to pick up changed parts of the same plug-in, detach with null
    // first.
    if (plugin == m_plugin)
        return;
    m_plugin = plugin;
    if (!plugin) {
        m_gui.SetGUIConnections(nullptr);
        return;
    }
    CGUIConnections connections;
    PluginGUITable& table = connections.GetTable();
    table.productInfo = plugin->GetProductInfo();
    if (IAudioProcessor* processor = plugin->GetAudioProcessor()) {
        table.ioConfigurations = processor->GetProcessInfo();
        table.inputParams = processor->GetParams();
        table.inputStrings = processor->GetStrings();
    }
    table.presetsManager = plugin->GetPresetsManager();
    table.pluginState = plugin;
    m_gui.SetGUIConnections(&connections);
}

void CGenericPluginEditor::SetSkinFile(const char* path) {
    // Stores the normalized path and records an undo step if it differs, without loading the skin.
    m_gui.ChangeSkinFile(path);
}

} // namespace Tovik::Audio::Plugin
