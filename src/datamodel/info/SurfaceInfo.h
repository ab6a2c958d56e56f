#pragma once

#include "datamodel/info/Forward.h"

namespace Tovik::Math {
class IBinaryFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// Read-only description of a model surface. Only the default surface is declared so far; the
// object information model adds the rest of the description. Descriptions are set up once and
// then only read, so any thread may read them.
class IConstSurfaceInfo {
public:
    // The surface a value starts with; it belongs to the description, so a holder keeps a clone.
    virtual const Math::IBinaryFunction& GetDefault() const = 0;

    virtual ~IConstSurfaceInfo() = default;
};

} // namespace Tovik::DataModel::Objects
