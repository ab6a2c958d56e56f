#pragma once

#include "datamodel/info/Forward.h"

namespace Tovik::Math {
class IFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// Read-only description of a model curve. Only the default curve is declared so far; the object
// information model adds the rest of the description. Descriptions are set up once and then only
// read, so any thread may read them.
class IConstCurveInfo {
public:
    // The curve a value starts with; it belongs to the description, so a holder keeps a clone.
    virtual const Math::IFunction& GetDefault() const = 0;

    virtual ~IConstCurveInfo() = default;
};

} // namespace Tovik::DataModel::Objects
