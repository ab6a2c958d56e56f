#include "audio/pluginsettings/dialogs/GeneralSettingsPane.h"

#include "datamodel/capture/CaptureText.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "gui/controls/Button.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/TextEditBox.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace GeneralPaneWin = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CGeneralSettingsPane;
using Tovik::DataModel::CCaptureText;

// The pane in a window of the test, on values the test owns as the dialog's opener does; the
// form depends on which values a test hands over before it shows the page.
class GeneralSettingsPanes : public ControlTest::CControlFixture {
protected:
    void SetUp() override { MakeParent(); }
    void TearDown() override {
        ControlTest::CControlFixture::TearDown();
        pane.reset();
        if (!existingSkin.empty())
            std::filesystem::remove(existingSkin);
    }

    CGeneralSettingsPane& Make(bool withUseGlobalSkin, bool withRefreshRate) {
        pane = std::make_unique<CGeneralSettingsPane>(skinFile,
                                                      withUseGlobalSkin ? &useGlobalSkin : nullptr,
                                                      withRefreshRate ? &refreshRate : nullptr);
        return *pane;
    }
    // The page shown for the first time (or again), as the dialog's tab widget shows it.
    void Show() {
        pane->SetPosition({0, 0});
        pane->SetSize({300, 200});
        pane->SetVisible(true);
        ASSERT_TRUE(pane->CreateSystemObject(parent));
    }
    CGeneralSettingsPane& MakeShown(bool withUseGlobalSkin, bool withRefreshRate) {
        Make(withUseGlobalSkin, withRefreshRate);
        Show();
        return *pane;
    }

    static bool Enabled(Tovik::GUI::CWidget& control) {
        return GeneralPaneWin::IsWindowEnabled(control.GetHandle()) != 0;
    }
    static std::string Text(Tovik::GUI::CWidget& control) {
        char text[600] = {};
        GeneralPaneWin::GetWindowTextA(control.GetHandle(), text, sizeof text);
        return text;
    }
    bool Ticked() {
        return GeneralPaneWin::SendMessageW(pane->GetGlobalSkinCheckBox()->GetHandle(),
                                            GeneralPaneWin::BM_GETCHECK, 0,
                                            0) == GeneralPaneWin::BST_CHECKED;
    }
    void ClickCheckBox() { driver.Click(pane->GetGlobalSkinCheckBox()->GetHandle(), {5, 5}); }
    // The button lies beyond the page's right edge: the pane scrolls it into view first.
    void ClickBrowse() {
        pane->ScrollHorizontally(pane->GetBrowseButton().GetPosition().x);
        driver.Click(pane->GetBrowseButton().GetHandle(), {5, 5});
    }
    void Type(Tovik::GUI::Widgets::CTextEditBoxBase& box, const char* text) {
        Focus(box);
        box.SelectAll();
        driver.TypeText(text);
    }
    void TypeAndEnter(Tovik::GUI::Widgets::CTextEditBoxBase& box, const char* text) {
        Type(box, text);
        GeneralPaneWin::SendMessageW(box.GetHandle(), GeneralPaneWin::WM_CHAR, u'\r', 0);
    }
    // A skin file that exists, removed after the test.
    std::string MakeExistingSkin() {
        existingSkin = (std::filesystem::temp_directory_path() /
                        ("tovik-general-pane-" + std::to_string(::getpid()) + ".xml"))
                           .string();
        std::ofstream(existingSkin) << "<SKIN/>";
        return existingSkin;
    }
    // The one file request the agent was asked since the last call.
    GeneralPaneWin::SFileRequest TakeFileRequest() {
        auto requests = driver.Agent().TakeRequests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? GeneralPaneWin::SFileRequest{} : requests[0].file;
    }

    CCaptureText skinFile{"/skins/current.xml"};
    CGeneralSettingsPane::CUseGlobalSkinValue useGlobalSkin;
    CGeneralSettingsPane::CRefreshRateValue refreshRate;
    std::unique_ptr<CGeneralSettingsPane> pane;
    std::string existingSkin;
};

TEST_F(GeneralSettingsPanes, UseGlobalSkinGreysTheSkinFileControlsFromTheFirstShowing) {
    useGlobalSkin.SetValue(true);
    MakeShown(true, false);
    EXPECT_FALSE(pane->HasRefreshRateParam());
    EXPECT_EQ(pane->GetRefreshRateBox(), nullptr);
    ASSERT_NE(pane->GetGlobalSkinCheckBox(), nullptr);
    EXPECT_TRUE(Ticked());
    EXPECT_FALSE(Enabled(pane->GetSkinPathBox()));
    EXPECT_FALSE(Enabled(pane->GetBrowseButton()));
    EXPECT_EQ(Text(pane->GetSkinPathBox()), "/skins/current.xml");

    ClickCheckBox();
    EXPECT_FALSE(useGlobalSkin.GetValue());
    EXPECT_TRUE(Enabled(pane->GetSkinPathBox()));
    EXPECT_TRUE(Enabled(pane->GetBrowseButton()));

    ClickCheckBox();
    EXPECT_TRUE(useGlobalSkin.GetValue());
    EXPECT_FALSE(Enabled(pane->GetSkinPathBox()));
    EXPECT_FALSE(Enabled(pane->GetBrowseButton()));
    // The typed path stays whatever the switch.
    EXPECT_STREQ(skinFile.GetValue(), "/skins/current.xml");
    EXPECT_EQ(Text(pane->GetSkinPathBox()), "/skins/current.xml");
}

TEST_F(GeneralSettingsPanes, TheGlobalFormHasNoCheckBoxAndKeepsTheSkinFileControlsEnabled) {
    refreshRate.SetValue(50);
    MakeShown(false, true);
    EXPECT_TRUE(pane->HasRefreshRateParam());
    EXPECT_EQ(pane->GetGlobalSkinCheckBox(), nullptr);
    EXPECT_TRUE(Enabled(pane->GetSkinPathBox()));
    EXPECT_TRUE(Enabled(pane->GetBrowseButton()));

    // Typing a path writes it at once.
    Type(pane->GetSkinPathBox(), "/skins/b.xml");
    EXPECT_STREQ(skinFile.GetValue(), "/skins/b.xml");
    EXPECT_TRUE(Enabled(pane->GetBrowseButton()));
}

TEST_F(GeneralSettingsPanes, TheRefreshRateShowsAsAWholeNumberAndTakesOnlyWhatItsRangeAllows) {
    struct SShownCase {
        double rate;
        const char* shown;
    };
    for (const SShownCase& each : {SShownCase{50, "50"}, SShownCase{20.6, "21"}}) {
        SCOPED_TRACE(each.shown);
        refreshRate.SetValue(each.rate);
        MakeShown(false, true);
        EXPECT_EQ(Text(*pane->GetRefreshRateBox()), each.shown);
        GeneralPaneWin::DestroyWindow(pane->GetHandle());
    }

    struct STypedCase {
        const char* typed;
        double rate;
        const char* shown;
    };
    const STypedCase typedCases[] = {
        {"120", 120, "120"},
        {"abc", 120, "120"}, // no number: nothing written, the rate's text comes back
        {"900", 500, "500"}, // above the range: its maximum
        {"0", 1, "1"},       // below it: its minimum
    };
    refreshRate.SetValue(50);
    MakeShown(false, true);
    for (const STypedCase& each : typedCases) {
        SCOPED_TRACE(each.typed);
        TypeAndEnter(*pane->GetRefreshRateBox(), each.typed);
        EXPECT_EQ(refreshRate.GetValue(), each.rate);
        EXPECT_EQ(Text(*pane->GetRefreshRateBox()), each.shown);
    }
}

TEST_F(GeneralSettingsPanes, BrowseTakesTheChosenFileAndACancelChangesNothing) {
    const std::string existing = MakeExistingSkin();
    skinFile.SetValue(existing.c_str());
    MakeShown(false, false);

    driver.Agent().QueueFileCancel();
    ClickBrowse();
    GeneralPaneWin::SFileRequest asked = TakeFileRequest();
    EXPECT_EQ(asked.initialFile, existing); // an existing file opens the dialog on itself
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].description, "Skin Files (*.xml)");
    EXPECT_EQ(asked.filters[0].pattern, "*.xml");
    EXPECT_FALSE(asked.save);
    EXPECT_NE(asked.owner, nullptr);
    EXPECT_EQ(skinFile.GetValue(), existing);
    EXPECT_EQ(Text(pane->GetSkinPathBox()), existing);

    driver.Agent().QueueFile("/skins/chosen.xml");
    ClickBrowse();
    TakeFileRequest();
    EXPECT_STREQ(skinFile.GetValue(), "/skins/chosen.xml");
    EXPECT_EQ(Text(pane->GetSkinPathBox()), "/skins/chosen.xml");

    // A typed path that names no file stays as typed; the dialog opens at its default place.
    Type(pane->GetSkinPathBox(), "/nowhere/missing.xml");
    driver.Agent().QueueFileCancel();
    ClickBrowse();
    EXPECT_EQ(TakeFileRequest().initialFile, "");
    EXPECT_STREQ(skinFile.GetValue(), "/nowhere/missing.xml");
    EXPECT_EQ(Text(pane->GetSkinPathBox()), "/nowhere/missing.xml");
    driver.Agent().QueueFile("/skins/again.xml");
    ClickBrowse();
    EXPECT_EQ(TakeFileRequest().initialFile, "");
    EXPECT_STREQ(skinFile.GetValue(), "/skins/again.xml");
    EXPECT_EQ(Text(pane->GetSkinPathBox()), "/skins/again.xml");
}

TEST_F(GeneralSettingsPanes, WithoutSkinChoiceNoSkinFileControlIsCreated) {
    useGlobalSkin.SetValue(true);
    Make(true, true);
    EXPECT_TRUE(pane->IsSkinChoiceEnabled());
    pane->EnableSkinChoice(false);
    Show();
    EXPECT_FALSE(pane->IsSkinChoiceEnabled());
    EXPECT_EQ(pane->GetSkinPathBox().GetHandle(), nullptr);
    EXPECT_EQ(pane->GetBrowseButton().GetHandle(), nullptr);
    ASSERT_NE(pane->GetGlobalSkinCheckBox(), nullptr);
    EXPECT_NE(pane->GetGlobalSkinCheckBox()->GetHandle(), nullptr);
    EXPECT_NE(pane->GetRefreshRateBox()->GetHandle(), nullptr);
    // The switch still edits its value, with nothing to grey.
    ClickCheckBox();
    EXPECT_FALSE(useGlobalSkin.GetValue());
}

TEST_F(GeneralSettingsPanes, APageShownAgainIsBuiltAnewFromTheValues) {
    refreshRate.SetValue(50);
    MakeShown(true, true);
    ClickCheckBox();
    TypeAndEnter(*pane->GetRefreshRateBox(), "75");
    ASSERT_TRUE(useGlobalSkin.GetValue());
    ASSERT_EQ(refreshRate.GetValue(), 75);

    GeneralPaneWin::DestroyWindow(pane->GetHandle());
    EXPECT_EQ(pane->GetGlobalSkinCheckBox()->GetHandle(), nullptr);
    EXPECT_EQ(pane->GetSkinPathBox().GetHandle(), nullptr);
    // A click that reaches the box after its window went (nothing is ticked any more) writes the
    // switch, whose link no longer holds the released enable parameters.
    pane->GetGlobalSkinCheckBox()->GetButtonEventsHandler().OnClicked();
    EXPECT_FALSE(useGlobalSkin.GetValue());
    pane->GetGlobalSkinCheckBox()->GetButtonEventsHandler().OnClicked();

    // The opener's values, changed while the page was away, are what it shows next time.
    useGlobalSkin.SetValue(true);
    skinFile.SetValue("/skins/elsewhere.xml");
    refreshRate.SetValue(30);
    Show();
    EXPECT_TRUE(Ticked());
    EXPECT_FALSE(Enabled(pane->GetSkinPathBox()));
    EXPECT_FALSE(Enabled(pane->GetBrowseButton()));
    EXPECT_EQ(Text(pane->GetSkinPathBox()), "/skins/elsewhere.xml");
    EXPECT_EQ(Text(*pane->GetRefreshRateBox()), "30");
    ClickCheckBox();
    EXPECT_TRUE(Enabled(pane->GetSkinPathBox()));
    EXPECT_TRUE(Enabled(pane->GetBrowseButton()));

    // Deleted with its windows alive, as the dialog deletes its pages.
    pane.reset();
    EXPECT_FALSE(useGlobalSkin.GetValue());
}

TEST_F(GeneralSettingsPanes, APaneWhoseWindowWentIsDeletedCleanly) {
    useGlobalSkin.SetValue(true);
    MakeShown(true, true);
    GeneralPaneWin::DestroyWindow(pane->GetHandle());
    pane->GetGlobalSkinCheckBox()->GetButtonEventsHandler().OnClicked();
    pane.reset();
    EXPECT_FALSE(useGlobalSkin.GetValue());
}

} // namespace
