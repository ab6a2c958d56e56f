#pragma once

namespace Tovik::Audio::Plugin {

class IPluginGUI;

// The plug-in editor lives in a layer above the plug-in core; products ask here for a new one.
// Until that layer installs its maker, no editor is made and instances run without one (the
// plug-in core accepts a null editor).

// A new editor, owned by the caller, or null while no maker is installed. Any thread may call;
// the editor itself is then used on the editor's thread.
IPluginGUI* CreatePluginEditor();

using PluginEditorMaker = IPluginGUI* (*)();
// Installed by the editor layer at library load; null removes it. Any thread.
void SetPluginEditorMaker(PluginEditorMaker maker);

} // namespace Tovik::Audio::Plugin
