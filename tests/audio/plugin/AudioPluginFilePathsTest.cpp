/*
 * Checks which files and folders a plug-in derives from the place of its own library, from its
 * package information and from the user's home folder. The expected data folder is computed here
 * from the library's path, while a temporary home folder keeps the user's folders apart from the
 * real ones. The tests cover the names, the folders that get created, the shipped resources, the
 * replacements for absent package details and a home folder that cannot be used. The last test
 * covers the package information itself, which the paths are built from.
 */
#include "audio/plugin/AudioPluginFilePaths.h"

#include "audio/plugin/PackageInfo.h"
#include "core/files/Files.h"
#include "core/files/Module.h"
#include "core/files/Path.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Tovik::Audio::Plugin;
using Tovik::System::CModule;
using Tovik::System::CPath;
using Tovik::System::FileExists;
using Tovik::System::IsFolder;
using Tovik::Tests::CScopedEnvironment;
using Tovik::Tests::CTempHome;

namespace {

std::string Take(char* text) {
    // The array is owned before it is copied, so it is released on return. Null is allowed and
    // gives an empty string.
    std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string();
}

// The library that holds the plug-in code: the tests link the whole framework library.
std::string LibraryName() {
    return Take(CPath(CModule(nullptr).GetPath()).GetFileNameWithoutExtension());
}

std::string DataFolder() {
    // The folder's text already ends with a separator, so the name is appended directly: a library
    // libtovik gives a path that ends in "/libtovik data".
    return Take(CPath(CModule(nullptr).GetPath()).GetFolder()) + LibraryName() + " data";
}

class AudioPluginFilePaths : public ::testing::Test {
protected:
    CTempHome m_temp;
};

} // namespace

TEST_F(AudioPluginFilePaths, ProductPathsSitBesideTheLibraryAndUnderTheUsersFolders) {
    const CPackageInfo package("Orvalis Audio", "Orvalis's Fenno Wah", "");
    const CAudioPluginDllFilePaths paths(&package);
    const std::string data = DataFolder();
    // The two user folders are named differently: the configuration folder after the library, the
    // documents folder after the product.
    const std::string user = m_temp / ("home/.config/Orvalis Audio/" + LibraryName());
    const std::string documents = m_temp / "home/Documents/Orvalis Audio/Orvalis's Fenno Wah/";

    // The thread-sanitizer build links the plug-in core into the test program itself, whose
    // data folder is then named after the program.
    if (LibraryName().rfind("libtovik", 0) == 0) {
        EXPECT_NE(data.find("/libtovik data"), std::string::npos);
    }
    EXPECT_EQ(paths.GetModelFilePath(), data + "/Model/model.model");
    EXPECT_EQ(paths.GetSharedModelFilePath(), data + "/Model/shared.model");
    EXPECT_EQ(paths.GetGlobalModelFilePath(), data + "/Model/global.model");
    EXPECT_EQ(paths.GetManualFilePath(), data + "/manual.pdf");
    EXPECT_EQ(paths.GetAboutFilePath(), data + "/About/about.xml");
    EXPECT_EQ(paths.GetDefaultSkinFilePath(), data + "/Skins/default.xml");
    EXPECT_EQ(paths.GetDataFolder(), data);
    EXPECT_EQ(paths.GetFactoryPresetsFolder(), data + "/Presets/");
    EXPECT_EQ(paths.GetFactorySkinsFolder(), data + "/Skins/");
    EXPECT_EQ(paths.GetLegalFolder(), data + "/Legal/");
    EXPECT_EQ(paths.GetGlobalSettingsFilePath(), user + "/global.pref");
    EXPECT_EQ(paths.GetUserDataFolder(), user + "/");
    EXPECT_EQ(paths.GetUserDocumentsFolder(), documents);
    EXPECT_EQ(paths.GetUserPresetsFolder(), documents + "Presets/");
    EXPECT_EQ(paths.GetUserSkinsFolder(), documents + "Skins/");
    // Vendor, name and additional text are joined by underscores; the additional text is empty
    // here, which leaves the underscore at the end.
    EXPECT_EQ(paths.GetProductIdentifier(), std::string("Orvalis Audio_Orvalis's Fenno Wah_"));

    // The user's folders exist; nothing is made inside the installed data folder.
    EXPECT_TRUE(IsFolder(user.c_str()));
    // The test itself makes none of these folders, so finding them shows that they are created
    // along with the paths.
    EXPECT_TRUE(IsFolder((documents + "Presets").c_str()));
    EXPECT_TRUE(IsFolder((documents + "Skins").c_str()));
    EXPECT_FALSE(FileExists((data + "/Legal").c_str()));
}

TEST_F(AudioPluginFilePaths, TheBuiltLibrarysDataFolderHoldsWhatThePathsName) {
    // The thread-sanitizer build links the plug-in core into the test program, which has no
    // data folder of its own.
    if (LibraryName().rfind("libtovik", 0) != 0)
        GTEST_SKIP() << "no plug-in library";
    // The data folder depends on the library alone, so no package is needed here.
    const CAudioPluginDllFilePaths paths(nullptr);
    EXPECT_TRUE(FileExists(paths.GetAboutFilePath())) << paths.GetAboutFilePath();
    EXPECT_TRUE(FileExists(paths.GetDefaultSkinFilePath())) << paths.GetDefaultSkinFilePath();
    EXPECT_TRUE(IsFolder(paths.GetFactoryPresetsFolder())) << paths.GetFactoryPresetsFolder();
    // Every file the repository ships for the data folder is there, at the same place.
    const std::filesystem::path resources(TOVIK_RESOURCES_DIR);
    // Counting the files keeps the test from passing on an empty resource folder, where the loop
    // would compare nothing.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // The path relative to the resource folder is appended to the data folder, so a file in
        // the wrong subfolder is noticed too.
        const std::string placed =
            std::string(paths.GetDataFolder()) + "/" +
            std::filesystem::relative(entry.path(), resources).generic_string();
        EXPECT_TRUE(FileExists(placed.c_str())) << placed;
    }
    EXPECT_GT(files, 0);
}

TEST_F(AudioPluginFilePaths, PackageInformationNamesTheMakerAndTheDocumentsFolder) {
    // The package pointer makes a case impossible to copy, which is why the loop below takes each
    // one by reference.
    struct Case {
        const char* label;
        std::unique_ptr<CPackageInfo> package;
        std::string userData;  // under the config folder
        std::string documents; // under the documents folder
        std::string identifier;
    };
    const std::string library = LibraryName();
    Case cases[] = {
        {"no package", nullptr, "Orvalis Audio/" + library + "/", "Orvalis Audio/" + library + "/",
         "Orvalis Audio__"},
        {"empty vendor", std::make_unique<CPackageInfo>("", "Wah", ""),
         "Orvalis Audio/" + library + "/", "Orvalis Audio/Wah/", "Orvalis Audio_Wah_"},
        {"own vendor, additional text", std::make_unique<CPackageInfo>("Maker", "Wah", "Live"),
         "Maker/" + library + "/", "Maker/Wah/Live/", "Maker_Wah_Live"},
    };
    // With no package, a default vendor and the library's name fill in, and the identifier keeps
    // both underscores around its empty parts. An empty vendor alone is replaced while the
    // product's name stays. An additional text adds one more folder level below the documents
    // folder.
    for (const Case& c : cases) {
        const CAudioPluginDllFilePaths paths(c.package.get());
        const std::string documents = m_temp / ("home/Documents/" + c.documents);
        EXPECT_EQ(paths.GetUserDataFolder(), m_temp / ("home/.config/" + c.userData)) << c.label;
        EXPECT_EQ(paths.GetUserDocumentsFolder(), documents) << c.label;
        EXPECT_EQ(paths.GetUserSkinsFolder(), documents + "Skins/") << c.label;
        EXPECT_TRUE(IsFolder((documents + "Skins").c_str())) << c.label;
        EXPECT_EQ(paths.GetProductIdentifier(), c.identifier) << c.label;
    }
}

TEST_F(AudioPluginFilePaths, WithoutUserFoldersTheirPathsStayEmpty) {
    m_temp.MakeFile("blocker");
    // No folder can be created below a regular file, so each user folder must fail. The variable
    // has to be set before the paths object is built.
    CScopedEnvironment home("HOME", (m_temp / "blocker").c_str()); // a file, not a folder
    const CPackageInfo package("Maker", "Wah", "");
    const CAudioPluginDllFilePaths paths(&package);
    EXPECT_EQ(paths.GetDataFolder(), DataFolder());
    for (const char* path :
         {paths.GetGlobalSettingsFilePath(), paths.GetUserDataFolder(),
          paths.GetUserDocumentsFolder(), paths.GetUserPresetsFolder(), paths.GetUserSkinsFolder()})
        EXPECT_STREQ(path, "");
    // Had the vendor been joined to an empty base folder, a folder of that name would appear in
    // the working directory.
    EXPECT_FALSE(FileExists("Maker"));
}

TEST(PackageInfo, CopiesItsTextsAndReadsNullAsEmpty) {
    CPackageInfo info(nullptr, "Name", nullptr);
    EXPECT_STREQ(info.GetVendor(), "");
    EXPECT_STREQ(info.GetName(), "Name");
    {
        // The source object ends with this block, so the texts read afterwards can only be the
        // copies held by info.
        CPackageInfo other("V", "N", "A");
        info.Assign(other);
    }
    EXPECT_STREQ(info.GetVendor(), "V");
    EXPECT_STREQ(info.GetName(), "N");
    EXPECT_STREQ(info.GetAdditionalText(), "A");
}
