// The factory default skin in the plug-in editor over the wah's own objects (no stand-ins): it
// loads silently with its preset bar linked to the editor's names, a right click on a
// parameter's value opens that parameter's MIDI learn menu, and one on the bare background the
// editor's main menu.

#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../gui/GuiTestSupport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUIStringViewers.h"
#include "datamodel/info/Action.h"
#include "gui/lightwidgets/LightWidget.h"
#include "products/wah/WahProduct.h"
#include "win/ScriptedAgent.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace DefaultSkinEditorTest {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using Tovik::GUI::ILightWidget;

// Every light widget of the type under the root, depth first.
template <class T>
void FindEditorSkinWidgets(ILightWidget& root, std::vector<T*>& found) {
    if (auto* typed = dynamic_cast<T*>(&root))
        found.push_back(typed);
    std::unique_ptr<Tovik::Containers::IIterator<ILightWidget>> it(root.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        FindEditorSkinWidgets(*it->GetCurrent(), found);
}

// A menu as its items' labels ("-" a separator, "~" after a disabled item).
std::string DescribeEditorSkinMenu(const std::vector<Win::SMenuItemView>& items) {
    std::string text;
    for (const Win::SMenuItemView& item : items)
        text += (text.empty() ? "" : "|") +
                (item.separator ? std::string("-") : item.label + (item.enabled ? "" : "~"));
    return text;
}

// The wah's instance and its editor, opened on the factory skin in a window of the test. The
// skin is staged with its images by the build, which the ThreadSanitizer build does not do.
class CDefaultSkinEditor : public GuiTest::CFixture {
protected:
    void SetUp() override {
#ifndef TOVIK_RESOURCES_BINARY_DIR
        GTEST_SKIP() << "the factory skins are not staged in this build";
#endif
    }
    CDefaultSkinEditor() {
        host.Init();
        connections = host.internals->GetGUIConnections(host.params.get(), nullptr);
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 900, 700);
        editor = std::make_unique<Plugin::CAudioPluginSkinGUI>();
        editor->SetGUIConnections(&connections);
#ifdef TOVIK_RESOURCES_BINARY_DIR
        editor->ChangeSkinFile(
            (std::string(TOVIK_RESOURCES_BINARY_DIR) + "/Skins/default.xml").c_str());
#endif
    }
    ~CDefaultSkinEditor() override {
        editor.reset();
        Win::DestroyWindow(top);
    }

    // Opens the editor; the requests the load made of the user (message boxes) as their texts.
    std::vector<std::string> Open() {
        EXPECT_TRUE(editor->Open(top));
        driver.Pump();
        std::vector<std::string> shown;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests())
            shown.push_back(request.messageBox.caption + ": " + request.messageBox.text);
        return shown;
    }
    ILightWidget& Root() {
        return *editor->GetSkinWidget().GetLightWidget();
    }
    Tovik::Runtime::IDynamicObject* Object(const std::string& name) {
        return editor->GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject(
            name.c_str());
    }
    // Right-clicks at the point of the skin's window; the menus shown meanwhile, dismissed.
    std::vector<std::string> MenusOfRightClickAt(Win::POINT point) {
        driver.Agent().QueueMenuDismiss();
        driver.AdvanceTime(1000); // no double click
        driver.Click(editor->GetWindowHandle(), point, Win::CTestDriver::EButton::Right);
        driver.Pump();
        std::vector<std::string> menus;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests())
            menus.push_back(request.kind == Win::SAgentRequest::EKind::Menu
                                ? DescribeEditorSkinMenu(request.menu.Items())
                                : "box: " + request.messageBox.text);
        return menus;
    }

    Tovik::Testing::CPluginTestHost host{{}, Tovik::Products::Wah::CreateFilter()};
    Plugin::CGUIConnections connections;
    Win::HWND top = nullptr;
    std::unique_ptr<Plugin::CAudioPluginSkinGUI> editor;
};

TEST_F(CDefaultSkinEditor, LoadsSilentlyWithThePresetBarLinkedToTheEditorsNames) {
    ASSERT_EQ(Open(), std::vector<std::string>());
    ASSERT_TRUE(editor->GetSkinWidget().IsAlive());
    for (const char* name :
         {"current_preset.name", "current_preset.modified", "PreviousPreset", "NextPreset",
          "OpenPresetsMenu", "SaveCurrentPreset", "SaveCurrentPreset.enabled", "Undo",
          "Undo.enabled", "Redo", "Redo.enabled", "OpenMenu"})
        EXPECT_NE(Object(name), nullptr) << name;
    // Every parameter of the wah and its master bypass has its MIDI learn menu.
    const int inputs = host.params->GetCount();
    EXPECT_EQ(inputs, 23);
    for (int i = 0; i < inputs; ++i) {
        const std::string name = "Show_dsp.input" + std::to_string(i) + "_ControlSetup";
        EXPECT_NE(Object(name), nullptr) << name;
    }

    // The name shown is the editor's, and each button runs the editor's action of its name.
    std::vector<Tovik::DataModel::GUIWidgets::CGUIStringViewer*> names;
    FindEditorSkinWidgets(Root(), names);
    ASSERT_EQ(names.size(), 1u);
    auto* current = Tovik::Runtime::QueryInterface<Tovik::DataModel::IConstCaptureString>(
        *Object("current_preset.name"));
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(names[0]->GetViewer().GetValue(), current->GetValue());
    std::vector<Tovik::DataModel::GUIWidgets::CGUIImageActionButton*> buttons;
    FindEditorSkinWidgets(Root(), buttons);
    EXPECT_EQ(buttons.size(), 7u);
    // Undo is disabled with nothing done: its button is, and the skin dims it.
    auto* undo =
        Tovik::Runtime::QueryInterface<Tovik::DataModel::Objects::IConstAction>(*Object("Undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->IsEnabled());
    auto* undoOpacity = Tovik::Runtime::QueryInterface<Tovik::DataModel::IConstCaptureParam>(
        *Object("history_undo.opacity"));
    ASSERT_NE(undoOpacity, nullptr);
    EXPECT_NEAR(undoOpacity->GetValue(), 0.4, 1e-6);
}

TEST_F(CDefaultSkinEditor,
       ARightClickOpensTheParametersSetupMenuOnItsValueAndTheMainMenuElsewhere) {
    ASSERT_EQ(Open(), std::vector<std::string>());
    // "Lo Freq" (plug-in parameter 9): its value text.
    auto* loFreq =
        Tovik::Runtime::QueryInterface<Tovik::DataModel::IConstCaptureParam>(*Object("dsp.input9"));
    ASSERT_NE(loFreq, nullptr);
    std::vector<Tovik::DataModel::GUIWidgets::CGUIParamTextWidget*> values;
    FindEditorSkinWidgets(Root(), values);
    ILightWidget* value = nullptr;
    for (auto* each : values)
        if (each->GetViewer().GetParam() == loFreq)
            value = each;
    ASSERT_NE(value, nullptr);
    const auto corner = value->GetPositionInHost();
    const Win::POINT middle{static_cast<int>(corner.x + value->GetSize().width / 2),
                            static_cast<int>(corner.y + value->GetSize().height / 2)};
    EXPECT_EQ(MenusOfRightClickAt(middle),
              std::vector<std::string>{"MIDI Learn Once|MIDI Learn|MIDI Unlearn|-|Enable "
                                       "Automation~|Control Settings...|All Controls Settings..."});

    // The window's margin is the skin's bare background: the editor's fallback opens its menu.
    const std::vector<std::string> menus = MenusOfRightClickAt({2, 2});
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].find("About"), std::string::npos) << menus[0];
}

} // namespace DefaultSkinEditorTest
