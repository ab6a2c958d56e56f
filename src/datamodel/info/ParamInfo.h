#pragma once

#include "datamodel/info/Forward.h"

namespace Tovik::DataModel::Objects {

// Read-only description of a model parameter (a double). Only the default value is declared so
// far; the object information model adds the rest of the description. Descriptions are set up
// once and then only read, so any thread may read them.
class IConstParamInfo {
public:
    // The value the parameter starts with.
    virtual double GetDefault() const = 0;

    virtual ~IConstParamInfo() = default;
};

} // namespace Tovik::DataModel::Objects
