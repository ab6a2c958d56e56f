#pragma once

#include "datamodel/info/Forward.h"

namespace Tovik::DataModel::Objects {

// Read-only description of a model custom property. Only the default value is declared so far;
// the object information model adds the rest of the description. Descriptions are set up once and
// then only read, so any thread may read them.
class IConstCustomPropertyInfo {
public:
    // The property value a property starts with; it belongs to the description, so a holder keeps
    // a clone.
    virtual const IDynamicPropertyValue& GetDefault() const = 0;

    virtual ~IConstCustomPropertyInfo() = default;
};

} // namespace Tovik::DataModel::Objects
