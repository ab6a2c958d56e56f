#pragma once

#include "core/ContainerInterfaces.h"
#include "core/Disconnect.h"
#include "datamodel/capture/Forward.h"

namespace Tovik::Runtime {
class IDynamicObject;
} // namespace Tovik::Runtime

namespace Tovik::Core {
class IEventProvider;
template <class A>
class TIArgEventProvider;
} // namespace Tovik::Core

namespace Tovik::DataModel {

// One item of a collection: the model objects built for it, found by their names inside the
// item ("name", "path", "gain"). Disconnect detaches the item from the model it lives in. The
// collection owns its items; the objects belong to the item. The collection's thread only.
class ICollectionItem : public virtual Core::IDisconnect {
public:
    // The item's object of that name, or null.
    virtual Runtime::IDynamicObject* GetObject(const char* name) = 0;
};

// A model object that holds a variable number of items (a skin's COLLECTION or FOREACH): the
// read-only view gives the count and the items, the writable one sets the count (creating or
// deleting items). The skin model implements both and completes them with its own operations;
// the data model only carries them.
class IConstCollection : public virtual Containers::IConstCount, public virtual Core::IDisconnect {
public:
    // Notified with the new count before any item is created or removed.
    virtual Core::TIArgEventProvider<int>& GetCountChangingEvent() const = 0;
    // Notified after the items changed.
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    // The item at the index; null outside 0 to count - 1 or for a slot without item.
    virtual ICollectionItem* GetItem(int index) const = 0;
    // Builds the collection's prototype item once, so that what its items will hold is known
    // before the model's scripts are compiled; false when the prototype could not be built.
    virtual bool PreCompile() = 0;
};

class ICollection : public virtual IConstCollection, public virtual Containers::ICount {
public:
    // The model parameter published over the count, or null.
    virtual ICaptureParam* GetCountParam() const = 0;
};

} // namespace Tovik::DataModel
