// A user skin's own actions in the wah, while the host takes the editor away: every action type
// the skin's loader offers (walked from its factories, so that a new type joins the table) sits
// on a button of a user skin; the user clicks it, and inside the dialog, box or menu it shows the
// host reconnects the editor, closes the view, closes the instance in its usual order, or
// deletes the editor. Each run ends without touching anything freed (AddressSanitizer), and an
// editor that stays shows its skin again.

#include "WahEditorHost.h"

#include "aax/Chunk.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/info/Action.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SkinActionsHostSteps {

using namespace WahEditorTest;
using Editor = Tovik::Audio::Plugin::CAudioPluginSkinGUI;

// Collects the names of the action types a loader offers.
class CTypeNames final : public Tovik::AppEngine::ICustomAppModel {
public:
    bool AddCustomActionFactory(const char* name, Tovik::AppEngine::ICustomActionFactory* factory,
                                bool owned) override {
        if (owned)
            delete factory;
        names.emplace_back(name);
        return true;
    }
    void SetVariable(const char*, const char*) override {}
    std::vector<std::string> names;
};

enum class EHostStep {
    kReconnects,
    kClosesTheView,
    kClosesTheInstance,
    kDeletesTheEditor,
    kRestoresAnotherSkin
};

const char* HostStepName(EHostStep step) {
    switch (step) {
    case EHostStep::kReconnects:
        return "the editor reconnected";
    case EHostStep::kClosesTheView:
        return "the view closed";
    case EHostStep::kClosesTheInstance:
        return "the instance closed";
    case EHostStep::kDeletesTheEditor:
        return "the editor deleted";
    case EHostStep::kRestoresAnotherSkin:
        return "a state of another skin restored";
    }
    return "";
}

class WahEditorSkinActionsHostSteps : public CWahEditorTest {
protected:
    ~WahEditorSkinActionsHostSteps() override {
        std::filesystem::remove(m_skin);
        for (const std::string& path : m_written)
            std::filesystem::remove(path);
    }

    // A user skin whose one button runs one action of the type; the attributes serve every type
    // of the engine (the colour's components, a path string, an object to load, save and paste,
    // a box's text), each type reading its own.
    std::string WriteSkin(Editor& editor, const std::string& type) {
        m_skin = (std::filesystem::path(
                      editor.GetGUIConnections().GetTable().dataPaths->GetUserSkinsFolder()) /
                  "actions.xml")
                     .lexically_normal()
                     .string();
        const std::string missing =
            (std::filesystem::temp_directory_path() / "wah-no-such-folder" / "level.xml").string();
        std::ofstream(m_skin)
            << "<SKIN><MODEL>"
               "<PARAM id='c.r' max='1'/><PARAM id='c.g' max='1'/><PARAM id='c.b' max='1'/>"
               "<PARAM id='level' max='1' default='0.5'/><STRING id='path'/>"
               "<ACTION type='"
            << type
            << "' id='act' color_id='c' file_path_string_id='path' object_id='level' "
               "applicative_type='level' file_path='"
            << missing
            << "' title='Wait' message='Hold on'/>"
               "</MODEL><INVISIBLE_ACTION_BUTTON action_id='act' width='200' height='100'/>"
               "</SKIN>";
        return m_skin;
    }

    // An instance with its view open on the user skin of the type; loaded tells whether the skin
    // loaded (a type that needs attributes of its own refuses the skin, with boxes).
    std::unique_ptr<CWahInstance> OpenOnSkin(const std::string& type, bool& loaded) {
        auto wah = std::make_unique<CWahInstance>();
        EXPECT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        Editor& editor = *wah->Editor();
        const std::string skin = WriteSkin(editor, type);
        editor.SelectSkinFile(skin.c_str());
        driver.Pump();
        loaded = editor.GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0);
        return wah;
    }

    void ClickTheButton(Editor& editor) {
        auto buttons =
            WahEditorWidgets<Tovik::DataModel::GUIWidgets::CGUIInvisibleActionButton>(editor);
        ASSERT_EQ(buttons.size(), 1u);
        const auto corner = buttons[0]->GetPositionInHost();
        driver.AdvanceTime(1000);
        driver.Click(editor.GetWindowHandle(),
                     {static_cast<int>(corner.x) + 5, static_cast<int>(corner.y) + 5});
    }

    void Step(std::unique_ptr<CWahInstance>& wah, EHostStep step) {
        switch (step) {
        case EHostStep::kReconnects: {
            Editor& editor = *wah->Editor();
            const Tovik::Audio::Plugin::CGUIConnections connections = editor.GetGUIConnections();
            editor.SetGUIConnections(&connections);
            break;
        }
        case EHostStep::kClosesTheView:
            wah->CloseView();
            break;
        case EHostStep::kClosesTheInstance:
            wah.reset();
            break;
        case EHostStep::kDeletesTheEditor:
            wah->m_gui.reset();
            break;
        case EHostStep::kRestoresAnotherSkin:
            ASSERT_NE(m_otherState, nullptr);
            EXPECT_EQ(wah->Parameters().SetChunk(m_otherState->Record()->id, m_otherState->Record(),
                                                 m_otherState->DataCapacity()),
                      AAX_SUCCESS);
            break;
        }
    }

    // The state a host saved of another instance showing another user skin, for a restore that
    // replaces the skin shown.
    void SaveOtherSkinState() {
        auto wah = std::make_unique<CWahInstance>();
        ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        Editor& editor = *wah->Editor();
        m_otherSkin = WriteUserSkin(editor, "other.xml",
                                    "<SKIN><TEXT value='other' width='80' height='20'/></SKIN>");
        editor.SelectSkinFile(m_otherSkin.c_str());
        driver.Pump();
        ASSERT_TRUE(editor.GetSkinWidget().IsSkinLoaded(m_otherSkin.c_str(), 1.0));
        std::int32_t count = 0;
        wah->Parameters().GetNumberOfChunks(&count);
        AAX_CTypeID id = 0;
        wah->Parameters().GetChunkIDFromIndex(count - 1, &id);
        std::uint32_t size = 0;
        ASSERT_EQ(wah->Parameters().GetChunkSize(id, &size), AAX_SUCCESS);
        m_otherState = std::make_unique<AAX_CChunkBuffer>(size);
        m_otherState->Record()->id = id;
        ASSERT_EQ(wah->Parameters().GetChunk(id, m_otherState->Record()), AAX_SUCCESS);
        wah.reset();
        driver.Pump();
    }

    // A skin file in the user's skins folder, removed with the fixture.
    std::string WriteUserSkin(Editor& editor, const char* name, const std::string& text) {
        const std::string path =
            (std::filesystem::path(
                 editor.GetGUIConnections().GetTable().dataPaths->GetUserSkinsFolder()) /
             name)
                .lexically_normal()
                .string();
        std::ofstream(path) << text;
        m_written.push_back(path);
        return path;
    }

    // Runs the step once inside the next thing the action shows: a request to the user agent
    // (a system dialog, a menu, a standard box) or, for a box of its own window, the box's modal
    // loop, which the user then closes. Disarmed after the click, the step does nothing more.
    // request: the index of the request the step waits for (a menu whose item shows the box is
    // the first).
    std::shared_ptr<bool> Arm(std::function<void()> step, int request = 0) {
        auto armed = std::make_shared<bool>(true);
        auto once = std::make_shared<std::function<void()>>(std::move(step));
        driver.OnRequest(request, [armed, once] {
            if (*armed) {
                *armed = false;
                (*once)();
            }
        });
        driver.OnIdle([armed, once] {
            if (!*armed)
                return;
            *armed = false;
            (*once)();
            Win::PostMessageW(Win::GetFocus(), Win::WM_KEYDOWN, Win::VK_ESCAPE, 1);
        });
        return armed;
    }

    // How the user works a row's element: a click on the light widget of the marker size (in a
    // WINDOW: on its window), a click on the one native button, or a right click on the first
    // value text (the factory skin's learn menu).
    enum class EWork { kClickMarker, kClickButton, kRightClickValue };
    static constexpr int kMarkerWidth = 173;
    static constexpr int kMarkerHeight = 61;

    void Work(Editor& editor, bool inWindow, EWork how) {
        driver.AdvanceTime(1000);
        Win::HWND window = inWindow ? driver.FindWindowByTitle("Tool") : editor.GetWindowHandle();
        ASSERT_NE(window, nullptr);
        switch (how) {
        case EWork::kClickMarker:
            if (inWindow) {
                driver.Click(window, {20, 20});
                return;
            }
            for (auto* widget : WahEditorWidgets<Tovik::GUI::ILightWidget>(editor)) {
                const auto size = widget->GetSize();
                if (std::abs(size.width - kMarkerWidth) < 0.5 &&
                    std::abs(size.height - kMarkerHeight) < 0.5) {
                    const auto corner = widget->GetPositionInHost();
                    driver.Click(
                        window, {static_cast<int>(corner.x) + 20, static_cast<int>(corner.y) + 20});
                    return;
                }
            }
            FAIL() << "no widget of the marker size";
        case EWork::kClickButton: {
            Win::HWND button = driver.FindWindow([window](Win::HWND candidate) {
                char name[16] = {};
                Win::GetClassNameA(candidate, name, sizeof name);
                return std::string(name) == "Button" && Win::IsChild(window, candidate);
            });
            ASSERT_NE(button, nullptr);
            driver.Click(button, {3, 3});
            return;
        }
        case EWork::kRightClickValue: {
            auto texts =
                WahEditorWidgets<Tovik::DataModel::GUIWidgets::CGUIParamTextWidget>(editor);
            ASSERT_FALSE(texts.empty());
            const auto corner = texts[0]->GetPositionInHost();
            driver.Click(window,
                         {static_cast<int>(corner.x + texts[0]->GetSize().width / 2),
                          static_cast<int>(corner.y + texts[0]->GetSize().height / 2)},
                         Win::CTestDriver::EButton::Right);
            return;
        }
        }
    }

    std::string m_otherSkin;

private:
    std::string m_skin;
    std::vector<std::string> m_written;
    std::unique_ptr<AAX_CChunkBuffer> m_otherState;
};

TEST_F(WahEditorSkinActionsHostSteps, EveryActionThatAsksTheUserEndsCleanlyWhateverTheHostDoes) {
    // The types, from the loader of the editor's skin widget.
    std::vector<std::string> types;
    {
        auto wah = std::make_unique<CWahInstance>();
        ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        CTypeNames names;
        wah->Editor()->GetSkinWidget().GetModelFactory().GetCustomActionFactories().RegisterInto(
            names);
        types = names.names;
    }
    ASSERT_FALSE(types.empty());

    // The types whose action shows something from the button.
    std::vector<std::string> asking;
    for (const std::string& type : types) {
        SCOPED_TRACE(type);
        bool loaded = false;
        auto wah = OpenOnSkin(type, loaded);
        bool asked = false;
        if (loaded) {
            const auto armed = Arm([&asked] { asked = true; });
            ASSERT_NO_FATAL_FAILURE(ClickTheButton(*wah->Editor()));
            driver.Pump();
            *armed = false;
        }
        driver.Agent().TakeRequests();
        if (asked)
            asking.push_back(type);
        wah.reset();
        driver.Pump();
        driver.Agent().Reset();
    }
    // The engine's dialogs and boxes are among them.
    for (const char* known : {"DisplayMessageBox", "DisplayFileOpenDialog", "DisplayColorDialog",
                              "DisplayObjectLoadDialog"})
        EXPECT_NE(std::find(asking.begin(), asking.end(), known), asking.end()) << known;

    for (const std::string& type : asking) {
        for (const EHostStep step : {EHostStep::kReconnects, EHostStep::kClosesTheView,
                                     EHostStep::kClosesTheInstance, EHostStep::kDeletesTheEditor}) {
            SCOPED_TRACE(type + ", " + HostStepName(step));
            bool loaded = false;
            auto wah = OpenOnSkin(type, loaded);
            ASSERT_TRUE(loaded);
            bool stepped = false;
            const auto armed = Arm([&] {
                stepped = true;
                Step(wah, step);
            });
            ASSERT_NO_FATAL_FAILURE(ClickTheButton(*wah->Editor()));
            driver.Pump();
            *armed = false;
            EXPECT_TRUE(stepped);
            driver.Agent().TakeRequests();
            // An editor that stays opens again on its skin.
            if (wah && wah->Editor() &&
                (step == EHostStep::kReconnects || step == EHostStep::kClosesTheView)) {
                ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
                driver.Pump();
                EXPECT_TRUE(wah->Editor()->GetSkinWidget().IsAlive());
            }
            wah.reset();
            driver.Pump();
            EXPECT_EQ(TakeMessages(), std::vector<std::string>());
            driver.Agent().Reset();
        }
    }
}

// What fires an action, walked: each element kind the skin loader offers that fires one (a
// trigger on a click, synchronous or not, a popup menu and its item, a system button and check
// box, an action button), in the skin's main widget and in a WINDOW of the skin, and the factory
// skin's learn menu through the right click. Inside the box, dialog or menu it shows the host
// reconnects the editor, closes the instance in its usual order, restores a state of another
// skin, or deletes the editor: each run ends without touching anything freed.
TEST_F(WahEditorSkinActionsHostSteps, EveryElementThatFiresAnActionEndsCleanlyWhateverTheHostDoes) {
    ASSERT_NO_FATAL_FAILURE(SaveOtherSkinState());
    const std::string marker = " width='" + std::to_string(kMarkerWidth) + "' height='" +
                               std::to_string(kMarkerHeight) + "'";
    const std::string hit = "<TEXT id='hit' value='Hit' mouse_sensitive='true'" + marker + "/>";
    const std::string menu =
        "<POPUP_MENU id='m'><MENU_ITEM name='Go' action_id='box'/></POPUP_MENU>"
        "<INVISIBLE_ACTION_BUTTON action_id='m.Popup'" +
        marker + "/>";
    const struct {
        const char* name;
        std::string model;
        std::string element; // empty: the factory skin
        EWork work;
        const char* menuLabel;
        int request; // the request the step waits for
    } rows[] = {
        {"a trigger on a click, a box",
         "<ACTION_TRIGGER event_id='hit.mouse_down.value_changed' "
         "condition_formula='hit.mouse_down==1' action_id='box'/>",
         hit, EWork::kClickMarker, nullptr, 0},
        {"an asynchronous trigger on a click, a file dialog",
         "<ACTION_TRIGGER event_id='hit.mouse_down.value_changed' "
         "condition_formula='hit.mouse_down==1' action_id='dlg' async='true'/>",
         hit, EWork::kClickMarker, nullptr, 0},
        {"a popup menu up", "<REQUIRED_OBJECTS object_ids='m.Popup'/>", menu, EWork::kClickMarker,
         nullptr, 0},
        {"a popup menu's item, a box", "<REQUIRED_OBJECTS object_ids='m.Popup'/>", menu,
         EWork::kClickMarker, "Go", 1},
        {"a system button, a file dialog", "",
         "<SYSTEM_ACTION_BUTTON action_id='dlg' width='80' height='24'/>", EWork::kClickButton,
         nullptr, 0},
        {"a system check box, a box",
         "<ACTION_TRIGGER event_id='flag.value_changed' action_id='box'/>",
         "<SYSTEM_PARAM_CHECKBOX param_id='flag' width='80' height='24'/>", EWork::kClickButton,
         nullptr, 0},
        {"an action button, a box", "", "<INVISIBLE_ACTION_BUTTON action_id='box'" + marker + "/>",
         EWork::kClickMarker, nullptr, 0},
        {"the factory skin's learn menu", "", "", EWork::kRightClickValue, nullptr, 0},
    };
    for (const auto& row : rows) {
        for (const bool inWindow : {false, true}) {
            if (row.element.empty() && inWindow)
                continue;
            for (const EHostStep step :
                 {EHostStep::kReconnects, EHostStep::kClosesTheInstance,
                  EHostStep::kRestoresAnotherSkin, EHostStep::kDeletesTheEditor}) {
                SCOPED_TRACE(std::string(row.name) + (inWindow ? ", in a window, " : ", ") +
                             HostStepName(step));
                auto wah = std::make_unique<CWahInstance>();
                ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
                driver.Pump();
                Editor& editor = *wah->Editor();
                if (!row.element.empty()) {
                    const std::string text =
                        "<SKIN><MODEL><PARAM id='flag' max='1'/><STRING id='path'/>"
                        "<ACTION type='DisplayMessageBox' id='box' title='Wait' "
                        "message='Hold on'/>"
                        "<ACTION type='DisplayFileOpenDialog' id='dlg' "
                        "file_path_string_id='path'/>" +
                        row.model + "</MODEL>" +
                        (inWindow ? "<TEXT value='main' width='80' height='20'/>"
                                    "<WINDOW id='w' title='Tool' visible='true'" +
                                        marker + ">" + row.element + "</WINDOW>"
                                  : row.element) +
                        "</SKIN>";
                    const std::string path = WriteUserSkin(editor, "walk.xml", text);
                    editor.SelectSkinFile(path.c_str());
                    driver.Pump();
                    ASSERT_TRUE(editor.GetSkinWidget().IsSkinLoaded(path.c_str(), 1.0));
                }
                bool stepped = false;
                const auto armed = Arm(
                    [&] {
                        stepped = true;
                        Step(wah, step);
                    },
                    row.request);
                if (row.menuLabel)
                    driver.Agent().QueueMenuLabel(row.menuLabel);
                ASSERT_NO_FATAL_FAILURE(Work(editor, inWindow, row.work));
                driver.Pump();
                *armed = false;
                EXPECT_TRUE(stepped);
                driver.Agent().TakeRequests();
                // The restored state's skin is the one shown.
                if (step == EHostStep::kRestoresAnotherSkin && wah && wah->Editor()) {
                    driver.Pump();
                    EXPECT_TRUE(
                        wah->Editor()->GetSkinWidget().IsSkinLoaded(m_otherSkin.c_str(), 1.0));
                }
                wah.reset();
                driver.Pump();
                EXPECT_EQ(TakeMessages(), std::vector<std::string>());
                driver.Agent().Reset();
            }
        }
    }
}

} // namespace SkinActionsHostSteps
