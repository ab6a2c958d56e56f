#pragma once

#include <string>

namespace Tovik::AppEngine::Net {

class IHttpTransport;

// The HTTP transport module, opened with the first URL request and kept until the process
// ends. Null when it cannot be opened (missing, not loadable, of another version): problem then
// says why, naming the module's file, the same on every call, and the reason is written to the
// standard error once. Any thread may call it; later calls wait for the first.
IHttpTransport* OpenHttpTransportModule(std::string* problem = nullptr);

// The module's file: by default tovik-net.so in the folder of the module that holds this
// library's code. A path puts another in its place (tests name a missing one) until the module
// is first opened; an empty one restores the default. Thread-safe.
void SetHttpTransportModulePath(const std::string& path);
std::string GetHttpTransportModulePath();

} // namespace Tovik::AppEngine::Net
