#pragma once

namespace Tovik::Core {

// Something that brings itself up to date from what it watches (a viewer from its model object,
// a proxy from its source). Which thread may call it depends on the implementation.
class IUpdate {
public:
    // True when the object could bring itself up to date.
    virtual bool Update() = 0;
    virtual ~IUpdate() = default;
};

} // namespace Tovik::Core
