/*
 * Drives the plug-in's own load and save of preset files, checking each document as XML on the
 * host's side and finding preset files by path or name. On a load, the bytes are read and judged
 * here first, so a bad value is named precisely before the plug-in hears of the file; only then
 * does the plug-in get the path in a notification. On a save, the plug-in writes into a temporary
 * folder and the bytes are read back from there. The checks, the warnings and the returned values
 * share one reading of the document: the "pN" attributes of "inputParams", where N is a position
 * in the plug-in's parameter list.
 */
#include "tovik-host/PresetFile.h"

#include "aax/EffectParameters.h"
#include "aax/PresetFileNotifications.h"
#include "system/FolderLocations.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/ParameterSettings.h"
#include "tovik-host/ParameterView.h"
#include "tovik-host/PendingFile.h"
#include "tovik-host/PluginLibrary.h"
#include "tovik-host/StateFile.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace Tovik::Host {

namespace {

// Presets larger than this are not the plug-in's.
constexpr std::size_t kLargestPreset = 64u << 20;
// With its dot, since it is compared with what path::extension() gives; the comparison is exact,
// so ".PRESET" does not match.
constexpr const char* kPresetExtension = ".preset";
// The layout of the plug-in's preset documents that this host knows.
constexpr const char* kPresetVersion = "4";

// The notification's data is the path as a C string, so the size counts the terminating null too:
// "/a.preset" goes out with size 10.
AAX_Result Notify(CHostSession& session, AAX_CTypeID type, const std::string& path) {
    return session.Parameters().NotificationReceived(type, path.c_str(),
                                                     static_cast<std::uint32_t>(path.size() + 1));
}

} // namespace

namespace {

// The "inputParams" element of a preset document; null for bytes that are no such document.
const tinyxml2::XMLElement* PresetValuesElement(const tinyxml2::XMLDocument& document) {
    // The element belongs to the document, so the pointer must not outlive it. A document without
    // a root element gives null as well.
    const tinyxml2::XMLElement* root = document.RootElement();
    return root && std::string_view(root->Name()) == "Preset"
               ? root->FirstChildElement("inputParams")
               : nullptr;
}

// The number N of a "pN" attribute; none for "count" and what else the plug-in may write there.
std::optional<std::size_t> ValueNumber(std::string_view name) {
    // The whole rest of the name must be digits: "p12" gives 12, while "p", "p1x" and "p-1" give
    // none, as from_chars stops before the end or reads no digit at all.
    std::size_t index = 0;
    const char* digits = name.data() + 1;
    const char* end = name.data() + name.size();
    if (name.size() < 2 || name[0] != 'p' || std::from_chars(digits, end, index).ptr != end)
        return std::nullopt;
    return index;
}

void Warn(const std::string& text) {
    std::fprintf(stderr, "tovik-host: warning: %s\n", text.c_str());
}

// A preset whose version or count the host does not know is read as the plug-in reads it: its
// values are checked one by one, and the user is told what did not match.
void WarnOfUnknownLayout(const tinyxml2::XMLDocument& document, const std::string& path) {
    // Only warns and never refuses; bytes without an "inputParams" element get no warning, because
    // the plug-in is the one to judge them.
    const tinyxml2::XMLElement* values = PresetValuesElement(document);
    if (!values)
        return;
    // A missing version attribute also counts as unknown and is shown as an empty one.
    const char* version = document.RootElement()->Attribute("version");
    if (!version || std::string_view(version) != kPresetVersion)
        Warn(path + ": version \"" + (version ? version : "") + "\" is not the preset version " +
             kPresetVersion + " that this host knows; its values are read as that version's");
    std::size_t held = 0;
    for (const tinyxml2::XMLAttribute* attribute = values->FirstAttribute(); attribute;
         attribute = attribute->Next())
        held += ValueNumber(attribute->Name()) ? 1 : 0;
    // The count is compared as text, so "07" would not match seven values; a document without a
    // count attribute passes in silence.
    if (const char* count = values->Attribute("count"); count && std::to_string(held) != count)
        Warn(path + ": count=\"" + count + "\" but the preset holds " + std::to_string(held) +
             " values; the values it holds are read");
}

} // namespace

// The order matters: the value check throws before anything reaches the plug-in, so a preset
// refused there leaves the instance as it was. The layout warnings come after that check, so a
// refused preset gives its error alone.
std::map<std::size_t, std::string> LoadPresetFile(CHostSession& session, const std::string& path) {
    const std::vector<char> bytes = ReadWholeFile(path, kLargestPreset);
    const auto refuse = [&path](const std::string& problem) {
        throw CHostError(EExitStatus::kState, path + ": " + problem);
    };
    if (bytes.empty())
        refuse("is empty, not a preset (tovik-host presets lists the factory presets)");
    // A text document holds no null byte, and the parser works on C strings, so it would stop at
    // one and leave the rest unseen.
    if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end())
        refuse("is not a preset (it holds binary data)");
    CheckPresetValues(session, bytes, path);
    // Bytes that do not parse are passed on without a word here: CheckPresetValues lets them
    // through too, and the plug-in's refusal below then ends the load.
    if (tinyxml2::XMLDocument document;
        document.Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS)
        WarnOfUnknownLayout(document, path);
    if (Notify(session, kLoadPresetFileNotification, path) != AAX_SUCCESS)
        refuse("the plug-in refused the preset: it is not a preset document the plug-in reads");
    // The main thread gets its turn before the caller compares the instance's values with the
    // preset's.
    session.Idle();
    // These are the values the file holds, not those the instance now has; the difference between
    // the two is how NoteLockedValues finds what the plug-in kept.
    return PresetValues(bytes);
}

// When two attributes read as the same number, as "p1" and "p01" do, emplace keeps the first. The
// map also puts the values in order of N, whatever their order in the document.
std::map<std::size_t, std::string> PresetValues(const std::vector<char>& bytes) {
    std::map<std::size_t, std::string> found;
    tinyxml2::XMLDocument document;
    if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS)
        return found;
    const tinyxml2::XMLElement* values = PresetValuesElement(document);
    for (const tinyxml2::XMLAttribute* attribute = values ? values->FirstAttribute() : nullptr;
         attribute; attribute = attribute->Next())
        if (const std::optional<std::size_t> index = ValueNumber(attribute->Name()))
            found.emplace(*index, attribute->Value());
    return found;
}

void CheckPresetValues(CHostSession& session, const std::vector<char>& bytes,
                       const std::string& path) {
    const std::map<std::size_t, std::string> values = PresetValues(bytes);
    // Covers both bytes that are no preset document and a preset that names no parameter.
    if (values.empty())
        return;
    const std::vector<SParameterInfo> parameters = ListParameters(session.Parameters());
    // Goes up by number and throws at the first problem, so the error names the lowest wrong
    // attribute.
    for (const auto& [index, text] : values) {
        const std::string where = path + ": attribute p" + std::to_string(index);
        if (index >= parameters.size())
            throw CHostError(EExitStatus::kState, where + " names no parameter: the plug-in has " +
                                                      std::to_string(parameters.size()) +
                                                      " (p0 to p" +
                                                      std::to_string(parameters.size() - 1) + ")");
        const SParameterView view =
            ViewParameter(session.Parameters(), parameters[index].identifier);
        // One rule with --set: the spaces around a value are not part of it.
        const auto first = text.find_first_not_of(" \t");
        // For " 0.5 " the first character kept is at 1 and the last at 3, so substr takes 3
        // characters from 1: "0.5". Text of spaces alone goes on as an empty string, since there
        // is no first position to cut from.
        const std::optional<double> value =
            ReadDecimal(first == std::string::npos
                            ? std::string()
                            : text.substr(first, text.find_last_not_of(" \t") - first + 1));
        // An empty problem means that the value passes.
        const std::string problem = value ? ValueProblem(view, *value) : "not a number";
        if (!problem.empty())
            throw CHostError(EExitStatus::kState, where + " (parameter \"" + view.name +
                                                      "\") holds \"" + text + "\": " + problem +
                                                      "; it takes " + view.AcceptedText());
    }
}

std::vector<char> SavePresetBytes(CHostSession& session, const std::string& name,
                                  const std::string& what) {
    const auto fail = [&what](const std::string& problem) {
        throw CHostError(EExitStatus::kOutput, what + " cannot be written: " + problem);
    };
    // The plug-in writes its file its own way (beside it, then renamed): in a folder of the
    // run's own, under the preset's name, which the document records. Where the temporary
    // folder takes none, /tmp may.
    std::vector<std::string> parents = {TemporaryFolder()};
    // Avoids trying the same folder twice, which would also name it twice in the error.
    if (parents.front() != "/tmp")
        parents.push_back("/tmp");
    std::string folder;
    std::string refusals;
    for (const std::string& parent : parents) {
        folder = (std::filesystem::path(parent) / "tovik-host-preset-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer, so on success folder holds the name
        // of the folder made.
        if (mkdtemp(folder.data()))
            break;
        refusals +=
            (refusals.empty() ? "" : ", nor in ") + parent + " (" + std::strerror(errno) + ")";
        // An empty name after the loop is the sign that no parent took a folder.
        folder.clear();
    }
    if (folder.empty())
        fail("the plug-in saves its preset in a temporary folder first, and none can be made in " +
             refusals + "; TMPDIR names the temporary folder");
    std::error_code error;
    // Only the last part of name is used, so "out/My Wah.preset" is saved as "My Wah.preset"
    // inside the temporary folder.
    const std::string path =
        (std::filesystem::path(folder) / std::filesystem::path(name).filename()).string();
    const bool saved = Notify(session, kSavePresetFileNotification, path) == AAX_SUCCESS;
    std::vector<char> bytes;
    if (saved)
        bytes = ReadWholeFile(path, kLargestPreset);
    // After the read, since the file goes with its folder, and before fail, which throws. A failed
    // removal does not fail the save: the error code is not looked at.
    std::filesystem::remove_all(folder, error);
    if (!saved)
        fail("the plug-in did not save its preset");
    return bytes;
}

std::string FactoryPresetsFolder(const std::string& libraryPath) {
    return (std::filesystem::path(PluginDataFolder(libraryPath)) / "Presets").string();
}

std::string UserPresetsFolder(const CPluginLibrary& library) {
    const std::string documents = Platform::GetUserDocumentsFolder();
    const auto& collection = library.Collection();
    // front() needs at least one package name, and without a documents folder the path would come
    // out relative to the working folder. Callers take the empty string as "no user folder".
    if (documents.empty() || collection.PackageNames().empty())
        return {};
    return (std::filesystem::path(documents) / collection.ManufacturerName() /
            collection.PackageNames().front() / "Presets")
        .string();
}

// A file in the working folder that has the given name wins over a preset of that name. Names must
// match exactly, subfolder included: a preset listed as "Mode/Name" is not found by "Name".
std::string FindPresetFile(const std::string& given, const std::string& factoryFolder,
                           const std::string& userFolder) {
    namespace fs = std::filesystem;
    // The overloads that take an error code give false for a path that cannot be examined instead
    // of throwing, so the search by name still gets its turn.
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
    // A missing folder sets the error at once, so the loop does not run and the list stays empty.
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error) || entry->path().extension() != kPresetExtension)
            continue;
        // "Presets/Mode/Slow.preset" becomes "Mode/Slow.preset" and then "Mode/Slow". Only the
        // last extension goes, and generic_string keeps the separator a slash.
        fs::path name = fs::relative(entry->path(), folder, error);
        name.replace_extension();
        presets.push_back({name.generic_string(), entry->path().string()});
    }
    // Directory iteration has no fixed order; sorting makes the listing repeatable. The order is
    // by bytes, so capitals come before small letters.
    std::sort(presets.begin(), presets.end(),
              [](const SFactoryPreset& a, const SFactoryPreset& b) { return a.name < b.name; });
    return presets;
}

} // namespace Tovik::Host
