// The wah editor's default skin, loaded headless with stand-ins of the plug-in's objects: it
// loads silently, connects every control, and its controls work as a user works them.

#include "DefaultSkinFixture.h"
#include "audio/dsp/FilterProductInfo.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUIStringViewers.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "graphics/widgets/TextLightWidget.h"
#include "products/wah/WahProduct.h"
#include "win/Messaging.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace Tovik::DataModel::GUIWidgets;
using DefaultSkinTest::CDefaultSkinFixture;
using DefaultSkinTest::FindAll;
using Tovik::GUI::LightWidgets::CTextLightWidget;
using WahSkinTest::InputId;
namespace Win = DefaultSkinTest::Win;

class CCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

class DefaultSkin : public CDefaultSkinFixture {
protected:
    // The editable light control of a plug-in parameter (knob or switch), or null.
    Tovik::GUI::ILightWidget* ControlOf(int input) {
        const Tovik::DataModel::ICaptureParam* param = objects.inputs[input];
        for (auto* knob : FindAll<CGUIImageParamKnob>(Root()))
            if (knob->GetParamControl().GetWritableParam() == param)
                return knob;
        for (auto* button : FindAll<CGUIImageParamButton>(Root()))
            if (button->GetParamControl().GetWritableParam() == param)
                return button;
        return nullptr;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (auto* text : FindAll<CTextLightWidget>(Root()))
            texts.emplace_back(text->GetText().GetValue());
        return texts;
    }
    static Win::POINT At(const Tovik::GUI::ILightWidget& target, int x, int y) {
        const Tovik::Core::C2DPoint origin = target.GetScreenPosition();
        return {static_cast<int>(origin.x) + x, static_cast<int>(origin.y) + y};
    }
    // The middle of a widget in the skin widget's window.
    static Win::POINT Middle(const Tovik::GUI::ILightWidget& target) {
        const auto corner = target.GetPositionInHost();
        return {static_cast<int>(corner.x + target.GetSize().width / 2),
                static_cast<int>(corner.y + target.GetSize().height / 2)};
    }
    // The names of the stand-in actions run since the last call, each as often as it ran.
    std::vector<std::string> ActionsRun() {
        std::vector<std::string> run;
        for (auto& [name, action] : objects.actions) {
            for (int i = 0; i < action->runs; ++i)
                run.push_back(name);
            action->runs = 0;
        }
        return run;
    }
    void ClickOn(const Tovik::GUI::ILightWidget& target, Win::CTestDriver::EButton button) {
        driver.AdvanceTime(1000); // no double click
        driver.Click(widget->GetHandle(), Middle(target), button);
        driver.Pump();
    }
    double Opacity(const std::string& id) {
        auto* opacity = Get<Tovik::DataModel::IConstCaptureParam>((id + ".opacity").c_str());
        EXPECT_NE(opacity, nullptr) << id;
        return opacity ? opacity->GetValue() : -1.0;
    }
};

TEST_F(DefaultSkin, LoadsSilentlyAtBothZoomsWithEveryParameterConnected) {
    for (const double zoom : {1.0, 1.5}) {
        EXPECT_EQ(Load(zoom), std::vector<std::string>()) << zoom;
        ASSERT_TRUE(loaded) << zoom;
        ASSERT_TRUE(widget->IsAlive());

        // Every plug-in parameter has its control; the meter, the value texts and the graphs
        // follow their objects.
        constexpr int kSyncRate = 19; // the native list
        for (int i = 0; i < WahSkinTest::kWahInputCount; ++i)
            if (i != kSyncRate) {
                EXPECT_NE(ControlOf(i), nullptr) << InputId(i);
            }
        auto* list =
            dynamic_cast<CGUISysParamDropDownList*>(Tovik::GUI::GetWidgetOrAdapter(SyncRateList()));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetParamControl().GetWritableParam(), objects.inputs[kSyncRate]);
        const auto meters = FindAll<CGUIImageParamMeter>(Root());
        ASSERT_EQ(meters.size(), 1u);
        EXPECT_EQ(meters[0]->GetViewer().GetParam(), objects.pedalPosition);
        for (auto* text : FindAll<CGUIParamTextWidget>(Root()))
            EXPECT_NE(text->GetViewer().GetParam(), nullptr);
        const auto graphs = FindAll<CGUICurveViewer>(Root());
        ASSERT_EQ(graphs.size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(graphs[k]->GetCurveViewer().GetCurve(), objects.curves[k]) << k;

        // The header names the product as its information does.
        const auto& product = Tovik::Products::Wah::GetPluginProductInfo();
        const std::vector<std::string> texts = Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), product.GetName()), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), product.GetVendor()), texts.end());

        widget.reset();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
        top = nullptr;
    }
}

TEST_F(DefaultSkin, AKnobDraggedChangesItsParameterInOneGesture) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    // "Lo Peak": -40 to +40 dB, at 0.
    constexpr int kLoPeak = 11;
    Tovik::GUI::ILightWidget* knob = ControlOf(kLoPeak);
    ASSERT_NE(knob, nullptr);
    auto* param = objects.inputs[kLoPeak];
    const double before = param->GetValue();
    CCounter begins;
    CCounter ends;
    param->GetBeginCaptureEvent().AddListener(&begins);
    param->GetEndCaptureEvent().AddListener(&ends);

    driver.MoveToScreen(At(*knob, 24, 30));
    driver.Press();
    driver.MoveToScreen(At(*knob, 24, 20));
    driver.MoveToScreen(At(*knob, 24, 5));
    driver.Release();
    driver.Pump();
    EXPECT_GT(param->GetValue(), before);
    EXPECT_LE(param->GetValue(), param->GetInfo().GetMax());
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    param->GetBeginCaptureEvent().RemoveListener(&begins);
    param->GetEndCaptureEvent().RemoveListener(&ends);
}

TEST_F(DefaultSkin, AClickOnASwitchTurnsItsParameterOnAndTheNextOff) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    // "Bypass", "Auto Mode", "Auto Type" and "Sync".
    for (const int input : {0, 4, 17, 21}) {
        Tovik::GUI::ILightWidget* toggle = ControlOf(input);
        ASSERT_NE(toggle, nullptr) << input;
        const auto corner = toggle->GetPositionInHost();
        const Win::POINT middle{static_cast<int>(corner.x + toggle->GetSize().width / 2),
                                static_cast<int>(corner.y + toggle->GetSize().height / 2)};
        objects.inputs[input]->SetValue(0);
        for (const double expected : {1.0, 0.0}) {
            driver.AdvanceTime(1000); // no double click
            driver.Click(widget->GetHandle(), middle);
            driver.Pump();
            EXPECT_EQ(objects.inputs[input]->GetValue(), expected) << InputId(input);
        }
    }
}

TEST_F(DefaultSkin, KnobsAndSwitchesLightUpUnderTheMouse) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    // "Lo Freq" and "Auto Mode".
    for (const int input : {9, 4}) {
        Tovik::GUI::ILightWidget* control = ControlOf(input);
        ASSERT_NE(control, nullptr) << input;
        const auto corner = control->GetPositionInHost();
        const auto size = control->GetSize();
        auto differing = [&](const Win::CImage& a, const Win::CImage& b) {
            int count = 0;
            for (int y = corner.y; y < corner.y + size.height; ++y)
                for (int x = corner.x; x < corner.x + size.width; ++x)
                    count += a.GetPixel(x, y) != b.GetPixel(x, y);
            return count;
        };
        driver.MoveTo(widget->GetHandle(), {2, 2});
        const Win::CImage away = driver.CaptureWindow(widget->GetHandle());
        driver.MoveTo(widget->GetHandle(), {static_cast<int>(corner.x + size.width / 2),
                                            static_cast<int>(corner.y + size.height / 2)});
        const Win::CImage over = driver.CaptureWindow(widget->GetHandle());
        EXPECT_GT(differing(away, over), 10) << input;
        driver.MoveTo(widget->GetHandle(), {2, 2});
        EXPECT_EQ(differing(away, driver.CaptureWindow(widget->GetHandle())), 0) << input;
    }
}

TEST_F(DefaultSkin, TheSyncRateListChoosesAnEntryByItsText) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    constexpr int kSyncRate = 19;
    Win::HWND list = SyncRateList();
    ASSERT_NE(list, nullptr);
    // The list is in use (and enabled) with "Auto Mode" on, "LFO Wah" and "Sync" on.
    for (int input : {4, 17, 21})
        objects.inputs[input]->SetValue(1.0);
    driver.Pump();
    ASSERT_TRUE(driver.ChooseComboItem(list, "1/8"));
    driver.Pump();
    // The entries are the parameter's texts, "1/8" the eleventh.
    EXPECT_EQ(objects.inputs[kSyncRate]->GetValue(), 10.0);
    const std::unique_ptr<char[]> text(objects.inputs[kSyncRate]->GetValueAsText());
    EXPECT_STREQ(text.get(), "1/8");
    // The box shows the entry's text, and follows the parameter.
    auto shownText = [&] {
        return NativeChildrenTest::ComboItemText(
            list, static_cast<Win::WPARAM>(Win::SendMessageW(list, Win::CB_GETCURSEL, 0, 0)));
    };
    EXPECT_EQ(Win::SendMessageW(list, Win::CB_GETCOUNT, 0, 0), 24);
    EXPECT_EQ(shownText(), "1/8");
    objects.inputs[kSyncRate]->SetValue(3.0);
    driver.Pump();
    const std::unique_ptr<char[]> third(objects.inputs[kSyncRate]->GetValueAsText());
    EXPECT_EQ(shownText(), third.get());
}

TEST_F(DefaultSkin, TheModesDimTheControlsTheyDoNotUse) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    constexpr int kAutoMode = 4;
    constexpr int kAutoType = 17;
    constexpr int kSync = 21;
    constexpr double kDim = 0.4;
    const struct {
        double autoMode;
        double autoType; // 0 "Auto Wah", 1 "LFO Wah"
        double sync;
        double depth;
        double envelope;
        double swing; // the LFO group
        double rate;
        double syncRate;
    } cases[] = {
        {0, 0, 0, kDim, kDim, kDim, kDim, kDim}, {1, 0, 0, 1, 1, kDim, kDim, kDim},
        {1, 1, 0, 1, kDim, 1, 1, kDim},          {1, 1, 1, 1, kDim, 1, kDim, 1},
        {0, 1, 1, kDim, kDim, kDim, kDim, kDim}, {1, 0, 1, 1, 1, kDim, kDim, kDim},
    };
    for (const auto& c : cases) {
        objects.inputs[kAutoMode]->SetValue(c.autoMode);
        objects.inputs[kAutoType]->SetValue(c.autoType);
        objects.inputs[kSync]->SetValue(c.sync);
        driver.Pump();
        const std::string at = testing::PrintToString(std::vector{c.autoMode, c.autoType, c.sync});
        EXPECT_NEAR(Opacity("ctl_depth"), c.depth, 1e-6) << at;
        EXPECT_NEAR(Opacity("ctl_auto_type_label"), c.depth, 1e-6) << at;
        for (const char* id : {"ctl_sensitivity", "ctl_attack_value", "ctl_release_label"})
            EXPECT_NEAR(Opacity(id), c.envelope, 1e-6) << at << id;
        for (const char* id : {"ctl_swing", "ctl_sync"})
            EXPECT_NEAR(Opacity(id), c.swing, 1e-6) << at << id;
        EXPECT_NEAR(Opacity("ctl_rate"), c.rate, 1e-6) << at;
        // The phase offsets the synced sweep only.
        for (const char* id : {"ctl_sync_rate", "ctl_sync_rate_label", "ctl_phase_value"})
            EXPECT_NEAR(Opacity(id), c.syncRate, 1e-6) << at << id;
        // The native list draws at full opacity: it greys out, disabled, instead.
        EXPECT_EQ(Win::IsWindowEnabled(SyncRateList()) != 0, c.syncRate == 1.0) << at;
        // The widgets themselves carry it; "Auto Mode" and the other sections stay as they are.
        EXPECT_NEAR(ControlOf(5)->GetOpacity(), c.depth, 1e-6) << at;
        EXPECT_NEAR(ControlOf(kAutoMode)->GetOpacity(), 1.0, 1e-6) << at;
        EXPECT_NEAR(ControlOf(9)->GetOpacity(), 1.0, 1e-6) << at;
    }
}

TEST_F(DefaultSkin, TheGraphFollowsItsCurves) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    const auto graphs = FindAll<CGUICurveViewer>(Root());
    ASSERT_EQ(graphs.size(), 3u);
    CGUICurveViewer& current = *graphs[1];
    const auto origin = current.GetPositionInHost();
    const auto size = current.GetSize();
    // The row of +30 dB on the -40 to +40 dB axis, where the stand-in curves never go.
    const int row = static_cast<int>(origin.y + size.height * (40.0 - 30.0) / 80.0);
    auto orangeOnRow = [&] {
        const Win::CImage image = driver.CaptureWindow(widget->GetHandle());
        int count = 0;
        for (int x = static_cast<int>(origin.x); x < origin.x + size.width; ++x) {
            const std::uint32_t pixel = image.GetPixel(x, row);
            const int r = (pixel >> 16) & 0xFF;
            const int g = (pixel >> 8) & 0xFF;
            const int b = pixel & 0xFF;
            if (std::abs(r - 0xF5) < 24 && std::abs(g - 0xA6) < 24 && std::abs(b - 0x23) < 24)
                ++count;
        }
        return count;
    };
    EXPECT_EQ(orangeOnRow(), 0);
    auto flat = WahSkinTest::BuildResponse("30");
    ASSERT_TRUE(flat);
    objects.curves[1]->SetValue(*flat);
    driver.Pump();
    EXPECT_GT(orangeOnRow(), size.width * 3 / 4);
}

// The header's preset bar: the current preset's name and modified mark follow the editor's
// objects, each button runs its action, and save, undo and redo dim while they are disabled.
TEST_F(DefaultSkin, ThePresetBarShowsThePresetAndRunsTheEditorsActions) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    const auto names = FindAll<CGUIStringViewer>(Root());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0]->GetViewer().GetValue(), "Manual Wah");
    objects.presetName->SetValue("Synced LFO Wah");
    EXPECT_STREQ(names[0]->GetViewer().GetValue(), "Synced LFO Wah");
    EXPECT_EQ(Opacity("preset_modified"), 0.0);
    objects.presetModified->SetValue(1.0);
    EXPECT_EQ(Opacity("preset_modified"), 1.0);

    // Left to right.
    const std::vector<std::string> order = {"PreviousPreset",    "NextPreset", "OpenPresetsMenu",
                                            "SaveCurrentPreset", "Undo",       "Redo",
                                            "OpenMenu"};
    const auto buttons = FindAll<CGUIImageActionButton>(Root());
    ASSERT_EQ(buttons.size(), order.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        ClickOn(*buttons[i], Win::CTestDriver::EButton::Left);
        EXPECT_EQ(ActionsRun(), std::vector<std::string>{order[i]});
    }

    const struct {
        const char* action;
        const char* button;
    } dimmed[] = {
        {"SaveCurrentPreset", "preset_save"}, {"Undo", "history_undo"}, {"Redo", "history_redo"}};
    for (const auto& d : dimmed) {
        EXPECT_NEAR(Opacity(d.button), 1.0, 1e-6) << d.action;
        objects.enabled.at(d.action)->SetValue(0.0);
        EXPECT_NEAR(Opacity(d.button), 0.4, 1e-6) << d.action;
        objects.enabled.at(d.action)->SetValue(1.0);
        EXPECT_NEAR(Opacity(d.button), 1.0, 1e-6) << d.action;
    }
}

// A right click on a parameter's value text, or on the name of a control that shows no value,
// opens that parameter's MIDI learn menu, every parameter's once; a left click opens none, and
// a knob's right click keeps resetting its parameter without a menu.
TEST_F(DefaultSkin, ARightClickOnANameOrValueOpensTheParametersSetupMenu) {
    ASSERT_EQ(Load(1.0), std::vector<std::string>());
    std::vector<std::string> opened;
    for (auto* value : FindAll<CGUIParamTextWidget>(Root())) {
        const auto* shown = value->GetViewer().GetParam();
        if (shown == objects.pedalPosition)
            continue; // a meter's value: nothing to learn
        ClickOn(*value, Win::CTestDriver::EButton::Left);
        EXPECT_EQ(ActionsRun(), std::vector<std::string>());
        ClickOn(*value, Win::CTestDriver::EButton::Right);
        const std::vector<std::string> run = ActionsRun();
        ASSERT_EQ(run.size(), 1u);
        opened.push_back(run[0]);
    }
    for (auto* text : FindAll<CTextLightWidget>(Root())) {
        const std::string label = text->GetText().GetValue();
        if (label == "Auto Type" || label == "LFO Wah" || label == "Sync Rate" ||
            label == "Bypass" || label == "Depth") {
            ClickOn(*text, Win::CTestDriver::EButton::Right);
            const std::vector<std::string> run = ActionsRun();
            ASSERT_EQ(run.size(), 1u) << label;
            opened.push_back(label + ": " + run[0]);
        }
    }
    std::vector<std::string> expected;
    for (int i = 0; i < WahSkinTest::kWahInputCount; ++i)
        if (i != 17 && i != 19) // "Auto Type" and "Sync Rate" show no value text
            expected.push_back(WahSkinTest::SetupActionId(i));
    std::sort(opened.begin(), opened.end());
    // The names, in the order of their texts.
    for (const std::string named :
         {"Auto Type: Show_dsp.input17_ControlSetup", "Bypass: Show_dsp.input0_ControlSetup",
          "Depth: Show_dsp.input5_ControlSetup", "LFO Wah: Show_dsp.input17_ControlSetup",
          "Sync Rate: Show_dsp.input19_ControlSetup"})
        expected.push_back(named);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);

    // "Lo Freq": the knob's right button resets it.
    constexpr int kLoFreq = 9;
    auto* param = objects.inputs[kLoFreq];
    param->SetValue(param->GetInfo().GetMax());
    ClickOn(*ControlOf(kLoFreq), Win::CTestDriver::EButton::Right);
    EXPECT_EQ(param->GetValue(), param->GetInfo().GetDefault());
    EXPECT_EQ(ActionsRun(), std::vector<std::string>());
}

} // namespace
