#pragma once

#include "datamodel/info/Forward.h"

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::Runtime {
class INamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::DataModel {

// The question that document writers and readers ask, object by object and metadata item by
// metadata item, before they save or load it. The answers depend on the stream's metadata
// attributes (the document's "ApplicativeContext", such as "Preset" or "Undo") and on the
// object's own metadata (the named-objects factory of its description). Any pointer may be null.
class IDataModelPersistencyPolicy {
public:
    // Whether the metadata item is written into (read back from) the object's ".meta" entry.
    virtual bool ShouldSaveMetadata(const Containers::IConstNamedAttributes* attributes,
                                    const Runtime::INamedObjectsFactory* metadata,
                                    const char* itemName) const = 0;
    virtual bool ShouldLoadMetadata(const Containers::IConstNamedAttributes* attributes,
                                    const Runtime::INamedObjectsFactory* metadata,
                                    const char* itemName) const = 0;
    // Whether the object's value is written (read back).
    virtual bool ShouldSaveObject(const Containers::IConstNamedAttributes* attributes,
                                  const IConstObjectInfo* info) const = 0;
    virtual bool ShouldLoadObject(const Containers::IConstNamedAttributes* attributes,
                                  const IConstObjectInfo* info) const = 0;

    virtual ~IDataModelPersistencyPolicy() = default;
};

// The framework's policy, read from the metadata items "persistent" (0 keeps the object out of
// every document), "persistence_context" (the ';'-separated contexts in which it is saved and
// loaded; a leading '-' means all but those), "locked" (1 keeps the current value when a
// document of a lock context is loaded, and keeps the flag itself out of such documents) and
// "lock_context" (those contexts, "Preset" when absent). Missing information never refuses: an
// absent description, factory, attribute or item takes its default.
//
// Stateless; any thread may ask at the same time (metadata items are read through the factory's
// proxies). Not for the audio thread: reading an item creates it.
class CDataModelPersistencyPolicy : public virtual IDataModelPersistencyPolicy {
public:
    // The process-wide policy, built on first use and destroyed at exit; callers never delete it.
    static IDataModelPersistencyPolicy* GetDefault();

    bool ShouldSaveMetadata(const Containers::IConstNamedAttributes* attributes,
                            const Runtime::INamedObjectsFactory* metadata,
                            const char* itemName) const override;
    bool ShouldLoadMetadata(const Containers::IConstNamedAttributes* attributes,
                            const Runtime::INamedObjectsFactory* metadata,
                            const char* itemName) const override;
    bool ShouldSaveObject(const Containers::IConstNamedAttributes* attributes,
                          const IConstObjectInfo* info) const override;
    bool ShouldLoadObject(const Containers::IConstNamedAttributes* attributes,
                          const IConstObjectInfo* info) const override;

    // Whether the context is one of the ';'-separated names of the list, after a
    // leading '+' (ignored) or '-' (inverts the answer). Case-sensitive; an empty context is in
    // no list, and an empty list holds no context.
    static bool ContextMatches(const char* context, const char* contextList);
};

} // namespace Tovik::DataModel
