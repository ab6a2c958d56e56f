#include "ButtonTestSupport.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamDropDownList.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamToggleSwitch.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/guiwidgets/GUIInvisibleParamButtons.h"
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"
#include "datamodel/guiwidgets/GUIInvisibleParamPad.h"
#include "datamodel/guiwidgets/ImageWidgetTestSupport.h"
#include "datamodel/guiwidgets/ParamScratchPad.h"
#include "datamodel/guiwidgets/SkinLinearParamSlider.h"
#include "datamodel/info/Action.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/widgets/WidgetTestSupport.h"
#include "win/Input.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
using GUIWidgets::CGUIImageActionButton;
using GUIWidgets::CGUIImageParamButton;
using GUIWidgets::CGUIImageParamDropDownList;
using GUIWidgets::CGUIImageParamKnob;
using GUIWidgets::CGUIImageParamToggleSwitch;
using GUIWidgets::CGUIInvisibleActionButton;
using GUIWidgets::CGUIInvisibleParamButton;
using GUIWidgets::CGUIInvisibleParamDropDownList;
using GUIWidgets::CGUIInvisibleParamKnob;
using GUIWidgets::CGUIInvisibleParamLinearSlider;
using GUIWidgets::CGUIInvisibleParamPad;
using GUIWidgets::CGUIInvisibleParamToggleSwitch;
using GUIWidgets::CParamKnobGraphics;
using GUIWidgets::CParamScratchPad;
using GUIWidgets::CPushableImageWidgetGraphics;
using GUIWidgets::CSkinLinearParamSlider;
using KnobInput::CMouse;
using KnobInput::CParam;
using KnobInput::SInput;
using Tovik::Core::C2DSize;
using Tovik::GUI::CLightWidget;
using Tovik::GUI::IWidgetBase;
using WidgetInputTest::CTestImage;
namespace Win = Tovik::Platform::Win;
using Button = Win::CTestDriver::EButton;
using Log = std::vector<std::string>;

// The model one widget works on, and the log of everything that happened to it: each write of
// the parameter (marked when no gesture was open), each gesture boundary, each action run.
struct SModel {
    explicit SModel(double value, double max = 1, double defaultValue = 0.5, int type = 2)
        : param(value, 0, max, defaultValue, type) {
        param.GetValueChangedEvent().AddListener(&valueListener);
        param.GetBeginCaptureEvent().AppendListener(&beginListener);
        param.GetEndCaptureEvent().AppendListener(&endListener);
    }
    ~SModel() {
        param.GetValueChangedEvent().RemoveListener(&valueListener);
        param.GetBeginCaptureEvent().RemoveListener(&beginListener);
        param.GetEndCaptureEvent().RemoveListener(&endListener);
    }
    SModel(const SModel&) = delete;
    SModel& operator=(const SModel&) = delete;

    void OnValue() {
        std::ostringstream text;
        text << param.GetValue() << (param.IsCapturing() ? "" : " outside a gesture");
        log.push_back(text.str());
    }
    void OnBegin() { log.push_back("begin"); }
    void OnEnd() { log.push_back("end"); }
    void OnMain() { log.push_back("main action"); }
    void OnRight() { log.push_back("right-click action"); }

    Log log;
    CParam param;
    CParam other{0.5}; // the y and z of pads, not logged
    Tovik::DataModel::Objects::CAction main{
        new Tovik::Core::TCommand<SModel>(this, &SModel::OnMain), true};
    Tovik::DataModel::Objects::CAction right{
        new Tovik::Core::TCommand<SModel>(this, &SModel::OnRight), true};
    Tovik::Core::TCommand<SModel> valueListener{this, &SModel::OnValue};
    Tovik::Core::TCommand<SModel> beginListener{this, &SModel::OnBegin};
    Tovik::Core::TCommand<SModel> endListener{this, &SModel::OnEnd};
};

constexpr C2DSize kZone{40, 20};

// Film strips of frames 40 x 20 pixels in every state, as a skin gives a knob or a button.
void FitFilmStrips(CParamKnobGraphics& graphics, int frames) {
    graphics.SetImagesCount(frames);
    for (int state = 0; state < 5; ++state)
        graphics.SetImage(state, new CTestImage({kZone.width, kZone.height * frames}));
    graphics.FitSizeToImages();
}

void FitStateImages(CPushableImageWidgetGraphics& graphics) {
    for (int state = 0; state < CPushableImageWidgetGraphics::kStateImagesCount; ++state)
        graphics.SetImage(state, new CTestImage(kZone));
    graphics.FitSizeToImages();
}

// A horizontal bar of 40 x 20 in every state, without margins or thumb: its track is the whole
// bar, as the whole zone is the track of an invisible slider.
void FitBar(CSkinLinearParamSlider& slider) {
    slider.SetHorizontal(true);
    auto& bar = slider.GetSliderGraphics().GetBar();
    for (int state = IWidgetBase::kStateDisabled; state <= IWidgetBase::kStateMouseOver; ++state) {
        bar.GetOffImages().SetNormalImage(
            state, GUIWidgets::TaggedImage(kZone.width, kZone.height, 1), nullptr);
        bar.GetOnImages().SetNormalImage(
            state, GUIWidgets::TaggedImage(kZone.width, kZone.height, 2), nullptr);
    }
    bar.FitSizeToImages();
    slider.GetSliderGraphics().SetSize(slider.GetSliderGraphics().ComputeSize());
}

template <class TWidget>
std::unique_ptr<CLightWidget> Sized(std::unique_ptr<TWidget> widget) {
    widget->SetSize(kZone);
    return widget;
}

using Factory =
    std::function<std::unique_ptr<CLightWidget>(SModel&, Tovik::System::ITimerProvider*)>;

// An invisible widget of each class, 40 x 20, bound to the model.
struct SInvisible {
    const char* name;
    Factory make;
};

const std::vector<SInvisible>& InvisibleWidgets() {
    static const std::vector<SInvisible> widgets = {
        {"button",
         [](SModel& m, auto*) {
             auto button = std::make_unique<CGUIInvisibleParamButton>(&m.param);
             button->GetParamControl().SetPositionsCount(3);
             return Sized(std::move(button));
         }},
        {"toggle switch",
         [](SModel& m, auto*) {
             return Sized(std::make_unique<CGUIInvisibleParamToggleSwitch>(&m.param));
         }},
        {"knob",
         [](SModel& m, auto* timers) {
             auto knob = std::make_unique<CGUIInvisibleParamKnob>(&m.param, timers);
             knob->GetParamControl().SetPositionsCount(11);
             return Sized(std::move(knob));
         }},
        {"slider",
         [](SModel& m, auto* timers) {
             auto slider = std::make_unique<CGUIInvisibleParamLinearSlider>(&m.param, timers);
             slider->GetParamControl().SetPositionsCount(-1);
             slider->SetHorizontal(true);
             return Sized(std::move(slider));
         }},
        {"action button",
         [](SModel& m, auto*) {
             return Sized(std::make_unique<CGUIInvisibleActionButton>(&m.main, &m.right));
         }},
        {"menu button",
         [](SModel& m, auto* timers) {
             auto button = std::make_unique<CGUIInvisibleParamDropDownList>(&m.param, timers);
             button->GetParamControl().SetPositionsCount(5);
             return Sized(std::move(button));
         }},
        {"click pad",
         [](SModel& m, auto* timers) {
             return Sized(
                 std::make_unique<CGUIInvisibleParamPad>(&m.param, &m.other, &m.other, timers));
         }},
    };
    return widgets;
}

// A light-widget tree 200 x 100 shown by an adapter at (5, 5) of a top-level window at
// (100, 50); the widgets under test sit at (20, 10) of the tree.
class InvisibleParamWidgets : public WidgetTest::CFixture {
protected:
    InvisibleParamWidgets() {
        top = WidgetTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 100, 50, 300, 200);
        adapter->SetPosition({5, 5});
        adapter->SetVisible(true);
        EXPECT_TRUE(adapter->CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
        driver.Activate(top);
    }
    ~InvisibleParamWidgets() override {
        adapter.reset();
        Win::DestroyWindow(top);
    }

    Win::HWND Host() const { return adapter->GetHandle(); }
    Tovik::System::ITimerProvider* Timers() { return &adapter->GetTimerProvider(); }
    // A point of the tree in the adapter's client coordinates.
    static Win::POINT At(int x, int y) { return {x, y}; }
    // A point of the widget under test.
    static Win::POINT InZone(int x, int y) { return {20 + x, 10 + y}; }

    // Puts the widget in the tree, runs the input on it with the mouse starting away from it,
    // and takes it out again.
    void Run(CLightWidget& widget, const std::function<void()>& input) {
        widget.SetPosition({20, 10});
        root->InsertChild(&widget, false, nullptr);
        driver.MoveTo(Host(), At(150, 80));
        driver.AdvanceTime(1000);
        input();
        driver.MoveTo(Host(), At(150, 80));
        driver.RunFor(1000); // wheel bursts end
        root->RemoveChild(&widget);
    }
    // Clicks far apart in time, so that no two make a double click.
    void Click(int x, int y, Button button = Button::Left) {
        driver.Click(Host(), InZone(x, y), button);
        driver.AdvanceTime(1000);
    }

    Win::HWND top = nullptr;
    LightWidgetTest::CTestLightWidget* root = new LightWidgetTest::CTestLightWidget({200, 100});
    std::unique_ptr<Tovik::GUI::CLightWidgetAdapter> adapter =
        std::make_unique<Tovik::GUI::CLightWidgetAdapter>(root, true);
};

// The same input, through the window system, on an image widget and on its invisible sibling
// gives the same parameter writes, gestures and action runs.
TEST_F(InvisibleParamWidgets, EachBehavesLikeItsImageSibling) {
    struct SCase {
        const char* invisible; // the name in InvisibleWidgets()
        double start, max, defaultValue;
        int type;
        Factory makeImage;
        std::function<void()> input;
        double expected;
    };
    const SCase cases[] = {
        {"button", 0, 2, 1, 1,
         [](SModel& m, auto*) {
             auto button = std::make_unique<CGUIImageParamButton>(&m.param);
             FitFilmStrips(button->GetKnobGraphics(), 3);
             return std::unique_ptr<CLightWidget>(std::move(button));
         },
         [&] {
             Click(5, 5);
             Click(5, 5);
             Click(5, 5); // loops back to 0
             Click(5, 5, Button::Right);
             driver.PressKey(Win::VK_RETURN);
         },
         2},
        {"toggle switch", 0, 1, 0, 1,
         [](SModel& m, auto*) {
             auto button = std::make_unique<CGUIImageParamToggleSwitch>(&m.param);
             FitStateImages(button->GetImageGraphics());
             return std::unique_ptr<CLightWidget>(std::move(button));
         },
         [&] {
             driver.MoveTo(Host(), InZone(5, 5));
             driver.Press();
             driver.MoveTo(Host(), At(150, 80));  // leaving lets go
             driver.MoveTo(Host(), InZone(6, 6)); // coming back holds again
             driver.Release();
             driver.PressKey(Win::VK_RETURN);
         },
         0},
        {"knob", 0.2, 1, 0.5, 2,
         [](SModel& m, auto* timers) {
             auto knob = std::make_unique<CGUIImageParamKnob>(&m.param, timers);
             FitFilmStrips(knob->GetKnobGraphics(), 11);
             return std::unique_ptr<CLightWidget>(std::move(knob));
         },
         [&] {
             driver.Drag(Host(), InZone(10, 15), InZone(10, 3)); // 12 of 60 pixels up
             driver.MoveTo(Host(), InZone(10, 10));
             driver.Wheel(240, Host());
             driver.RunFor(1000);
             driver.PressKey(Win::VK_DOWN);
         },
         0.5},
        {"slider", 0.9, 1, 0.5, 2,
         [](SModel& m, auto* timers) {
             auto slider = std::make_unique<CSkinLinearParamSlider>(&m.param, timers);
             slider->GetParamControl().SetPositionsCount(-1);
             FitBar(*slider);
             return std::unique_ptr<CLightWidget>(std::move(slider));
         },
         [&] {
             driver.Drag(Host(), InZone(10, 5), InZone(20, 5)); // jumps to 0.25, drags on
             driver.MoveTo(Host(), InZone(10, 10));
             driver.PressKey(Win::VK_RIGHT); // one pixel of 40
         },
         0.525},
        {"action button", 0, 1, 0, 2,
         [](SModel& m, auto*) {
             auto button = std::make_unique<CGUIImageActionButton>(&m.main, &m.right);
             FitStateImages(button->GetImageGraphics());
             return std::unique_ptr<CLightWidget>(std::move(button));
         },
         [&] {
             Click(5, 5);
             Click(5, 5, Button::Right);
             driver.PressKey(Win::VK_RETURN);
         },
         0},
        {"menu button", 50, 100, 25, 2,
         [](SModel& m, auto* timers) {
             auto button = std::make_unique<CGUIImageParamDropDownList>(&m.param, timers);
             button->GetParamControl().SetPositionsCount(5);
             FitStateImages(button->GetImageGraphics());
             return std::unique_ptr<CLightWidget>(std::move(button));
         },
         [&] {
             driver.Agent().QueueMenuPath({3});
             Click(5, 5);
             driver.Wheel(-120, Host());
             driver.RunFor(1000);
             Click(5, 5, Button::Right);  // resets
             driver.PressKey(Win::VK_UP); // up the list: back to position 0
         },
         0},
        // Past the press (which jumps on the click pad only), the scratch pad's input.
        {"click pad", 0.2, 1, 0.5, 2,
         [](SModel& m, auto* timers) {
             auto pad = std::make_unique<CParamScratchPad>(&m.param, &m.other, &m.other, timers);
             pad->SetSize(kZone);
             pad->SetXPixelRange(kZone.width);
             pad->SetYPixelRange(kZone.height);
             return std::unique_ptr<CLightWidget>(std::move(pad));
         },
         [&] {
             driver.MoveTo(Host(), InZone(10, 10));
             driver.KeyDown(Win::VK_RIGHT, 3); // three pixels of 40
             driver.KeyUp(Win::VK_RIGHT);
             Click(5, 5, Button::Right); // resets
             driver.Wheel(120, Host());
             driver.PressKey(Win::VK_LEFT);
         },
         0.475},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.invisible);
        const SInvisible* invisible = nullptr;
        for (const SInvisible& candidate : InvisibleWidgets())
            if (std::string(candidate.name) == test.invisible)
                invisible = &candidate;
        ASSERT_NE(invisible, nullptr);
        std::vector<Win::SAgentRequest> menus[2];
        Log logs[2];
        for (const int side : {0, 1}) {
            SModel model(test.start, test.max, test.defaultValue, test.type);
            auto widget = (side == 0 ? test.makeImage : invisible->make)(model, Timers());
            Run(*widget, test.input);
            EXPECT_NEAR(model.param.GetValue(), test.expected, 1e-9) << side;
            EXPECT_FALSE(model.param.IsCapturing()) << side;
            logs[side] = model.log;
            menus[side] = driver.Agent().TakeRequests();
        }
        EXPECT_EQ(logs[0], logs[1]);
        EXPECT_GE(logs[1].size(), 3u);
        ASSERT_EQ(menus[0].size(), menus[1].size());
        for (std::size_t i = 0; i < menus[0].size(); ++i)
            EXPECT_EQ(menus[0][i].screen.x, menus[1][i].screen.x); // under the zone's centre
    }
}

// A picture of 120 x 60 at (10, 5) of the tree, beneath a zone at (20, 10): an image action
// button that logs "picture" when clicked.
TEST_F(InvisibleParamWidgets, ZonesDrawNothingAndThePictureBeneathTakesTheMouseOutsideThem) {
    Log pictureLog;
    struct CPictureClick {
        Log& log;
        void Run() { log.push_back("picture"); }
    } click{pictureLog};
    Tovik::DataModel::Objects::CAction pictureAction{
        new Tovik::Core::TCommand<CPictureClick>(&click, &CPictureClick::Run), true};
    CGUIImageActionButton picture(&pictureAction);
    for (int state = 0; state < CPushableImageWidgetGraphics::kStateImagesCount; ++state)
        picture.GetImageGraphics().SetImage(state, GUIWidgets::TaggedImage(120, 60, 7));
    picture.GetImageGraphics().FitSizeToImages();
    picture.SetPosition({10, 5});
    root->InsertChild(&picture, false, nullptr);

    driver.MoveTo(Host(), At(190, 90));
    const Win::CImage without = driver.CaptureWindow(Host());
    {
        // Every zone at once over the picture, one of them focused and held down.
        std::vector<std::unique_ptr<SModel>> models;
        std::vector<std::unique_ptr<CLightWidget>> zones;
        for (const SInvisible& invisible : InvisibleWidgets()) {
            models.push_back(std::make_unique<SModel>(0.5));
            zones.push_back(invisible.make(*models.back(), Timers()));
            zones.back()->SetPosition({20 + 10 * static_cast<int>(zones.size()), 10});
            root->InsertChild(zones.back().get(), false, nullptr);
            // What the picture shows through may not be clipped out beneath it.
            EXPECT_TRUE(zones.back()->IsTransparent()) << invisible.name;
        }
        driver.MoveTo(Host(), At(35, 15));
        driver.Press();
        EXPECT_TRUE(zones[0]->HasFocus());
        EXPECT_TRUE(zones[0]->IsMouseOver());
        const Win::CImage with = driver.CaptureWindow(Host());
        driver.Release();
        EXPECT_EQ(Win::Compare(with, without).pixelsOverTolerance, 0);
        EXPECT_EQ(with.GetPixel(5 + 10 + 50, 5 + 5 + 10) & 0xFF, 7u); // the picture shows
        for (auto& zone : zones)
            root->RemoveChild(zone.get());
    }
    EXPECT_TRUE(pictureLog.empty());

    // Clicks in the zone go to it, clicks beside it to the picture.
    for (const SInvisible& invisible : InvisibleWidgets()) {
        SCOPED_TRACE(invisible.name);
        SModel model(0.5);
        auto zone = invisible.make(model, Timers());
        Run(*zone, [&] {
            driver.Agent().QueueMenuDismiss(); // the menu button's
            Click(20, 10);
            EXPECT_TRUE(pictureLog.empty());
            EXPECT_FALSE(model.log.empty());
            driver.Agent().Reset();
            const std::size_t logged = model.log.size();
            Click(41, 10); // just right of the zone
            Click(20, 21); // just below it
            EXPECT_EQ(pictureLog, (Log{"picture", "picture"}));
            EXPECT_EQ(model.log.size(), logged);
        });
        pictureLog.clear();
    }
    root->RemoveChild(&picture);
}

TEST_F(InvisibleParamWidgets, TheClickPadJumpsToThePressedPointAndDragsOverItsSize) {
    SModel model(0.9);
    CParam y(0.9);
    CGUIInvisibleParamPad pad(&model.param, &y, nullptr, Timers());
    pad.GetZParamControl().SetEnabled(false);
    pad.SetSize(kZone);
    Run(pad, [&] {
        // (10, 5) of 40 x 20 is x 0.25, y 0.75; 10 pixels right is another quarter of the
        // width, 5 up another quarter of the height.
        driver.Drag(Host(), InZone(10, 5), InZone(20, 0));
        EXPECT_NEAR(model.param.GetValue(), 0.5, 1e-9);
        EXPECT_NEAR(y.GetValue(), 1, 1e-9);
        EXPECT_EQ(model.log, (Log{"begin", "0.25", "0.3", "0.375", "0.425", "0.5", "end"}));
        // Twice the size: 10 pixels are an eighth.
        pad.SetSize({80, 40});
        driver.Drag(Host(), InZone(40, 30), InZone(50, 30));
        EXPECT_NEAR(model.param.GetValue(), 0.625, 1e-9);
        EXPECT_NEAR(y.GetValue(), 0.25, 1e-9);
    });
}

TEST(InvisibleParamSlider, ItsLengthIsItsRangeUntilTheSkinSetsOneAndAgainAfterAResize) {
    CParam param(0.5);
    CGUIInvisibleParamLinearSlider slider(&param);
    slider.GetParamControl().SetPositionsCount(-1);
    slider.SetSize({200, 30});
    // Turned after sizing, it takes its width.
    slider.SetHorizontal(true);
    auto& mouse = slider.GetMouseControl();
    auto drag = [&](int from, int to) {
        mouse.OnLeftButtonDown(CMouse({from, 5}));
        mouse.OnMouseDrag(CMouse({to, 5}));
        mouse.OnLeftButtonUp(CMouse({to, 5}));
    };
    mouse.OnLeftButtonDown(CMouse({50, 5}));
    EXPECT_NEAR(param.GetValue(), 0.25, 1e-9); // at once, before any drag
    mouse.OnLeftButtonUp(CMouse({50, 5}));
    drag(0, 200);
    EXPECT_NEAR(param.GetValue(), 1, 1e-9);
    slider.SetSize({100, 30});
    drag(0, 50);
    EXPECT_NEAR(param.GetValue(), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetStepSize(), 1.0 / 100);

    slider.SetPixelRange(400);
    slider.SetHorizontal(true); // a range the skin set survives a turn
    drag(0, 100);
    EXPECT_NEAR(param.GetValue(), 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetStepSize(), 1.0 / 400);
    slider.SetSize({100, 40});
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetStepSize(), 1.0 / 100);

    // Vertical: the top edge is 1, the bottom edge 0, and the height is the range.
    slider.SetHorizontal(false);
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetStepSize(), 1.0 / 40);
    for (const auto& [y, expected] : {std::pair{0, 1.0}, std::pair{40, 0.0}, std::pair{30, 0.25}}) {
        mouse.OnLeftButtonDown(CMouse({50, y}));
        mouse.OnLeftButtonUp(CMouse({50, y}));
        EXPECT_NEAR(param.GetValue(), expected, 1e-9) << y;
    }
}

TEST(InvisibleParamKnob, DragsOverSixtyPixelsWhateverItsSizeUntilTold) {
    CParam param(0);
    CGUIInvisibleParamKnob knob(&param);
    knob.GetParamControl().SetPositionsCount(-1);
    knob.SetSize({300, 300});
    SInput input{knob.GetMouseControl(), knob.GetKeyboardControl()};
    KnobInput::Drag(input, {{70, 0}}); // 30 pixels up
    EXPECT_NEAR(param.GetValue(), 0.5, 1e-9);
    knob.SetPixelRange(120);
    knob.SetHorizontal(true);
    input.mouse.OnLeftButtonDown(CMouse({0, 0}));
    input.mouse.OnMouseDrag(CMouse({30, 0}));
    input.mouse.OnLeftButtonUp(CMouse({30, 0}));
    EXPECT_NEAR(param.GetValue(), 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(knob.GetKeyboardControl().GetStepSize(), 1.0 / 120);
}

// Without its action an action button is disabled; a menu button is enabled by its own action.
TEST(InvisibleActionButtons, FollowTheirMainAction) {
    CGUIInvisibleActionButton button;
    EXPECT_FALSE(button.IsEnabled());
    Tovik::DataModel::Objects::CAction action(nullptr);
    button.GetActionControl().Connect(&action);
    EXPECT_TRUE(button.IsEnabled());
    CGUIInvisibleParamDropDownList menu;
    EXPECT_TRUE(menu.IsEnabled());
    button.GetActionControl().Disconnect();
}

} // namespace
