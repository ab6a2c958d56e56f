#pragma once

#include "audio/plugin/AudioPluginDataPath.h"
#include "core/CharString.h"

namespace Tovik::Audio::Plugin {

class IPackageInfo;

// The data paths held as stored texts, empty until a derived class fills them. Immutable once
// built, so any thread may read it without a lock.
class CAudioPluginFilePathsBase : public virtual IAudioPluginDataPath {
public:
    CAudioPluginFilePathsBase() = default;
    ~CAudioPluginFilePathsBase() override = default;

    CAudioPluginFilePathsBase(const CAudioPluginFilePathsBase&) = delete;
    CAudioPluginFilePathsBase& operator=(const CAudioPluginFilePathsBase&) = delete;

    const char* GetModelFilePath() const override { return m_modelFile; }
    const char* GetSharedModelFilePath() const override { return m_sharedModelFile; }
    const char* GetGlobalModelFilePath() const override { return m_globalModelFile; }
    const char* GetManualFilePath() const override { return m_manualFile; }
    const char* GetAboutFilePath() const override { return m_aboutFile; }
    const char* GetDefaultSkinFilePath() const override { return m_defaultSkinFile; }
    const char* GetDataFolder() const override { return m_dataFolder; }
    const char* GetFactoryPresetsFolder() const override { return m_factoryPresetsFolder; }
    const char* GetFactorySkinsFolder() const override { return m_factorySkinsFolder; }
    const char* GetLegalFolder() const override { return m_legalFolder; }
    const char* GetGlobalSettingsFilePath() const override { return m_globalSettingsFile; }
    const char* GetUserDataFolder() const override { return m_userDataFolder; }
    const char* GetUserDocumentsFolder() const override { return m_userDocumentsFolder; }
    const char* GetUserPresetsFolder() const override { return m_userPresetsFolder; }
    const char* GetUserSkinsFolder() const override { return m_userSkinsFolder; }
    const char* GetProductIdentifier() const override { return m_productIdentifier; }

protected:
    Core::CCharString m_modelFile;
    Core::CCharString m_sharedModelFile;
    Core::CCharString m_globalModelFile;
    Core::CCharString m_manualFile;
    Core::CCharString m_aboutFile;
    Core::CCharString m_defaultSkinFile;
    Core::CCharString m_dataFolder;
    Core::CCharString m_factoryPresetsFolder;
    Core::CCharString m_factorySkinsFolder;
    Core::CCharString m_legalFolder;
    Core::CCharString m_globalSettingsFile;
    Core::CCharString m_userDataFolder;
    Core::CCharString m_userDocumentsFolder;
    Core::CCharString m_userPresetsFolder;
    Core::CCharString m_userSkinsFolder;
    Core::CCharString m_productIdentifier;
};

// The data paths of the plug-in library that holds this code, computed once at construction:
// the data folder beside the library file named after it ("<folder>/<L> data", L the file name
// without extension), the settings folder "<user config>/<maker>/<L>/" and the documents folder
// "<user documents>/<maker>/<package name or L>/<additional text>/" with its "Skins/" and
// "Presets/". The user's folders are created on the way; those under the data folder are not.
// Without a vendor in the package information the maker is "Orvalis Audio". When the system
// cannot tell where the user's settings or documents are, the paths below it stay "" and nothing
// is created.
//
// Construction does I/O (the dynamic loader, folder creation): main thread, never the audio
// thread. Afterwards immutable.
class CAudioPluginDllFilePaths : public CAudioPluginFilePathsBase {
public:
    // packageInfo may be null; it is read during construction only.
    explicit CAudioPluginDllFilePaths(const IPackageInfo* packageInfo);
    ~CAudioPluginDllFilePaths() override = default;
};

} // namespace Tovik::Audio::Plugin
