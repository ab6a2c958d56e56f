/*
 * Decides whether an object's value or a metadata item takes part in saving and loading a
 * document. Each decision combines the stream's context attribute with the object's own metadata
 * items, and both context lists are judged by ContextMatches. Saving and loading an object share
 * the persistence test, and loading adds the lock test. The lock test also governs the "locked"
 * item itself, in both directions.
 */
#include "datamodel/capture/DataModelPersistencyPolicy.h"

#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/info/ObjectInfo.h"

#include <cstring>
#include <string_view>

namespace Tovik::DataModel {

namespace {

constexpr const char* ContextAttribute = "ApplicativeContext";
constexpr const char* DefaultLockContext = "Preset";

bool IsWordOf(std::string_view word, std::string_view list) {
    if (word.empty())
        return false;
    // Accepts a hit only when it fills a whole entry. For "Preset" in "MyPreset;Preset", the hit
    // at 2 fails because 'y' precedes it, and the search resumes at 3 and finds the entry at 9.
    for (auto at = list.find(word); at != std::string_view::npos; at = list.find(word, at + 1)) {
        const auto end = at + word.size();
        if ((at == 0 || list[at - 1] == ';') && (end == list.size() || list[end] == ';'))
            return true;
    }
    return false;
}

// Neither less nor greater, so a NaN counts as equal.
bool IsEqualTo(double value, double reference) {
    return !(value < reference) && !(value > reference);
}

const char* GetContext(const Containers::IConstNamedAttributes* attributes) {
    return attributes ? attributes->GetAttribute(ContextAttribute) : nullptr;
}

bool PersistenceContextApplies(const Containers::IConstNamedAttributes* attributes,
                               const Runtime::INamedObjectsFactory* metadata) {
    const char* context = GetContext(attributes);
    // Without a context or a list there is no restriction. A list that is present but empty
    // differs: it names no context, so the object is left out.
    if (!context)
        return true;
    Core::CCharString contexts;
    if (!ReadMetadataText(metadata, "persistence_context", contexts))
        return true;
    return CDataModelPersistencyPolicy::ContextMatches(context, contexts);
}

bool LockContextApplies(const Containers::IConstNamedAttributes* attributes,
                        const Runtime::INamedObjectsFactory* metadata) {
    const char* context = GetContext(attributes);
    // Opposite default to the persistence test: without a context no lock applies, so the object
    // is still loaded.
    if (!context)
        return false;
    Core::CCharString contexts(DefaultLockContext);
    // The result is not needed, because contexts keeps its default when the item is absent.
    ReadMetadataText(metadata, "lock_context", contexts);
    return CDataModelPersistencyPolicy::ContextMatches(context, contexts);
}

// The part of the object decisions that saving and loading share.
bool IsPersistentIn(const Containers::IConstNamedAttributes* attributes,
                    const Runtime::INamedObjectsFactory* metadata) {
    double persistent = 1.0;
    // Only 0 excludes the object, as does a NaN, which compares as equal; 0.5 keeps it persistent.
    if (ReadMetadataNumber(metadata, "persistent", persistent) && IsEqualTo(persistent, 0.0))
        return false;
    return PersistenceContextApplies(attributes, metadata);
}

} // namespace

IDataModelPersistencyPolicy* CDataModelPersistencyPolicy::GetDefault() {
    static CDataModelPersistencyPolicy policy;
    return &policy;
}

bool CDataModelPersistencyPolicy::ContextMatches(const char* context, const char* contextList) {
    const std::string_view name = context ? context : "";
    std::string_view list = contextList ? contextList : "";
    // The sign applies to the whole list, not to its first name. With "-Undo;Preset", both "Undo"
    // and "Preset" give false and "Copy" gives true. An empty context is in no list, so it gives
    // true here.
    if (!list.empty() && list.front() == '-')
        return !IsWordOf(name, list.substr(1));
    if (!list.empty() && list.front() == '+')
        list.remove_prefix(1);
    return IsWordOf(name, list);
}

bool CDataModelPersistencyPolicy::ShouldSaveMetadata(
    const Containers::IConstNamedAttributes* attributes,
    const Runtime::INamedObjectsFactory* metadata, const char* itemName) const {
    // Every item but "locked" passes, as does a null name.
    if (!itemName || std::strcmp(itemName, "locked") != 0)
        return true;
    return !LockContextApplies(attributes, metadata);
}

bool CDataModelPersistencyPolicy::ShouldLoadMetadata(
    const Containers::IConstNamedAttributes* attributes,
    const Runtime::INamedObjectsFactory* metadata, const char* itemName) const {
    // Must agree with saving, so that a flag kept out of a lock context's documents is not read
    // from one either.
    return ShouldSaveMetadata(attributes, metadata, itemName);
}

bool CDataModelPersistencyPolicy::ShouldSaveObject(
    const Containers::IConstNamedAttributes* attributes, const IConstObjectInfo* info) const {
    const Runtime::INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
    // The lock is not consulted: a locked object's value is still written, and only loading it is
    // refused.
    return !metadata || IsPersistentIn(attributes, metadata);
}

bool CDataModelPersistencyPolicy::ShouldLoadObject(
    const Containers::IConstNamedAttributes* attributes, const IConstObjectInfo* info) const {
    const Runtime::INamedObjectsFactory* metadata = info ? info->GetObjectsFactory() : nullptr;
    if (!metadata)
        return true;
    if (!IsPersistentIn(attributes, metadata))
        return false;
    double locked = 0.0;
    // A missing item or any number other than 1 leaves the object unlocked.
    if (!ReadMetadataNumber(metadata, "locked", locked) || !IsEqualTo(locked, 1.0))
        return true;
    // With "locked" at 1 and no "lock_context", a "Preset" document leaves the current value
    // alone, while an "Undo" document restores it.
    return !LockContextApplies(attributes, metadata);
}

} // namespace Tovik::DataModel
