#pragma once

#include "core/ContainerInterfaces.h"
#include "core/Disconnect.h"
#include "datamodel/capture/Forward.h"

namespace Tovik::DataModel {

// A model object that holds a variable number of items (a skin's COLLECTION or FOREACH): the
// read-only view gives the count, the writable one sets it. The skin model implements both and
// completes them with its own operations; the data model only carries them.
class IConstCollection : public virtual Containers::IConstCount, public virtual Core::IDisconnect {
public:
    // Builds the collection's prototype item once, so that what its items will hold is known
    // before the model's scripts are compiled; false when the prototype could not be built.
    virtual bool PreCompile() = 0;
};

class ICollection : public virtual IConstCollection, public virtual Containers::ICount {};

} // namespace Tovik::DataModel
