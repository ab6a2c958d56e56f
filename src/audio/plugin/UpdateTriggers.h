#pragma once

#include "core/Command.h"

#include <memory>
#include <vector>

namespace Tovik::Core {
class IValueChangedEventProvider;
} // namespace Tovik::Core

namespace Tovik::DataModel {
class IConstObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::Runtime {
class INamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::Audio::Plugin {

// Listens to the value-changed event of one input string, curve, surface or custom property of an
// instance and tells the host that the state changed (executes the dirty command), but only for
// an item that the default persistency policy writes into the state. Removes itself on
// destruction. Built and destroyed on the main thread; runs on the thread that changed the value.
class CItemDirtyCallback : public Core::ICommand {
public:
    template <class Element>
    CItemDirtyCallback(Element& element, Core::ICommand& dirtyCommand)
        : CItemDirtyCallback(element, element.GetInfo(), dirtyCommand) {}
    CItemDirtyCallback(const Core::IValueChangedEventProvider& watched,
                       const DataModel::IConstObjectInfo& info, Core::ICommand& dirtyCommand);
    ~CItemDirtyCallback() override;
    CItemDirtyCallback(const CItemDirtyCallback&) = delete;
    CItemDirtyCallback& operator=(const CItemDirtyCallback&) = delete;

    void Execute() override;

private:
    const Core::IValueChangedEventProvider& m_watched;
    const DataModel::IConstObjectInfo& m_info;
    Core::ICommand& m_dirtyCommand;
};

// Listens to an object that a description's metadata made (named in its "update_triggers") and
// executes the target command when the object's value changes; gives the object back to the
// metadata on destruction. Threads as CItemDirtyCallback.
class CMetadataItemDirtyCallback : public Core::ICommand {
public:
    CMetadataItemDirtyCallback(Runtime::INamedObjectsFactory& metadata,
                               Core::IValueChangedEventProvider& watched, Core::ICommand& target);
    ~CMetadataItemDirtyCallback() override;
    CMetadataItemDirtyCallback(const CMetadataItemDirtyCallback&) = delete;
    CMetadataItemDirtyCallback& operator=(const CMetadataItemDirtyCallback&) = delete;

    void Execute() override { m_target.Execute(); }

private:
    Runtime::INamedObjectsFactory& m_metadata;
    Core::IValueChangedEventProvider& m_watched;
    Core::ICommand& m_target;
};

// Reads the metadata's "update_triggers" (names separated by ';'), asks the metadata for each
// named object as a value-changed event provider and appends a callback that runs target for
// each one made. Names it cannot make and empty names are skipped.
void AddUpdateTriggerCallbacks(const Runtime::INamedObjectsFactory* metadata,
                               Core::ICommand& target,
                               std::vector<std::unique_ptr<Core::ICommand>>& callbacks);
// Asks the metadata for the named object as a value-changed event provider and appends a callback
// that runs target when its value changes; false, appending nothing, when the metadata (or its
// absence) does not make it.
bool AddMetadataItemCallback(const Runtime::INamedObjectsFactory* metadata, const char* name,
                             Core::ICommand& target,
                             std::vector<std::unique_ptr<Core::ICommand>>& callbacks);

} // namespace Tovik::Audio::Plugin
