#pragma once

namespace Tovik::Core {

// Something that can let go of the objects it forwards to or watches (a link, a trigger, an
// action wrapper). After Disconnect it no longer touches them; disconnecting twice is harmless.
// Which thread may call it depends on the implementation.
class IDisconnect {
public:
    virtual void Disconnect() = 0;
    virtual ~IDisconnect() = default;
};

} // namespace Tovik::Core
