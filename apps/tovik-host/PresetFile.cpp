#include "tovik-host/PresetFile.h"

#include "aax/EffectParameters.h"
#include "aax/PresetFileNotifications.h"
#include "system/FolderLocations.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/ParameterSettings.h"
#include "tovik-host/ParameterView.h"
#include "tovik-host/PluginLibrary.h"
#include "tovik-host/StateFile.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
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
    CheckPresetValues(session, bytes, path);
    if (Notify(session, kLoadPresetFileNotification, path) != AAX_SUCCESS)
        refuse("the plug-in refused the preset: it is not a preset document the plug-in reads");
    session.Idle();
}

void CheckPresetValues(CHostSession& session, const std::vector<char>& bytes,
                       const std::string& path) {
    tinyxml2::XMLDocument document;
    if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
        return;
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* values = root && std::string_view(root->Name()) == "Preset"
                                             ? root->FirstChildElement("inputParams")
                                             : nullptr;
    if (!values)
        return;
    const std::vector<SParameterInfo> parameters = ListParameters(session.Parameters());
    for (const tinyxml2::XMLAttribute* attribute = values->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const std::string_view name = attribute->Name();
        std::size_t index = 0;
        const char* digits = name.data() + 1;
        const char* end = name.data() + name.size();
        if (name.size() < 2 || name[0] != 'p' || std::from_chars(digits, end, index).ptr != end)
            continue; // "count", and what else the plug-in may write there
        const std::string where = path + ": attribute " + std::string(name);
        if (index >= parameters.size())
            throw CHostError(EExitStatus::kState, where + " names no parameter: the plug-in has " +
                                                      std::to_string(parameters.size()) +
                                                      " (p0 to p" +
                                                      std::to_string(parameters.size() - 1) + ")");
        const SParameterView view =
            ViewParameter(session.Parameters(), parameters[index].identifier);
        const std::string text = attribute->Value();
        const std::optional<double> value = ReadDecimal(text);
        const std::string problem = value ? ValueProblem(view, *value) : "not a number";
        if (!problem.empty())
            throw CHostError(EExitStatus::kState, where + " (parameter \"" + view.name +
                                                      "\") holds \"" + text + "\": " + problem +
                                                      "; it takes " + view.AcceptedText());
    }
}

void SavePresetFile(CHostSession& session, const std::string& path, const std::string& what) {
    if (Notify(session, kSavePresetFileNotification, path) != AAX_SUCCESS)
        throw CHostError(EExitStatus::kOutput,
                         what + " cannot be written: the plug-in did not save its preset");
}

std::string FactoryPresetsFolder(const std::string& libraryPath) {
    return (std::filesystem::path(PluginDataFolder(libraryPath)) / "Presets").string();
}

std::string UserPresetsFolder(const CPluginLibrary& library) {
    const std::string documents = Platform::GetUserDocumentsFolder();
    const auto& collection = library.Collection();
    if (documents.empty() || collection.PackageNames().empty())
        return {};
    return (std::filesystem::path(documents) / collection.ManufacturerName() /
            collection.PackageNames().front() / "Presets")
        .string();
}

std::string FindPresetFile(const std::string& given, const std::string& factoryFolder,
                           const std::string& userFolder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_regular_file(given, error))
        return fs::absolute(given, error).lexically_normal().string();
    for (const std::string* folder : {&factoryFolder, &userFolder}) {
        if (folder->empty())
            continue;
        for (const SFactoryPreset& preset : ListFactoryPresets(*folder)) {
            if (preset.name == given)
                return fs::absolute(preset.path, error).lexically_normal().string();
        }
    }
    throw CHostError(EExitStatus::kState,
                     given + ": no such file, and no factory or user preset has that name "
                             "(tovik-host presets lists them)");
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
