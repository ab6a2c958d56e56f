#pragma once

#include "core/CharString.h"
#include "datamodel/info/Forward.h"

namespace Tovik::Runtime {
class INamedObjectsFactory;
} // namespace Tovik::Runtime

// Reading single metadata items of a model object: its description's objects factory creates
// the item by name as a read-only parameter or string, the value is read, and the item is given
// back at once. An item that the factory does not make under the interface asked for (absent,
// or of another kind) counts as absent. The items are the factory's (multi-thread) proxies, so
// any thread may read; nothing here allocates apart from what the factory does.

namespace Tovik::DataModel {

// True with the value when the factory makes the item as a read-only parameter; a null factory
// or name has no items.
bool ReadMetadataNumber(const Runtime::INamedObjectsFactory* metadata, const char* name,
                        double& value);
// True with a copy of the text (null reads as "") when the factory makes the item as a
// read-only string.
bool ReadMetadataText(const Runtime::INamedObjectsFactory* metadata, const char* name,
                      Core::CCharString& text);

} // namespace Tovik::DataModel

namespace Tovik::Serialization {

// True when the description's metadata has "is_reference" above 0 (a NaN is not above 0).
bool MetadataIsReference(const DataModel::IConstObjectInfo& info);

} // namespace Tovik::Serialization
