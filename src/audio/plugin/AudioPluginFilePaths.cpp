/*
 * Works out the paths one plug-in library uses, starting from three roots asked of the system: the
 * library's data folder, the maker's settings folder and the documents folder. The constructor
 * takes each root in turn and hands it to the joining helpers, which append fixed names and give
 * an empty text when the root is empty. Some paths build on members filled earlier, so the order
 * of the assignments matters. The package information supplies names for the documents folder and
 * the product identifier.
 */
#include "audio/plugin/AudioPluginFilePaths.h"

#include "audio/plugin/PackageInfo.h"
#include "core/files/Files.h"
#include "core/files/Module.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"

#include <initializer_list>

namespace Tovik::Audio::Plugin {
namespace {

constexpr const char* kDefaultMaker = "Orvalis Audio";

Core::CCharString Take(char* text) {
    return Core::CCharString(text, true);
}

// The parts joined onto base; "" when there is no base, so that nothing is ever placed relative
// to the process's working folder.
Core::CCharString JoinFile(const char* base, std::initializer_list<const char*> parts) {
    if (!base || !*base)
        return {};
    System::CPath path(base);
    for (const char* part : parts)
        path.Append(part);
    return Take(path.Detach());
}

// As JoinFile, normalised, with a trailing separator.
Core::CCharString JoinFolder(const char* base, std::initializer_list<const char*> parts) {
    if (!base || !*base)
        return {};
    // An empty parts list is valid and yields the base itself with a trailing separator, as for
    // the user data folder.
    System::CPath path(JoinFile(base, parts));
    path.Normalize();
    path.AddTrailingSeparator();
    return Take(path.Detach());
}

} // namespace

CAudioPluginDllFilePaths::CAudioPluginDllFilePaths(const IPackageInfo* packageInfo) {
    const Core::CCharString libraryName =
        Take(System::CPath(System::CModule(nullptr).GetPath()).GetFileNameWithoutExtension());

    char* text = nullptr;
    System::GetModuleDataFolderPath(text);
    // The pointer is reused by the calls below, so each result is taken before the next call
    // overwrites it.
    m_dataFolder = Take(text);

    const char* vendor = packageInfo ? packageInfo->GetVendor() : "";
    // A null package, a null vendor and an empty vendor all end at the default, so maker is never
    // null or empty from here on.
    const char* maker = vendor && *vendor ? vendor : kDefaultMaker;

    System::GetAppDataModulePath(maker, text, true);
    const Core::CCharString userData = Take(text);

    m_modelFile = JoinFile(m_dataFolder, {"Model", "model.model"});
    m_sharedModelFile = JoinFile(m_dataFolder, {"Model", "shared.model"});
    m_globalModelFile = JoinFile(m_dataFolder, {"Model", "global.model"});
    m_manualFile = JoinFile(m_dataFolder, {"manual.pdf"});
    m_aboutFile = JoinFile(m_dataFolder, {"About", "about.xml"});
    m_factoryPresetsFolder = JoinFolder(m_dataFolder, {"Presets"});
    m_factorySkinsFolder = JoinFolder(m_dataFolder, {"Skins"});
    m_defaultSkinFile = JoinFile(m_factorySkinsFolder, {"default.xml"});
    m_legalFolder = JoinFolder(m_dataFolder, {"Legal"});

    const char* name = packageInfo ? packageInfo->GetName() : "";
    const char* additionalText = packageInfo ? packageInfo->GetAdditionalText() : "";
    if (name && *name)
        System::GetDocumentsSubPath(maker, name, text, true);
    else
        System::GetDocumentsModulePath(maker, text, true);
    const Core::CCharString documents = Take(text);
    if (!documents.IsEmpty()) {
        m_userDocumentsFolder = JoinFolder(documents, {additionalText});
        // The parent has to exist before Skins and Presets are created inside it.
        System::CreateFolderRecursive(m_userDocumentsFolder);
        m_userSkinsFolder = JoinFolder(m_userDocumentsFolder, {"Skins"});
        System::CreateFolder(m_userSkinsFolder);
        m_userPresetsFolder = JoinFolder(m_userDocumentsFolder, {"Presets"});
        System::CreateFolder(m_userPresetsFolder);
    }

    // Both underscores are appended even around empty parts: without package information the
    // result is "Orvalis Audio__".
    m_productIdentifier = maker;
    m_productIdentifier.Append("_");
    m_productIdentifier.Append(name);
    m_productIdentifier.Append("_");
    m_productIdentifier.Append(additionalText);

    m_globalSettingsFile = JoinFile(userData, {"global.pref"});
    m_userDataFolder = JoinFolder(userData, {});
}

} // namespace Tovik::Audio::Plugin
