#pragma once

namespace Tovik::GUI {

// An object that wraps something the framework did not create (a native window made by the
// host) and must let go of it before it is deleted. The process-wide locked object list calls
// Detach and then deletes each adapter still listed when the library unloads.
class IObjectAdapter {
public:
    virtual void Detach() = 0;
    virtual ~IObjectAdapter() = default;
};

} // namespace Tovik::GUI
