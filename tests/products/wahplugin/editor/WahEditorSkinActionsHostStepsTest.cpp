// A user skin's own actions in the wah, while the host takes the editor away: every action type
// the skin's loader offers (walked from its factories, so that a new type joins the table) sits
// on a button of a user skin; the user clicks it, and inside the dialog, box or menu it shows the
// host reconnects the editor, closes the view, closes the instance in its usual order, or
// deletes the editor. Each run ends without touching anything freed (AddressSanitizer), and an
// editor that stays shows its skin again. Then the same from the other side: every element kind
// the loader registers that runs an action, fired through its input, in the main widget and in a
// skin window.

#include "WahEditorHost.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/ModelTags.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/info/Action.h"
#include "gui/lightwidgets/LightWidget.h"
#include "support/ModalBox.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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
        return "another skin restored from the host's thread";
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
    // loaded (a type that needs attributes of its own refuses the skin, with boxes). The instance
    // chooses the skin before its view opens, as a restored preset does, so that the view never
    // builds the factory skin first: that build is most of a run's time.
    std::unique_ptr<CWahInstance> OpenOnSkin(const std::string& type, bool& loaded) {
        auto wah = std::make_unique<CWahInstance>();
        const std::string skin = WriteSkin(*wah->Editor(), type);
        wah->Editor()->ChangeSkinFile(skin.c_str());
        EXPECT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        loaded = wah->Editor()->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0);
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
            RestoreFromTheHostsThread(*wah);
            break;
        }
    }

    // The state of an instance showing a second user skin ("other.xml"), for the restore step;
    // saved once for the run (the file stays in the run's user folders).
    void SaveStateWithAnotherSkin() {
        if (m_chunk && std::filesystem::exists(m_otherSkin))
            return;
        CWahInstance source;
        ASSERT_EQ(source.OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        Editor& editor = *source.Editor();
        m_otherSkin = (std::filesystem::path(
                           editor.GetGUIConnections().GetTable().dataPaths->GetUserSkinsFolder()) /
                       "other.xml")
                          .lexically_normal()
                          .string();
        std::ofstream(m_otherSkin) << "<SKIN><TEXT value='Other' width='120' height='40'/></SKIN>";
        editor.SelectSkinFile(m_otherSkin.c_str());
        driver.Pump();
        ASSERT_TRUE(editor.GetSkinWidget().IsSkinLoaded(m_otherSkin.c_str(), 1.0));
        std::int32_t count = 0;
        source.Parameters().GetNumberOfChunks(&count);
        ASSERT_GT(count, 0);
        source.Parameters().GetChunkIDFromIndex(count - 1, &m_chunkID);
        std::uint32_t size = 0;
        ASSERT_EQ(source.Parameters().GetChunkSize(m_chunkID, &size), AAX_SUCCESS);
        m_chunk = std::make_unique<AAX_CChunkBuffer>(size);
        m_chunk->Record()->id = m_chunkID;
        ASSERT_EQ(source.Parameters().GetChunk(m_chunkID, m_chunk->Record()), AAX_SUCCESS);
    }

    // The host restores the saved state on a thread of its own while the editor's thread goes
    // on reading its messages (the modal loop of what is up): whatever the restore leaves to the
    // editor's thread runs nested in that loop.
    void RestoreFromTheHostsThread(CWahInstance& wah) {
        ASSERT_NE(m_chunk, nullptr);
        std::atomic<bool> done{false};
        AAX_Result result = AAX_ERROR_NULL_OBJECT;
        std::thread host([&] {
            result =
                wah.Parameters().SetChunk(m_chunkID, m_chunk->Record(), m_chunk->DataCapacity());
            done = true;
        });
        while (!done) {
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        host.join();
        driver.Pump();
        EXPECT_EQ(result, AAX_SUCCESS);
    }

    static inline std::string m_otherSkin;
    static inline std::unique_ptr<AAX_CChunkBuffer> m_chunk;
    static inline AAX_CTypeID m_chunkID = 0;

    // Runs the step once inside the next thing the action shows: a request to the user agent
    // (a system dialog, a menu, a standard box) or, for a box of its own window, the box's modal
    // loop, which the user then closes. Disarmed after the click, the step does nothing more.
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
            Tovik::Testing::CloseFocusedBox();
            // A box the step took away with its owner ends once its loop reads a message, as
            // the user's next input would give it.
            Win::PostMessageW(nullptr, Win::WM_NULL, 0, 0);
        });
        return armed;
    }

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

// What fires actions, walked: every element kind of the skin loader that runs an action on the
// user's input or on the model's own event has a row that fires it, in the skin's main widget and
// in a skin WINDOW. The action shows a file dialog, a message box or a menu; while that is up the
// host does one step, then the user answers. The factory skin's right-click MIDI learn menu is a
// row of its own, through the click.

// How a row makes its element run the action.
enum class EFiring { kClick, kRightClick, kMenuItem, kTimerTick };

struct SFiringRow {
    const char* name;
    // The registered element kinds the row fires through, ';' between them.
    const char* kinds;
    EFiring firing;
    // The row's elements, "$A$" standing for the action's id and "$IMAGE$" for an image file;
    // what the user clicks comes first and covers 200 x 100 from the top left of its window.
    const char* elements;
};

const SFiringRow kFiringRows[] = {
    {"InvisibleActionButton", "INVISIBLE_ACTION_BUTTON", EFiring::kClick,
     "<INVISIBLE_ACTION_BUTTON action_id='$A$' width='200' height='100'/>"},
    {"InvisibleActionButtonRightClick", "INVISIBLE_ACTION_BUTTON", EFiring::kRightClick,
     "<INVISIBLE_ACTION_BUTTON right_click_action_id='$A$' width='200' height='100'/>"},
    {"ImageActionButton", "IMAGE_ACTION_BUTTON", EFiring::kClick,
     "<IMAGE_ACTION_BUTTON action_id='$A$' image='$IMAGE$' image_scaling='8'/>"},
    {"SystemActionButton", "SYSTEM_ACTION_BUTTON", EFiring::kClick,
     "<SYSTEM_ACTION_BUTTON action_id='$A$' width='200' height='100'/>"},
    {"SystemParamCheckbox", "SYSTEM_PARAM_CHECKBOX;ACTION_TRIGGER", EFiring::kClick,
     "<SYSTEM_PARAM_CHECKBOX param_id='p' width='200' height='100'/>"
     "<MODEL><ACTION_TRIGGER event_id='p.value_changed' action_id='$A$'/></MODEL>"},
    {"PopupMenuItem", "POPUP_MENU;MENU_ITEM", EFiring::kMenuItem,
     "<INVISIBLE_ACTION_BUTTON action_id='pm.Popup' width='200' height='100'/>"
     "<POPUP_MENU id='pm'><MENU_ITEM action_id='$A$'/></POPUP_MENU>"},
    {"ActionTriggerRightClick", "ACTION_TRIGGER", EFiring::kRightClick,
     "<TEXT id='e' value='Learn' width='200' height='100' mouse_sensitive='true'/>"
     "<MODEL><ACTION_TRIGGER event_id='e.mouse_down.value_changed' "
     "condition_formula='e.mouse_down==2' action_id='$A$'/></MODEL>"},
    {"ActionTriggerTimerTick", "ACTION_TRIGGER;TIMER", EFiring::kTimerTick,
     "<TEXT value='Tick' width='200' height='100'/>"
     "<MODEL><TIMER id='t' refresh_time_ms='10'/>"
     "<ACTION_TRIGGER event_id='t.elapsed' action_id='$A$'/></MODEL>"},
};

// What the action shows while the host steps.
enum class EShown { kFileDialog, kMessageBox, kMenu };

const char* ShownName(EShown shown) {
    switch (shown) {
    case EShown::kFileDialog:
        return "FileDialog";
    case EShown::kMessageBox:
        return "MessageBox";
    case EShown::kMenu:
        return "Menu";
    }
    return "";
}

const char* ShownAction(EShown shown) {
    switch (shown) {
    case EShown::kFileDialog:
        return "file";
    case EShown::kMessageBox:
        return "box";
    case EShown::kMenu:
        return "m2.Popup";
    }
    return "";
}

// The name the action shows where it is an item of a menu (a menu item shows its action's own
// name): the walk skin names each action so.
const char* ShownActionName(EShown shown) {
    switch (shown) {
    case EShown::kFileDialog:
        return "Open File";
    case EShown::kMessageBox:
        return "Show Box";
    case EShown::kMenu:
        return "Show Menu";
    }
    return "";
}

const char* HostStepShortName(EHostStep step) {
    switch (step) {
    case EHostStep::kReconnects:
        return "Reconnects";
    case EHostStep::kClosesTheView:
        return "ClosesTheView";
    case EHostStep::kClosesTheInstance:
        return "ClosesInTheUsualOrder";
    case EHostStep::kDeletesTheEditor:
        return "DeletesTheEditor";
    case EHostStep::kRestoresAnotherSkin:
        return "RestoresAnotherSkin";
    }
    return "";
}

// One run of the walk: a row (null: the factory skin's learn menu), where its element stands,
// what the action shows and the host's step.
struct SWalkCase {
    const SFiringRow* row = nullptr;
    bool inWindow = false;
    EShown shown = EShown::kMenu;
    EHostStep step = EHostStep::kReconnects;
};

const EHostStep kWalkSteps[] = {EHostStep::kClosesTheInstance, EHostStep::kReconnects,
                                EHostStep::kRestoresAnotherSkin, EHostStep::kDeletesTheEditor};

std::string WalkCaseName(const ::testing::TestParamInfo<SWalkCase>& info);

void PrintTo(const SWalkCase& c, std::ostream* out) {
    *out << WalkCaseName(::testing::TestParamInfo<SWalkCase>(c, 0));
}

std::vector<SWalkCase> WalkCases() {
    std::vector<SWalkCase> cases;
    for (const SFiringRow& row : kFiringRows)
        for (const bool inWindow : {false, true})
            for (const EShown shown : {EShown::kFileDialog, EShown::kMessageBox, EShown::kMenu})
                for (const EHostStep step : kWalkSteps)
                    cases.push_back({&row, inWindow, shown, step});
    for (const EHostStep step : kWalkSteps)
        cases.push_back({nullptr, false, EShown::kMenu, step});
    return cases;
}

std::string WalkCaseName(const ::testing::TestParamInfo<SWalkCase>& info) {
    const SWalkCase& c = info.param;
    if (!c.row)
        return std::string("FactorySkinLearnMenu_") + HostStepShortName(c.step);
    return std::string(c.row->name) + (c.inWindow ? "_InWindow_" : "_InMainWidget_") +
           ShownName(c.shown) + "_" + HostStepShortName(c.step);
}

std::string Replaced(std::string text, const std::string& name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

// An image of the factory skin's buttons (the build stages them beside the skin), for the image
// button's row.
std::string FactoryButtonImage(Editor& editor) {
    const std::filesystem::path skin(static_cast<const char*>(editor.GetGlobalSkinFile()));
    for (std::filesystem::path folder = skin.parent_path();
         !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
        const std::filesystem::path image = folder / "images" / "button_menu.png";
        if (std::filesystem::exists(image))
            return image.string();
    }
    return {};
}

// Runs a function once, when an action begins.
class COnceWhenExecuting final : public Tovik::Core::ICommand {
public:
    // The action's event keeps the listener until it runs, or until the action goes.
    void Listen(const Tovik::DataModel::Objects::IConstAction& action, std::function<void()> run) {
        m_action = &action;
        m_run = std::move(run);
        action.GetExecutingChangedEvent().AppendListener(this);
    }
    void Execute() override {
        if (!m_action || !m_action->IsExecuting())
            return;
        std::exchange(m_action, nullptr)->GetExecutingChangedEvent().RemoveListener(this);
        std::exchange(m_run, {})();
    }

private:
    const Tovik::DataModel::Objects::IConstAction* m_action = nullptr;
    std::function<void()> m_run;
};

// A window and its descendants.
std::vector<Win::HWND> WindowsOf(const Win::CTestDriver& driver, Win::HWND top) {
    std::vector<Win::HWND> windows;
    driver.FindWindow([&](Win::HWND hwnd) {
        if (hwnd == top || Win::IsChild(top, hwnd))
            windows.push_back(hwnd);
        return false;
    });
    return windows;
}

bool Holds(const std::vector<Win::HWND>& windows, Win::HWND hwnd) {
    return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
}

class WahEditorSkinActionsHostStepsWalk : public WahEditorSkinActionsHostSteps,
                                          public ::testing::WithParamInterface<SWalkCase> {
protected:
    // The user skin of the case: the actions that show something, the menu of the one that
    // shows a menu, and the row's elements in the main widget or in a visible WINDOW "Tool".
    std::string WriteWalkSkin(Editor& editor, const SWalkCase& c) {
        m_skin = (std::filesystem::path(
                      editor.GetGUIConnections().GetTable().dataPaths->GetUserSkinsFolder()) /
                  "walk.xml")
                     .lexically_normal()
                     .string();
        const std::string elements =
            Replaced(Replaced(c.row->elements, "$A$", ShownAction(c.shown)), "$IMAGE$",
                     FactoryButtonImage(editor));
        std::ofstream(m_skin)
            << "<SKIN><MODEL><PARAM id='p' max='1'/><PARAM id='q' max='1' default='0.5'/>"
               "<STRING id='path'/>"
               "<ACTION type='DisplayFileOpenDialog' id='file' name='"
            << ShownActionName(EShown::kFileDialog)
            << "' file_path_string_id='path'/>"
               "<ACTION type='DisplayMessageBox' id='box' name='"
            << ShownActionName(EShown::kMessageBox)
            << "' title='Wait' message='Hold on'/>"
               "</MODEL>"
            << (c.inWindow ? "<TEXT value='Main' width='200' height='100'/>"
                             "<WINDOW id='tool' visible='true' title='Tool' width='200' "
                             "height='100'>" +
                                 elements + "</WINDOW>"
                           : elements)
            << "<POPUP_MENU id='m2' name='" << ShownActionName(EShown::kMenu)
            << "'><MENU_ITEM action_id='q.ResetValue'/>"
               "</POPUP_MENU></SKIN>";
        return m_skin;
    }

    // Where the row's element takes the user's input.
    Win::HWND Target(Editor& editor, bool inWindow) {
        return inWindow ? driver.FindWindowByTitle("Tool") : editor.GetWindowHandle();
    }

    // The factory skin's first parameter value text whose right click asks for a menu, with
    // its middle; the right click's menu dismissed.
    Tovik::GUI::ILightWidget* LearnMenuText(Editor& editor) {
        for (auto* text :
             WahEditorWidgets<Tovik::DataModel::GUIWidgets::CGUIParamTextWidget>(editor)) {
            driver.Agent().Reset();
            driver.AdvanceTime(1000);
            driver.Click(editor.GetWindowHandle(), MiddleOf(*text),
                         Win::CTestDriver::EButton::Right);
            driver.Pump();
            const auto requests = driver.Agent().TakeRequests();
            if (requests.size() == 1 && requests[0].kind == Win::SAgentRequest::EKind::Menu)
                return text;
        }
        return nullptr;
    }

    static Win::POINT MiddleOf(const Tovik::GUI::ILightWidget& widget) {
        const auto corner = widget.GetPositionInHost();
        return {static_cast<int>(corner.x + widget.GetSize().width / 2),
                static_cast<int>(corner.y + widget.GetSize().height / 2)};
    }
};

// Each element that fires an action, fired through its input, with a file dialog, a message box
// or a menu up while the host closes the instance in its usual order, reconnects the editor,
// restores a state with another skin from its own thread, or deletes the editor: the run ends
// without touching anything freed (AddressSanitizer), the dialog is answered, no box says
// anything but the action's own, an editor that stays shows its skin and a closed one leaves no
// window of its skin behind.
TEST_P(WahEditorSkinActionsHostStepsWalk,
       EveryElementThatFiresAnActionEndsCleanlyWhateverTheHostDoes) {
    const SWalkCase& c = GetParam();
    if (c.step == EHostStep::kRestoresAnotherSkin) {
        ASSERT_NO_FATAL_FAILURE(SaveStateWithAnotherSkin());
    }

    // Outlives the instance, whose action may hold it.
    COnceWhenExecuting whenTheItemRuns;
    auto wah = std::make_unique<CWahInstance>();
    Editor& editor = *wah->Editor();
    // A row's instance chooses its user skin before the view opens, as a restored preset does:
    // the view then builds that skin alone, without the factory skin first (most of a run's
    // time).
    const std::string skin = c.row ? WriteWalkSkin(editor, c) : std::string();
    if (c.row)
        editor.ChangeSkinFile(skin.c_str());
    ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    Tovik::GUI::ILightWidget* learnText = nullptr;
    if (c.row) {
        ASSERT_TRUE(editor.GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0))
            << ::testing::PrintToString(TakeMessages());
        if (c.inWindow) {
            ASSERT_NE(Target(editor, true), nullptr);
        }
    } else {
        learnText = LearnMenuText(editor);
        ASSERT_NE(learnText, nullptr);
    }
    driver.Agent().Reset();

    // The answers: the row's menu item first, then what the action shows.
    const bool viaMenu = c.row && c.row->firing == EFiring::kMenuItem;
    if (viaMenu)
        driver.Agent().QueueMenuLabel(ShownActionName(c.shown));
    if (c.row && c.shown == EShown::kFileDialog)
        driver.Agent().QueueFile(m_skin);
    if (c.row && c.shown == EShown::kMenu)
        driver.Agent().QueueMenuLabel("Reset");

    // Where the menus come from, while their windows are there.
    const std::vector<Win::HWND> mainWindows = WindowsOf(driver, editor.GetWindowHandle());
    const std::vector<Win::HWND> rowWindows =
        c.row && c.inWindow ? WindowsOf(driver, Target(editor, true)) : mainWindows;

    bool stepped = false;
    // The action's own box is a window of its own, up when the step runs; a menu up then is
    // seen as well, as it never reaches the user when the step takes its owner away.
    bool boxUp = false;
    std::vector<Win::SAgentRequest> came;
    const auto step = [&] {
        stepped = true;
        boxUp = driver.FindWindowByTitle("Wait") != nullptr;
        if (auto menu = driver.OpenMenu())
            came.push_back(std::move(*menu));
        Step(wah, c.step);
    };
    // Through a menu item, the step waits for the item's action: the row's menu is answered
    // first, and the step runs inside what the action shows.
    std::shared_ptr<bool> armed;
    if (viaMenu) {
        const auto* action = editor.GetSkinWidget()
                                 .GetSkinData()
                                 .GetModel()
                                 .GetObjects()
                                 .GetTypedObject<Tovik::DataModel::Objects::IConstAction>(
                                     ShownAction(c.shown), false);
        ASSERT_NE(action, nullptr);
        whenTheItemRuns.Listen(*action, [&] { armed = Arm(step); });
    } else {
        armed = Arm(step);
    }
    if (!c.row) {
        driver.AdvanceTime(1000);
        driver.Click(editor.GetWindowHandle(), MiddleOf(*learnText),
                     Win::CTestDriver::EButton::Right);
    } else if (c.row->firing == EFiring::kTimerTick) {
        driver.RunFor(15);
    } else {
        driver.AdvanceTime(1000);
        driver.Click(Target(editor, c.inWindow), {30, 30},
                     c.row->firing == EFiring::kRightClick ? Win::CTestDriver::EButton::Right
                                                           : Win::CTestDriver::EButton::Left);
    }
    driver.Pump();
    if (armed)
        *armed = false;
    EXPECT_TRUE(stepped);

    // What the row's action shows came, not something else up in its place (the editor's own
    // menu on a right click that reached no element); nothing told but the action's own box.
    // Each menu comes from the window its popup stands in: the row's from the row's window, the
    // action's from the main widget.
    bool ownCame = c.shown == EShown::kMessageBox && boxUp;
    std::string seen; // what came, for the failure's message
    for (auto& request : driver.Agent().TakeRequests())
        came.push_back(std::move(request));
    for (const auto& request : came) {
        seen += " " + std::to_string(static_cast<int>(request.kind));
        for (const auto& item : request.menu.Items())
            seen += ":" + item.label;
        if (!c.row)
            continue;
        switch (request.kind) {
        case Win::SAgentRequest::EKind::MessageBox:
            EXPECT_EQ(request.messageBox.text, "Hold on") << request.messageBox.caption;
            ownCame =
                ownCame || (c.shown == EShown::kMessageBox && request.messageBox.text == "Hold on");
            break;
        case Win::SAgentRequest::EKind::File:
            ownCame = ownCame || c.shown == EShown::kFileDialog;
            break;
        case Win::SAgentRequest::EKind::Menu: {
            const bool rowMenu = viaMenu && !request.menu.PathOf(ShownActionName(c.shown)).empty();
            const bool resetMenu =
                c.shown == EShown::kMenu && !request.menu.PathOf("Reset").empty();
            EXPECT_TRUE(rowMenu || resetMenu) << "a menu of no row came:" << seen;
            if (rowMenu) {
                EXPECT_TRUE(Holds(rowWindows, request.owner))
                    << "the row's menu came from elsewhere";
            }
            if (resetMenu) {
                EXPECT_TRUE(Holds(mainWindows, request.owner) &&
                            (!c.inWindow || !Holds(rowWindows, request.owner)))
                    << "the action's menu came from elsewhere";
            }
            ownCame = ownCame || resetMenu;
            break;
        }
        default:
            break;
        }
    }
    if (c.row) {
        EXPECT_TRUE(ownCame) << "the row's own " << ShownName(c.shown)
                             << " never came; came:" << seen;
    }

    const bool stays =
        c.step == EHostStep::kReconnects || c.step == EHostStep::kRestoresAnotherSkin;
    if (stays) {
        ASSERT_TRUE(wah && wah->Editor());
        ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        EXPECT_TRUE(wah->Editor()->GetSkinWidget().IsAlive());
        if (c.step == EHostStep::kRestoresAnotherSkin) {
            EXPECT_TRUE(wah->Editor()->GetSkinWidget().IsSkinLoaded(m_otherSkin.c_str(), 1.0));
        }
    } else {
        EXPECT_EQ(driver.FindWindowByTitle("Tool"), nullptr);
    }
    wah.reset();
    driver.Pump();
    EXPECT_EQ(driver.FindWindowByTitle("Tool"), nullptr);
    driver.Agent().Reset();
}

// The element kinds that run an action, found from the loader itself: every kind it registers
// (the widget elements and the model's), each given an action it should run that does not
// exist, alone and inside a popup menu. A kind that looks the action up says so; each such kind
// needs a row of the walk.
TEST_F(WahEditorSkinActionsHostSteps, EveryRegisteredKindThatFiresAnActionHasAWalkRow) {
    std::vector<std::string> kinds =
        Tovik::AppEngine::CSkinUIElementsHandler::RegisteredElementTags();
    const std::size_t widgetKinds = kinds.size();
    ASSERT_GT(widgetKinds, 0u);
    for (int i = 0; i < Tovik::AppEngine::kModelElementCount; ++i)
        kinds.emplace_back(Tovik::AppEngine::kModelTags[i]);

    auto wah = std::make_unique<CWahInstance>();
    ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    Editor& editor = *wah->Editor();
    m_skin = (std::filesystem::path(
                  editor.GetGUIConnections().GetTable().dataPaths->GetUserSkinsFolder()) /
              "probe.xml")
                 .lexically_normal()
                 .string();
    // One skin per place (the model, the main widget, a popup menu), every kind of the place in
    // it, each naming an action of its own that does not exist; the load reports each kind that
    // looks its action up.
    const auto element = [](const std::string& kind) {
        const std::string missing = "no.such." + kind;
        return "<" + kind + " action_id='" + missing + "' right_click_action_id='" + missing +
               "' action='" + missing +
               "' event_id='p.value_changed' param_id='p' from='p' to='p' id1='p' id2='p' "
               "type='DisplayMessageBox'/>";
    };
    // A model element that fails stops the model's links: the attributes let every model kind
    // build (an action needs a type).
    std::string modelKinds, widgets;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        (i < widgetKinds ? widgets : modelKinds) += element(kinds[i]);
    const std::string bodies[] = {"<MODEL>" + modelKinds + "</MODEL>", widgets,
                                  "<POPUP_MENU id='pm'>" + widgets + "</POPUP_MENU>"};
    std::string reported;
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
        // A file of its own each, as the skin shown picked again loads nothing.
        const std::string path = m_skin + std::to_string(i);
        std::ofstream(path) << "<SKIN><MODEL><PARAM id='p' max='1'/></MODEL>" << bodies[i]
                            << "</SKIN>";
        editor.SelectSkinFile(path.c_str());
        driver.Pump();
        std::filesystem::remove(path);
        for (const std::string& message : TakeMessages())
            reported += message + "\n";
        driver.Agent().Reset();
    }
    std::vector<std::string> firing;
    for (const std::string& kind : kinds)
        if (reported.find("no.such." + kind + ":") != std::string::npos)
            firing.push_back(kind);
    SCOPED_TRACE("found firing: " + ::testing::PrintToString(firing));
    // The kinds the walk knows to fire actions are found so.
    for (const char* known :
         {"INVISIBLE_ACTION_BUTTON", "SYSTEM_ACTION_BUTTON", "MENU_ITEM", "ACTION_TRIGGER"})
        EXPECT_NE(std::find(firing.begin(), firing.end(), known), firing.end()) << known;
    for (const std::string& kind : firing) {
        bool walked = false;
        for (const SFiringRow& row : kFiringRows)
            walked = walked || (";" + std::string(row.kinds) + ";").find(";" + kind + ";") !=
                                   std::string::npos;
        EXPECT_TRUE(walked) << kind << " runs actions and has no row in the walk";
    }
    // And every row walks registered kinds.
    for (const SFiringRow& row : kFiringRows) {
        std::string list = row.kinds;
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(';', start), list.size());
            const std::string kind = list.substr(start, end - start);
            EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
            start = end + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WahEditorSkinActionsHostStepsWalk, ::testing::ValuesIn(WalkCases()),
                         WalkCaseName);

} // namespace SkinActionsHostSteps
