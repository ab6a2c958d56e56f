/*
 * Loads a plug-in library, starts it through its four C entry points and holds it open until the
 * owning object goes. Construction runs in a fixed order: open, look up the symbols, compare
 * versions, start up, register into the collection. A failure at any step throws and undoes the
 * steps already taken. The path helpers at the end work without a loaded library: one finds the
 * default library, the other derives the data folder from a library path.
 */
#include "tovik-host/PluginLibrary.h"

#include "aax/EntryPoints.h"
#include "system/ModulePath.h"
#include "tovik-host/HostError.h"
#include "tovik-host/StandardError.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace Tovik::Host {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& problem) {
    throw CHostError(EExitStatus::kPlugin, "plug-in " + path + ": " + problem);
}

} // namespace

AAX_Result CHostServices::HandleAssertFailure(const char* file, std::int32_t line,
                                              const char* note) {
    // Held across the print, so the line does not mix with output from other threads that take the
    // same lock.
    const std::lock_guard<std::mutex> lock(StandardErrorLock());
    std::fprintf(stderr, "tovik-host: warning: the plug-in reports a failed check at %s:%d: %s\n",
                 file ? file : "?", static_cast<int>(line), note ? note : "");
    return AAX_SUCCESS;
}

CPluginLibrary::CPluginLibrary(const std::string& path)
    : m_path(path) {
    m_collection.Log().SetEnabled(false);
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at its
    // first call in the middle of a run.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* reason = dlerror();
        Refuse(path, std::string("cannot be loaded: ") + (reason ? reason : "unknown reason") +
                         " (--plugin PATH names the plug-in library)");
    }
    // A bare name was found on the library path: name the file it found.
    if (link_map* map = nullptr; path.find('/') == std::string::npos &&
                                 dlinfo(m_handle, RTLD_DI_LINKMAP, &map) == 0 && map &&
                                 map->l_name && *map->l_name)
        m_path = map->l_name;

    try {
        Start();
    } catch (...) {
        // The destructor does not run for a half-made object.
        if (m_shutdown)
            m_shutdown();
        dlclose(m_handle);
        throw;
    }
}

void CPluginLibrary::Start() {
    using VersionProc = AAX_Result (*)(std::uint64_t*);
    using RegisterProc = AAX_Result (*)(AAX_ICollection*);
    // All four symbols are looked up before any is called, so a library that lacks only
    // ACFShutdown is refused before it has started.
    auto version = reinterpret_cast<VersionProc>(Symbol("ACFGetSDKVersion"));
    auto startup = reinterpret_cast<StartupProc>(Symbol("ACFStartup"));
    auto registerPlugin = reinterpret_cast<RegisterProc>(Symbol("ACFRegisterPlugin"));
    auto shutdown = reinterpret_cast<ShutdownProc>(Symbol("ACFShutdown"));

    std::uint64_t interfaceVersion = 0;
    if (version(&interfaceVersion) != AAX_SUCCESS || interfaceVersion != AAX_kInterfaceVersion)
        Refuse(m_path, "speaks interface version " + std::to_string(interfaceVersion) +
                           ", this host version " + std::to_string(AAX_kInterfaceVersion));
    if (const AAX_Result result = startup(&m_services); result != AAX_SUCCESS)
        Refuse(m_path, "refused to start (result " + std::to_string(result) + ")");
    // Set only once start-up has succeeded: the constructor's handler and the destructor take a
    // non-null pointer to mean that a shutdown is owed.
    m_shutdown = shutdown;

    if (const AAX_Result result = registerPlugin(&m_collection); result != AAX_SUCCESS)
        Refuse(m_path, "could not describe itself (result " + std::to_string(result) + ")");
    // Effect() indexes the first entry without a check and relies on this one.
    if (m_collection.Effects().empty() || !m_collection.Effects()[0].descriptor)
        Refuse(m_path, "describes no effect");
}

CPluginLibrary::~CPluginLibrary() {
    // Must come before dlclose, which may unmap the function. m_services, whose address the
    // plug-in got at start-up, is still alive here, as members are destroyed after this body.
    if (m_shutdown)
        m_shutdown();
    // Closed as a host closes it: the library's static objects are destroyed at unload and must
    // free what they hold (a library that another load keeps open stays mapped).
    dlclose(m_handle);
}

const Platform::AAXHost::CRecordingCollection::SEffect& CPluginLibrary::Effect() const {
    return m_collection.Effects()[0];
}

void* CPluginLibrary::Symbol(const char* name) const {
    void* symbol = dlsym(m_handle, name);
    if (!symbol)
        Refuse(m_path, std::string("has no entry point ") + name);
    return symbol;
}

std::string DefaultPluginPath() {
    static const int anchor = 0;
    const std::string program = Platform::GetModulePath(&anchor);
    const auto slash = program.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    // In the build tree the library lies beside the program; installed, in the library folder
    // beside the program's folder (which the program's run path also names).
    for (const std::string& candidate :
         {folder + "/" + kPluginLibraryName,
          folder + "/" TOVIK_INSTALLED_LIBRARY_FOLDER "/" + kPluginLibraryName}) {
        // Tests only that the file exists: one that cannot be loaded is still chosen, and fails
        // later in dlopen.
        if (access(candidate.c_str(), F_OK) == 0)
            return std::filesystem::path(candidate).lexically_normal().string();
    }
    // Without a slash, dlopen searches the library path for it.
    return kPluginLibraryName;
}

std::string PluginDataFolder(const std::string& libraryPath) {
    const std::filesystem::path library(libraryPath);
    // Only the last extension goes: "/a/libtovik.so" gives "/a/libtovik data", but
    // "/a/libtovik.so.1" gives "/a/libtovik.so data". A bare name gives a folder relative to the
    // working directory.
    return (library.parent_path() / (library.stem().string() + " data")).string();
}

} // namespace Tovik::Host
