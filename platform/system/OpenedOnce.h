#pragma once

#include <mutex>
#include <string>

namespace Tovik::Platform {

// The outcome of opening something once for the whole process, on first use: a library the
// process loads only when a feature first needs it, and keeps. Constant initialised (declare it
// constinit at namespace scope) and trivially destroyed, so that no load or unload order of the
// library that holds it reaches it half-made.
class COpenedOnce {
public:
    // Runs open on the first call (it answers what is missing, or nothing when it succeeded);
    // every call answers whether it succeeded, and on failure gives problem (when given) its
    // answer. Any thread may call it; later calls wait for the first.
    bool Open(std::string (*open)(), std::string* problem);
    // The same, for an open that needs its caller's state: it is given context.
    bool Open(std::string (*open)(void* context), void* context, std::string* problem);

private:
    template <typename Opener>
    bool OpenWith(const Opener& open, std::string* problem);

    std::once_flag m_once;
    char m_problem[512] = {};
};

} // namespace Tovik::Platform
