/*
 * Works real skin widgets with simulated mouse input and checks what reaches the parameters and
 * how the input is grouped into gestures. A test loads a skin into a widget inside a child window
 * of a top-level window, finds the control in the widget tree, and sends moves, presses and wheel
 * turns to its screen position. Input is pumped before results are read. Time advances only
 * through the driver, which lets a test look at a gesture before and after its closing delay.
 */
#include "appengine/skinui/widget/GUISkinWidget.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"
#include "datamodel/guiwidgets/GUIInvisibleParamPad.h"
#include "datamodel/guiwidgets/ParamScratchPad.h"
#include "datamodel/guiwidgets/ScratchPadControls.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Driver.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinWidget;
using Tovik::DataModel::ICaptureParam;
using Tovik::GUI::ILightWidget;

class CParamControlGestureCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

// A skin with parameter controls loaded into a skin widget on a window, worked with the
// window system's driver as a user would.
class ParamControlGesture : public WidgetTest::CFixture {
protected:
    ParamControlGesture() {
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
        widget = std::make_unique<CGUISkinWidget>();
        widget->SetSize({200, 100});
        path = std::filesystem::temp_directory_path() /
               ("param-gesture-" + std::to_string(getpid()) + ".timl");
    }
    // Takes things down from the inside out: the skin widget first, then the parent it was created
    // in, then the window that holds both.
    ~ParamControlGesture() override {
        widget.reset();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
        std::filesystem::remove(path);
    }

    // The parent needs its window before the skin widget can be created in it, and the skin is
    // loaded only once the widget is in place. False means that either of the two steps failed.
    bool Load(const char* text) {
        parent.SetSize({300, 200});
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        if (!widget->CreateInParentWidget(parent))
            return false;
        // The temporary stream closes the file at the end of this statement, so the loader reads
        // the complete text.
        std::ofstream(path) << text;
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }

    // Searches depth first in child order and returns the first match or null. A child is tested
    // before its own descendants, and the root itself is never tested. Asked for ILightWidget, it
    // returns the first child.
    template <class T>
    static T* Find(ILightWidget& root) {
        std::unique_ptr<Tovik::Containers::IIterator<ILightWidget>> it(
            root.CreateChildrenIterator());
        for (it->First(); !it->IsEnd(); it->Next()) {
            if (auto* found = dynamic_cast<T*>(it->GetCurrent()))
                return found;
            if (T* found = Find<T>(*it->GetCurrent()))
                return found;
        }
        return nullptr;
    }

    ICaptureParam* Param(const char* id) {
        return widget->GetSkinData().GetModel().GetObjects().GetTypedObject<ICaptureParam>(id,
                                                                                           false);
    }

    static Win::POINT At(const ILightWidget& target, int x, int y) {
        const Tovik::Core::C2DPoint origin = target.GetScreenPosition();
        return {static_cast<int>(origin.x) + x, static_cast<int>(origin.y) + y};
    }

    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<CGUISkinWidget> widget;
    std::filesystem::path path;
};

// Each kind of input has to give exactly one begin and one end, however many moves or wheel turns
// it consists of.
TEST_F(ParamControlGesture, AKnobDraggedAndAPadClickedEachChangeTheirParameterInOneGesture) {
    ASSERT_TRUE(Load("<SKIN><MODEL><PARAM id='gain' min='0' max='1' default='0.5'/>"
                     "<PARAM id='pan' min='0' max='1' default='0'/></MODEL>"
                     "<ROW><INVISIBLE_PARAM_KNOB param_id='gain' width='40' height='40' "
                     "pixel_range='100'/>"
                     "<XYZ_PARAM_CLICK_PAD x_param_id='pan' width='100' height='20'/></ROW>"
                     "</SKIN>"));
    ILightWidget* content = widget->GetLightWidget();
    ASSERT_NE(content, nullptr);
    auto* knob = Find<Tovik::DataModel::GUIWidgets::CGUIInvisibleParamKnob>(*content);
    auto* pad = Find<Tovik::DataModel::GUIWidgets::CGUIInvisibleParamPad>(*content);
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(pad, nullptr);

    Tovik::AppEngine::CGUISkinData& data = widget->GetSkinData();
    CParamControlGestureCounter begins;
    CParamControlGestureCounter ends;
    data.GetBeginCaptureEvent().AddListener(&begins);
    data.GetEndCaptureEvent().AddListener(&ends);

    // Upwards by a quarter of the knob's pixel range.
    driver.MoveToScreen(At(*knob, 20, 30));
    driver.Press();
    driver.MoveToScreen(At(*knob, 20, 20));
    driver.MoveToScreen(At(*knob, 20, 5));
    driver.Release();
    driver.Pump();
    // From y 30 to y 5 is 25 of the 100 pixels in the range, so gain rises from 0.5 to 0.75. The
    // tolerance of 0.02 allows for two pixels.
    EXPECT_NEAR(Param("gain")->GetValue(), 0.75, 0.02);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);

    driver.MoveToScreen(At(*pad, 75, 10));
    driver.Press();
    driver.Release();
    driver.Pump();
    // A click sets the position directly: x 75 on a pad 100 wide gives 0.75, without any drag.
    EXPECT_NEAR(Param("pan")->GetValue(), 0.75, 0.02);
    EXPECT_EQ(begins.count, 2);
    EXPECT_EQ(ends.count, 2);

    // Wheel notches over the knob are one gesture, which the skin's timer closes after the
    // default delay.
    driver.MoveToScreen(At(*knob, 20, 20));
    // 120 is one wheel notch in Windows messages, so these are two notches.
    driver.Wheel(120, widget->GetHandle());
    driver.Wheel(120, widget->GetHandle());
    driver.Pump();
    EXPECT_GT(Param("gain")->GetValue(), 0.75);
    EXPECT_EQ(begins.count, 3);
    EXPECT_EQ(ends.count, 2);
    // The delay is 200 by default: after 100 the gesture is still open, and after 400 in all it
    // has been closed.
    driver.RunFor(100);
    EXPECT_EQ(ends.count, 2);
    driver.RunFor(300);
    EXPECT_EQ(ends.count, 3);
    // The counters are locals while the skin data lives on in the fixture, so they are removed
    // before the test returns.
    data.GetBeginCaptureEvent().RemoveListener(&begins);
    data.GetEndCaptureEvent().RemoveListener(&ends);
}

// A double click opens the z axis's fine-edit dialog only on a pad that names a z parameter.
TEST_F(ParamControlGesture, APadWithoutAZParameterOpensNoZDialog) {
    const struct {
        const char* pad;
        bool dialog;
    } cases[] = {
        {"<XYZ_PARAM_SCRATCH_PAD x_param_id='pan' width='100' height='40'/>", false},
        {"<XYZ_PARAM_SCRATCH_PAD x_param_id='pan' z_param_id='gain' width='100' height='40'/>",
         true},
        {"<XYZ_PARAM_CLICK_PAD x_param_id='pan' width='100' height='40'/>", false},
        {"<XYZ_PARAM_CLICK_PAD x_param_id='pan' z_param_id='gain' width='100' height='40'/>", true},
    };
    for (const auto& test : cases) {
        // Every case starts with a new widget, because the previous one was destroyed at the end
        // of its pass.
        widget = std::make_unique<CGUISkinWidget>();
        widget->SetSize({200, 100});
        ASSERT_TRUE(Load((std::string("<SKIN><MODEL><PARAM id='gain' min='0' max='1'/>"
                                      "<PARAM id='pan' min='0' max='1'/></MODEL>") +
                          test.pad + "</SKIN>")
                             .c_str()))
            << test.pad;
        ILightWidget* content = widget->GetLightWidget();
        // Both kinds of pad use the same mouse control class, so the check below is written once
        // for either.
        Tovik::DataModel::GUIWidgets::CScratchPadMouseControl* mouse = nullptr;
        if (auto* scratch = Find<Tovik::DataModel::GUIWidgets::CParamScratchPad>(*content))
            mouse = &scratch->GetMouseControl();
        else if (auto* click = Find<Tovik::DataModel::GUIWidgets::CGUIInvisibleParamPad>(*content))
            mouse = &click->GetMouseControl();
        ASSERT_NE(mouse, nullptr) << test.pad;
        driver.AdvanceTime(1000);
        driver.MoveToScreen(At(*Find<ILightWidget>(*content), 50, 20));
        Win::POINT point = At(*Find<ILightWidget>(*content), 50, 20);
        // The driver takes moves in screen coordinates but the double click in client coordinates
        // of the widget's window, so the same spot is converted.
        Win::ScreenToClient(widget->GetHandle(), &point);
        driver.DoubleClick(widget->GetHandle(), point);
        driver.Pump();
        // Has to be read before the widget is reset, since the mouse control belongs to the pad
        // inside it.
        EXPECT_EQ(mouse->GetFineEditDialog() != nullptr, test.dialog) << test.pad;
        // An open dialog goes with the skin's widgets, after the model it edited.
        widget.reset();
        // Load creates the parent's window anew in the next pass, so this one has to be gone by
        // then.
        parent.DestroySystemObject();
    }
}

} // namespace
