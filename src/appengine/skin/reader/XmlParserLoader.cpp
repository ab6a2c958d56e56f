#include "appengine/skin/reader/XmlParserLoader.h"

#include "appengine/skin/reader/XmlParserModule.h"
#include "core/files/Module.h"
#include "system/OpenedOnce.h"
#include "system/SharedLibrary.h"

#include <cstdio>
#include <mutex>

namespace Tovik::AppEngine::Xml {
namespace {

// Constant initialised and never destroyed, like the module it names: parsers made by the
// factory may outlive this library's static objects.
struct SXmlParserModule {
    Platform::COpenedOnce opened;
    IXmlParserFactory* factory = nullptr;
};

constinit SXmlParserModule g_module;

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
    const std::string path = GetXmlParserModulePath();
    std::string error;
    // Kept open for the life of the process: the XML library cannot be set up a second time.
    Platform::SharedLibraryHandle module = Platform::OpenSharedLibrary(path.c_str(), &error);
    if (!module)
        return "the XML parser is unavailable: " + error;
    const auto entry = reinterpret_cast<XmlParserFactoryEntry>(
        Platform::FindSharedLibrarySymbol(module, kXmlParserFactoryEntry, &error));
    if (!entry)
        return "the XML parser is unavailable: " + path + " has no " + kXmlParserFactoryEntry;
    IXmlParserFactory* factory = entry(kXmlParserInterfaceVersion);
    if (!factory)
        return "the XML parser is unavailable: " + path + " did not start (of another version?)";
    g_module.factory = factory;
    return {};
}

} // namespace

IXmlParserFactory* OpenXmlParserModule(std::string* problem) {
    // The reason is said once, however many documents are refused.
    const bool opened = g_module.opened.Open(
        [] {
            std::string outcome = OpenModule();
            if (!outcome.empty())
                std::fprintf(stderr, "tovik: %s\n", outcome.c_str());
            return outcome;
        },
        problem);
    return opened ? g_module.factory : nullptr;
}

void SetXmlParserModulePath(const std::string& path) {
    const std::lock_guard lock(PathMutex());
    ChosenPath() = path;
}

std::string GetXmlParserModulePath() {
    {
        const std::lock_guard lock(PathMutex());
        if (!ChosenPath().empty())
            return ChosenPath();
    }
    return System::CModule(nullptr).GetPathBeside(kXmlParserModuleName);
}

} // namespace Tovik::AppEngine::Xml
