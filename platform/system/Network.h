#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Tovik::Platform {

// Network queries whose waits the caller bounds. Reentrant; never on the audio thread.

// The numeric address (IPv4 dotted or IPv6 text) of a host name, looked up without blocking the
// caller past timeoutSeconds: keepWaiting is asked every few milliseconds and ends the wait when
// it answers false. A numeric host is returned as it is. 0 on success, otherwise ETIMEDOUT (the
// deadline passed), ECANCELED (keepWaiting said no) or ENOENT (no such host). A lookup given up
// on is cancelled, or left to end on its own and its memory reclaimed by a later call.
int ResolveHostAddress(const std::string& host, double timeoutSeconds,
                       const std::function<bool()>& keepWaiting, std::string& address);

// The bytes a connected TCP socket has received so far (0 when the system cannot tell).
std::uint64_t GetSocketBytesReceived(int socket) noexcept;

} // namespace Tovik::Platform
