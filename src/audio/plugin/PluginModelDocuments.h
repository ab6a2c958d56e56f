#pragma once

#include "audio/plugin/AudioPluginDescription.h"
#include "serialization/Serialize.h"

namespace Tovik::Core {
class ICommand;
class IDestroy;
class IEventProvider;
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::System {
class IThreadInvoker;
class ITimerProvider;
} // namespace Tovik::System

namespace Tovik::AppEngine {
class ISkinModel;
} // namespace Tovik::AppEngine

namespace Tovik::DataModel {
class IConstObjectsGroup;
} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {
class ICustomPropertyInitFactory;
} // namespace Tovik::DataModel::Objects

namespace Tovik::Audio::Plugin {

// A loaded model document as the plug-in model uses it (the skin model of the skin subsystems
// behind it). Owned by whoever created it; used on the model thread only.
class IPluginSkinModel : public virtual Serialization::ISerializable {
public:
    // What the rest of the system sees of the model (dynamic objects connect to it).
    virtual AppEngine::ISkinModel* GetSkinModel() = 0;
    // "" when the document gives none.
    virtual const char* GetName() const = 0;
    // Fires when a watched object changes; the flagged event only for tracked objects.
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    virtual Core::IEventProvider& GetFlaggedChangedEvent() = 0;
    virtual Core::IEventProvider& GetEnabledChangedEvent() = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // The model destroys the object when it is destroyed itself.
    virtual void AddOwnedObject(Core::IDestroy* object) = 0;
};

// How model documents are made and read: supplied by the skin subsystems at library load.
// Without it the plug-in has no models. Called on the model thread.
class IPluginModelDocuments {
public:
    // A new, empty model over the model thread's invoker and timers (caller owns it); the host
    // object is the plug-in's custom-property initialisation factory or null.
    virtual IPluginSkinModel* CreateModel(System::IThreadInvoker& invoker,
                                          System::ITimerProvider& timers,
                                          DataModel::Objects::ICustomPropertyInitFactory* host) = 0;
    // A model-only document; errors go to the log.
    virtual bool LoadModelDocument(const char* path, IPluginSkinModel& model,
                                   Core::IMessageLog& log, PluginModelSetup setup) = 0;
    // A plug-in model document: the plug-in's exported state objects (through the connections)
    // join the model with the two listeners, and the shared and global models are visible in it.
    virtual bool LoadPluginModelDocument(const char* path, IPluginSkinModel& model,
                                         const IPluginGUIConnections* connections,
                                         Core::IMessageLog& log, Core::ICommand* changeListener,
                                         Core::ICommand* flaggedChangeListener,
                                         IPluginSkinModel* shared, IPluginSkinModel* global,
                                         PluginModelSetup setup) = 0;
    virtual ~IPluginModelDocuments() = default;
};

// Installed by the skin subsystems at library load (the object lives as long as the process);
// null removes it.
void SetPluginModelDocuments(IPluginModelDocuments* documents);
IPluginModelDocuments* GetPluginModelDocuments();

// Reads a plug-in model file into a skin model with the plug-in's state exported into it before
// the build, so that the file links to the plug-in's objects by name; the objects of the two
// groups (each may be null) join the model under the group's name. The commands (may be null)
// follow what the plug-in saves. The editor layer installs it at library load; until then the
// model documents read plug-in model files as model-only ones.
using PluginModelFileLoader = bool (*)(const char* path, AppEngine::ISkinModel& model,
                                       const IPluginGUIConnections& connections,
                                       Core::IMessageLog& log, Core::ICommand* changeCommand,
                                       Core::ICommand* valueChangeCommand,
                                       const DataModel::IConstObjectsGroup* firstGroup,
                                       const DataModel::IConstObjectsGroup* secondGroup,
                                       PluginModelSetup setup);
// Null removes it. Any thread.
void SetPluginModelFileLoader(PluginModelFileLoader loader);
PluginModelFileLoader GetPluginModelFileLoader();

} // namespace Tovik::Audio::Plugin
