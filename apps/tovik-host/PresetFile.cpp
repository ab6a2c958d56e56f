#include "tovik-host/PresetFile.h"

#include "aax/EffectParameters.h"
#include "aax/PresetFileNotifications.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/StateFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Tovik::Host {

namespace {

// Presets larger than this are not the plug-in's.
constexpr std::size_t kLargestPreset = 64u << 20;
constexpr const char* kPresetExtension = ".preset";

AAX_Result Notify(CHostSession& session, AAX_CTypeID type, const std::string& path) {
    return session.Parameters().NotificationReceived(type, path.c_str(),
                                                     static_cast<std::uint32_t>(path.size() + 1));
}

} // namespace

void LoadPresetFile(CHostSession& session, const std::string& path) {
    const std::vector<char> bytes = ReadWholeFile(path, kLargestPreset);
    const auto refuse = [&path](const std::string& problem) {
        throw CHostError(EExitStatus::kState, path + ": " + problem);
    };
    if (bytes.empty())
        refuse("is empty, not a preset (tovik-host presets lists the factory presets)");
    if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end())
        refuse("is not a preset (it holds binary data)");
    if (Notify(session, kLoadPresetFileNotification, path) != AAX_SUCCESS)
        refuse("the plug-in refused the preset: it is not a preset document the plug-in reads");
    session.Idle();
}

void SavePresetFile(CHostSession& session, const std::string& path, const std::string& what) {
    if (Notify(session, kSavePresetFileNotification, path) != AAX_SUCCESS)
        throw CHostError(EExitStatus::kOutput,
                         what + " cannot be written: the plug-in did not save its preset");
}

std::string FactoryPresetsFolder(const std::string& libraryPath) {
    const std::filesystem::path library(libraryPath);
    return (library.parent_path() / (library.stem().string() + " data") / "Presets").string();
}

std::vector<SFactoryPreset> ListFactoryPresets(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<SFactoryPreset> presets;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error) || entry->path().extension() != kPresetExtension)
            continue;
        fs::path name = fs::relative(entry->path(), folder, error);
        name.replace_extension();
        presets.push_back({name.generic_string(), entry->path().string()});
    }
    std::sort(presets.begin(), presets.end(),
              [](const SFactoryPreset& a, const SFactoryPreset& b) { return a.name < b.name; });
    return presets;
}

} // namespace Tovik::Host
