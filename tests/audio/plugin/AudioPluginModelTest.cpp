/*
 * Checks how a plug-in model loads, shares, saves and drops its instance, shared and global
 * models. The fixture gives each test its own temporary folder and installs a test double as the
 * source of model documents. A test writes the model files first, then builds a CFolderModel and
 * calls Connect, after which the models can be fetched. What stands in a file's first line steers
 * the double, for example to log an error or to name the global state file.
 */
#include "audio/plugin/AudioPluginModel.h"

#include "ModelDocumentsDouble.h"
#include "audio/plugin/PluginModelDocuments.h"
#include "core/MTEventProvider.h"
#include "core/Ownership.h"
#include "core/log/MessageLog.h"
#include "serialization/DataStream.h"
#include "serialization/xml/XmlDataObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using Tovik::Testing::CTestDocuments;
using Tovik::Testing::CTestSkinModel;

namespace {

// A plug-in model over files of a temporary folder.
class CFolderModel : public CAudioPluginModel {
public:
    // The path overrides below read m_folder, which is set after the base constructor has run, so
    // the base can use them only once construction is over.
    explicit CFolderModel(std::filesystem::path folder)
        : CAudioPluginModel(nullptr)
        , m_folder(std::move(folder)) {}

protected:
    void GetModelFilePath(std::string& path) const override { path = m_folder / "model.model"; }
    void GetSharedModelFilePath(std::string& path) const override {
        path = m_folder / "shared.model";
    }
    void GetGlobalModelFilePath(std::string& path) const override {
        path = m_folder / "global.model";
    }
    void GetUserDataFolder(std::string& path) const override { path = m_folder / "user"; }

private:
    std::filesystem::path m_folder;
};

struct PluginModelFixture : testing::Test {
    PluginModelFixture() {
        // The process id and test name keep test processes that run at the same time out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("plugin-model-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        SetPluginModelDocuments(&documents);
    }
    ~PluginModelFixture() override {
        // Must happen before the documents member is destroyed, as the installed pointer would
        // otherwise outlive it.
        SetPluginModelDocuments(nullptr);
        std::filesystem::remove_all(folder);
    }
    void Write(const char* file, const char* firstLine) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // model reads it.
        std::ofstream(folder / file) << firstLine << "\n";
    }
    std::filesystem::path folder;
    CTestDocuments documents;
    CGUIConnections connections;
};

} // namespace

TEST_F(PluginModelFixture, WithoutFilesThereAreNoModelsAndEverythingSucceeds) {
    CFolderModel model(folder);
    model.Connect(&connections);
    EXPECT_EQ(model.GetModel(), nullptr);
    EXPECT_EQ(model.GetSharedModel(), nullptr);
    EXPECT_TRUE(model.IsEnabled());
    Serialization::CXmlDataObject document("Preset", 0);
    // Having no model to save or restore counts as success, not as an error.
    EXPECT_TRUE(model.Serialize(document));
    EXPECT_TRUE(model.DeSerialize(document));
}

TEST_F(PluginModelFixture, TwoInstancesShareOneSharedModelUntilBothLetGo) {
    Write("shared.model", "shared");
    Write("model.model", "");
    auto first = std::make_unique<CFolderModel>(folder);
    auto second = std::make_unique<CFolderModel>(folder);
    first->Connect(&connections);
    second->Connect(&connections);
    ASSERT_NE(first->GetSharedModel(), nullptr);
    EXPECT_EQ(first->GetSharedModel(), second->GetSharedModel());
    EXPECT_EQ(documents.lastShared, reinterpret_cast<IPluginSkinModel*>(first->GetSharedModel()));
    EXPECT_EQ(documents.lastGlobal, nullptr);
    // The counter is static and carries over from other tests, so the checks compare against its
    // value at this point.
    const int destroyed = CTestSkinModel::s_destroyed;
    first->UnloadInstanceAndSharedModels();
    EXPECT_EQ(CTestSkinModel::s_destroyed, destroyed + 1); // the first's instance model only
    EXPECT_NE(second->GetSharedModel(), nullptr);
    // This takes the second instance model and, as its last user goes, the shared model: 1 + 2 = 3
    // destroyed.
    second.reset();
    EXPECT_EQ(CTestSkinModel::s_destroyed, destroyed + 3);
}

TEST_F(PluginModelFixture, AModelThatLogsAnErrorIsDropped) {
    Write("model.model", "error");
    CFolderModel model(folder);
    model.Connect(&connections);
    // The document was created once, so the null model below comes from dropping it and not from a
    // file that was missed.
    EXPECT_EQ(documents.created, 1);
    EXPECT_EQ(model.GetModel(), nullptr);
}

TEST_F(PluginModelFixture, TheInstanceModelIsAnEntryOfTheStateAndAFullStateWithoutItResetsIt) {
    Write("model.model", "");
    CFolderModel model(folder);
    model.Connect(&connections);
    auto* skin = reinterpret_cast<CTestSkinModel*>(model.GetModel());
    ASSERT_NE(skin, nullptr);
    skin->value = 7;
    Serialization::CXmlDataObject document("Preset", 0);
    model.Serialize(document);
    // Changing the value after saving proves that the 7 checked below is restored and not just
    // left over.
    skin->value = 1;
    model.DeSerialize(document);
    EXPECT_EQ(skin->value, 7); // read back from the entry "model"
    // A state without the "model" entry does not leave the old value in place: the model goes back
    // to 0.
    Serialization::CXmlDataObject empty("Preset", 0);
    model.DeSerialize(empty);
    EXPECT_EQ(skin->value, 0);
}

TEST_F(PluginModelFixture, TheGlobalStateFileStaysInTheUserDataFolder) {
    // Folder parts are cut off at either kind of slash. When no usable name remains, as with "",
    // ".." or "sub/", the model's own file name is taken instead, giving "global.model.xml".
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {{"", "global.model.xml"},       {"prefs", "prefs.xml"},
                 {"../../escape", "escape.xml"}, {"..\\..\\escape", "escape.xml"},
                 {"..", "global.model.xml"},     {"sub/", "global.model.xml"}};
    for (const auto& c : cases)
        EXPECT_EQ(CAudioPluginModel::GetGlobalStateFileName(c.name, "/data/Model/global.model"),
                  c.expected)
            << c.name;
}

TEST_F(PluginModelFixture, TheGlobalModelSavesItsStateAfterEachChange) {
    Write("global.model", "../../outside");
    {
        // The inner scope ends this model before the second one connects, so the two never exist
        // together.
        CFolderModel model(folder);
        model.Connect(&connections);
        auto* global = reinterpret_cast<CTestSkinModel*>(model.GetGlobalModel());
        ASSERT_NE(global, nullptr);
        global->value = 5;
        // The notification alone triggers the save; the test makes no explicit call for it.
        global->changed.Notify();
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "user" / "outside.xml"));
    // From the "user" folder, "../../outside" would lead to exactly this place, one level above
    // the test folder.
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "outside.xml"));
    CFolderModel model(folder);
    model.Connect(&connections);
    EXPECT_EQ(reinterpret_cast<CTestSkinModel*>(model.GetGlobalModel())->value, 5);
}
