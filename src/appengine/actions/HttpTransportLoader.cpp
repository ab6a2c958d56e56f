#include "appengine/actions/HttpTransportLoader.h"

#include "appengine/actions/HttpTransportModule.h"
#include "core/files/Module.h"
#include "system/OpenedOnce.h"
#include "system/SharedLibrary.h"

#include <cstdio>
#include <mutex>

namespace Tovik::AppEngine::Net {
namespace {

// Constant initialised and never destroyed, like the module it names: a request's worker may
// still use the transport while this library's static objects go.
struct SHttpTransportModule {
    Platform::COpenedOnce opened;
    IHttpTransport* transport = nullptr;
};

constinit SHttpTransportModule g_module;

std::mutex& PathMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& ChosenPath() {
    static std::string path; // empty: the default
    return path;
}

// What is missing, or nothing.
std::string OpenModule() {
    const std::string path = GetHttpTransportModulePath();
    std::string error;
    // Kept open for the life of the process: the TLS library's state lives as long as it does.
    Platform::SharedLibraryHandle module = Platform::OpenSharedLibrary(path.c_str(), &error);
    if (!module)
        return "the HTTP client is unavailable: " + error;
    const auto entry = reinterpret_cast<HttpTransportEntry>(
        Platform::FindSharedLibrarySymbol(module, kHttpTransportEntry, &error));
    if (!entry)
        return "the HTTP client is unavailable: " + path + " has no " + kHttpTransportEntry;
    IHttpTransport* transport = entry(kHttpTransportInterfaceVersion);
    if (!transport)
        return "the HTTP client is unavailable: " + path + " is of another version";
    g_module.transport = transport;
    return {};
}

} // namespace

IHttpTransport* OpenHttpTransportModule(std::string* problem) {
    // The reason is said once, however many requests are refused.
    const bool opened = g_module.opened.Open(
        [] {
            std::string outcome = OpenModule();
            if (!outcome.empty())
                std::fprintf(stderr, "tovik: %s\n", outcome.c_str());
            return outcome;
        },
        problem);
    return opened ? g_module.transport : nullptr;
}

void SetHttpTransportModulePath(const std::string& path) {
    const std::lock_guard lock(PathMutex());
    ChosenPath() = path;
}

std::string GetHttpTransportModulePath() {
    {
        const std::lock_guard lock(PathMutex());
        if (!ChosenPath().empty())
            return ChosenPath();
    }
    return System::CModule(nullptr).GetPathBeside(kHttpTransportModuleName);
}

} // namespace Tovik::AppEngine::Net
