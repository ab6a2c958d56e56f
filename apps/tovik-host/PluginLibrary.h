#pragma once

#include "aax/Description.h"
#include "aax/RecordingDescription.h"

#include <string>

namespace Tovik::Host {

// Host services that tell the user, on standard error, about each failed expectation the plug-in
// reports. Any thread; never throws.
class CHostServices final : public AAX_IHostServices {
public:
    AAX_Result HandleAssertFailure(const char* file, std::int32_t line, const char* note) override;
};

// A loaded plug-in library, started and described: dlopen, the version check, ACFStartup and
// ACFRegisterPlugin into a collection that keeps the description readable. The effect objects
// come from the creation procedures of that description (CHostSession).
//
// Construction throws CHostError (EExitStatus::kPlugin) when the library cannot be loaded, lacks
// an entry point, is of another interface version, or describes no effect; the library is then
// closed again. Destruction calls ACFShutdown and closes the library (dlclose); every effect
// object must be deleted before. Main thread only.
class CPluginLibrary {
public:
    explicit CPluginLibrary(const std::string& path);
    ~CPluginLibrary();

    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;

    const std::string& Path() const { return m_path; }
    const Platform::AAXHost::CRecordingCollection& Collection() const { return m_collection; }
    // The first effect described; the host program runs that one.
    const Platform::AAXHost::CRecordingCollection::SEffect& Effect() const;

private:
    using StartupProc = AAX_Result (*)(AAX_IHostServices*);
    using ShutdownProc = AAX_Result (*)();

    // The entry points: version check, start-up and description. Throws CHostError.
    void Start();
    void* Symbol(const char* name) const;

    std::string m_path;
    void* m_handle = nullptr;
    ShutdownProc m_shutdown = nullptr;
    CHostServices m_services;
    Platform::AAXHost::CRecordingCollection m_collection;
};

inline constexpr const char* kPluginLibraryName = "libtovik.so";

// libtovik.so in the folder of the running program (the build puts both there), else in the
// library folder of the installation the program belongs to; else its bare name, for the
// library path.
std::string DefaultPluginPath();

// The data folder that a plug-in library reads beside itself: "<name without extension> data"
// (its factory presets in "Presets", its factory skin in "Skins/default.xml").
std::string PluginDataFolder(const std::string& libraryPath);

} // namespace Tovik::Host
