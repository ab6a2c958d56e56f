#pragma once

namespace Tovik::Audio::Plugin {

// Where the plug-in's files are: the read-only data folder installed beside the plug-in library
// (models, factory skins and presets, about box, manual, legal texts), the user's settings folder
// (the global settings file, the global model's state) and the user's documents folder (user
// skins and presets). Folder paths end with '/'; file paths and the data folder do not. A path is
// "" when the system cannot say where the folder is.
//
// Every text stays valid and unchanged as long as the object; any thread may read them.
class IAudioPluginDataPath {
public:
    virtual const char* GetModelFilePath() const = 0;
    virtual const char* GetSharedModelFilePath() const = 0;
    virtual const char* GetGlobalModelFilePath() const = 0;
    virtual const char* GetManualFilePath() const = 0;
    virtual const char* GetAboutFilePath() const = 0;
    virtual const char* GetDefaultSkinFilePath() const = 0;
    virtual const char* GetDataFolder() const = 0;
    virtual const char* GetFactoryPresetsFolder() const = 0;
    virtual const char* GetFactorySkinsFolder() const = 0;
    virtual const char* GetLegalFolder() const = 0;
    virtual const char* GetGlobalSettingsFilePath() const = 0;
    virtual const char* GetUserDataFolder() const = 0;
    virtual const char* GetUserDocumentsFolder() const = 0;
    virtual const char* GetUserPresetsFolder() const = 0;
    virtual const char* GetUserSkinsFolder() const = 0;
    // Maker, "_", package name, "_", the package's additional text.
    virtual const char* GetProductIdentifier() const = 0;
    virtual ~IAudioPluginDataPath() = default;
};

} // namespace Tovik::Audio::Plugin
