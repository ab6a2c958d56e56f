/*
 * Answers each getter of the data path interface with the characters of one public string, so a
 * test steers the code that asks by assigning fields. Nothing is looked up on disk or checked, and
 * the getters lend out the strings' own buffers, so the object must outlive the pointers it hands
 * out.
 */
#pragma once

#include "audio/plugin/AudioPluginDataPath.h"

#include <string>

namespace Tovik::Testing {

// The plug-in's files where a test puts them: every path is a field the test sets, empty (no
// such file or folder) until it does.
class CDataPathDouble : public Audio::Plugin::IAudioPluginDataPath {
public:
    // Assigning to the field can leave an earlier answer dangling, so set it before the code under
    // test asks, or have that code ask again. An unset field gives an empty string, not null.
    const char* GetModelFilePath() const override { return modelFile.c_str(); }
    const char* GetSharedModelFilePath() const override { return sharedModelFile.c_str(); }
    const char* GetGlobalModelFilePath() const override { return globalModelFile.c_str(); }
    const char* GetManualFilePath() const override { return manualFile.c_str(); }
    const char* GetAboutFilePath() const override { return aboutFile.c_str(); }
    const char* GetDefaultSkinFilePath() const override { return defaultSkinFile.c_str(); }
    const char* GetDataFolder() const override { return dataFolder.c_str(); }
    const char* GetFactoryPresetsFolder() const override { return factoryPresetsFolder.c_str(); }
    const char* GetFactorySkinsFolder() const override { return factorySkinsFolder.c_str(); }
    const char* GetLegalFolder() const override { return legalFolder.c_str(); }
    const char* GetGlobalSettingsFilePath() const override { return globalSettingsFile.c_str(); }
    const char* GetUserDataFolder() const override { return userDataFolder.c_str(); }
    const char* GetUserDocumentsFolder() const override { return userDocumentsFolder.c_str(); }
    const char* GetUserPresetsFolder() const override { return userPresetsFolder.c_str(); }
    const char* GetUserSkinsFolder() const override { return userSkinsFolder.c_str(); }
    const char* GetProductIdentifier() const override { return productIdentifier.c_str(); }

    // No field is derived from another: with only dataFolder set, GetFactoryPresetsFolder() still
    // answers an empty string.
    std::string modelFile;
    std::string sharedModelFile;
    std::string globalModelFile;
    std::string manualFile;
    std::string aboutFile;
    std::string defaultSkinFile;
    std::string dataFolder;
    std::string factoryPresetsFolder;
    std::string factorySkinsFolder;
    std::string legalFolder;
    std::string globalSettingsFile;
    std::string userDataFolder;
    std::string userDocumentsFolder;
    std::string userPresetsFolder;
    std::string userSkinsFolder;
    std::string productIdentifier;
};

} // namespace Tovik::Testing
