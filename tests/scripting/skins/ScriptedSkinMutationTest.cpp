// The scripted test skin mutated, its markup and the texts of its script file (with the texts
// that stop the script compiler spliced in), loaded through the skin widget and unloaded: every
// load ends with a result, the process goes on, and a failed load names a line of the skin or
// the section and row of a script.

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "../../support/Mutation.h"
#include "scripting/check/ScriptCheck.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path MutatedSkinDataFolder() {
    const char* data = std::getenv("TOVIK_TEST_DATA");
    return std::filesystem::path(data ? data : "tests/data") / "scripting";
}

std::string MutatedSkinRead(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class MutatedScriptedSkin : public SkinUITest::CSkinWidgetFixture {
protected:
    // One kept check program answers the texts of every load, as one answers those of each
    // load: started once, not at each load (a program that a text stopped is never asked again).
    static void SetUpTestSuite() { Tovik::AngelScriptEngine::BeginScriptCheckSession(); }
    static void TearDownTestSuite() { Tovik::AngelScriptEngine::EndScriptCheckSession(); }
    MutatedScriptedSkin()
        : CSkinWidgetFixture("tovik-mutated-scripted") {
        // The skin with its script files, in a folder of its own for the mutated copies.
        m_folder = std::filesystem::temp_directory_path() /
                   ("tovik-mutated-scripted-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        for (const auto& entry :
             std::filesystem::directory_iterator(MutatedSkinDataFolder() / "skin"))
            std::filesystem::copy_file(entry.path(), m_folder / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        for (const auto& entry :
             std::filesystem::directory_iterator(MutatedSkinDataFolder() / "stops"))
            m_stops.push_back(MutatedSkinRead(entry.path()));
    }
    ~MutatedScriptedSkin() override {
        widget.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string TakeBoxes() {
        std::string boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes += request.messageBox.text + "\n";
        return boxes;
    }

    std::filesystem::path m_folder;
    std::vector<std::string> m_stops;
};

TEST_F(MutatedScriptedSkin, EveryLoadEndsWithAResultAndAFailureNamesItsLine) {
    ASSERT_TRUE(Create());
    const std::string markup = MutatedSkinRead(m_folder / "scripted.timl");
    const std::string script = MutatedSkinRead(m_folder / "model.as");
    ASSERT_FALSE(markup.empty());
    ASSERT_FALSE(script.empty());
    const std::string skinPath = (m_folder / "scripted.timl").string();
    const std::regex namesLine(R"([Ll]ine \d|\(\d+:\d+\))");

    Tovik::Testing::CMutator mutator;
    int failed = 0;
    int loaded = 0;
    // Every load of the whole skin costs the compile check of what changed: few cases fit (the
    // kept check program lets more of them in).
    for (Tovik::Testing::CFuzzBudget budget(400, std::chrono::milliseconds(6000)); budget.Next();) {
        std::string skin = markup;
        std::string model = script;
        switch (budget.GetCount() % 3) {
        case 0:
            skin = mutator.MutateRepeatedly(markup, 2);
            break;
        case 1:
            model = mutator.MutateRepeatedly(script, 2);
            break;
        default:
            if (!m_stops.empty())
                model = script + "\n" +
                        m_stops[static_cast<std::size_t>(budget.GetCount()) % m_stops.size()];
        }
        std::ofstream(m_folder / "scripted.timl", std::ios::binary | std::ios::trunc) << skin;
        std::ofstream(m_folder / "model.as", std::ios::binary | std::ios::trunc) << model;

        TakeBoxes();
        const bool ok = widget->LoadSkinFile(skinPath.c_str(), 1.0);
        driver.Pump();
        const std::string boxes = TakeBoxes();
        if (ok) {
            ++loaded;
        } else {
            ++failed;
            EXPECT_TRUE(std::regex_search(boxes, namesLine)) << boxes << "\n--- skin:\n"
                                                             << skin << "\n--- script:\n"
                                                             << model;
        }
        widget->UnloadSkin();
        driver.Pump();
    }
    RecordProperty("loaded", loaded);
    RecordProperty("failed", failed);
    EXPECT_GT(failed, 0);
    EXPECT_GT(loaded + failed, 3);
}

} // namespace
