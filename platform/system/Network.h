#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tovik::Platform {

// Network queries whose waits the caller bounds. Reentrant; never on the audio thread.

// The numeric addresses (IPv4 dotted or IPv6 text) of a host name, in the order the system
// prefers them, each once, looked up without blocking the caller past timeoutSeconds: keepWaiting
// is asked every few milliseconds and ends the wait when it answers false. A numeric host is
// returned as it is. 0 on success (at least one address), otherwise ETIMEDOUT (the deadline
// passed), ECANCELED (keepWaiting said no) or ENOENT (no such host). A lookup given up on is
// cancelled, or left to end on its own and its memory reclaimed by a later call.
int ResolveHostAddresses(const std::string& host, double timeoutSeconds,
                         const std::function<bool()>& keepWaiting,
                         std::vector<std::string>& addresses);

} // namespace Tovik::Platform
