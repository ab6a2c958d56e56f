// Hostile documents reaching the wah's open editor the ways users and hosts bring them: the
// host's state chunk, a preset file loaded from the menu, "Revert", the clipboard's "Paste" and
// the global settings file. Each ends with a skin shown at a usable scale, the GUI thread never
// blocked on a FIFO or a device, and a state that the next save writes and the next load reads
// back unchanged.

#include "WahEditorHost.h"

#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "core/clipboard/Clipboard.h"
#include "ext/aax/StateChunk.h"
#include "serialization/clipboard/ObjectClipboard.h"
#include "serialization/xml/XmlBaseDataObject.h"
#include "support/Mutation.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace WahEditorHostileTest {

using namespace WahEditorTest;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
using EHostileRequest = Win::SAgentRequest::EKind;

// What a user is asked when a skin fails: told, then asked for another file (cancelled).
const std::vector<std::string> kHostileSkinFailure = {
    "Could not load skin. Please choose a valid skin file or cancel to load default.", "file"};

// The longest a hostile document may keep the GUI thread (a blocked read never returns).
constexpr auto kHostileBound = std::chrono::seconds(20);

AAX_CTypeID HostileChunkID(CWahInstance& wah) {
    std::int32_t count = 0;
    wah.Parameters().GetNumberOfChunks(&count);
    AAX_CTypeID id = 0;
    if (count > 0)
        wah.Parameters().GetChunkIDFromIndex(count - 1, &id);
    return id;
}

// The state as the host saves it: the chunk's text.
std::string HostileStateText(CWahInstance& wah) {
    const AAX_CTypeID id = HostileChunkID(wah);
    std::uint32_t size = 0;
    if (wah.Parameters().GetChunkSize(id, &size) != AAX_SUCCESS || size == 0)
        return {};
    AAX_CChunkBuffer chunk(size);
    chunk.Record()->id = id;
    if (wah.Parameters().GetChunk(id, chunk.Record()) != AAX_SUCCESS)
        return {};
    return AAX_ChunkData(chunk.Record());
}

// The text handed back as the host restores a chunk: a well-formed record around it.
AAX_Result HostileSetState(CWahInstance& wah, const std::string& text) {
    using TovikExt::AAXPlugin::CAAXStateChunk;
    const auto size = static_cast<std::uint32_t>(text.size() + CAAXStateChunk::kSizeExtra);
    AAX_CChunkBuffer chunk(size);
    AAX_SPlugInChunk* record = chunk.Record();
    record->id = HostileChunkID(wah);
    record->size = static_cast<std::int32_t>(size);
    AAX_SetChunkName(record, CAAXStateChunk::kName);
    std::copy(text.begin(), text.end(), AAX_ChunkData(record));
    return wah.Parameters().SetChunk(record->id, record, chunk.DataCapacity());
}

// The text with the attribute of the first element of that name set to the value (added when
// the element has none).
std::string HostileWithAttribute(std::string text, const std::string& element,
                                 const std::string& attribute, const std::string& value) {
    const std::size_t open = text.find("<" + element + " ");
    const std::size_t openEmpty = text.find("<" + element + ">");
    const std::size_t at = std::min(open, openEmpty);
    if (at == std::string::npos)
        return text;
    const std::size_t end = text.find('>', at);
    const std::size_t found = text.find(" " + attribute + "=\"", at);
    if (found != std::string::npos && found < end) {
        const std::size_t from = found + attribute.size() + 3;
        text.replace(from, text.find('"', from) - from, value);
    } else {
        text.insert(at + 1 + element.size(), " " + attribute + "=\"" + value + "\"");
    }
    return text;
}

// A preset that names its own skin file.
std::string HostileWithSkinFile(const std::string& text, const std::string& path) {
    return HostileWithAttribute(HostileWithAttribute(text, "GUI", "useDefault", "0"), "GUI",
                                "skinFile", path);
}

// The attributes of the element of that name, as the text holds them ("" when it has none).
std::string HostileElement(const std::string& text, const std::string& element) {
    const std::size_t at = text.find("<" + element + " ");
    return at == std::string::npos ? "" : text.substr(at, text.find('>', at) - at);
}

// Places made at run time: a FIFO, a folder, a sparse file past the readers' limit.
class CHostilePlaces {
public:
    CHostilePlaces() {
        std::filesystem::create_directories(root / "folder.xml");
        mkfifo(Fifo().c_str(), 0600);
        std::ofstream(Huge()).close();
        std::filesystem::resize_file(Huge(), 17u * 1024u * 1024u);
    }
    ~CHostilePlaces() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string Fifo() const { return (root / "fifo.xml").string(); }
    std::string Folder() const { return (root / "folder.xml").string(); }
    std::string Huge() const { return (root / "huge.xml").string(); }
    std::string Missing() const { return (root / "missing.xml").string(); }

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("wah-editor-hostile-" + std::to_string(getpid()));
};

class WahEditorHostileData : public CWahEditorTest {
protected:
    // What a user sees after a hostile document: a skin at a usable scale, and a state that a
    // save writes and a load reads back to the same bytes.
    void ExpectSoundEditor(CWahInstance& wah) {
        CAudioPluginSkinGUI& editor = *wah.Editor();
        EXPECT_TRUE(editor.GetSkinWidget().IsAlive());
        const double scale = editor.GetSkinWidget().GetZoom();
        EXPECT_TRUE(scale > 0.0 && scale <= 8.0) << scale;
        const std::string saved = HostileStateText(wah);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(HostileSetState(wah, saved), AAX_SUCCESS) << saved;
        driver.Pump();
        EXPECT_EQ(HostileStateText(wah), saved);
        EXPECT_TRUE(editor.GetSkinWidget().IsAlive());
    }
    // What the user was asked since the last call: "file" for a file dialog, a message box's
    // text otherwise. The skin reader's own report of a file it refused is left out: its wording
    // is the reader's.
    std::vector<std::string> TakeRequestsAsked() {
        std::vector<std::string> asked;
        for (const auto& request : driver.Agent().TakeRequests()) {
            if (request.kind == EHostileRequest::File)
                asked.push_back("file");
            else if (request.messageBox.text.rfind("There were errors while loading", 0) != 0)
                asked.push_back(request.messageBox.text);
        }
        return asked;
    }

    CHostilePlaces places;
};

// The way a hostile document reaches the editor.
enum class EHostileWay {
    kChunkWithTheEditorOpen,
    kChunkWithTheEditorClosedThenOpened,
    kLoadFromThePresetsMenu,
};

const char* HostileWayName(EHostileWay way) {
    switch (way) {
    case EHostileWay::kChunkWithTheEditorOpen:
        return "state chunk, editor open";
    case EHostileWay::kChunkWithTheEditorClosedThenOpened:
        return "state chunk, editor closed then opened";
    case EHostileWay::kLoadFromThePresetsMenu:
        return "\"Load...\" of the presets menu";
    }
    return "";
}

// One hostile document, made from the state the editor wrote itself: the zoom in percent the
// editor keeps after it (for the state chunk, which carries the zoom), and whether the user hears
// of the skin that failed.
struct SHostileDocument {
    const char* name;
    std::function<std::string(const std::string& saved, const CHostilePlaces&)> make;
    double zoomPercent;
    bool skinFailureShown;
    // No document the plug-in reads: the host hears of a failed restore, the user of a
    // preset file that is invalid.
    bool refused = false;
};

// Every document, every way in: the editor shows the global skin its fallbacks give, at once,
// and what the user was asked is what the document deserves.
TEST_F(WahEditorHostileData, HostileDocumentsLeaveTheEditorWithASkinAtAUsableScale) {
    const std::string deep = [] {
        std::string nested;
        for (int i = 0; i < Tovik::Serialization::CXmlBaseDataObject::kMaxElementDepth + 4; ++i)
            nested += "<skin>";
        for (int i = 0; i < Tovik::Serialization::CXmlBaseDataObject::kMaxElementDepth + 4; ++i)
            nested += "</skin>";
        return nested;
    }();
    const std::vector<SHostileDocument> documents = {
        {"zoom-nan",
         [](const std::string& saved, const CHostilePlaces&) {
             return HostileWithAttribute(saved, "GUI", "skinZoom", "nan");
         },
         100.0, false},
        {"zoom-negative",
         [](const std::string& saved, const CHostilePlaces&) {
             return HostileWithAttribute(saved, "GUI", "skinZoom", "-2");
         },
         100.0, false},
        {"zoom-zero",
         [](const std::string& saved, const CHostilePlaces&) {
             return HostileWithAttribute(saved, "GUI", "skinZoom", "0");
         },
         100.0, false},
        {"zoom-infinite",
         [](const std::string& saved, const CHostilePlaces&) {
             return HostileWithAttribute(saved, "GUI", "skinZoom", "inf");
         },
         100.0, false},
        {"skinfile-missing",
         [](const std::string& saved, const CHostilePlaces& at) {
             return HostileWithSkinFile(saved, at.Missing());
         },
         100.0, false},
        {"skinfile-folder",
         [](const std::string& saved, const CHostilePlaces& at) {
             return HostileWithSkinFile(saved, at.Folder());
         },
         100.0, true},
        {"skinfile-fifo",
         [](const std::string& saved, const CHostilePlaces& at) {
             return HostileWithSkinFile(saved, at.Fifo());
         },
         100.0, true},
        {"skinfile-huge",
         [](const std::string& saved, const CHostilePlaces& at) {
             return HostileWithSkinFile(saved, at.Huge());
         },
         100.0, true},
        {"skinfile-device",
         [](const std::string& saved, const CHostilePlaces&) {
             return HostileWithSkinFile(saved, "/dev/zero");
         },
         100.0, true},
        {"skinfile-token-only",
         [](const std::string& saved, const CHostilePlaces&) {
             return HostileWithSkinFile(saved, "%FACTORY_SKINS_PATH%/");
         },
         100.0, false},
        {"skin-nested-too-deep",
         [&deep](const std::string& saved, const CHostilePlaces&) {
             std::string text = saved;
             const std::size_t gui = text.find("<GUI");
             const std::size_t end = text.find('>', gui);
             if (gui != std::string::npos && text[end - 1] == '/')
                 text.replace(end - 1, 2, ">" + deep + "</GUI>");
             else if (gui != std::string::npos)
                 text.insert(end + 1, deep);
             return text;
         },
         100.0, false, true},
    };
    for (const EHostileWay way :
         {EHostileWay::kChunkWithTheEditorOpen, EHostileWay::kChunkWithTheEditorClosedThenOpened,
          EHostileWay::kLoadFromThePresetsMenu}) {
        // One instance per way; each document starts from the state the instance began with.
        CWahInstance wah;
        ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        CAudioPluginSkinGUI& editor = *wah.Editor();
        const std::string global = static_cast<const char*>(editor.GetGlobalSkinFile());
        const std::string initial = HostileStateText(wah);
        for (const SHostileDocument& document : documents) {
            SCOPED_TRACE(std::string(HostileWayName(way)) + ": " + document.name);
            ASSERT_EQ(HostileSetState(wah, initial), AAX_SUCCESS);
            driver.Pump();
            ASSERT_EQ(TakeRequestsAsked(), std::vector<std::string>());
            const std::string text = document.make(initial, places);
            const auto start = std::chrono::steady_clock::now();
            switch (way) {
            case EHostileWay::kChunkWithTheEditorOpen:
                EXPECT_EQ(HostileSetState(wah, text) == AAX_SUCCESS, !document.refused);
                break;
            case EHostileWay::kChunkWithTheEditorClosedThenOpened:
                ASSERT_EQ(wah.CloseView(), AAX_SUCCESS);
                EXPECT_EQ(HostileSetState(wah, text) == AAX_SUCCESS, !document.refused);
                driver.Pump();
                ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
                break;
            case EHostileWay::kLoadFromThePresetsMenu: {
                const std::string path =
                    (places.root / (std::string(document.name) + ".preset")).string();
                std::ofstream(path, std::ios::binary) << text;
                driver.Agent().QueueFile(path);
                editor.GetPresetAction(CAudioPluginSkinGUI::EPresetAction::kLoad)->Execute();
                break;
            }
            }
            driver.Pump();
            EXPECT_LT(std::chrono::steady_clock::now() - start, kHostileBound);
            const std::vector<std::string> asked = TakeRequestsAsked();
            std::vector<std::string> expected;
            if (way == EHostileWay::kLoadFromThePresetsMenu)
                expected.push_back("file");
            if (way == EHostileWay::kLoadFromThePresetsMenu && document.refused)
                expected.push_back("Could not load preset file. Invalid preset file.");
            // The skin that failed is reported and another asked for; cancelled, the editor
            // takes the global skin.
            if (document.skinFailureShown)
                expected.insert(expected.end(), kHostileSkinFailure.begin(),
                                kHostileSkinFailure.end());
            EXPECT_EQ(asked, expected);
            EXPECT_EQ(std::string(wah.Editor()->GetSkinFile()), global);
            if (way != EHostileWay::kLoadFromThePresetsMenu) {
                EXPECT_EQ(wah.Editor()->GetZoomPercent(), document.zoomPercent);
            }
            ExpectSoundEditor(wah);
            EXPECT_EQ(TakeRequestsAsked(), std::vector<std::string>());
        }
    }
}

// Pages inside pages, each page's state also held by a persistent group in its parent: the host's
// chunk holds the instance's whole state and the skin's, each page's once, and a restore brings
// every page's value back at once, without a box.
TEST_F(WahEditorHostileData, NestedPagesHeldByGroupsKeepTheHostsChunkWhole) {
    constexpr int kPages = 13;
    const auto write = [this](const std::string& name, const std::string& text) {
        const std::string path = (places.root / name).string();
        std::ofstream(path) << text;
        return path;
    };
    std::string top =
        write("held-" + std::to_string(kPages) + ".xml", "<SKIN><MODEL><PARAM id=\"p\" max=\"100\" "
                                                         "persistent=\"true\"/></MODEL></SKIN>");
    for (int page = kPages - 1; page >= 0; --page) {
        const std::string id = std::to_string(page);
        top = write("held-" + id + ".xml",
                    "<SKIN width=\"200\" height=\"100\"><MODEL><PARAM id=\"v" + id +
                        "\" max=\"100\" persistent=\"true\"/></MODEL><TIML_WIDGET id=\"sub" + id +
                        "\" persistent=\"true\" src=\"" + top + "\"/><MODEL><GROUP id=\"hold" + id +
                        "\" object_ids=\"sub" + id +
                        ".persistent_data\" persistent=\"true\"/></MODEL></SKIN>");
    }
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    CAudioPluginSkinGUI& editor = *wah.Editor();
    ASSERT_EQ(HostileSetState(wah, HostileWithSkinFile(HostileStateText(wah), top)), AAX_SUCCESS);
    driver.Pump();
    ASSERT_EQ(std::string(editor.GetSkinFile()), top);
    const auto pageValues = [&editor] {
        std::vector<Tovik::DataModel::ICaptureParam*> values;
        Tovik::AppEngine::CGUISkinData* data = &editor.GetSkinWidget().GetSkinData();
        for (int page = 0; data != nullptr && page < kPages; ++page) {
            values.push_back(
                data->GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(
                    ("v" + std::to_string(page)).c_str(), false));
            Tovik::AppEngine::CGUISkinData* below = nullptr;
            for (Tovik::GUI::ILightWidget* light : data->GetLightWidgets())
                if (auto* sub = dynamic_cast<Tovik::AppEngine::CGUISubSkinLightWidget*>(light))
                    below = &sub->GetSkinData();
            data = below;
        }
        return values;
    };
    std::vector<Tovik::DataModel::ICaptureParam*> values = pageValues();
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kPages));
    for (int page = 0; page < kPages; ++page) {
        ASSERT_NE(values[page], nullptr) << page;
        values[page]->SetValue(10.0 + page);
    }
    driver.Pump();
    TakeMessages();

    const std::string saved = HostileStateText(wah);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("inputParams"), std::string::npos);
    EXPECT_NE(saved.find("MIDIInputDefault"), std::string::npos);
    std::size_t states = 0;
    for (std::size_t at = saved.find("srcType"); at != std::string::npos;
         at = saved.find("srcType", at + 1))
        ++states;
    EXPECT_EQ(states, static_cast<std::size_t>(kPages));

    for (Tovik::DataModel::ICaptureParam* value : values)
        value->SetValue(0.0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(HostileSetState(wah, saved), AAX_SUCCESS);
    driver.Pump();
    EXPECT_LT(std::chrono::steady_clock::now() - started, kHostileBound);
    values = pageValues();
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kPages));
    for (int page = 0; page < kPages; ++page) {
        ASSERT_NE(values[page], nullptr) << page;
        EXPECT_EQ(values[page]->GetValue(), 10.0 + page) << page;
    }
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

// A zoom far past what a window holds builds the skin at the bounded scale.
TEST_F(WahEditorHostileData, AHugeZoomBuildsTheSkinAtTheBoundedScale) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    CAudioPluginSkinGUI& editor = *wah.Editor();
    EXPECT_EQ(HostileSetState(
                  wah, HostileWithAttribute(HostileStateText(wah), "GUI", "skinZoom", "1e300")),
              AAX_SUCCESS);
    driver.Pump();
    EXPECT_EQ(editor.GetSkinWidget().GetZoom(), 8.0);
    EXPECT_TRUE(editor.GetSkinWidget().IsSkinLoaded(
        static_cast<const char*>(editor.GetGlobalSkinFile()), 8.0));
    ExpectSoundEditor(wah);
}

// A preset path naming no regular file, reached through "Revert" of a restored state, the
// answer of "Load..." and a skin's "LoadPresetFile": a failed load, at once, the state kept.
TEST_F(WahEditorHostileData, APresetPathNamingNoRegularFileIsAFailedLoadThatNeverBlocks) {
    enum class EPresetWay { kRevert, kLoadMenu, kSkinAction };
    const std::vector<std::string> paths = {places.Fifo(), "/dev/zero", places.Huge(),
                                            places.Folder()};
    for (const EPresetWay way :
         {EPresetWay::kRevert, EPresetWay::kLoadMenu, EPresetWay::kSkinAction}) {
        CWahInstance wah;
        ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        CAudioPluginSkinGUI& editor = *wah.Editor();
        const std::string initial = HostileStateText(wah);
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::to_string(static_cast<int>(way)) + ": " + path);
            std::string state =
                HostileWithAttribute(initial, "Preset", "currentPresetFilePath", path);
            state = HostileWithAttribute(state, "Preset", "currentPresetFileRoot", "-1");
            if (way == EPresetWay::kRevert) {
                EXPECT_EQ(HostileSetState(wah, state), AAX_SUCCESS);
                // The editor follows the presets on its refresh timer.
                driver.RunFor(300);
                EXPECT_EQ(std::string(editor.GetCurrentPresetFile()), path);
            }
            const std::string before = HostileStateText(wah);
            const auto start = std::chrono::steady_clock::now();
            std::string expected;
            switch (way) {
            case EPresetWay::kRevert:
                editor.GetPresetAction(CAudioPluginSkinGUI::EPresetAction::kRevert)->Execute();
                expected = "Load Preset Error: Could not load preset file.";
                break;
            case EPresetWay::kLoadMenu:
                driver.Agent().QueueFile(path);
                editor.GetPresetAction(CAudioPluginSkinGUI::EPresetAction::kLoad)->Execute();
                expected = "Load Preset Error: Could not load preset file. Invalid preset file.";
                break;
            case EPresetWay::kSkinAction:
                editor.LoadPresetFileFromSkin(path.c_str(), nullptr);
                break;
            }
            driver.Pump();
            EXPECT_LT(std::chrono::steady_clock::now() - start, kHostileBound);
            std::vector<std::string> boxes;
            for (const auto& request : driver.Agent().TakeRequests())
                if (request.kind == EHostileRequest::MessageBox)
                    boxes.push_back(request.messageBox.caption + ": " + request.messageBox.text);
            EXPECT_EQ(boxes, expected.empty() ? std::vector<std::string>()
                                              : std::vector<std::string>{expected});
            EXPECT_EQ(HostileStateText(wah), before);
            ExpectSoundEditor(wah);
        }
    }
}

// A host's restore and the user's "Load..." both report the values they could not store as the
// document held them; the restore's report is nobody's to show, and the box after the user's
// load shows that load's alone: nothing for a file it refuses, its own values for one it reads.
TEST_F(WahEditorHostileData, ALoadShowsOnlyItsOwnReportNotAnEarlierRestoresOne) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    CAudioPluginSkinGUI& editor = *wah.Editor();
    const std::string initial = HostileStateText(wah);
    const std::string damaged = (places.root / "damaged.preset").string();
    std::ofstream(damaged) << "<Preset version=\"4\"><inputParams";
    const std::string own = (places.root / "own.preset").string();
    std::ofstream(own) << HostileWithAttribute(initial, "inputParams", "p13", "99999999");
    struct SLoad {
        std::string file;
        std::vector<std::string> shown;
    };
    const std::string ownReport = "Load Preset: The preset holds values that were not stored as "
                                  "they are:\nparameter \"";
    for (const SLoad& load :
         {SLoad{damaged, {"Load Preset Error: Could not load preset file. Invalid preset file."}},
          SLoad{own, {ownReport}}}) {
        SCOPED_TRACE(load.file);
        ASSERT_EQ(HostileSetState(wah, HostileWithAttribute(initial, "inputParams", "p0", "nan")),
                  AAX_SUCCESS);
        driver.Pump();
        ASSERT_EQ(TakeMessages(), std::vector<std::string>());
        driver.Agent().QueueFile(load.file);
        editor.GetPresetAction(CAudioPluginSkinGUI::EPresetAction::kLoad)->Execute();
        driver.Pump();
        std::vector<std::string> shown;
        for (const auto& request : driver.Agent().TakeRequests()) {
            if (request.kind != EHostileRequest::MessageBox)
                continue;
            const std::string box = request.messageBox.caption + ": " + request.messageBox.text;
            // The report names the values of the file just chosen, and nothing else.
            if (box.rfind(ownReport, 0) == 0) {
                EXPECT_NE(box.find("holds 99999999"), std::string::npos) << box;
                EXPECT_EQ(box.find("holds nan"), std::string::npos) << box;
                EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 1) << box;
                shown.push_back(ownReport);
            } else {
                shown.push_back(box);
            }
        }
        EXPECT_EQ(shown, load.shown);
    }
}

// A state copied by another plug-in's editor (another clipboard category) is no preset of the
// wah's: "Paste" refuses it and changes nothing.
TEST_F(WahEditorHostileData, APasteOfAnotherPluginsStateIsRefusedAndChangesNothing) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    CAudioPluginSkinGUI& editor = *wah.Editor();
    Tovik::Serialization::ISerializable* state = editor.GetGUIConnections().GetTable().pluginState;
    ASSERT_NE(state, nullptr);
    const std::string before = HostileStateText(wah);
    Tovik::Serialization::CObjectClipboard clipboard(Tovik::System::GetClipboard());
    clipboard.Clear();
    ASSERT_TRUE(clipboard.CopyObject(*state, nullptr, "Preset_Another Maker_Another Plugin_"));
    editor.GetPresetAction(CAudioPluginSkinGUI::EPresetAction::kPaste)->Execute();
    driver.Pump();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{
                                  "Paste Preset Error: Could not paste preset from clipboard."});
    EXPECT_EQ(HostileStateText(wah), before);
    clipboard.Clear();
}

// The process-wide global settings file, put back as it was when the test ends.
class CHostileGlobalSettings {
public:
    explicit CHostileGlobalSettings(CAudioPluginSkinGUI& editor)
        : settings(*editor.GetGUIConnections().GetTable().defaultSettings)
        , path(editor.GetGUIConnections().GetTable().dataPaths->GetGlobalSettingsFilePath()) {
        settings.Save();
        std::ifstream in(path, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~CHostileGlobalSettings() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::ofstream(path, std::ios::binary) << saved;
        settings.Load();
    }
    // Replaces the file with the text and has the settings read it.
    void Load(const std::string& text) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::ofstream(path, std::ios::binary) << text;
        settings.Load();
    }

    Tovik::Audio::Plugin::IAudioPluginDefaultSettings& settings;
    const std::string path;
    std::string saved;
};

// A global settings file that names a skin past the reader's limit: the editor opened next
// reports it and shows the factory skin, which becomes the global skin. A FIFO in place of the
// settings file is read as no file, at once.
TEST_F(WahEditorHostileData, TheGlobalSettingsNamingAHugeSkinOrBeingAFifoLeaveTheFactorySkin) {
    std::string factory;
    {
        CWahInstance probe;
        Tovik::Core::CCharString file;
        probe.Editor()->GetFactoryDefaultSkinFile(file);
        factory = static_cast<const char*>(file);
        CHostileGlobalSettings global(*probe.Editor());
        global.Load(
            HostileWithAttribute(global.saved, "GlobalSettings", "skinFile", places.Huge()));
        {
            CWahInstance wah;
            ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
            driver.Pump();
            EXPECT_EQ(TakeRequestsAsked(), kHostileSkinFailure);
            EXPECT_EQ(std::string(wah.Editor()->GetSkinFile()), factory);
            EXPECT_EQ(std::string(static_cast<const char*>(wah.Editor()->GetGlobalSkinFile())),
                      factory);
            ExpectSoundEditor(wah);
        }

        // The MIDI assignments the file holds come under the same ranges as a state's.
        std::string midi = HostileWithAttribute(global.saved, "item0", "channel", "99");
        midi = HostileWithAttribute(midi, "item0", "midiEnabled", "1");
        midi = HostileWithAttribute(midi, "item1", "curve", "Linear ");
        global.Load(midi);
        global.settings.Save();
        {
            std::ifstream in(global.path, std::ios::binary);
            const std::string stored{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
            EXPECT_NE(HostileElement(stored, "item0").find(" channel=\"-1\""), std::string::npos)
                << HostileElement(stored, "item0");
            EXPECT_NE(HostileElement(stored, "item0").find(" midiEnabled=\"0\""),
                      std::string::npos);
            EXPECT_NE(HostileElement(stored, "item1").find(" curve=\"Linear\""), std::string::npos);
        }

        std::filesystem::remove(global.path);
        ASSERT_EQ(mkfifo(global.path.c_str(), 0600), 0);
        const auto start = std::chrono::steady_clock::now();
        global.settings.Load();
        EXPECT_LT(std::chrono::steady_clock::now() - start, kHostileBound);
        char* skin = nullptr;
        global.settings.GetSkinFile(skin);
        const std::unique_ptr<char[]> owned(skin);
        EXPECT_EQ(std::string(skin ? skin : ""), factory);
    }
    EXPECT_EQ(TakeRequestsAsked(), std::vector<std::string>());
}

// Mutated state chunks, preset files and global settings documents, seeded from what the
// editor and the core wrote themselves, applied to an open editor.
TEST_F(WahEditorHostileData, MutatedDocumentsAppliedToAnOpenEditorLeaveItSound) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    CAudioPluginSkinGUI& editor = *wah.Editor();
    // A state that carries its own MIDI assignments and skin choice.
    std::string seed =
        HostileWithAttribute(HostileStateText(wah), "Preset", "MIDIInputDefault", "0");
    ASSERT_EQ(HostileSetState(wah, seed), AAX_SUCCESS);
    driver.Pump();
    seed = HostileStateText(wah);
    const auto check = [&](const std::string& text) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(editor.GetSkinWidget().IsAlive());
        const double scale = editor.GetSkinWidget().GetZoom();
        EXPECT_TRUE(scale > 0.0 && scale <= 8.0) << scale;
        const std::string saved = HostileStateText(wah);
        EXPECT_EQ(HostileSetState(wah, saved), AAX_SUCCESS);
        driver.Pump();
        EXPECT_EQ(HostileStateText(wah), saved);
        driver.Agent().Reset();
    };
    {
        SCOPED_TRACE("state chunks");
        Tovik::Testing::CMutator mutator;
        for (Tovik::Testing::CFuzzBudget budget; budget.Next() && !HasFailure();) {
            const std::string damaged = mutator.MutateRepeatedly(seed, 3);
            HostileSetState(wah, damaged);
            driver.Pump();
            check(damaged);
        }
    }
    {
        SCOPED_TRACE("preset files");
        const std::string path = (places.root / "mutated.preset").string();
        Tovik::Testing::CMutator mutator;
        for (Tovik::Testing::CFuzzBudget budget; budget.Next() && !HasFailure();) {
            const std::string damaged = mutator.MutateRepeatedly(seed, 3);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
            editor.LoadPresetFile(path.c_str(), nullptr);
            driver.Pump();
            check(damaged);
        }
    }
    {
        SCOPED_TRACE("global settings");
        CHostileGlobalSettings global(editor);
        Tovik::Testing::CMutator mutator;
        for (Tovik::Testing::CFuzzBudget budget; budget.Next() && !HasFailure();) {
            const std::string damaged = mutator.MutateRepeatedly(global.saved, 3);
            global.Load(damaged);
            editor.ReloadSkin();
            driver.Pump();
            check(damaged);
        }
    }
}

// MIDI assignments of a state out of their ranges: a channel no message carries goes off, a
// curve or a type with a trailing blank is no name the records know (the linear curve, the type
// kept), a controller number outside 0 to 127 is kept as it was written (the audio thread's MIDI
// handling checks it before it matches or sends) while the host renders. The state saves and
// loads back unchanged.
TEST_F(WahEditorHostileData, MIDIAssignmentsOutOfRangeNeverReachTheRecordsOrTheAudio) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    std::string state =
        HostileWithAttribute(HostileStateText(wah), "Preset", "MIDIInputDefault", "0");
    ASSERT_EQ(HostileSetState(wah, state), AAX_SUCCESS);
    driver.Pump();
    state = HostileStateText(wah);
    ASSERT_NE(HostileElement(state, "setting2"), "");
    state = HostileWithAttribute(state, "setting0", "channel", "99");
    state = HostileWithAttribute(state, "setting0", "midiEnabled", "1");
    state = HostileWithAttribute(state, "setting1", "number", "-1");
    state = HostileWithAttribute(state, "setting1", "midiEnabled", "1");
    state = HostileWithAttribute(state, "setting2", "curve", "Linear ");
    state = HostileWithAttribute(state, "setting2", "midiEnabled", "1");
    state = HostileWithAttribute(state, "setting3", "type", "CC ");
    HostileSetState(wah, state);
    driver.Pump();
    wah.Render(4);
    const std::string saved = HostileStateText(wah);
    EXPECT_NE(HostileElement(saved, "setting0").find(" channel=\"-1\""), std::string::npos)
        << HostileElement(saved, "setting0");
    EXPECT_NE(HostileElement(saved, "setting0").find(" midiEnabled=\"0\""), std::string::npos);
    EXPECT_NE(HostileElement(saved, "setting1").find(" number=\"-1\""), std::string::npos);
    EXPECT_NE(HostileElement(saved, "setting2").find(" curve=\"Linear\""), std::string::npos)
        << HostileElement(saved, "setting2");
    EXPECT_NE(HostileElement(saved, "setting3").find(" type=\"CC\""), std::string::npos);
    ExpectSoundEditor(wah);
    EXPECT_EQ(TakeRequestsAsked(), std::vector<std::string>());
}

} // namespace WahEditorHostileTest
