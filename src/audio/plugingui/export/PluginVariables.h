#pragma once

namespace Tovik::Containers {
class INamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::AppEngine {
class ICustomAppModel;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::Plugin {

class IPluginGUIConnections;

// Writes the "PLUGIN_" skin variables that let skin and model files test and show what plug-in
// they are read for: its channels, product texts, data folders, how many objects of each kind
// its filter has, its host format, and whether it has a CPU meter, a transport control and I/O
// configurations. Each variable is set at most once and replaces a value of that name; a
// variable whose source is missing (no process information, product information or data paths)
// is not set at all, so an earlier value stays. Counts of missing collections are "0". Numbers
// are plain decimals whatever the process locale. Values are texts from the plug-in and the file
// system, handed over as they are: the reader substitutes them as text.
//
// Runs on the thread that owns the skin model the variables are for.
void DefinePluginVariables(const IPluginGUIConnections& connections,
                           Containers::INamedAttributes& variables);
// The same into a skin loader's own variables, which it hands to its reader before each pass.
void DefinePluginVariables(const IPluginGUIConnections& connections,
                           AppEngine::ICustomAppModel& loader);

} // namespace Tovik::Audio::Plugin
