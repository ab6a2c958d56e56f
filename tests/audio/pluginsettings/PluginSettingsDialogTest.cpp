#include "audio/pluginsettings/dialogs/PluginSettingsDialog.h"

#include "core/Collection.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureText.h"
#include "gui/GUIUtilities.h"
#include "gui/GuiTestSupport.h"
#include "gui/windows/Cursor.h"
#include "serialization/MemDataObject.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace PluginSettingsDialogTest {

namespace Win = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CMIDICCSetting;
using Tovik::Audio::Plugin::CMIDICCSettingsPane;
using Tovik::Audio::Plugin::CPluginSettingsDialog;
using Tovik::Audio::Plugin::IMIDICCSetting;
using Tovik::Audio::Plugin::IMIDICCSettings;
using Tovik::DataModel::IConstCaptureParam;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::Serialization::CMemDataObject;

using CSettingsDialogRecords =
    Tovik::CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, IMIDICCSettings>;

class CSettingsDialogParams : public CMIDICCSettingsPane::IParams {
public:
    using CMIDICCSettingsPane::IParams::GetItem;
    int GetCount() const override { return static_cast<int>(items.size()); }
    const IConstCaptureParam* GetItem(int index) const override {
        return index >= 0 && index < GetCount() ? items[index].get() : nullptr;
    }
    std::vector<std::unique_ptr<CCaptureParam>> items;
};

// Sees the cursor while the dialog builds its content, and can take the content widget away
// when its creation event arrives.
class CProbedSettingsDialog : public CPluginSettingsDialog {
public:
    using CPluginSettingsDialog::CPluginSettingsDialog;
    bool OnCreate(const Tovik::GUI::IWindowCreateEvent& event) override {
        if (dropContent)
            SetContentWidget(nullptr, false);
        creating = true;
        const bool created = CPluginSettingsDialog::OnCreate(event);
        creating = false;
        return created;
    }
    Tovik::GUI::IWidget* GetContentWidget() const override {
        if (creating)
            cursorWhileCreating = Tovik::GUI::GetCurrentCursor();
        return CPluginSettingsDialog::GetContentWidget();
    }

    bool dropContent = false;
    bool creating = false;
    mutable Win::HCURSOR cursorWhileCreating = nullptr;
};

// Which values a form hands over: a refresh rate or not, the skin choice, how many input and
// output records (and parameters).
struct SSettingsDialogForm {
    bool refreshRate;
    bool skinChoice;
    int inputs;
    int outputs;
};

constexpr SSettingsDialogForm kPresetForm{false, true, 2, 2};
constexpr SSettingsDialogForm kGlobalForm{true, true, 2, 2};

// Every field of a record, comparable.
inline auto SettingsDialogRecordFields(const IMIDICCSetting& setting) {
    const auto r = setting.GetRecord();
    return std::make_tuple(r.midiEnabled, r.automationEnabled, r.type, r.channel, r.number,
                           static_cast<int>(r.curve), r.min, r.max);
}

// The editor's window and the copies an opener hands the dialog; the dialog is made over them
// for a form, owned by the test window.
class PluginSettingsDialogs : public GuiTest::CFixture {
protected:
    PluginSettingsDialogs() {
        owner =
            GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 1000, 800);
    }
    ~PluginSettingsDialogs() override {
        dialog.reset();
        Win::DestroyWindow(owner);
    }

    CProbedSettingsDialog& Make(const SSettingsDialogForm& form) {
        dialog.reset();
        inputParams = MakeParams(form.inputs);
        outputParams = MakeParams(form.outputs);
        inputs = std::make_unique<CSettingsDialogRecords>(form.inputs);
        outputs = std::make_unique<CSettingsDialogRecords>(form.outputs);
        for (int i = 0; i < form.inputs; ++i)
            inputs->GetItem(i)->SetNumber(10 + i);
        for (int i = 0; i < form.outputs; ++i)
            outputs->GetItem(i)->SetChannel(3);
        const bool preset = !form.refreshRate;
        dialog = std::make_unique<CProbedSettingsDialog>(
            &message, skinFile, inputParams.get(), inputs.get(), outputParams.get(), outputs.get(),
            form.refreshRate ? &refreshRate : nullptr, preset ? &useGlobalSkin : nullptr,
            preset ? &inputUsesGlobal : nullptr, preset ? &outputUsesGlobal : nullptr, &sendMIDI);
        dialog->EnableSkinChoice(form.skinChoice);
        return *dialog;
    }
    // Made and created as the editor does, before any remembered state or requested tab.
    CProbedSettingsDialog& Open(const SSettingsDialogForm& form) {
        Make(form);
        dialog->SetVisible(false);
        EXPECT_TRUE(dialog->Create(owner));
        dialog->SetTitle("Wah Current Preset Settings");
        dialog->SetVisible(true);
        driver.Pump();
        return *dialog;
    }
    // Runs the dialog modally with the step queued for its loop; the step ends by waking it.
    bool Run(std::function<void()> step) {
        driver.OnIdle([this, step] {
            step();
            Win::PostMessageW(owner, Win::WM_NULL, 0, 0);
        });
        return dialog->ShowModal();
    }
    // The remembered state as the editor keeps it: cleared, then written.
    void Remember(CMemDataObject& state) {
        state.Clear();
        EXPECT_TRUE(dialog->Serialize(state));
    }

    int Selected() { return dialog->GetTabWidget().GetCurrentIndex(); }
    Win::HWND Tabs() { return dialog->GetTabWidget().GetHandle(); }
    // The tabs present, by caption, in order: each one clicked in turn selects its position and
    // shows its page.
    std::vector<std::string> Captions() {
        const std::pair<const char*, Tovik::GUI::CWidget*> pages[] = {
            {"General", &dialog->GetGeneralPane()},
            {"Control Input", &dialog->GetInputPane()},
            {"Control Output", &dialog->GetOutputPane()}};
        std::vector<std::pair<int, std::string>> found;
        for (const auto& [caption, page] : pages) {
            if (!driver.ClickTab(Tabs(), caption))
                continue;
            found.emplace_back(Selected(), caption);
            EXPECT_TRUE(Win::IsWindowVisible(page->GetHandle())) << caption;
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> captions;
        for (const auto& [index, caption] : found)
            captions.push_back(caption);
        EXPECT_EQ(static_cast<int>(captions.size()), dialog->GetTabWidget().GetTabCount());
        return captions;
    }
    std::vector<decltype(SettingsDialogRecordFields(std::declval<IMIDICCSetting&>()))>
    AllRecords() {
        std::vector<decltype(SettingsDialogRecordFields(std::declval<IMIDICCSetting&>()))> all;
        for (IMIDICCSettings* list : {inputs.get(), outputs.get()})
            for (int i = 0; i < list->GetCount(); ++i)
                all.push_back(SettingsDialogRecordFields(*list->GetItem(i)));
        return all;
    }

    static std::unique_ptr<CSettingsDialogParams> MakeParams(int count) {
        auto params = std::make_unique<CSettingsDialogParams>();
        for (int i = 0; i < count; ++i) {
            auto* param = new CCaptureParam();
            param->m_info.SetName(("P" + std::to_string(i)).c_str());
            param->m_info.SetType(2);
            param->m_info.SetMin(0.0);
            param->m_info.SetMax(1.0);
            params->items.emplace_back(param);
        }
        return params;
    }

    Win::HWND owner = nullptr;
    Tovik::Audio::Plugin::CMIDICCMessage message;
    Tovik::DataModel::CCaptureText skinFile{"/skins/wah.xml"};
    CPluginSettingsDialog::CRefreshRateValue refreshRate;
    CPluginSettingsDialog::CSwitchValue useGlobalSkin;
    CPluginSettingsDialog::CSwitchValue inputUsesGlobal;
    CPluginSettingsDialog::CSwitchValue outputUsesGlobal;
    CPluginSettingsDialog::CSwitchValue sendMIDI;
    std::unique_ptr<CSettingsDialogParams> inputParams;
    std::unique_ptr<CSettingsDialogParams> outputParams;
    std::unique_ptr<CSettingsDialogRecords> inputs;
    std::unique_ptr<CSettingsDialogRecords> outputs;
    std::unique_ptr<CProbedSettingsDialog> dialog;
};

// A tab exists only when it has something to edit, and the logical tab numbers the editor's
// menus ask for land on the tab of that name wherever it sits; a request for a tab the form
// lacks leaves the selection (from the first tab). -1: stays on the first tab.
TEST_F(PluginSettingsDialogs, TheFormDecidesTheTabsAndRequestsFindTheirTab) {
    const struct {
        SSettingsDialogForm form;
        std::vector<std::string> captions;
        int forInput;
        int forOutput;
    } cases[] = {
        {{true, true, 2, 2}, {"General", "Control Input", "Control Output"}, 1, 2},
        // The global form keeps "General" for its refresh rate without the skin choice; a
        // plug-in without output parameters has no "Control Output".
        {{true, false, 2, 0}, {"General", "Control Input"}, 1, -1},
        {{false, false, 2, 2}, {"Control Input", "Control Output"}, 0, 1},
        {{false, true, 2, 2}, {"General", "Control Input", "Control Output"}, 1, 2},
        {{false, true, 0, 2}, {"General", "Control Output"}, -1, 1},
        {{false, false, 0, 2}, {"Control Output"}, -1, 0},
        {{false, false, 0, 0}, {}, -1, -1},
    };
    for (const auto& [form, captions, forInput, forOutput] : cases) {
        const std::string name = std::to_string(form.refreshRate) +
                                 std::to_string(form.skinChoice) + std::to_string(form.inputs) +
                                 std::to_string(form.outputs);
        Open(form);
        const int first = captions.empty() ? -1 : 0;
        EXPECT_EQ(Selected(), first) << name;
        for (const auto& [request, expected] : {std::pair{1, forInput}, std::pair{2, forOutput}}) {
            dialog->GetTabWidget().SetCurrentIndex(0);
            dialog->SelectTab(request);
            EXPECT_EQ(Selected(), expected < 0 ? first : expected) << name << " tab " << request;
        }
        dialog->GetTabWidget().SetCurrentIndex(0);
        dialog->SelectTab(-1);
        dialog->SelectTab(3);
        EXPECT_EQ(Selected(), first) << name;
        EXPECT_EQ(Captions(), captions) << name;
        dialog->DestroySystemObject();
        EXPECT_EQ(dialog->GetTabWidget().GetTabCount(), 0) << name;
    }
}

// "Ok" answers true; "Cancel", Escape and the close box false. Opening and closing writes
// nothing into the copies, and the owner is enabled again.
TEST_F(PluginSettingsDialogs, OnlyOkAnswersTrueAndClosingTouchesNoValue) {
    const struct {
        const char* how;
        std::function<void()> close;
        bool answer;
    } cases[] = {
        {"Ok",
         [this] {
             driver.Click(dialog->GetOkButton().GetHandle(), {5, 5});
         },
         true},
        {"Cancel",
         [this] {
             driver.Click(dialog->GetCancelButton().GetHandle(), {5, 5});
         },
         false},
        {"Escape",
         [this] {
             driver.Activate(dialog->GetHandle());
             Win::SetFocus(dialog->GetOkButton().GetHandle());
             driver.PressKey(Win::VK_ESCAPE);
         },
         false},
        {"close box", [this] { driver.CloseByUser(dialog->GetHandle()); }, false},
    };
    for (const auto& test : cases) {
        const char* how = test.how;
        const std::function<void()>& close = test.close;
        Open(kPresetForm);
        useGlobalSkin.SetValue(true);
        inputUsesGlobal.SetValue(false);
        outputUsesGlobal.SetValue(true);
        sendMIDI.SetValue(true);
        const auto records = AllRecords();
        bool ownerDisabled = false;
        EXPECT_EQ(Run([&] {
                      ownerDisabled = !Win::IsWindowEnabled(owner);
                      ASSERT_TRUE(driver.ClickTab(Tabs(), "Control Output"));
                      close();
                  }),
                  test.answer)
            << how;
        EXPECT_TRUE(ownerDisabled) << how;
        EXPECT_TRUE(Win::IsWindowEnabled(owner)) << how;
        EXPECT_FALSE(dialog->IsCreated()) << how;
        EXPECT_EQ(AllRecords(), records) << how;
        EXPECT_STREQ(skinFile.GetValue(), "/skins/wah.xml") << how;
        EXPECT_TRUE(useGlobalSkin.GetValue() && !inputUsesGlobal.GetValue() &&
                    outputUsesGlobal.GetValue() && sendMIDI.GetValue())
            << how;
    }
}

// Each form reopens on the tab it was closed on, whatever closed it; a menu's request overrides
// the remembered tab; the state is "v" 0 and the tab widget's own index.
TEST_F(PluginSettingsDialogs, EachFormReopensOnItsRememberedTab) {
    CMemDataObject presetState;
    CMemDataObject globalState;

    Open(kPresetForm);
    EXPECT_FALSE(dialog->DeSerialize(presetState));
    EXPECT_FALSE(Run([&] {
        ASSERT_TRUE(driver.ClickTab(Tabs(), "Control Output"));
        driver.CloseByUser(dialog->GetHandle());
    }));
    Remember(presetState);
    int value = -1;
    EXPECT_TRUE(presetState.ReadInt("v", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(presetState.ReadInt("tab", value));
    EXPECT_EQ(value, 2);

    Open(kGlobalForm);
    EXPECT_FALSE(dialog->DeSerialize(globalState));
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(Run([&] {
        ASSERT_TRUE(driver.ClickTab(Tabs(), "Control Input"));
        driver.Click(dialog->GetOkButton().GetHandle(), {5, 5});
    }));
    Remember(globalState);

    Open(kPresetForm);
    EXPECT_TRUE(dialog->DeSerialize(presetState));
    EXPECT_EQ(Selected(), 2);
    Open(kGlobalForm);
    EXPECT_TRUE(dialog->DeSerialize(globalState));
    EXPECT_EQ(Selected(), 1);

    // The "Control Input" menu item over a remembered "Control Output".
    Open(kPresetForm);
    EXPECT_TRUE(dialog->DeSerialize(presetState));
    dialog->SelectTab(1);
    EXPECT_EQ(Selected(), 1);
}

// A state without "tab", or one whose "tab" is beyond this form's tabs (remembered from a form
// with more), keeps the first tab.
TEST_F(PluginSettingsDialogs, AnIncompleteOrStaleStateKeepsTheFirstTab) {
    CMemDataObject withoutTab;
    withoutTab.WriteInt("v", 0);
    CMemDataObject beyond;
    beyond.WriteInt("v", 0);
    beyond.WriteInt("tab", 2);
    Open({false, false, 2, 0});
    EXPECT_FALSE(dialog->DeSerialize(withoutTab));
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(dialog->DeSerialize(beyond));
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(Win::IsWindowVisible(dialog->GetInputPane().GetHandle()));
}

// The column: the tab widget 750 x 540 inside margins of 4, its pages 735 x 510 at (5, 24), and
// below it, 4 further, the buttons' row (margins 2, spacing 5) against the right edge; the
// window's client area is the column's size. The busy cursor shows while the content is built,
// and the previous one is back after.
TEST_F(PluginSettingsDialogs, TheLayoutPlacesTabsPagesAndButtonsAndTheCursorComesBack) {
    const Win::HCURSOR arrow = Tovik::GUI::LoadStandardCursor(0);
    Tovik::GUI::SetMouseCursor(arrow);
    Open(kGlobalForm);
    EXPECT_EQ(dialog->cursorWhileCreating, Tovik::GUI::LoadStandardCursor(11));
    EXPECT_EQ(Tovik::GUI::GetCurrentCursor(), arrow);

    const Win::RECT tabs = GuiTest::RectInParent(Tabs());
    EXPECT_EQ(tabs.left, 4);
    EXPECT_EQ(tabs.top, 4);
    EXPECT_EQ(tabs.right - tabs.left, 750);
    EXPECT_EQ(tabs.bottom - tabs.top, 540);
    for (const char* caption : {"General", "Control Input", "Control Output"})
        ASSERT_TRUE(driver.ClickTab(Tabs(), caption));
    for (Tovik::GUI::CWidget* page :
         {static_cast<Tovik::GUI::CWidget*>(&dialog->GetGeneralPane()),
          static_cast<Tovik::GUI::CWidget*>(&dialog->GetInputPane()),
          static_cast<Tovik::GUI::CWidget*>(&dialog->GetOutputPane())}) {
        ASSERT_EQ(Win::GetParent(page->GetHandle()), Tabs());
        const Win::RECT rect = GuiTest::RectInParent(page->GetHandle());
        EXPECT_EQ(rect.left, 5);
        EXPECT_EQ(rect.top, 24);
        EXPECT_EQ(rect.right - rect.left, 735);
        EXPECT_EQ(rect.bottom - rect.top, 510);
    }

    const Win::RECT ok = GuiTest::RectInParent(dialog->GetOkButton().GetHandle());
    const Win::RECT cancel = GuiTest::RectInParent(dialog->GetCancelButton().GetHandle());
    EXPECT_EQ(ok.top, 4 + 540 + 4 + 2);
    EXPECT_EQ(cancel.top, ok.top);
    EXPECT_EQ(cancel.left - ok.right, 5);
    EXPECT_EQ(cancel.right, 4 + 750 - 2);
    Win::RECT client{};
    Win::GetClientRect(dialog->GetHandle(), &client);
    EXPECT_EQ(client.right, 4 + 750 + 4);
    EXPECT_EQ(client.bottom, cancel.bottom + 2 + 4);
    char text[16] = {};
    Win::GetWindowTextA(dialog->GetOkButton().GetHandle(), text, sizeof text);
    EXPECT_STREQ(text, "Ok");
    Win::GetWindowTextA(dialog->GetCancelButton().GetHandle(), text, sizeof text);
    EXPECT_STREQ(text, "Cancel");
}

// The window is overlapped, sizable and clips its children; it is not a tool window.
TEST_F(PluginSettingsDialogs, TheWindowIsAFramedDialogWindow) {
    Open(kPresetForm);
    const auto style =
        static_cast<Win::DWORD>(Win::GetWindowLongPtrW(dialog->GetHandle(), Win::GWL_STYLE));
    const auto exStyle =
        static_cast<Win::DWORD>(Win::GetWindowLongPtrW(dialog->GetHandle(), Win::GWL_EXSTYLE));
    EXPECT_EQ(style & Win::WS_OVERLAPPEDWINDOW, Win::WS_OVERLAPPEDWINDOW);
    EXPECT_NE(style & Win::WS_CLIPCHILDREN, 0u);
    EXPECT_EQ(exStyle & Win::WS_EX_TOOLWINDOW, 0u);
    EXPECT_EQ(Win::GetWindow(dialog->GetHandle(), Win::GW_OWNER), owner);
}

// A window created again builds its tabs again and keeps one listener per button: "Ok" still
// answers true, from the listener the first creation made; the next run answers for itself.
TEST_F(PluginSettingsDialogs, AWindowCreatedAgainKeepsOneListenerPerButton) {
    Open(kPresetForm);
    dialog->DestroySystemObject();
    ASSERT_TRUE(dialog->Create(owner));
    EXPECT_EQ(dialog->GetTabWidget().GetTabCount(), 3);
    EXPECT_TRUE(Run([&] { driver.Click(dialog->GetOkButton().GetHandle(), {5, 5}); }));

    // Shown again, the earlier "Ok" no longer counts.
    ASSERT_TRUE(dialog->Create(owner));
    EXPECT_FALSE(Run([&] { driver.CloseByUser(dialog->GetHandle()); }));
}

// Without a content widget the creation fails, the cursor comes back, and ShowModal answers
// false at once, with no loop to wait in; a dialog whose window never existed goes cleanly.
TEST_F(PluginSettingsDialogs, NoContentWidgetFailsTheCreationAndShowModalAnswersFalseAtOnce) {
    const Win::HCURSOR arrow = Tovik::GUI::LoadStandardCursor(0);
    Tovik::GUI::SetMouseCursor(arrow);
    Make(kPresetForm).dropContent = true;
    EXPECT_FALSE(dialog->Create(owner));
    EXPECT_FALSE(dialog->IsCreated());
    EXPECT_EQ(Tovik::GUI::GetCurrentCursor(), arrow);
    EXPECT_FALSE(dialog->ShowModal());
    EXPECT_TRUE(Win::IsWindowEnabled(owner));

    Make(kGlobalForm);
    dialog.reset();
}

} // namespace PluginSettingsDialogTest
