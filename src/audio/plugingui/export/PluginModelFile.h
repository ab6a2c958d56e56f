#pragma once

#include "audio/plugin/AudioPluginDescription.h"

namespace Tovik::Core {
class ICommand;
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::DataModel {
class IConstObjectsGroup;
} // namespace Tovik::DataModel

namespace Tovik::AppEngine {
class ISkinModel;
class ISkinModelExposure;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::Plugin {

class IPluginGUIConnections;

// Adds every object of the group to the model under "<group name>.<object name>" (the object
// name alone for a group without a name), not owned: the group's objects must outlive the
// model's use of them. The filter (null: every name) is asked first. False when a name the
// filter accepts was refused (taken); the others are added all the same. Model's thread.
bool AddGroupObjects(AppEngine::ISkinModel& model, const DataModel::IConstObjectsGroup& group,
                     AppEngine::ISkinModelExposure* filter);

// Reads a model file into the model with the plug-in's state exported into it between the
// reader's two passes: the "PLUGIN_" variables are defined, setup (may be null) prepares the
// loader, the pre-parse learns which names the file uses, the plug-in's "dsp." and "midi."
// objects that it uses are exported (with the two commands, without polling), then the objects
// of each group it uses, then the model is built, so that the file's own objects link to the
// plug-in's by name. False when the file cannot be read (nothing is exported then) or the model
// cannot be built; the messages go to the log. Model's thread; not for the audio thread.
bool LoadPluginModelFile(const char* path, AppEngine::ISkinModel& model,
                         const IPluginGUIConnections& connections, Core::IMessageLog& log,
                         Core::ICommand* changeCommand, Core::ICommand* valueChangeCommand,
                         const DataModel::IConstObjectsGroup* firstGroup,
                         const DataModel::IConstObjectsGroup* secondGroup, PluginModelSetup setup);

} // namespace Tovik::Audio::Plugin
