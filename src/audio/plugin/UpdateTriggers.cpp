/*
 * Connects value-changed events to a command through listener objects that register on
 * construction and unregister on destruction. Update triggers start as one metadata text, which is
 * split into names; the factory makes an event provider for each name, and a callback then holds
 * it until it is destroyed. The callbacks keep plain references, so the factory, the command and
 * the items watched directly must outlive them.
 */
#include "audio/plugin/UpdateTriggers.h"

#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/ObjectInfo.h"

#include <string>
#include <string_view>

namespace Tovik::Audio::Plugin {

namespace {

const char* const kEventProviderGUID =
    Runtime::TTypeInfoTraits<Core::IValueChangedEventProvider>::GUID;

} // namespace

CItemDirtyCallback::CItemDirtyCallback(const Core::IValueChangedEventProvider& watched,
                                       const DataModel::IConstObjectInfo& info,
                                       Core::ICommand& dirtyCommand)
    : m_watched(watched)
    , m_info(info)
    , m_dirtyCommand(dirtyCommand) {
    m_watched.GetValueChangedEvent().AddListener(this);
}

CItemDirtyCallback::~CItemDirtyCallback() {
    m_watched.GetValueChangedEvent().RemoveListener(this);
}

void CItemDirtyCallback::Execute() {
    // Asked at each change rather than once at construction, so the policy's current answer
    // decides.
    if (DataModel::CDataModelPersistencyPolicy::GetDefault()->ShouldSaveObject(nullptr, &m_info))
        m_dirtyCommand.Execute();
}

CMetadataItemDirtyCallback::CMetadataItemDirtyCallback(Runtime::INamedObjectsFactory& metadata,
                                                       Core::IValueChangedEventProvider& watched,
                                                       Core::ICommand& target)
    : m_metadata(metadata)
    , m_watched(watched)
    , m_target(target) {
    m_watched.GetValueChangedEvent().AddListener(this);
}

CMetadataItemDirtyCallback::~CMetadataItemDirtyCallback() {
    // Stop listening first: once the factory has the object back, its event may no longer exist.
    m_watched.GetValueChangedEvent().RemoveListener(this);
    m_metadata.DestroyObject(&m_watched, kEventProviderGUID);
}

void AddUpdateTriggerCallbacks(const Runtime::INamedObjectsFactory* metadata,
                               Core::ICommand& target,
                               std::vector<std::unique_ptr<Core::ICommand>>& callbacks) {
    Core::CCharString names;
    if (!DataModel::ReadMetadataText(metadata, "update_triggers", names))
        return;
    std::string_view rest(static_cast<const char*>(names));
    while (!rest.empty()) {
        // For "a;;b" the passes give "a", an empty name and "b"; the last finds no ';', so substr
        // takes all that remains and rest becomes empty, ending the loop. The views point into
        // names, which must stay unchanged meanwhile.
        const std::size_t end = rest.find(';');
        const std::string name(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!name.empty())
            AddMetadataItemCallback(metadata, name.c_str(), target, callbacks);
    }
}

bool AddMetadataItemCallback(const Runtime::INamedObjectsFactory* metadata, const char* name,
                             Core::ICommand& target,
                             std::vector<std::unique_ptr<Core::ICommand>>& callbacks) {
    if (!metadata)
        return false;
    // Descriptions hand out their metadata as const; making an object leaves the set unchanged.
    auto* factory = const_cast<Runtime::INamedObjectsFactory*>(metadata);
    // The cast relies on the GUID naming this same interface; the callback's destructor passes it
    // again to give the object back.
    auto* watched = static_cast<Core::IValueChangedEventProvider*>(
        factory->CreateObject(name, kEventProviderGUID));
    if (!watched)
        return false;
    callbacks.push_back(std::make_unique<CMetadataItemDirtyCallback>(*factory, *watched, target));
    return true;
}

} // namespace Tovik::Audio::Plugin
