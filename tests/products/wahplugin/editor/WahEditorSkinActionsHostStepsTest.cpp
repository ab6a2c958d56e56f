// A user skin's own actions in the wah, while the host takes the editor away: every action type
// the skin's loader offers (walked from its factories, so that a new type joins the table) sits
// on a button of a user skin; the user clicks it, and inside the dialog, box or menu it shows the
// host reconnects the editor, closes the view, closes the instance in its usual order, or
// deletes the editor. Each run ends without touching anything freed (AddressSanitizer), and an
// editor that stays shows its skin again.

#include "WahEditorHost.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/info/Action.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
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

enum class EHostStep { kReconnects, kClosesTheView, kClosesTheInstance, kDeletesTheEditor };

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
    }
    return "";
}

class WahEditorSkinActionsHostSteps : public CWahEditorTest {
protected:
    ~WahEditorSkinActionsHostSteps() override { std::filesystem::remove(m_skin); }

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
        }
    }

    // Runs the step once inside the next thing the action shows: a request to the user agent
    // (a system dialog, a menu, a standard box) or, for a box of its own window, the box's modal
    // loop, which the user then closes. Disarmed after the click, the step does nothing more.
    std::shared_ptr<bool> Arm(std::function<void()> step) {
        auto armed = std::make_shared<bool>(true);
        auto once = std::make_shared<std::function<void()>>(std::move(step));
        driver.OnRequest(0, [armed, once] {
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

private:
    std::string m_skin;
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

} // namespace SkinActionsHostSteps
