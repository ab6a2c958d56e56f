#pragma once

#include "datamodel/info/Forward.h"

namespace Tovik::DataModel::Objects {

// Read-only description of a model string. Only the default text is declared so far; the object
// information model adds the rest of the description. Descriptions are set up once and then only
// read, so any thread may read them.
class IConstStringInfo {
public:
    // The initial text ("" when none was set); it belongs to the description.
    virtual const char* GetDefault() const = 0;

    virtual ~IConstStringInfo() = default;
};

} // namespace Tovik::DataModel::Objects
