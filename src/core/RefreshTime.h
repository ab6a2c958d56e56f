#pragma once

namespace Tovik::Core {

// Something that does its work periodically, with a period in milliseconds that its owner can
// change. The implementation says which thread may call it.
class IRefreshTime {
public:
    virtual void SetRefreshTime(int ms) = 0;
    virtual int GetRefreshTime() const = 0;
    virtual ~IRefreshTime() = default;
};

} // namespace Tovik::Core
