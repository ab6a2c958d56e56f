#include "audio/plugingui/editor/PluginGUIFactory.h"

#include "audio/plugin/PluginEditorMaker.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

namespace Tovik::Audio::Plugin {

IPluginGUI* CreatePluginGUI() {
    ICustomPluginGUI* editor = new CAudioPluginSkinGUI();
    return editor;
}

namespace {

// Every plug-in instance of a library with the editor layer gets its editor.
const bool g_editorMakerInstalled = (SetPluginEditorMaker(&CreatePluginGUI), true);

} // namespace

} // namespace Tovik::Audio::Plugin
