#include "audio/pluginsettings/MIDICCMessageTimerProxy.h"
#include "audio/pluginsettings/dialogs/ActionTriggerSetupDialog.h"
#include "audio/pluginsettings/dialogs/ControlSetupDialog.h"

#include "appengine/skin/model/SkinModel.h"
#include "core/runtime/Iterator.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/guiwidgets/GUIParamTextControl.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/GuiTestSupport.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

namespace Win = Tovik::Platform::Win;
namespace SetupPlugin = Tovik::Audio::Plugin;
namespace SetupWidgets = Tovik::DataModel::GUIWidgets;
using Tovik::DataModel::ICaptureParam;
using Tovik::DataModel::Objects::CParamInfo;

// The editor's gesture object: records the edits it brackets, and the edit-started event after
// them, in one log.
class CSetupDialogGestures : public Tovik::Core::ICapture {
public:
    void BeginCapture() override { log += "begin "; }
    void EndCapture() override { log += "end "; }
    Tovik::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_unused; }
    Tovik::Core::IEventProvider& GetEndCaptureEvent() const override { return m_unused; }
    bool IsCapturing() const override { return false; }

    std::string log;

private:
    mutable Tovik::Core::CEventProvider m_unused;
};

class CSetupDialogStartedLog : public Tovik::Core::ICommand {
public:
    explicit CSetupDialogStartedLog(std::string& log)
        : m_log(log) {}
    void Execute() override { m_log += "started "; }

private:
    std::string& m_log;
};

// A window whose content widget is gone when its creation event arrives.
class CContentlessSetupDialog : public SetupPlugin::CGUIControlSetupDialog {
public:
    using CGUIControlSetupDialog::CGUIControlSetupDialog;
    bool OnCreate(const Tovik::GUI::IWindowCreateEvent& event) override {
        SetContentWidget(nullptr, false);
        return CGUIControlSetupDialog::OnCreate(event);
    }
};

// The editor's window and what the editor gives a setup dialog: the plug-in's last control change
// (stored by the test as the audio thread would, seen through the timer proxy at each tick), the
// gesture object, a cutoff parameter of 20 to 2000 Hz, and the live records.
class SetupDialogs : public GuiTest::CFixture {
protected:
    SetupDialogs() {
        owner =
            GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 600, 300);
    }
    ~SetupDialogs() override { Win::DestroyWindow(owner); }

    std::unique_ptr<SetupPlugin::CGUIControlSetupDialog> MakeControlDialog(bool output) {
        auto dialog = std::make_unique<SetupPlugin::CGUIControlSetupDialog>(
            setting, proxy, paramInfo, gestures, output);
        dialog->GetEditStartedEvent().AppendListener(&started);
        return dialog;
    }
    std::unique_ptr<SetupPlugin::CGUIActionTriggerSetupDialog> MakeTriggerDialog() {
        auto dialog = std::make_unique<SetupPlugin::CGUIActionTriggerSetupDialog>(
            trigger, proxy, "Next Preset", gestures);
        dialog->GetEditStartedEvent().AppendListener(&started);
        return dialog;
    }
    // As the editor shows a dialog whose window does not exist.
    template <class TDialog>
    void Open(TDialog& dialog) {
        ASSERT_FALSE(dialog.IsCreated());
        dialog.SetVisible(false);
        ASSERT_TRUE(dialog.Create(owner));
        dialog.MakeTopMost();
        dialog.SetPosition({100, 80});
        dialog.SetVisible(true);
        driver.Activate(dialog.GetHandle());
        driver.Pump();
    }
    // The audio thread's store of a control change, then the editor's tick.
    void Receive(int channel, int number) {
        message.Set(SetupPlugin::MIDICCRecord{channel, number, 64}, true);
        timers.Tick();
        driver.Pump();
    }

    // The native control of the dialog bound to its model object of that name.
    template <class TControl, class TDialog>
    static TControl& Control(TDialog& dialog, const char* name) {
        const Tovik::DataModel::IConstCaptureParam* param =
            dialog.GetModel().GetObjects().template GetTypedObject<ICaptureParam>(name, false);
        for (const auto& widget : dialog.GetNativeControls()) {
            auto* control = dynamic_cast<TControl*>(widget.get());
            if (control != nullptr && BoundParam(*control) == param)
                return *control;
        }
        ADD_FAILURE() << "no control on " << name;
        throw std::logic_error(name);
    }
    static const void* BoundParam(SetupWidgets::CGUISysParamCheckBox& box) {
        return box.GetParamControl().GetParam();
    }
    static const void* BoundParam(SetupWidgets::CGUISysParamTextEditBox& box) {
        return box.GetParamTextControl().GetParam();
    }
    static const void* BoundParam(SetupWidgets::CGUISysParamDropDownList& list) {
        return list.GetParamControl().GetParam();
    }
    static std::string WindowText(Tovik::GUI::CWidget& widget) {
        char text[128] = {};
        Win::GetWindowTextA(widget.GetHandle(), text, sizeof text);
        return text;
    }
    static std::string ItemText(SetupWidgets::CGUISysParamDropDownList& list, int index) {
        char16_t text[64] = {};
        Win::SendMessageW(list.GetHandle(), Win::CB_GETLBTEXT, static_cast<Win::WPARAM>(index),
                          reinterpret_cast<Win::LPARAM>(text));
        return std::string(text, text + std::char_traits<char16_t>::length(text));
    }
    // The texts the light widgets show, labels and range texts, in the order they were made.
    template <class TDialog>
    static std::string LightTexts(TDialog& dialog) {
        std::string texts;
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> children(
            dialog.GetLightWidgetAdapter().GetRootLightWidget()->CreateChildrenIterator());
        for (children->First(); !children->IsEnd(); children->Next()) {
            Tovik::GUI::ILightWidget* child = children->GetCurrent();
            if (auto* label = dynamic_cast<Tovik::GUI::LightWidgets::CTextLightWidget*>(child))
                texts += std::string(label->GetText().GetValue()) + "|";
            else if (auto* text = dynamic_cast<SetupWidgets::CGUIParamTextControl*>(child))
                texts += std::string("[") + text->GetViewer().GetValue() + "]|";
        }
        return texts;
    }
    // Types into a box and confirms with Enter.
    void Enter(Tovik::GUI::CWidget& box, const char* text) {
        Win::SetFocus(box.GetHandle());
        Win::SendMessageW(box.GetHandle(), Win::EM_SETSEL, 0, -1);
        driver.TypeText(text);
        driver.PressKey(Win::VK_RETURN);
        driver.Pump();
    }
    std::string TakeLog() { return std::exchange(gestures.log, ""); }

    Win::HWND owner = nullptr;
    SetupPlugin::CMIDICCMessage message;
    Tovik::Testing::CManualTimers timers;
    SetupPlugin::CConstMIDICCMessageTimerProxy proxy{&message, &timers};
    CSetupDialogGestures gestures;
    CSetupDialogStartedLog started{gestures.log};
    CParamInfo paramInfo{2, 20, 2000, 440, "Cutoff", "Hz"};
    SetupPlugin::CInputMIDICCSetting setting;
    SetupPlugin::CMIDIActionTriggerSetting trigger;
};

// The two forms of the control dialog: the output's extra automation column, its channels from
// 1, its response list in reverse; the window's client area is the content, margins included.
TEST_F(SetupDialogs, InputAndOutputDialogsShowTheirColumnsTitlesAndChannelRanges) {
    struct Case {
        bool output;
        const char* title;
        const char* labels;
        const char* firstItem;
        int lowestChannel;
    };
    const Case cases[] = {
        {false, "\"Cutoff\" - MIDI & Automation Input Settings",
         "Enable|MIDI|Channel|(0-16)|CC|(0-127)|Control|Response|Control|Min|Control|Max|",
         "Fast 5", 0},
        {true, "\"Cutoff\" - MIDI & Automation Output Settings",
         "Enable|Autom.|Enable|MIDI|Channel|(1-16)|CC|(0-127)|Control|Response|Control|Min|"
         "Control|Max|",
         "Slow 5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        setting.SetChannel(5);
        auto dialog = MakeControlDialog(c.output);
        Open(*dialog);
        EXPECT_EQ(dialog->GetTitle(), std::string(c.title));
        const std::string texts = LightTexts(*dialog);
        EXPECT_EQ(texts.substr(0, texts.find('[')), c.labels);
        // Both check boxes, two boxes, the learn button and the response list.
        EXPECT_EQ(dialog->GetNativeControls().size(), c.output ? 6u : 5u);
        auto& list = Control<SetupWidgets::CGUISysParamDropDownList>(*dialog, "curve");
        EXPECT_EQ(list.GetCount(), 13);
        EXPECT_EQ(ItemText(list, 0), c.firstItem);
        EXPECT_EQ(list.GetSelection(), 6); // "Linear"

        auto& channel = Control<SetupWidgets::CGUISysParamTextEditBox>(*dialog, "channel");
        EXPECT_EQ(WindowText(channel), "5");
        Enter(channel, "0");
        EXPECT_EQ(setting.GetChannel(), c.lowestChannel);
        EXPECT_EQ(WindowText(channel), std::to_string(c.lowestChannel));

        // The light widgets' host fills the client area; the table sits inside its margins.
        auto& adapter = dialog->GetLightWidgetAdapter();
        EXPECT_GT(adapter.GetSize().width, 300);
        EXPECT_EQ(dialog->GetClientSize(), adapter.GetSize());
        EXPECT_EQ(adapter.GetPosition(), (Tovik::Core::C2DPoint{0, 0}));
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> labels(
            adapter.GetRootLightWidget()->CreateChildrenIterator());
        labels->First();
        // Centred in its column, which starts at the margin.
        EXPECT_EQ(labels->GetCurrent()->GetPosition().y, 10);
        EXPECT_GE(labels->GetCurrent()->GetPosition().x, 10);
        EXPECT_GT(dialog->GetNativeControls().front()->GetPosition().y, 10 + 5);
    }
}

// The box's description bounds a typed text; the record itself takes what it is given.
TEST_F(SetupDialogs, TypedChannelsAreTruncatedBoundedOrRefused) {
    struct Case {
        const char* typed;
        int channel;
    };
    const Case cases[] = {{"5.9", 5}, {"999", 16}, {"abc", 3}, {"-4", 0}};
    auto dialog = MakeTriggerDialog();
    Open(*dialog);
    auto& channel = Control<SetupWidgets::CGUISysParamTextEditBox>(*dialog, "channel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        trigger.SetChannel(3);
        Enter(channel, c.typed);
        EXPECT_EQ(trigger.GetChannel(), c.channel);
        EXPECT_EQ(WindowText(channel), std::to_string(c.channel));
    }
    trigger.SetChannel(40);
    driver.Pump();
    EXPECT_EQ(WindowText(channel), "40");
}

// Each edit is one gesture of the editor, whose start the dialog announces after the begin.
TEST_F(SetupDialogs, OneEditIsOneGestureAnnouncedAfterItsBegin) {
    auto dialog = MakeControlDialog(true);
    Open(*dialog);
    TakeLog();

    auto& midi = Control<SetupWidgets::CGUISysParamCheckBox>(*dialog, "midiEnabled");
    driver.Click(midi.GetHandle(), {5, 5});
    EXPECT_EQ(TakeLog(), "begin started end ");
    EXPECT_TRUE(setting.IsMIDIEnabled());

    auto& automation = Control<SetupWidgets::CGUISysParamCheckBox>(*dialog, "automationEnabled");
    EXPECT_TRUE(automation.IsChecked()); // an input assignment's automation starts on
    driver.Click(automation.GetHandle(), {5, 5});
    EXPECT_EQ(TakeLog(), "begin started end ");
    EXPECT_FALSE(setting.IsAutomationEnabled());

    // The output list's first item stores curve 0, as "Fast 5" does in an input list.
    auto& list = Control<SetupWidgets::CGUISysParamDropDownList>(*dialog, "curve");
    ASSERT_TRUE(driver.ChooseComboItem(list.GetHandle(), "Slow 5"));
    driver.Pump();
    EXPECT_EQ(TakeLog(), "begin started end ");
    EXPECT_EQ(setting.GetCurve(), 0);
    EXPECT_EQ(list.GetSelection(), 0);
}

// The range ends show and take values as the parameter does; a drag over the text is one edit.
TEST_F(SetupDialogs, RangeEndsShowTheParameterAndAreDragged) {
    struct Case {
        const char* unit;
        const char* texts;
    };
    const Case cases[] = {{"Hz", "[20.00 Hz]|[2000.00 Hz]|"}, {"", "[20.00]|[2000.00]|"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        paramInfo.SetUnit(c.unit);
        setting.SetMin(20);
        setting.SetMax(2000);
        auto dialog = MakeControlDialog(false);
        Open(*dialog);
        const std::string texts = LightTexts(*dialog);
        EXPECT_EQ(texts.substr(texts.find('[')), c.texts);
    }
    auto dialog = MakeControlDialog(false);
    Open(*dialog);
    TakeLog();
    std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> children(
        dialog->GetLightWidgetAdapter().GetRootLightWidget()->CreateChildrenIterator());
    SetupWidgets::CGUIParamTextControl* minText = nullptr;
    for (children->First(); !children->IsEnd() && minText == nullptr; children->Next())
        minText = dynamic_cast<SetupWidgets::CGUIParamTextControl*>(children->GetCurrent());
    ASSERT_NE(minText, nullptr);
    const Tovik::Core::C2DPoint at = minText->GetPosition();
    const Win::POINT from{at.x + 10, at.y + 5};
    driver.Drag(dialog->GetLightWidgetAdapter().GetHandle(), from, {from.x, from.y - 50});
    driver.Pump();
    EXPECT_EQ(TakeLog(), "begin started end ");
    EXPECT_GT(setting.GetMin(), 20.0);
}

// Learning follows every control change while "Learn" is down; closing the window releases it,
// and a new window over the same objects shows what was learned, "Learn" up.
TEST_F(SetupDialogs, LearnShowsTheLearnedControlChangeAndEndsWithTheWindow) {
    trigger.SetType(1); // "NoteOn"
    auto dialog = MakeTriggerDialog();
    Open(*dialog);
    EXPECT_EQ(dialog->GetTitle(), std::string("\"Next Preset\" - MIDI Control Settings"));
    EXPECT_EQ(LightTexts(*dialog), "Enable|MIDI|Channel|(0-16)|CC|(0-127)|");

    auto& learn = Control<SetupWidgets::CGUISysParamCheckBox>(*dialog, "learn");
    EXPECT_EQ(WindowText(learn), "Learn");
    driver.Click(learn.GetHandle(), {5, 5});
    EXPECT_TRUE(dialog->GetLearner().IsEnabled());
    EXPECT_TRUE(learn.IsChecked());
    for (int number : {21, 22}) {
        Receive(2, number);
        EXPECT_EQ(trigger.GetType(), 0);
        EXPECT_EQ(WindowText(Control<SetupWidgets::CGUISysParamTextEditBox>(*dialog, "channel")),
                  "2");
        EXPECT_EQ(WindowText(Control<SetupWidgets::CGUISysParamTextEditBox>(*dialog, "number")),
                  std::to_string(number));
    }

    driver.PressKey(Win::VK_ESCAPE);
    driver.Pump();
    EXPECT_FALSE(dialog->IsCreated());
    EXPECT_FALSE(dialog->GetLearner().IsEnabled());
    // Nothing of the window listens any more: a change of the record or a message reaches
    // nothing freed.
    trigger.SetChannel(4);
    Receive(5, 30);
    EXPECT_EQ(trigger.GetNumber(), 22);

    Open(*dialog);
    EXPECT_FALSE(Control<SetupWidgets::CGUISysParamCheckBox>(*dialog, "learn").IsChecked());
    EXPECT_EQ(WindowText(Control<SetupWidgets::CGUISysParamTextEditBox>(*dialog, "channel")), "4");
    EXPECT_EQ(WindowText(Control<SetupWidgets::CGUISysParamTextEditBox>(*dialog, "number")), "22");
}

// Escape closes the window wherever the focus is, learning included.
TEST_F(SetupDialogs, EscapeClosesTheWindowFromEachControl) {
    auto dialog = MakeControlDialog(true);
    for (std::size_t index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        Open(*dialog);
        dialog->GetLearner().SetEnabled(true);
        ASSERT_EQ(dialog->GetNativeControls().size(), 6u);
        Win::SetFocus(dialog->GetNativeControls()[index]->GetHandle());
        driver.PressKey(Win::VK_ESCAPE);
        driver.Pump();
        EXPECT_FALSE(dialog->IsCreated());
        EXPECT_FALSE(dialog->GetLearner().IsEnabled());
    }
}

// The editor goes away with a setup window shown: the controls are disconnected and deleted
// while the objects they are bound to still exist (AddressSanitizer judges), and nothing is left
// listening to the records or the message.
TEST_F(SetupDialogs, DeletingADialogWithItsWindowOpenTearsTheWindowDownFirst) {
    auto control = MakeControlDialog(true);
    auto action = MakeTriggerDialog();
    Open(*control);
    Open(*action);
    Control<SetupWidgets::CGUISysParamCheckBox>(*control, "learn").GetParamControl().SetPosition(1);
    const Win::HWND window = control->GetHandle();
    control.reset();
    action.reset();
    EXPECT_FALSE(Win::IsWindow(window));
    setting.SetChannel(9);
    trigger.SetChannel(9);
    Receive(3, 3);
    EXPECT_EQ(setting.GetNumber(), 0);
}

// Without a content widget the window is not created and nothing is built; the record's changes
// and learned messages reach nothing.
TEST_F(SetupDialogs, NoContentWidgetFailsTheCreation) {
    CContentlessSetupDialog dialog(setting, proxy, paramInfo, gestures, false);
    EXPECT_FALSE(dialog.Create(owner));
    driver.Pump();
    EXPECT_FALSE(dialog.IsCreated());
    EXPECT_TRUE(dialog.GetNativeControls().empty());
    setting.SetChannel(3);
    Receive(1, 1);
    EXPECT_EQ(setting.GetNumber(), 0);
}

// The plug-in core applies a state on its own thread while a setup window is open: the controls
// hear of it on the window's thread only, once its queue runs.
TEST_F(SetupDialogs, ARecordChangedOnAnotherThreadReachesTheControlsOnTheWindowThread) {
    auto dialog = MakeControlDialog(false);
    Open(*dialog);
    auto& number = Control<SetupWidgets::CGUISysParamTextEditBox>(*dialog, "number");
    auto& midi = Control<SetupWidgets::CGUISysParamCheckBox>(*dialog, "midiEnabled");
    std::thread state([this] {
        for (int n = 1; n <= 20; ++n)
            setting.SetNumber(n);
        setting.SetMIDIEnabled(true);
    });
    state.join();
    EXPECT_EQ(WindowText(number), "0");
    driver.Pump();
    EXPECT_EQ(WindowText(number), "20");
    EXPECT_TRUE(midi.IsChecked());
}

} // namespace
