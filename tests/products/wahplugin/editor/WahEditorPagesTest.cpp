// Skins whose pages (sub-skins) warn or fail, shown in the wah's editor as a host shows it: each
// document's report comes once per load of the skin (open, zoom), however many collection items
// hold the page, and follows the skin's "show_warnings" unless the element says otherwise; a box
// the skin still owes comes up in none of the host's ways of closing the view.

#include "WahEditorHost.h"

#include "audio/plugin/AudioPluginDefaultSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace WahEditorTest;

class WahEditorPages : public CWahEditorTest {
protected:
    ~WahEditorPages() override {
        if (!m_savedSkin.empty()) {
            const CWahInstance wah;
            wah.Editor()->GetGUIConnections().GetTable().defaultSettings->SetSkinFile(
                m_savedSkin.c_str());
        }
        for (const std::string& path : m_files)
            std::filesystem::remove(path);
    }
    std::string WriteSkin(const std::string& name, const std::string& text) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("wah-pages-" + std::to_string(getpid()) + "-" + name))
                                     .string();
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path;
    }
    // An instance whose editor opens the skin: the global skin file set for its life.
    std::unique_ptr<CWahInstance> Open(const std::string& skin) {
        auto wah = std::make_unique<CWahInstance>();
        Tovik::Audio::Plugin::IAudioPluginDefaultSettings& global =
            *wah->Editor()->GetGUIConnections().GetTable().defaultSettings;
        if (m_savedSkin.empty()) {
            char* saved = nullptr;
            global.GetSkinFile(saved);
            m_savedSkin = saved ? saved : "";
            delete[] saved;
        }
        global.SetSkinFile(skin.c_str());
        EXPECT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        return wah;
    }
    // The boxes shown since the last call whose text holds the words.
    std::size_t Boxes(const std::string& words) {
        std::size_t count = 0;
        for (const std::string& message : TakeMessages())
            count += message.find(words) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    std::vector<std::string> m_files;
    std::string m_savedSkin;
};

TEST_F(WahEditorPages, APagesReportIsToldOncePerDocumentAtEachOpenAndZoom) {
    const std::string warned = WriteSkin("warned.xml", "<SKIN><COLUMN scaling=\"-1\"/></SKIN>");
    // Fails the page's load after its pre-parse: the skin holding it loads.
    const std::string failing =
        WriteSkin("failing.xml", "<SKIN><INVISIBLE_PARAM_KNOB param_id=\"missing\"/></SKIN>");
    const auto items = [](int count, const std::string& page) {
        return "<COLLECTION id=\"list\" count=\"" + std::to_string(count) + "\">" + page +
               "</COLLECTION>";
    };
    const std::string warnedPage = "<TIML_WIDGET src=\"" + warned + "\"/>";
    const std::string failingPage = "<TIML_WIDGET src=\"" + failing + "\"/>";
    const struct {
        const char* label;
        std::string skin;
        const char* words; // of the box
        std::size_t perLoad;
    } cases[] = {
        {"a warning in sixteen items", "<SKIN>" + items(16, warnedPage) + "</SKIN>",
         "There were warnings while loading", 1},
        {"the skin keeps warnings quiet",
         "<SKIN show_warnings=\"false\">" + items(16, warnedPage) + "</SKIN>",
         "There were warnings while loading", 0},
        {"the element shows them",
         "<SKIN show_warnings=\"false\">" +
             items(4, "<TIML_WIDGET show_warnings=\"true\" src=\"" + warned + "\"/>") + "</SKIN>",
         "There were warnings while loading", 1},
        {"the element keeps them quiet",
         "<SKIN>" + items(4, "<TIML_WIDGET show_warnings=\"false\" src=\"" + warned + "\"/>") +
             "</SKIN>",
         "There were warnings while loading", 0},
        {"a failing page in four items", "<SKIN>" + items(4, failingPage) + "</SKIN>",
         "There were errors while loading", 1},
        {"a failing persistent page alone",
         "<SKIN><TIML_WIDGET id=\"p\" persistent=\"true\" src=\"" + failing + "\"/></SKIN>",
         "There were errors while loading", 1},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string skin = WriteSkin("main-" + std::to_string(index++) + ".xml", c.skin);
        std::unique_ptr<CWahInstance> wah = Open(skin);
        driver.Pump();
        EXPECT_EQ(Boxes(c.words), c.perLoad) << "open";
        wah->Editor()->SetZoomPercent(150);
        driver.Pump();
        EXPECT_EQ(Boxes(c.words), c.perLoad) << "zoom";
        wah.reset();
        driver.Pump();
        EXPECT_EQ(TakeMessages(), std::vector<std::string>());
    }
}

// A window refused for its pixels is told once the open is over; a host that closes the view
// first (its own close, the instance's close, the instance shut down with the view open) meets
// no box inside its close.
TEST_F(WahEditorPages, AWindowRefusedForItsPixelsIsNeverToldInsideAClose) {
    const std::string skin = WriteSkin(
        "windows.xml",
        "<SKIN><WINDOW id=\"w\" title=\"A\" visible=\"true\" width=\"3840\" height=\"2160\"/>"
        "<WINDOW id=\"x\" title=\"B\" visible=\"true\" width=\"3840\" height=\"2160\"/></SKIN>");
    const struct {
        const char* label;
        std::function<void(std::unique_ptr<CWahInstance>&)> close;
        std::size_t told;
    } cases[] = {
        {"left open", [](std::unique_ptr<CWahInstance>&) {}, 1},
        {"the view closed", [](std::unique_ptr<CWahInstance>& wah) { wah->CloseView(); }, 0},
        {"the instance closed", [](std::unique_ptr<CWahInstance>& wah) { wah->Close(); }, 0},
        {"the instance shut down with the view open",
         [](std::unique_ptr<CWahInstance>& wah) { wah->ShutDownWithTheViewOpen(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<CWahInstance> wah = Open(skin);
        c.close(wah);
        driver.Pump();
        EXPECT_EQ(Boxes("pixels"), c.told);
        wah.reset();
        driver.Pump();
        EXPECT_EQ(TakeMessages(), std::vector<std::string>());
    }
}

// The refusal a close kept from the user is told once the view opens again (the skin was not
// loaded anew): once in that load, however often the view closes and opens.
TEST_F(WahEditorPages, AWindowRefusalKeptFromTheUserByACloseIsToldWhenTheViewOpensAgain) {
    const std::string skin = WriteSkin(
        "windows-again.xml",
        "<SKIN><WINDOW id=\"w\" title=\"A\" visible=\"true\" width=\"3840\" height=\"2160\"/>"
        "<WINDOW id=\"x\" title=\"B\" visible=\"true\" width=\"3840\" height=\"2160\"/></SKIN>");
    std::unique_ptr<CWahInstance> wah = Open(skin);
    wah->CloseView();
    driver.Pump();
    EXPECT_EQ(Boxes("pixels"), 0u);
    for (const std::size_t told : {1u, 0u}) {
        ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        EXPECT_EQ(Boxes("pixels"), told);
        wah->CloseView();
        driver.Pump();
        EXPECT_EQ(Boxes("pixels"), 0u);
    }
    wah.reset();
    driver.Pump();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

} // namespace
