#include "appengine/actions/HttpTransportLoader.h"

#include "appengine/actions/HttpTransportModule.h"
#include "system/OpenedOnceModule.h"

namespace Tovik::AppEngine::Net {
namespace {

// Kept open, like its transport, until the process ends: a request's worker may still use the
// transport while this library's static objects go, and the TLS library's state lives as long
// as the module does.
constinit Platform::TOpenedOnceModule<HttpTransportEntry> g_module(kHttpTransportModuleName,
                                                                   kHttpTransportEntry,
                                                                   kHttpTransportInterfaceVersion,
                                                                   "the HTTP client");

} // namespace

IHttpTransport* OpenHttpTransportModule(std::string* problem) {
    return g_module.Open(problem);
}

void SetHttpTransportModulePath(const std::string& path) {
    g_module.SetPath(path);
}

std::string GetHttpTransportModulePath() {
    return g_module.GetPath();
}

} // namespace Tovik::AppEngine::Net
