/*
 * Checks how an editor's skin choice, zoom and modified flag are written, read back and applied.
 * The first tests turn skin paths into portable texts and back as plain functions of the path and
 * the folders. The fixture then puts an editor on a temporary data folder, where tests feed it
 * documents and compare what it writes again, open and closed, through a whole plug-in instance
 * and a preset file, and with damaged input. Document contexts matter throughout: in a preset file
 * the zoom is neither taken nor written.
 */
#include "audio/plugingui/editor/GUISettingsDocument.h"

#include "../../gui/GuiTestSupport.h"
#include "../../support/Mutation.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginFilePaths.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "core/text/NamedAttributes.h"
#include "products/wah/WahProduct.h"
#include "serialization/EmptyDataObject.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace SettingsDoc = Tovik::Audio::Plugin::GUISettingsDocument;
namespace SettingsWin = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
using Tovik::Serialization::CMemDataObject;

// Data paths of a machine: its factory and user skins folders as the product builds them (with
// the final '/'), or as a caller might give them without it.
class CSettingsDataPaths : public Tovik::Audio::Plugin::CAudioPluginFilePathsBase {
public:
    CSettingsDataPaths(const std::string& data, const std::string& factorySkins,
                       const std::string& userSkins, const std::string& defaultSkin = "") {
        // The folder texts are passed on as given, with or without the final '/', because the path
        // code has to cope with both forms.
        m_dataFolder = data.c_str();
        m_factorySkinsFolder = factorySkins.c_str();
        m_userSkinsFolder = userSkins.c_str();
        m_defaultSkinFile = defaultSkin.c_str();
    }
};

// Copies the text, so the result stays valid after a temporary passed in is gone.
std::string SettingsText(const Tovik::Core::CCharString& text) {
    return static_cast<const char*>(text);
}

TEST(GUISettingsDocumentTest, SkinPathsWrittenPortableReadBackOnAnotherMachine) {
    // The two machines share no folder, so a path that was resolved with the writer's folders
    // would not match the expected one.
    const CSettingsDataPaths here("/opt/wah data", "/opt/wah data/Skins/", "/home/u/Wah/Skins/");
    const CSettingsDataPaths there("/Apps/wah data", "/Apps/wah data/Skins/", "/Users/v/Skins/");
    const CSettingsDataPaths noSeparator("/opt/wah data", "/opt/wah data/Skins",
                                         "/home/u/Wah/Skins");
    struct SCase {
        const char* skinFile;
        const CSettingsDataPaths* paths; // null: no data paths, relative to the data folder
        const char* written;
        const char* readThere; // read with the other machine's paths (or data folder)
    };
    // The first row traced: the path starts with this machine's factory folder, so that part
    // becomes the token and "/Dark/main.xml" stays; the other machine puts its own factory folder
    // in place of the token. Paths are tidied before they are compared, so "//", "." and "a/.." do
    // not hide a match. A path outside the known folders stays absolute and reads back unchanged.
    const SCase cases[] = {
        {"/opt/wah data/Skins/Dark/main.xml", &here, "%FACTORY_SKINS_PATH%/Dark/main.xml",
         "/Apps/wah data/Skins/Dark/main.xml"},
        {"/home/u/Wah/Skins/dark/x.xml", &here, "%USER_SKINS_PATH%/dark/x.xml",
         "/Users/v/Skins/dark/x.xml"},
        {"/home/u/Wah/Skins/dark/x.xml", &noSeparator, "%USER_SKINS_PATH%/dark/x.xml",
         "/Users/v/Skins/dark/x.xml"},
        // The folder's text inside a longer path, and a sibling folder: neither is the folder.
        {"/mnt/opt/wah data/Skins/x.xml", &here, "/mnt/opt/wah data/Skins/x.xml",
         "/mnt/opt/wah data/Skins/x.xml"},
        {"/opt/wah data/Skins2/x.xml", &here, "/opt/wah data/Skins2/x.xml",
         "/opt/wah data/Skins2/x.xml"},
        {"/opt/wah data/Skins2/x.xml", &noSeparator, "/opt/wah data/Skins2/x.xml",
         "/opt/wah data/Skins2/x.xml"},
        {"/opt/wah data//Skins/./a/../y.xml", &here, "%FACTORY_SKINS_PATH%/y.xml",
         "/Apps/wah data/Skins/y.xml"},
        {"/opt/wah data/Mine/y.xml", nullptr, "Mine/y.xml", "/Apps/wah data/Mine/y.xml"},
        {"/opt/wah data2/y.xml", nullptr, "/opt/wah data2/y.xml", "/opt/wah data2/y.xml"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.skinFile);
        // With null paths the folder given last takes over: "/opt/wah data/Mine/y.xml" is cut down
        // to "Mine/y.xml", and reading puts the other machine's data folder in front.
        const std::string written =
            SettingsText(SettingsDoc::MakePortableSkinPath(c.skinFile, c.paths, "/opt/wah data"));
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(SettingsText(SettingsDoc::ResolvePortableSkinPath(
                      written.c_str(), c.paths ? &there : nullptr, "/Apps/wah data")),
                  c.readThere);
    }
}

TEST(GUISettingsDocumentTest, TextsNamingNoFileReadEmptyAndTokensCountOnlyWhenLeading) {
    const CSettingsDataPaths paths("/d", "/d/Skins/", "/u/Skins/");
    struct SCase {
        const char* text;
        const char* read;
    };
    // A token with nothing after it, or with just ".", names a folder and so reads as empty, and
    // "." alone does the same. The doubled '/' after a token collapses. A relative text goes under
    // the data folder "/d", and an absolute one is left as it is.
    const SCase cases[] = {
        {"", ""},
        {"%USER_SKINS_PATH%/", ""},
        {"%FACTORY_SKINS_PATH%/", ""},
        {"%FACTORY_SKINS_PATH%/.", ""},
        {".", ""},
        {"%USER_SKINS_PATH%//a.xml", "/u/Skins/a.xml"},
        // A token further on is a name like any other, under the data folder.
        {"x/%USER_SKINS_PATH%/a.xml", "/d/x/%USER_SKINS_PATH%/a.xml"},
        {"/mnt%FACTORY_SKINS_PATH%/a.xml", "/mnt%FACTORY_SKINS_PATH%/a.xml"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingsText(SettingsDoc::ResolvePortableSkinPath(c.text, &paths, "/d")), c.read);
    }
}

// An editor connected to a plug-in's data paths and global settings, on a temporary data folder
// with a factory skin (the global one) and a user skin; the state starts as the plug-in core
// leaves it after a state without "GUI": the global skin, zoom 1.0.
class CGUISettingsTest : public GuiTest::CFixture {
protected:
    // The skins are written before the paths and settings that refer to them, and the connection
    // table is filled before the editor receives it.
    CGUISettingsTest() {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        m_root =
            std::filesystem::temp_directory_path() / ("gui-settings-" + std::to_string(getpid()));
        globalSkin = WriteSettingsSkin("data/Skins/default.timl", 100);
        userSkin = WriteSettingsSkin("user/Skins/dark/x.timl", 120);
        // The path begins with the same text as the factory folder except for the "2", so matching
        // by text alone would wrongly take this skin for a factory one.
        siblingSkin = WriteSettingsSkin("data/Skins2/y.timl", 140);
        paths = std::make_unique<CSettingsDataPaths>((m_root / "data").string(),
                                                     (m_root / "data/Skins/").string(),
                                                     (m_root / "user/Skins/").string(), globalSkin);
        settings = std::make_unique<Tovik::Audio::Plugin::CAudioPluginDefaultSettings>(paths.get());
        connections.GetTable().dataPaths = paths.get();
        connections.GetTable().defaultSettings = settings.get();
        editor = std::make_unique<CAudioPluginSkinGUI>();
        editor->SetGUIConnections(&connections);
        editor->GetModifiedChangedEvent().AddListener(&m_modifiedCount);
        editor->DeSerialize(Tovik::Serialization::CEmptyDataObject(false));
        top = GuiTest::CreateTestWindow(SettingsWin::WS_OVERLAPPEDWINDOW | SettingsWin::WS_VISIBLE,
                                        0, 0, 400, 300);
    }
    ~CGUISettingsTest() override {
        // Left to the members' own order, m_modifiedCount would be destroyed before the editor
        // that notifies it. So the listener is removed first, the editor goes while its window
        // still exists, and the files are deleted last.
        editor->GetModifiedChangedEvent().RemoveListener(&m_modifiedCount);
        editor.reset();
        SettingsWin::DestroyWindow(top);
        std::filesystem::remove_all(m_root);
    }

    std::string WriteSettingsSkin(const std::string& name, int width) {
        const auto path = m_root / name;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path) << "<SKIN width=\"" << width << "\" height=\"50\"></SKIN>";
        return path.string();
    }

    // The settings as the editor writes them into a document of the context (null: none).
    std::unique_ptr<CMemDataObject> Written(const char* context = nullptr) {
        // A document refers to its metadata: each lives as long as the fixture.
        m_writeContexts.push_back(std::make_unique<Tovik::Containers::CNamedAttributes>());
        // Without a context the document still gets metadata, only with no context attribute in
        // it.
        if (context)
            m_writeContexts.back()->SetAttribute(
                Tovik::Audio::Plugin::StateDocument::kContextAttribute, context);
        auto document = std::make_unique<CMemDataObject>(m_writeContexts.back().get());
        // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(editor->Serialize(*document));
        return document;
    }
    static std::string ReadText(const CMemDataObject& document, const char* name) {
        char* text = nullptr;
        if (!document.ReadString(name, text))
            return "<none>";
        return SettingsText(Tovik::Core::CCharString(text, true));
    }

    struct SModifiedCount : Tovik::Core::ICommand {
        void Execute() override { ++count; }
        int count = 0;
    };

    std::filesystem::path m_root;
    std::string globalSkin;
    std::string userSkin;
    std::string siblingSkin;
    // Declared before the settings, the connections and the editor, which work with it by pointer,
    // so it is destroyed after them.
    std::unique_ptr<CSettingsDataPaths> paths;
    std::unique_ptr<Tovik::Audio::Plugin::CAudioPluginDefaultSettings> settings;
    Tovik::Audio::Plugin::CGUIConnections connections;
    std::unique_ptr<CAudioPluginSkinGUI> editor;
    SettingsWin::HWND top = nullptr;
    SModifiedCount m_modifiedCount;
    // Each entry is allocated separately, so the address a document was given stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<Tovik::Containers::CNamedAttributes>> m_writeContexts;
};

TEST_F(CGUISettingsTest, DocumentsReadIntoAnOpenEditor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One document to read and the state it must leave: the first fields describe the input, the
    // rest what the editor then writes back and reports.
    struct SCase {
        const char* name;
        const char* context;
        std::function<void(CMemDataObject&)> fill;
        bool useDefault;
        std::string skinFile; // as written back; "<none>" while the global skin is used
        double zoom;
        bool modified;
        // What ReadGUISettings must return. It is true in the rows that end on another skin or
        // zoom than the global skin at 1.0, and false where the open editor already shows the
        // result.
        bool reload;
    };
    const std::vector<SCase> cases = {
        {"project at 150 %", nullptr,
         [](CMemDataObject& d) {
             d.WriteInt("version", 1), d.WriteBool("useDefault", true);
             d.WriteDouble("skinZoom", 1.5), d.WriteBool("changedSincePresetLoaded", false);
         },
         true, "<none>", 1.5, false, true},
        {"preset file keeps the zoom", "Preset",
         [](CMemDataObject& d) {
             // The same kind of entry as in the row before, but marked as a preset file: the 2.0
             // is not taken and the zoom stays at 1.0.
             d.WriteInt("version", 1), d.WriteBool("useDefault", true);
             d.WriteDouble("skinZoom", 2.0);
         },
         true, "<none>", 1.0, false, false},
        {"global skin ignores the file", nullptr,
         [&](CMemDataObject& d) {
             // With useDefault set, the file name is not even kept: writing the settings back
             // yields no skinFile entry.
             d.WriteInt("version", 1), d.WriteBool("useDefault", true);
             d.WriteString("skinFile", "%USER_SKINS_PATH%/dark/x.timl");
         },
         true, "<none>", 1.0, false, false},
        {"user skin", "Undo",
         [&](CMemDataObject& d) {
             d.WriteInt("version", 1), d.WriteBool("useDefault", false);
             d.WriteString("skinFile", "%USER_SKINS_PATH%/dark/x.timl");
         },
         false, "%USER_SKINS_PATH%/dark/x.timl", 1.0, false, true},
        {"sibling folder", nullptr,
         [&](CMemDataObject& d) {
             // The file lies in neither skins folder, so it comes back as the full path and not
             // with a token.
             d.WriteInt("version", 1), d.WriteBool("useDefault", false);
             d.WriteString("skinFile", siblingSkin.c_str());
         },
         false, siblingSkin, 1.0, false, true},
        {"empty skin file", nullptr,
         [](CMemDataObject& d) {
             // Asking for a skin of one's own without naming a file falls back to the global skin,
             // and useDefault is written back as true.
             d.WriteInt("version", 1), d.WriteBool("useDefault", false);
             d.WriteString("skinFile", "");
         },
         true, "<none>", 1.0, false, false},
        {"token alone", nullptr,
         [](CMemDataObject& d) {
             // The text is not empty, but it resolves to no file, so the outcome is the same as
             // for an empty one.
             d.WriteInt("version", 1), d.WriteBool("useDefault", false);
             d.WriteString("skinFile", "%USER_SKINS_PATH%/");
         },
         true, "<none>", 1.0, false, false},
        {"NaN zoom", nullptr, [&](CMemDataObject& d) { d.WriteDouble("skinZoom", nan); }, true,
         "<none>", 1.0, false, false},
        {"negative zoom", nullptr, [](CMemDataObject& d) { d.WriteDouble("skinZoom", -1.0); }, true,
         "<none>", 1.0, false, false},
        {"version 0 keeps the modified flag", nullptr,
         [](CMemDataObject& d) { d.WriteBool("changedSincePresetLoaded", true); }, true, "<none>",
         1.0, false, false},
        {"changed since the preset", nullptr,
         [](CMemDataObject& d) {
             // The version makes the difference: the same flag without it, in the row above, is
             // not taken over.
             d.WriteInt("version", 1), d.WriteBool("changedSincePresetLoaded", true);
         },
         true, "<none>", 1.0, true, false},
        {"empty document", nullptr, [](CMemDataObject&) {}, true, "<none>", 1.0, false, false},
    };
    // Opened before the cases run, because a closed editor has nothing to reload and would return
    // false for each of them.
    ASSERT_TRUE(editor->Open(top));
    ASSERT_TRUE(editor->GetSkinWidget().IsSkinLoaded(globalSkin.c_str(), 1.0));
    // Taken once as the starting point. It is written without a context and so includes the zoom,
    // which lets it undo a case that changed the zoom.
    const std::unique_ptr<CMemDataObject> initial = Written();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts skin, zoom and flag back to the start, so the expected reload and flag do not
        // depend on the previous case. The count is cleared afterwards because this step may
        // itself change the flag.
        editor->ReadGUISettings(*initial);
        m_modifiedCount.count = 0;
        Tovik::Containers::CNamedAttributes context;
        if (c.context)
            context.SetAttribute(Tovik::Audio::Plugin::StateDocument::kContextAttribute, c.context);
        CMemDataObject document(&context);
        c.fill(document);
        EXPECT_EQ(editor->ReadGUISettings(document), c.reload);
        EXPECT_EQ(editor->IsModified(), c.modified);
        // The event follows changes of the flag: it fires once when the flag goes from false to
        // true and stays silent when the flag remains false.
        EXPECT_EQ(m_modifiedCount.count, c.modified ? 1 : 0);
        const std::unique_ptr<CMemDataObject> back = Written();
        // Starts as the opposite of the expected value, as the zoom starts at 0.0, so a read that
        // leaves the variable alone cannot pass.
        bool useDefault = !c.useDefault;
        double zoom = 0.0;
        EXPECT_TRUE(back->ReadBool("useDefault", useDefault));
        EXPECT_EQ(useDefault, c.useDefault);
        EXPECT_EQ(ReadText(*back, "skinFile"), c.skinFile);
        EXPECT_TRUE(back->ReadDouble("skinZoom", zoom));
        EXPECT_DOUBLE_EQ(zoom, c.zoom);
    }
    // A preset file leaves the zoom out.
    EXPECT_FALSE(Written("Preset")->HasValue("skinZoom"));
    // Another context keeps the entry, so it is the value "Preset" and not the mere presence of a
    // context that leaves the zoom out.
    EXPECT_TRUE(Written("Init")->HasValue("skinZoom"));
}

// Closed, the editor takes the settings without a reload; the next opening shows them.
TEST_F(CGUISettingsTest, AClosedEditorNeverReloadsAndOpensOnWhatTheSettingsSelect) {
    CMemDataObject document;
    document.WriteInt("version", 1);
    document.WriteBool("useDefault", false);
    document.WriteString("skinFile", "%USER_SKINS_PATH%/dark/x.timl");
    document.WriteDouble("skinZoom", 1.5);
    EXPECT_FALSE(editor->ReadGUISettings(document));
    ASSERT_TRUE(editor->Open(top));
    // Both settings were held while the editor was closed: the opening must load the user skin
    // directly at 1.5.
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(userSkin.c_str(), 1.5));
    editor->Close();
    EXPECT_FALSE(editor->ReadGUISettings(*Written()));
}

// The settings of an instance's editor through the instance's whole state and through a preset
// file that its presets manager saves and loads.
TEST_F(CGUISettingsTest, TheSettingsTravelThroughAnInstanceStateAndAPresetFile) {
    namespace Plugin = Tovik::Audio::Plugin;
    Plugin::AudioPluginDescription description;
    description.filter = Tovik::Products::Wah::CreateFilter();
    // The description passes the editor on to the instance, which owns it; this pointer is for
    // looking in and must not be used once the instance is gone.
    auto* instanceEditor = new CAudioPluginSkinGUI; // the instance's
    description.editor = instanceEditor;
    auto instance =
        std::make_unique<Plugin::CAudioPluginInternalsBase>(description, "AAX", nullptr);
    Tovik::Testing::CHostParams params(instance->GetParamsInfo());
    instance->Connect(&params, nullptr, nullptr, nullptr);
    // Brings the editor into a known state through a document without a context, so that the zoom
    // is taken as well.
    const auto settle = [&](bool useDefault, const std::string& file, double zoom, bool changed) {
        CMemDataObject document;
        document.WriteInt("version", 1);
        document.WriteBool("useDefault", useDefault);
        document.WriteString("skinFile", file.c_str());
        document.WriteDouble("skinZoom", zoom);
        document.WriteBool("changedSincePresetLoaded", changed);
        instanceEditor->ReadGUISettings(document);
    };
    // The file is expected as a full path, not with a token as in the fixture's own editor. A
    // failed ASSERT in here leaves the lambda but not the test.
    const auto expectSettings = [&](const std::string& file, double zoom, bool changed) {
        CMemDataObject back;
        ASSERT_TRUE(instanceEditor->Serialize(back));
        double written = 0.0;
        EXPECT_EQ(ReadText(back, "skinFile"), file);
        EXPECT_TRUE(back.ReadDouble("skinZoom", written));
        EXPECT_DOUBLE_EQ(written, zoom);
        EXPECT_EQ(instanceEditor->IsModified(), changed);
    };

    settle(false, userSkin, 1.5, true);
    Plugin::CPluginStateDocument state;
    ASSERT_TRUE(instance->Serialize(state));
    char* text = nullptr;
    state.ToString(text);
    const std::string stored = SettingsText(Tovik::Core::CCharString(text, true));
    // Moves every setting away from what was stored, so the checks after reading the state cannot
    // pass on values left over from before.
    settle(true, "", 1.0, false);
    // Read into a second document from the text alone, as a stored project would be, so nothing
    // can carry over from the document that was written.
    Plugin::CPluginStateDocument project;
    ASSERT_TRUE(project.Parse(stored.c_str()));
    EXPECT_TRUE(instance->DeSerialize(project));
    expectSettings(userSkin, 1.5, true);

    // The preset file names the skin but leaves the zoom to the screen it opens on.
    const std::string presetFile = (m_root / "user/x.preset").string();
    // The "user" folder exists already, since the fixture wrote the user skin below it. The editor
    // is still in the restored state here, so the file records the user skin and a set flag.
    ASSERT_TRUE(instance->SavePresetFile(presetFile.c_str(), nullptr));
    std::ifstream file(presetFile);
    const std::string fileText((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(fileText.find("skinFile"), std::string::npos);
    EXPECT_EQ(fileText.find("skinZoom"), std::string::npos);
    // Skin, zoom and flag all differ from the saved ones. After loading, the skin and the flag
    // must come from the file while the zoom stays at the 2.0 set here.
    settle(false, globalSkin, 2.0, false);
    ASSERT_TRUE(instance->LoadPresetFile(presetFile.c_str(), nullptr));
    expectSettings(userSkin, 2.0, true);
    // Called while the host parameters still exist; they are declared after the instance and so
    // are destroyed before it.
    instance->Shutdown();
}

// Mangled settings (entries dropped, repeated or moved, texts and numbers broken, the "skin"
// object nested elsewhere or cut) read into an open editor leave it usable at a usable zoom.
TEST_F(CGUISettingsTest, MangledSettingsLeaveAnOpenEditorUsable) {
    ASSERT_TRUE(editor->Open(top));
    std::vector<std::string> seeds;
    // Sends each document through the editor and keeps the text it writes, so the mutations start
    // from the form that a stored state really has.
    const auto seed = [&](const std::function<void(CMemDataObject&)>& fill) {
        CMemDataObject document;
        fill(document);
        editor->ReadGUISettings(document);
        Tovik::Audio::Plugin::CPluginStateDocument xml;
        ASSERT_TRUE(editor->Serialize(xml));
        char* text = nullptr;
        xml.ToString(text);
        seeds.push_back(SettingsText(Tovik::Core::CCharString(text, true)));
    };
    seed([](CMemDataObject& d) { d.WriteBool("useDefault", true); });
    seed([&](CMemDataObject& d) {
        d.WriteBool("useDefault", false), d.WriteString("skinFile", userSkin.c_str());
        d.WriteDouble("skinZoom", 1.25), d.WriteBool("changedSincePresetLoaded", true);
    });
    seed([&](CMemDataObject& d) {
        d.WriteBool("useDefault", false), d.WriteString("skinFile", siblingSkin.c_str());
        d.WriteDouble("skinZoom", 3.0);
    });
    seed([](CMemDataObject& d) { d.WriteBool("useDefault", true); });
    // Written by hand, because an editor that refuses such zooms would not produce them itself.
    // They are valid XML and reach the zoom check even before any mutation.
    for (const char* zoom : {"nan", "-inf", "inf", "0", "-1", "1e308", "1e-300"})
        seeds.push_back(std::string("<Preset><GUI version=\"1\" useDefault=\"0\" "
                                    "skinFile=\"%USER_SKINS_PATH%/dark/x.timl\" skinZoom=\"") +
                        zoom + "\" changedSincePresetLoaded=\"1\"/></Preset>");

    Tovik::Testing::CMutator mutator;
    for (Tovik::Testing::CFuzzBudget budget(400); budget.Next();) {
        // The running count modulo the number of seeds takes the seeds in turn, so each one gets
        // its share of the budget.
        const std::string text = mutator.MutateRepeatedly(
            seeds[static_cast<std::size_t>(budget.GetCount()) % seeds.size()], 3);
        Tovik::Audio::Plugin::CPluginStateDocument document;
        // Text that no longer parses never reaches the editor, so that round ends here; it still
        // uses up budget, which keeps the loop finite.
        if (!document.Parse(text.c_str()))
            continue;
        editor->DeSerialize(document);
        // Lets pending window work run within this round, so that a failure it causes is tied to
        // the text that was just read.
        driver.Pump();
        // Written without a context, as a preset document would have no zoom to check.
        const std::unique_ptr<CMemDataObject> back = Written();
        double zoom = 0.0;
        ASSERT_TRUE(back->ReadDouble("skinZoom", zoom)) << text;
        // NaN and both infinities fail the first test, zero and negative numbers the second. The
        // text is added to the message so that a failing mutation can be reproduced.
        ASSERT_TRUE(std::isfinite(zoom) && zoom > 0.0) << text;
    }
    // Settings that name a skin that loads show it again.
    CMemDataObject valid;
    valid.WriteInt("version", 1);
    valid.WriteBool("useDefault", true);
    // Given explicitly, because the zoom left by the last mutated document is unknown and the
    // final check expects the skin at exactly 1.0.
    valid.WriteDouble("skinZoom", 1.0);
    editor->DeSerialize(valid);
    driver.Pump();
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(globalSkin.c_str(), 1.0));
}

} // namespace
