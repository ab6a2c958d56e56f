#pragma once

namespace Tovik::Audio::Plugin {

class IPluginGUI;

// A new editor of the plug-in (CAudioPluginSkinGUI), owned by the caller, who deletes it through
// the interface. Every program that links the editor layer has it installed as the plug-in
// core's editor maker from library load on. Any thread; no window and no timer until it opens.
IPluginGUI* CreatePluginGUI();

} // namespace Tovik::Audio::Plugin
