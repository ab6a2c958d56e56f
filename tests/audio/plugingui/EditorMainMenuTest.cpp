/*
 * Tests the editor's main menu from the scan of the skins folders up to the commands the menu
 * runs. The scan is checked on its own against files in a temporary folder. The other tests share
 * a fixture that writes a data folder, points the connections table at its own members and opens
 * an editor in a test window. A test sets up files and table entries first, then calls Open(),
 * then queues the agent's answer before the command that shows a menu. What was shown comes back
 * as text and is compared whole, so an extra entry, menu or box fails the test.
 */
#include "appengine/skinui/widget/GUISkinAboutDialog.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginFilePaths.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/SkinFolder.h"

#include "../../core/files/TempFolder.h"
#include "../../gui/GuiTestSupport.h"
#include "../../support/RecordingHistory.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/Action.h"
#include "gui/windows/WindowBase.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace EditorMainMenuTest {

namespace Win = Tovik::Platform::Win;
namespace fs = std::filesystem;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;

// A temporary folder (the user's home inside it) that the test writes files into.
class CMenuTestFolder : public Tovik::Tests::CTempHome {
public:
    fs::path Root() const { return Path(); }
    // Writes the file (its folders made first).
    void Write(const std::string& relative, const std::string& text = "<SKIN/>") const {
        MakeFile(relative, text);
    }
};

// A scan as text: "Title=relative path" per skin, "[Name: ...]" per sub-folder.
std::string
DescribeSkinFolder(const Tovik::Containers::IFolder<Tovik::Containers::SkinFile>& folder,
                   const fs::path& root) {
    std::string text;
    // Adds nothing while the text is still empty, so the first entry gets no leading comma,
    // whether it is a sub-folder or a skin.
    const auto separate = [&text] {
        text += text.empty() ? "" : ", ";
    };
    // Sub-folders come before the folder's own skins in the text, so only the order within each of
    // the two groups is checked. The recursion passes the same root on, which is why skins inside
    // brackets still show their path from the top, as in "[Two: A=two/a.xml, B=two/b.xml]".
    for (int i = 0; i < folder.GetFolderCount(); ++i) {
        separate();
        text += std::string("[") + folder.GetFolder(i).GetName() + ": " +
                DescribeSkinFolder(folder.GetFolder(i), root) + "]";
    }
    for (int i = 0; i < folder.GetFiles().GetCount(); ++i) {
        const Tovik::Containers::SkinFile& file = *folder.GetFiles().GetItem(i);
        separate();
        // The relative path is worked out from the text of the two paths alone, without looking at
        // the disk.
        text += std::string(file.title) + "=" +
                fs::path(static_cast<const char*>(file.path)).lexically_relative(root).string();
    }
    return text;
}

// The expected lists pin down the naming and the order. A title is the file name without its last
// extension and with an ASCII first letter raised: "alpha.beta.xml" gives "Alpha.beta", while the
// accented name stays as it is. Entries follow the bytes of the file names, not the titles, so
// "Zed.xml" precedes "alpha.beta.xml". "dark.XML" and "notes.txt" are not taken.
TEST(ScanSkinFolder, ListsSkinsByTitleWithOneLevelOfSubFolders) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        bool subFolders;
        // The scan's return value, which counts skins inside sub-folders too. In the second case
        // that is two in "three", two in "two", and one each for "folder.xml", "one" and the top
        // level, 7 in all. A sub-folder with a single skin becomes a plain entry titled after the
        // folder, one without skins is left out, and "deep/inner" lies a level too far down.
        int found;
        std::string listed;
    } cases[] = {
        {"titles and extensions",
         {"dark.xml", "dark.XML", "\xC3\xA9toile.xml", "notes.txt", "Zed.xml", "alpha.beta.xml"},
         false,
         4,
         "Zed=Zed.xml, Alpha.beta=alpha.beta.xml, Dark=dark.xml, \xC3\xA9toile=\xC3\xA9toile.xml"},
        {"sub-folders looked into (the vector of sub-folders grows)",
         {"one/only.xml", "two/b.xml", "two/a.xml", "three/c.xml", "three/d.xml",
          "deep/inner/x.xml", "empty/note.txt", "top.xml", "folder.xml/a.xml"},
         true,
         7,
         "[Three: C=three/c.xml, D=three/d.xml], [Two: A=two/a.xml, B=two/b.xml], "
         "Folder=folder.xml/a.xml, One=one/only.xml, Top=top.xml"},
        {"sub-folders not looked into",
         {"one/only.xml", "two/a.xml", "two/b.xml", "top.xml", "folder.xml/a.xml"},
         false,
         1,
         "Top=top.xml"},
    };
    for (const auto& c : cases) {
        const CMenuTestFolder folder;
        for (const std::string& file : c.files)
            folder.Write(file);
        // A fresh target for each case, so that the list holds the entries of one scan alone.
        Tovik::Audio::Plugin::SkinFolder target;
        EXPECT_EQ(Tovik::Audio::Plugin::ScanSkinFolder(folder.Root().c_str(), target, c.subFolders),
                  c.found)
            << c.what;
        EXPECT_EQ(DescribeSkinFolder(target, folder.Root()), c.listed) << c.what;
    }
    // A folder that does not exist counts as zero skins and leaves the target empty.
    Tovik::Audio::Plugin::SkinFolder none;
    EXPECT_EQ(Tovik::Audio::Plugin::ScanSkinFolder("/no/such/folder", none, true), 0);
    EXPECT_EQ(none.GetFiles().GetCount() + none.GetFolderCount(), 0);
}

// The plug-in's data folder of the test: the factory skins, the user's skins, the manual, the
// legal documents and the about skin, each only when a test writes it.
class CMainMenuPaths : public Tovik::Audio::Plugin::CAudioPluginFilePathsBase {
public:
    explicit CMainMenuPaths(const fs::path& folder) {
        m_dataFolder = folder.c_str();
        // The skins folders end with '/', as the product's do.
        m_factorySkinsFolder = (folder / "Skins/").c_str();
        // The default skin lies inside the factory skins folder, so it is both the skin the
        // fixture makes global and the "Default" entry the menu tests expect.
        m_defaultSkinFile = (folder / "Skins/default.xml").c_str();
        m_userSkinsFolder = (folder / "user/Skins/").c_str();
        m_manualFile = (folder / "manual.pdf").c_str();
        m_legalFolder = (folder / "Legal").c_str();
        m_aboutFile = (folder / "About/about.xml").c_str();
        m_globalSettingsFile = (folder / "user/global.pref").c_str();
    }
};

// An about skin that keeps the variables it was given in a string and closes on "CloseWindow".
constexpr const char* kMainMenuAboutSkin =
    "<SKIN width='120' height='40'><MODEL><STRING id='vars' "
    "default='$SOFTWARE_NAME$|$SKIN_NAME$|$SKIN_AUTHOR$|$SKIN_ENGINE_VERSION$'/>"
    "<REQUIRED_OBJECTS object_ids='vars;CloseWindow'/></MODEL></SKIN>";

// An editor over a data folder of the test, opened in a window of the test, with the wah's
// product and the global settings; the shell's opener is a recording script first on PATH.
class EditorMainMenu : public GuiTest::CFixture {
protected:
    EditorMainMenu() {
        // The default skin has to be on disk before an editor opens, because the global settings
        // below name it as the skin to load.
        data.Write("Skins/default.xml");
        global = std::make_unique<Tovik::Audio::Plugin::CAudioPluginDefaultSettings>(&paths);
        global->SetSkinFile(paths.GetDefaultSkinFilePath());
        // The table takes plain pointers to the fixture's members. Tests change its entries, or
        // the objects behind them, before Open() hands the connections to an editor.
        auto& table = connections.GetTable();
        table.defaultSettings = global.get();
        table.dataPaths = &paths;
        table.historyManager = &history;
        table.productInfo = &product;
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 600, 400);
        editor = std::make_unique<CAudioPluginSkinGUI>();

        // The script appends its first argument as one line to "opened.txt", the file Opened()
        // reads. The quotes around $1 keep a target with spaces on one line.
        data.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                       (data.Root() / "opened.txt").string() + "'\n");
        // Without the execute permission the search along PATH would not run the script.
        fs::permissions(data.Root() / "bin/xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_path.emplace("PATH", ((data.Root() / "bin").string() + ":" + (path ? path : "")).c_str());
    }
    ~EditorMainMenu() override {
        // The editor goes before the window it was opened in and before the members its
        // connections point to. A test may have deleted it already; resetting an empty pointer
        // does nothing.
        editor.reset();
        Win::DestroyWindow(top);
    }

    // The connections are set before the window opens. Requests made while opening are thrown
    // away, so MenusShown() reports just what the test itself causes. A failed ASSERT_TRUE leaves
    // this function but not the calling test.
    void Open() {
        editor->SetGUIConnections(&connections);
        ASSERT_TRUE(editor->Open(top));
        driver.Pump();
        driver.Agent().TakeRequests();
    }
    // The menus shown since the last call, each as its items: a label, "*" when checked, "~"
    // when disabled, a sub-menu's items in braces, "-" for a separator.
    static std::string DescribeMenu(const std::vector<Win::SMenuItemView>& items) {
        std::string text;
        for (const Win::SMenuItemView& item : items) {
            text += text.empty() ? "" : "|";
            // A separator is written as "-" alone, with no label or marks.
            if (item.separator) {
                text += "-";
                continue;
            }
            // The check mark comes before the disabled mark, so an entry that is both reads "Use
            // Global Skin*~".
            text += item.label + (item.checked ? "*" : "") + (item.enabled ? "" : "~");
            if (item.hasSubMenu)
                text += "{" + DescribeMenu(item.subMenu) + "}";
        }
        return text;
    }
    std::vector<std::string> MenusShown() {
        std::vector<std::string> menus;
        // Taking the requests empties the agent's list, so each call starts from the previous one.
        // A request that is not a menu is written with "box: " in front, so an unexpected message
        // box makes a comparison with a menu fail.
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests()) {
            if (request.kind == Win::SAgentRequest::EKind::Menu)
                menus.push_back(DescribeMenu(request.menu.Items()));
            else
                menus.push_back("box: " + request.messageBox.caption + ": " +
                                request.messageBox.text);
        }
        return menus;
    }
    // The targets the recording opener got, waiting for the expected number of them (the shell
    // does not wait for the program).
    std::vector<std::string> Opened(size_t expected) {
        std::vector<std::string> lines;
        // At most 500 attempts with 10 ms between them, about five seconds. After that the lines
        // found so far are returned, so a missing target shows up as a failed comparison and not
        // as a hang. Until the script has run there is no file and the attempt finds no lines.
        for (int attempt = 0; attempt < 500; ++attempt) {
            // The file is read from its start on each attempt, so the lines of the last attempt
            // must go or they would be counted twice.
            lines.clear();
            std::ifstream in(data.Root() / "opened.txt");
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    // The order of these members matters: the paths are built from this folder's root, and the
    // global settings and the editor are given pointers to members declared above them.
    // Destruction runs the other way, so the folder outlives them all.
    CMenuTestFolder data;
    CMainMenuPaths paths{data.Root()};
    Tovik::Audio::DSP::CFilterProductInfo product{"Orvalis Audio", "Fenno Wah", "1.01",
                                                  "(c) Orvalis Audio"};
    std::unique_ptr<Tovik::Audio::Plugin::CAudioPluginDefaultSettings> global;
    Tovik::Testing::CRecordingHistory history;
    Tovik::Audio::Plugin::CGUIConnections connections;
    Win::HWND top = nullptr;
    std::unique_ptr<CAudioPluginSkinGUI> editor;

private:
    // The recording opener first on PATH.
    std::optional<Tovik::Tests::CScopedEnvironment> m_path;
};

// Each case shows what a missing connection takes away. Without a history, Undo and Redo go but
// the separators around them stay, hence "-|-". Without data paths, the skin lists, the manual and
// the legal entry go even though the files exist. "Check for Updates" appears in the two cases
// with the vendor "Orvalis Audio" and not in those with "Other".
TEST_F(EditorMainMenu, ListsItsEntriesAsTheConnectionsOffer) {
    const struct {
        const char* what;
        bool dataPaths, skins, history, manual, legal, ownSkin;
        const char* vendor;
        std::string menu;
    } cases[] = {
        {"everything", true, true, true, true, true, true, "Orvalis Audio",
         "Preset Skin{Default|-|Pack{A|B}|Mine|-|Use Global Skin|Load...|-|Save As Global Skin}|-|"
         "Undo~|Redo~|-|Preset Settings...|Global Settings...|-|User Manual|Check for Updates|-|"
         "Legal Information|About"},
        {"following the global skin, no manual, legal documents or history", true, true, false,
         false, false, false, "Other",
         "Preset Skin{Default|-|Pack{A|B}|Mine|-|Use Global Skin*~|Load...|-|Save As Global "
         "Skin~}|-|-|Preset Settings...|Global Settings...|-|About"},
        {"no data paths", false, true, true, true, true, true, "Orvalis Audio",
         "Preset Skin{Use Global Skin|Load...|-|Save As Global Skin}|-|Undo~|Redo~|-|Preset "
         "Settings...|Global Settings...|-|Check for Updates|-|About"},
        {"skins disabled", true, false, false, true, true, true, "Other",
         "-|Preset Settings...|Global Settings...|-|User Manual|Legal Information|About"},
    };
    // These files serve every case, as no case changes them. "pack" needs two skins to show as a
    // sub-menu, since the scan turns a folder with one skin into a single entry.
    data.Write("user/Skins/mine.xml");
    data.Write("user/Skins/pack/a.xml");
    data.Write("user/Skins/pack/b.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the previous case go first. Neither call fails when there is nothing to
        // remove.
        fs::remove_all(data.Root() / "Legal");
        fs::remove(data.Root() / "manual.pdf");
        if (c.manual)
            data.Write("manual.pdf", "%PDF");
        if (c.legal)
            data.Write("Legal/license.txt", "text");
        product.SetVendor(c.vendor);
        auto& table = connections.GetTable();
        table.dataPaths = c.dataPaths ? &paths : nullptr;
        table.historyManager = c.history ? &history : nullptr;
        table.guiSettings.editorOption1 = c.skins;
        editor = std::make_unique<CAudioPluginSkinGUI>();
        // The path is the same one the global settings hold, so the file loaded does not differ.
        // What changes is that the skin now counts as the preset's own, which leaves "Use Global
        // Skin" unchecked and enabled.
        if (c.ownSkin)
            editor->ChangeSkinFile(paths.GetDefaultSkinFilePath());
        Open();
        driver.Agent().QueueMenuDismiss();
        editor->OpenMenu();
        driver.Pump();
        EXPECT_EQ(MenusShown(), std::vector<std::string>{c.menu});
    }
}

// The menu opens from a right click the skin leaves to the editor and from the skin's
// "OpenMenu"; a skin with a right-click action of its own keeps the click.
TEST_F(EditorMainMenu, OpensFromTheSkinsRightClickAndItsAction) {
    // The two skins differ only in the right_click_action attribute, so the different outcome of
    // the click comes from it. Both ask for "OpenMenu", which must open the menu either way.
    const struct {
        const char* skin;
        bool rightClickOpens;
    } cases[] = {
        {"<SKIN width='200' height='100'><MODEL><REQUIRED_OBJECTS object_ids='OpenMenu'/>"
         "</MODEL></SKIN>",
         true},
        {"<SKIN width='200' height='100' right_click_action=''><MODEL>"
         "<REQUIRED_OBJECTS object_ids='OpenMenu'/></MODEL></SKIN>",
         false},
    };
    for (const auto& c : cases) {
        data.Write("Skins/default.xml", c.skin);
        editor = std::make_unique<CAudioPluginSkinGUI>();
        Open();
        // An answer is queued only where a menu is expected, so that none is left over for the
        // "OpenMenu" step below.
        if (c.rightClickOpens)
            driver.Agent().QueueMenuDismiss();
        driver.Click(editor->GetWindowHandle(), {50, 50}, Win::CTestDriver::EButton::Right);
        driver.Pump();
        // This call also empties the agent's list, so the count after "OpenMenu" starts from zero
        // again.
        EXPECT_EQ(MenusShown().size(), c.rightClickOpens ? 1u : 0u) << c.skin;

        auto* openMenu =
            editor->GetSkinWidget()
                .GetSkinData()
                .GetModel()
                .GetObjects()
                .GetTypedObject<Tovik::DataModel::Objects::IConstAction>("OpenMenu", false);
        ASSERT_NE(openMenu, nullptr);
        driver.Agent().QueueMenuDismiss();
        openMenu->Execute();
        driver.Pump();
        EXPECT_EQ(MenusShown().size(), 1u) << c.skin;
    }
}

// The skin reaches the editor's informational actions by name; "OpenManual" is enabled only
// while the manual exists when the plug-in connects.
TEST_F(EditorMainMenu, TheSkinsSeeTheHelpActions) {
    data.Write("Skins/default.xml",
               "<SKIN width='200' height='100'><MODEL><REQUIRED_OBJECTS "
               "object_ids='OpenMenu;DisplayAbout;OpenManual;OpenWebsite'/></MODEL></SKIN>");
    // The pass without the manual has to come first, because the file stays in the folder once
    // written. Each pass opens a new editor after that, so that the connection sees the current
    // state of the folder.
    for (const bool manual : {false, true}) {
        if (manual)
            data.Write("manual.pdf", "%PDF");
        editor = std::make_unique<CAudioPluginSkinGUI>();
        Open();
        auto& objects = editor->GetSkinWidget().GetSkinData().GetModel().GetObjects();
        for (const char* name : {"OpenMenu", "DisplayAbout", "OpenManual", "OpenWebsite"}) {
            auto* action =
                objects.GetTypedObject<Tovik::DataModel::Objects::IConstAction>(name, false);
            ASSERT_NE(action, nullptr) << name;
            // For the three other names the left side of the "or" is true, so they must be enabled
            // in both passes. For "OpenManual" the result is the value of manual.
            EXPECT_EQ(action->IsEnabled(), std::string(name) != "OpenManual" || manual) << name;
        }
    }
}

// A skin chosen in the menu, from a sub-menu, loads as the preset's own; the menu, its sub-menus
// and its actions are gone by then (the sanitizer sees any later use), and the menu opens again.
TEST_F(EditorMainMenu, ASkinPickedFromTheMenuBecomesThePresetsOwn) {
    data.Write("user/Skins/pack/a.xml", "<SKIN width='150' height='60'/>");
    // The second skin keeps "pack" a sub-menu. With "a.xml" alone the menu would offer one entry
    // "Pack", and the label "A" queued below would not exist.
    data.Write("user/Skins/pack/b.xml");
    Open();
    ASSERT_TRUE(editor->IsUsingGlobalSkin());
    // Counting starts after the opening, so the 1 expected below belongs to the pick from the menu
    // alone.
    history.records = 0;
    driver.Agent().QueueMenuLabel("A");
    editor->OpenMenu();
    driver.Pump();
    const std::string chosen = (data.Root() / "user/Skins/pack/a.xml").string();
    EXPECT_STREQ(editor->GetSkinFile(), chosen.c_str());
    // The stored path alone would not prove that the skin was loaded, so the widget is asked as
    // well.
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(chosen.c_str(), 1.0));
    EXPECT_FALSE(editor->IsUsingGlobalSkin());
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(history.records, 1);
    ASSERT_EQ(MenusShown().size(), 1u);

    // The way back: following the global skin again must also reload the default skin, not just
    // drop the preset's choice.
    driver.Agent().QueueMenuLabel("Use Global Skin");
    editor->OpenMenu();
    driver.Pump();
    EXPECT_TRUE(editor->IsUsingGlobalSkin());
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(paths.GetDefaultSkinFilePath(), 1.0));
}

TEST_F(EditorMainMenu, TheAboutSkinShowsTheProductAndTheSkin) {
    data.Write("About/about.xml", kMainMenuAboutSkin);
    data.Write("Skins/default.xml", "<SKIN width='200' height='100' name='Night'/>");
    Open();
    std::string title;
    std::string vars;
    Win::HWND about = nullptr;
    // DisplayAbout() comes back after the box has closed, so the box is examined and closed from
    // this idle call while it is open. The results are copied into the strings outside, as the
    // window no longer exists when they are compared.
    driver.OnIdle([&] {
        about = Win::GetActiveWindow();
        auto* dialog = dynamic_cast<Tovik::AppEngine::CGUISkinAboutDialog*>(
            Tovik::GUI::GetWindowBaseOfWindow(about));
        ASSERT_NE(dialog, nullptr);
        char text[128] = {};
        Win::GetWindowTextA(about, text, sizeof text);
        title = text;
        auto& objects = dialog->GetSkinWidget().GetSkinData().GetModel().GetObjects();
        // If the skin has no such string, vars stays empty and the comparison below fails.
        if (auto* value =
                objects.GetTypedObject<Tovik::DataModel::IConstCaptureString>("vars", false))
            vars = value->GetValue();
        if (auto* close = objects.GetTypedObject<Tovik::DataModel::Objects::IConstAction>(
                "CloseWindow", false))
            close->Execute();
        // WM_NULL does nothing when handled, but it wakes a message loop that is waiting, so the
        // loop can notice that the dialog has closed.
        Win::PostMessageW(top, Win::WM_NULL, 0, 0);
    });
    editor->DisplayAbout();
    EXPECT_EQ(title, "About Fenno Wah");
    // The variables in the order of the about skin's string: product name, skin name, author and
    // engine version. The test's skin gives a name but no author, so the third reads "Unknown".
    EXPECT_EQ(vars,
              "Fenno Wah|Night|Unknown|" + std::string(editor->GetSkinWidget().GetEngineVersion()));
    // Neither a menu nor a message box was requested, so the information box was not shown in
    // addition to the about skin.
    EXPECT_TRUE(MenusShown().empty());
    // The dialog's window went with the command.
    EXPECT_FALSE(Win::IsWindow(about));
}

// The host deletes the editor from another of its windows while the main menu or the about box
// is open: the menu closes with nothing chosen, the box goes, and neither touches the editor or
// its actions afterwards (AddressSanitizer).
TEST_F(EditorMainMenu, TheEditorGoesWhileTheMenuOrTheAboutBoxIsOpen) {
    data.Write("About/about.xml", kMainMenuAboutSkin);
    for (const bool about : {false, true}) {
        SCOPED_TRACE(about ? "about box" : "main menu");
        // The first pass ends with the editor deleted, so the second needs a new one.
        if (!editor)
            editor = std::make_unique<CAudioPluginSkinGUI>();
        Open();
        // The editor is deleted from inside its own OpenMenu() or DisplayAbout(), so that function
        // is still running when its object goes. No menu answer is queued, so nothing is chosen
        // before this happens.
        driver.OnIdle([&] {
            editor.reset();
            Win::PostMessageW(top, Win::WM_NULL, 0, 0);
        });
        if (about)
            editor->DisplayAbout();
        else
            editor->OpenMenu();
        // Messages still waiting after the deletion are handled here, so that a late use of the
        // editor would happen within the test.
        driver.Pump();
        EXPECT_EQ(editor, nullptr);
    }
}

// Without a usable about skin: the information box, with no report of the skin's failure.
TEST_F(EditorMainMenu, WithoutAnAboutSkinAnInformationBoxTellsTheSame) {
    const std::string engine = "\nTIML engine version: ";
    const std::string powered = "\n\nPowered by Orvalis Audio\nhttps://orvalis-audio.example";
    const struct {
        const char* what;
        const char* aboutSkin; // null: none
        bool withProduct, skins;
        const char* skin;
        std::string box;
    } cases[] = {
        {"missing", nullptr, true, true, "<SKIN width='200' height='100'/>",
         "box: About Fenno Wah: Fenno Wah (v1.01), by Orvalis Audio" + engine + "{engine}" +
             "\n\nCopyright (c) Orvalis Audio" + powered},
        {"broken", "<SKIN><ROW>", true, true,
         "<SKIN width='200' height='100' name='Night' author='Ann' comment='Dark'/>",
         "box: About Fenno Wah: Fenno Wah (v1.01), by Orvalis Audio\nSkin: Night\nSkin design: "
         "Ann\nSkin comment: Dark" +
             engine + "{engine}\n\nCopyright (c) Orvalis Audio" + powered},
        {"skins disabled", nullptr, true, false, "<SKIN width='200' height='100' name='Night'/>",
         "box: About Fenno Wah: Fenno Wah (v1.01), by Orvalis Audio\n\nCopyright (c) Orvalis "
         "Audio" +
             powered},
        {"no product", "<SKIN><ROW>", false, true, "<SKIN width='200' height='100'/>",
         "box: About This Plug-in: This Plug-in" + engine + "{engine}" + powered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data.Root() / "About");
        if (c.aboutSkin != nullptr)
            data.Write("About/about.xml", c.aboutSkin);
        data.Write("Skins/default.xml", c.skin);
        // Both entries are set before the new editor opens, since Open() passes the table on.
        connections.GetTable().productInfo = c.withProduct ? &product : nullptr;
        connections.GetTable().guiSettings.editorOption1 = c.skins;
        editor = std::make_unique<CAudioPluginSkinGUI>();
        Open();
        // The first window in the stacking order among the siblings of top. A dialog left behind
        // in front would change it, so the same handle afterwards shows that none remained.
        const Win::HWND before = Win::GetWindow(top, Win::GW_HWNDFIRST);
        editor->DisplayAbout();
        std::string box = c.box;
        const std::string::size_type at = box.find("{engine}");
        // The case with skins disabled has no placeholder and keeps its text unchanged. The 8 is
        // the length of "{engine}".
        if (at != std::string::npos)
            box.replace(at, 8, editor->GetSkinWidget().GetEngineVersion());
        // A list of exactly one box also shows that the broken about skin caused no second
        // message.
        EXPECT_EQ(MenusShown(), std::vector<std::string>{box});
        // The dialog's window went with the command.
        EXPECT_EQ(Win::GetWindow(top, Win::GW_HWNDFIRST), before);
    }
}

// Neither the manual nor the legal folder is written in this test. Their paths are expected at the
// opener all the same, so these calls do not depend on the targets being there.
TEST_F(EditorMainMenu, TheHelpPagesReachTheDesktopsOpener) {
    Open();
    editor->OpenManual();
    editor->OpenLegalInformation();
    editor->OpenWebsite();
    editor->OpenSkinsWebPage();
    std::vector<std::string> opened = Opened(4);
    // The four programs run independently of each other and may write their lines in any order, so
    // both lists are sorted before they are compared.
    std::sort(opened.begin(), opened.end());
    std::vector<std::string> expected = {paths.GetManualFilePath(), paths.GetLegalFolder(),
                                         "https://orvalis-audio.example/?plugin",
                                         "https://orvalis-audio.example/Skins/?plugin"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
}

} // namespace EditorMainMenuTest
