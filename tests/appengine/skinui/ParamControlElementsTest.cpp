/*
 * Loads small skins made of parameter and action elements and checks the widgets that come out:
 * what they are connected to, how their attributes were read, and which settings the model
 * publishes. Each test joins its elements with a shared model text, loads the whole, and then
 * collects the widgets by class in the order in which the skin names them. Expectations on a
 * widget are therefore tied to its element by index. Attribute values that are malformed or out of
 * range are mixed in on purpose, since most of the rules concern what a widget falls back to.
 */
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "ElementsFixture.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamDropDownList.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "datamodel/guiwidgets/GUIImageParamToggleSwitch.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/guiwidgets/GUIInvisibleParamButtons.h"
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"
#include "datamodel/guiwidgets/GUIInvisibleParamPad.h"
#include "datamodel/guiwidgets/ImageParamJoystick.h"
#include "datamodel/guiwidgets/MouseCoordinatesPad.h"
#include "datamodel/guiwidgets/ParamScratchPad.h"
#include "datamodel/guiwidgets/SkinLinearParamSlider.h"
#include "datamodel/guiwidgets/XYZoomSelector.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/SharedImageResource.h"
#include "graphics/widgets/ResourcesManager.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tovik::DataModel::GUIWidgets;
using Tovik::AppEngine::CSkinUIFactory;
using Tovik::GUI::ILightWidget;

namespace fs = std::filesystem;

// The images are plain grey because the tests look only at their sizes. The context holds its own
// reference to the surface, so both have to be released, the surface only after the file has been
// written.
void WritePng(const fs::path& path, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 1.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

// Gives each test an empty folder for a skin and its images. The process id in the name keeps test
// processes that run at the same time apart, and the folder is removed again with the fixture.
class ParamControlElements : public SkinUITest::CElementsFixture {
protected:
    ParamControlElements() {
        folder = fs::temp_directory_path() / ("tovik-param-elements-" + std::to_string(::getpid()));
        // An earlier run with the same process id may have left files here, and a leftover image
        // would be found where a test expects none.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~ParamControlElements() override { fs::remove_all(folder); }
    // A skin file in the test's folder, so that its images are found beside it.
    bool LoadFile(const std::string& text) {
        const fs::path path = folder / "skin.txt";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the factory opens it.
        std::ofstream(path) << text;
        const bool result = factory->LoadFromFile(path.c_str(), nullptr);
        factory->ResetState();
        return result;
    }

    fs::path folder;
};

// Counts how often an event fires. The event is given a pointer to it, so a test has to remove it
// before the counter goes out of scope.
class CParamControlElementsCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

// The formula parameter can be read but not written, which the connection test relies on. The two
// actions name each other, so a1 refers to a2 before a2 is declared; the tests compare which
// action a button holds and execute neither. With gain at its maximum of 10 the formula gives 20,
// the end of its range.
const char* const kControlModel = "<MODEL><PARAM id='gain' min='0' max='10' default='5'/>"
                                  "<FORMULA_PARAM id='out' formula='gain*2' max='20'/>"
                                  "<ACTION id='a1' type='Sequence' action_ids='a2'/>"
                                  "<ACTION id='a2' type='Sequence' action_ids='a1'/></MODEL>";

TEST_F(ParamControlElements, ConnectionsAreMadeAtTheLinkStepWithTheirMessages) {
    // The first knob names the parameter before the model declares it.
    EXPECT_FALSE(Load(std::string("<SKIN><IMAGE_PARAM_KNOB param_id='gain'/>") + kControlModel +
                      "<IMAGE_PARAM_KNOB param_id='gain'/><IMAGE_PARAM_KNOB/>"
                      "<IMAGE_PARAM_KNOB param_id='out'/><IMAGE_PARAM_METER param_id='out'/>"
                      "<IMAGE_ACTION_BUTTON action='a1' action_id='a2'/>"
                      "<IMAGE_ACTION_BUTTON action_id='a2'/><IMAGE_ACTION_BUTTON/></SKIN>"));
    // The knob without a param_id gives the first message, with nothing before the colon, and the
    // knob on the formula parameter gives the second. The meter on the same parameter gives none,
    // because it only reads. The button that names no action is accepted silently.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{": Unknown identifier (object does not exist).",
                                        "out: Unknown parameter identifier (wrong object type).",
                                        "Fatal error: skin loading failed"}));
    const auto knobs = Widgets<CGUIImageParamKnob>();
    // The widgets exist although the load reported failure, so the connections of the good
    // elements can still be checked beside those of the bad ones.
    ASSERT_EQ(knobs.size(), 4u);
    EXPECT_EQ(knobs[0]->GetParamControl().GetWritableParam(), Param("gain"));
    EXPECT_EQ(knobs[1]->GetParamControl().GetWritableParam(), Param("gain"));
    EXPECT_EQ(knobs[2]->GetParamControl().GetWritableParam(), nullptr);
    EXPECT_EQ(knobs[3]->GetParamControl().GetWritableParam(), nullptr);
    const auto meters = Widgets<CGUIImageParamMeter>();
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0]->GetViewer().GetParam(), ConstParam("out"));
    const auto buttons = Widgets<CGUIImageActionButton>();
    ASSERT_EQ(buttons.size(), 3u);
    auto* a1 = data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::Objects::IConstAction>(
        "a1", false);
    auto* a2 = data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::Objects::IConstAction>(
        "a2", false);
    // When both attributes are given, action wins over action_id; the second button shows that
    // action_id works alone.
    EXPECT_EQ(buttons[0]->GetActionControl().GetAction(), a1);
    EXPECT_EQ(buttons[1]->GetActionControl().GetAction(), a2);
    EXPECT_EQ(buttons[2]->GetActionControl().GetAction(), nullptr);

    // Each control keeps its own connection: moving one knob moves the parameter the other
    // shows.
    knobs[0]->GetParamControl().SetPosition(1.0);
    // Position 1.0 is the end of the range 0 to 10. The second knob follows without being touched
    // because both hold the same parameter.
    EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 10.0);
    EXPECT_DOUBLE_EQ(knobs[1]->GetParamControl().GetPosition(), 1.0);
}

// Words are matched exactly: 'ctrl' sets a reset key while 'CTRL' and 'shift' leave it at 0, and
// 'Horizontal' is not 'horizontal'. The wheel is reversed by 'true' but not by '1'. The fine-edit
// dialog stays on for 'no' and goes off for '0'. For numbers, '12px' reads as 12, 'abc' leaves the
// default of 2 images, and 0 images is raised to 1.
TEST_F(ParamControlElements, KnobAttributesReadAsTheirRulesSay) {
    // The zoom scales a pixel range given in the skin, 100 * 1.5 = 150, but not the default, which
    // stays as it is for missing, zero and negative values.
    data.SetZoom(1.5);
    struct SCase {
        const char* attributes;
        int resetKey;
        bool wheelReversed;
        int pixelRange;
        int imagesCount;
        bool fineEdit;
        bool horizontal;
    };
    // Taken from a fresh knob, so the cases state only whether the default survives and do not
    // depend on its value.
    const int defaultRange = CGUIImageParamKnob().GetMouseControl().GetPixelRange();
    const SCase cases[] = {
        {"", 0, false, defaultRange, 2, true, false},
        {"reset_modifier_key='shift'", 0, false, defaultRange, 2, true, false},
        {"reset_modifier_key='CTRL'", 0, false, defaultRange, 2, true, false},
        {"reset_modifier_key='ctrl'", 3, false, defaultRange, 2, true, false},
        {"reverse_mouse_wheel='1'", 0, false, defaultRange, 2, true, false},
        {"reverse_mouse_wheel='true'", 0, true, defaultRange, 2, true, false},
        {"pixel_range='-1'", 0, false, defaultRange, 2, true, false},
        {"pixel_range='0'", 0, false, defaultRange, 2, true, false},
        {"pixel_range='100'", 0, false, 150, 2, true, false},
        {"images_count='abc'", 0, false, defaultRange, 2, true, false},
        {"images_count='12px'", 0, false, defaultRange, 12, true, false},
        {"images_count='0'", 0, false, defaultRange, 1, true, false},
        {"fine_edit_dialog_enabled='no' orientation='horizontal'", 0, false, defaultRange, 2, true,
         true},
        {"fine_edit_dialog_enabled='0' orientation='Horizontal'", 0, false, defaultRange, 2, false,
         false},
    };
    std::string skin = "<SKIN>";
    for (const SCase& c : cases)
        skin += std::string("<IMAGE_PARAM_KNOB param_id='gain' ") + c.attributes + "/>";
    ASSERT_TRUE(Load(skin + kControlModel + "</SKIN>"));
    const auto knobs = Widgets<CGUIImageParamKnob>();
    // Asserted before the loop because case and knob are paired by index; a missing widget would
    // shift every later pair.
    ASSERT_EQ(knobs.size(), std::size(cases));
    for (std::size_t i = 0; i < knobs.size(); ++i) {
        const SCase& c = cases[i];
        CParamKnobMouseControl& mouse = knobs[i]->GetMouseControl();
        EXPECT_EQ(mouse.GetResetModifierKey(), c.resetKey) << c.attributes;
        EXPECT_EQ(mouse.IsMouseWheelReversed(), c.wheelReversed) << c.attributes;
        EXPECT_EQ(mouse.GetPixelRange(), c.pixelRange) << c.attributes;
        EXPECT_EQ(knobs[i]->GetKnobGraphics().GetImagesCount(), c.imagesCount) << c.attributes;
        EXPECT_EQ(mouse.IsFineEditDialogEnabled(), c.fineEdit) << c.attributes;
        EXPECT_EQ(mouse.IsHorizontal(), c.horizontal) << c.attributes;
        // No case sets the delay, so it has to be the default for each knob.
        EXPECT_EQ(mouse.GetWheelEndCaptureDelay(), 200) << c.attributes;
    }
}

// The two settings have opposite defaults. Looping is on unless it is switched off, so '0' clears
// it and the unknown word 'no' leaves it on. Executing on mouse down is off unless it is switched
// on, so '1' sets it and 'yes' does nothing.
TEST_F(ParamControlElements, ButtonAttributes) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kControlModel +
                     "<IMAGE_PARAM_BUTTON id='b' param_id='gain' loop.name='Wrap'/>"
                     "<IMAGE_PARAM_BUTTON param_id='gain' loop='0'/>"
                     "<IMAGE_PARAM_BUTTON param_id='gain' loop='no'/>"
                     "<IMAGE_ACTION_BUTTON action='a1' execute_on_mouse_down='1'/>"
                     "<IMAGE_ACTION_BUTTON action='a1' execute_on_mouse_down='yes'/></SKIN>"));
    const auto buttons = Widgets<CGUIImageParamButton>();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_TRUE(buttons[0]->GetUserControl().GetLoop());
    EXPECT_FALSE(buttons[1]->GetUserControl().GetLoop());
    EXPECT_TRUE(buttons[2]->GetUserControl().GetLoop());
    // The loop setting is published only when referred.
    EXPECT_EQ(Param("b.loop"), nullptr);
    const auto actions = Widgets<CGUIImageActionButton>();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_TRUE(actions[0]->GetUserControl().GetExecuteOnMouseDown());
    EXPECT_FALSE(actions[1]->GetUserControl().GetExecuteOnMouseDown());
}

// The requirement stands after the button in the skin, and the setting is still published by the
// time loading ends. Reading gives the button's default of 1, and writing 0 reaches the button
// itself.
TEST_F(ParamControlElements, AReferredLoopSettingReadsAndWritesTheButton) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kControlModel +
                     "<INVISIBLE_PARAM_BUTTON id='b' param_id='gain' loop.name='Wrap'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='b.loop'/></MODEL></SKIN>"));
    Tovik::DataModel::ICaptureParam* loop = Param("b.loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_STREQ(loop->GetInfo().GetName(), "Wrap");
    EXPECT_DOUBLE_EQ(loop->GetValue(), 1.0);
    CGUIInvisibleParamButton* button = Widgets<CGUIInvisibleParamButton>().at(0);
    loop->SetValue(0);
    EXPECT_FALSE(button->GetLoop());
}

TEST_F(ParamControlElements, PushedStateIsPublishedWhenReferred) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kControlModel +
                     "<IMAGE_PARAM_TOGGLE_SWITCH id='t' param_id='gain'/>"
                     "<IMAGE_PARAM_KNOB id='unreferred' param_id='gain'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='t.pushed'/></MODEL></SKIN>"));
    EXPECT_EQ(Param("unreferred.pushed"), nullptr);
    Tovik::DataModel::ICaptureParam* pushed = Param("t.pushed");
    ASSERT_NE(pushed, nullptr);
    EXPECT_STREQ(pushed->GetInfo().GetName(), "Pushed");
    EXPECT_EQ(pushed->GetInfo().GetType(), 0);
    CParamControlElementsCounter changed;
    int& notified = changed.count;
    pushed->GetValueChangedEvent().AddListener(&changed);
    CGUIImageParamToggleSwitch* toggle = Widgets<CGUIImageParamToggleSwitch>().at(0);
    pushed->SetValue(1);
    EXPECT_TRUE(toggle->GetWidgetState().GetPushed());
    // One change gives one notification. The second write of 1 changes nothing and must not notify
    // again, or listeners would react to writes without effect.
    EXPECT_EQ(notified, 1);
    pushed->SetValue(1);
    EXPECT_EQ(notified, 1);
    // The counter is a local of this test while the parameter belongs to the loaded skin, so the
    // listener has to go first.
    pushed->GetValueChangedEvent().RemoveListener(&changed);
}

// The second slider names an image that does not exist. The skin still loads, and that slider
// merely has no track to show.
TEST_F(ParamControlElements, ASliderTakesTheSizeThatHoldsItsThumb) {
    WritePng(folder / "track.png", 100, 10);
    WritePng(folder / "off.png", 100, 10);
    WritePng(folder / "thumb.png", 20, 30);
    ASSERT_TRUE(LoadFile(std::string("<SKIN>") + kControlModel +
                         "<IMAGE_PARAM_SLIDER param_id='gain' orientation='horizontal' "
                         "image='track.png' image_disabled='off.png' thumb_image='thumb.png' "
                         "pixel_range='40'/>"
                         "<IMAGE_PARAM_SLIDER param_id='gain' image='missing.png'/></SKIN>"));
    const auto sliders = Widgets<CSkinLinearParamSlider>();
    ASSERT_EQ(sliders.size(), 2u);
    CSkinParamLinearSliderGraphics& graphics = sliders[0]->GetSliderGraphics();
    // The width is that of track and thumb less one pixel, 100 + 20 - 1 = 119. The height is the
    // larger of the two, 30 for the thumb against 10 for the track.
    EXPECT_EQ(graphics.GetSize(), (Tovik::Core::C2DSize{119, 30}));
    // The hover state without an image of its own shows the normal track.
    Tovik::Graphics::CImageCatalog& track = graphics.GetBar().GetOffImages();
    ASSERT_NE(track.GetImage(3), nullptr);
    EXPECT_EQ(track.GetImage(3)->GetSize(), (Tovik::Core::C2DSize{100, 10}));
    // No zoom is set in this test, so the range stays at the 40 given in the skin.
    EXPECT_EQ(sliders[0]->GetMouseControl().GetPixelRange(), 40);
    // No file: every track state stays empty.
    for (int state = 0; state < 4; ++state)
        EXPECT_EQ(sliders[1]->GetSliderGraphics().GetBar().GetOffImages().GetImage(state), nullptr)
            << state;
}

// These widgets have no image to take a size from, so the knob's zone is given by width and
// height. The other attributes act as they do on the image widgets, and the boolean ones also
// accept 'true' and 'false' here.
TEST_F(ParamControlElements, InvisibleZonesTakeTheirSizeAndSettings) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kControlModel +
                     "<INVISIBLE_PARAM_KNOB param_id='gain' width='40' height='20' "
                     "reset_modifier_key='ctrl' pixel_range='80'/>"
                     "<INVISIBLE_PARAM_BUTTON param_id='gain' loop='false'/>"
                     "<INVISIBLE_ACTION_BUTTON action_id='a2' execute_on_mouse_down='true'/>"
                     "</SKIN>"));
    const auto knobs = Widgets<CGUIInvisibleParamKnob>();
    ASSERT_EQ(knobs.size(), 1u);
    EXPECT_EQ(knobs[0]->GetEmptyGraphics().GetSize(), (Tovik::Core::C2DSize{40, 20}));
    EXPECT_EQ(knobs[0]->GetMouseControl().GetResetModifierKey(), 3);
    EXPECT_EQ(knobs[0]->GetMouseControl().GetPixelRange(), 80);
    EXPECT_EQ(knobs[0]->GetParamControl().GetWritableParam(), Param("gain"));
    const auto buttons = Widgets<CGUIInvisibleParamButton>();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_FALSE(buttons[0]->GetLoop());
    const auto actions = Widgets<CGUIInvisibleActionButton>();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0]->GetUserControl().GetExecuteOnMouseDown());
    EXPECT_NE(actions[0]->GetActionControl().GetAction(), nullptr);
}

// The button changes one parameter but is labelled from another: gain is written, while the
// display information comes from the formula parameter and is divided into 3 positions.
TEST_F(ParamControlElements, AMenuButtonFollowsItsDisplayInformation) {
    ASSERT_TRUE(Load(std::string("<SKIN>") + kControlModel +
                     "<IMAGE_PARAM_MENU_BUTTON param_id='gain' display_param_info_id='out.info' "
                     "display_positions_count='3'/></SKIN>"))
        << ::testing::PrintToString(Errors());
    const auto menus = Widgets<CGUIImageParamDropDownList>();
    ASSERT_EQ(menus.size(), 1u);
    CDropDownListButtonAction& menu = menus[0]->GetMenuAction();
    EXPECT_EQ(menu.GetParamControl().GetWritableParam(), Param("gain"));
    ASSERT_NE(menu.GetDisplayConfig().GetParamInfo(), nullptr);
    // Compares addresses, so the menu has to refer to the parameter's own information and not to a
    // copy of it.
    EXPECT_EQ(menu.GetDisplayConfig().GetParamInfo(), &ConstParam("out")->GetInfo());
    EXPECT_EQ(menu.GetDisplayConfig().GetPositionsCount(), 3);
}

// The length is compared first because the sizes are unsigned: with a text of 3 characters and an
// end of 5, the subtraction would wrap round to a huge start position and compare would throw.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A pad may connect just some of its axes. One axis is enough to avoid a warning, and the others
// simply stay without a parameter.
TEST_F(ParamControlElements, PadsConnectTheAxesTheyName) {
    data.SetZoom(2.0);
    ASSERT_TRUE(Load(std::string("<SKIN>") + kControlModel +
                     "<XYZ_PARAM_SCRATCH_PAD id='s' x_param_id='gain' x_pixel_range='100'/>"
                     "<XYZ_PARAM_CLICK_PAD/>"
                     "<XY_PARAM_PAD y_param_id='gain'/>"
                     "<XYZ_IMAGE_PARAM_JOYSTICK y_param_id='gain' margin='4' v_margin='2' "
                     "thumb_width='20'/>"
                     "<XY_ZOOM_SELECT_PAD color='#FF0000'/><XY_ZOOM_SELECT_PAD color='FF0000'/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='s.x_pixel_range'/></MODEL></SKIN>"));
    // Only the click pad names no axis.
    const auto warnings = Messages(1);
    // Asserted because the next check reads the first warning. The exact count also shows that the
    // pads with a single axis gave none.
    ASSERT_EQ(warnings.size(), 1u);
    // Named by the element, never an empty prefix before the comma.
    EXPECT_TRUE(
        EndsWith(warnings[0], "XYZ_PARAM_CLICK_PAD, not connected to any parameter (x, y or z)"))
        << warnings[0];

    CParamScratchPad* scratch = Widgets<CParamScratchPad>().at(0);
    EXPECT_EQ(scratch->GetXParamControl().GetWritableParam(), Param("gain"));
    EXPECT_EQ(scratch->GetYParamControl().GetWritableParam(), nullptr);
    // The skin's 100 pixels are scaled by the zoom, 100 * 2 = 200, and the published parameter
    // below shows the scaled number.
    EXPECT_EQ(scratch->GetXPixelRange(), 200);
    Tovik::DataModel::ICaptureParam* range = Param("s.x_pixel_range");
    ASSERT_NE(range, nullptr);
    EXPECT_DOUBLE_EQ(range->GetValue(), 200);
    range->SetValue(0); // a drag would divide by it
    EXPECT_EQ(scratch->GetXPixelRange(), 200);
    range->SetValue(50);
    // A value written at run time is taken as it is, without the zoom that was applied to the
    // attribute.
    EXPECT_EQ(scratch->GetXPixelRange(), 50);

    CGUIInvisibleParamPad* click = Widgets<CGUIInvisibleParamPad>().at(0);
    // An axis without a parameter is disabled, so a pad that names none still loads but has
    // nothing to change.
    EXPECT_FALSE(click->GetXParamControl().IsEnabled());
    EXPECT_FALSE(click->GetYParamControl().IsEnabled());
    EXPECT_FALSE(click->GetZParamControl().IsEnabled());

    CGUIParamMouseCoordinates* coordinates = Widgets<CGUIParamMouseCoordinates>().at(0);
    EXPECT_EQ(coordinates->GetYParamControl().GetWritableParam(), Param("gain"));

    CGUIImageParamJoystick* joystick = Widgets<CGUIImageParamJoystick>().at(0);
    EXPECT_FALSE(joystick->GetXParamControl().IsEnabled());
    EXPECT_TRUE(joystick->GetYParamControl().IsEnabled());
    // The general margin is scaled to 4 * 2 = 8, and v_margin replaces it vertically with 2 * 2 =
    // 4. The thumb's width is not scaled and stays at 20.
    EXPECT_EQ(joystick->GetJoystickGraphics().GetHorizontalMargin(), 8);
    EXPECT_EQ(joystick->GetJoystickGraphics().GetVerticalMargin(), 4);
    EXPECT_EQ(joystick->GetJoystickGraphics().GetThumbSize().width, 20);

    const auto selectors = Widgets<CGUIXYZoomSelector>();
    ASSERT_EQ(selectors.size(), 2u);
    // A colour needs its leading '#'. Without it the text is not read as a colour and the
    // rectangle is white.
    EXPECT_EQ(selectors[0]->GetSelectorGraphics().GetRectangleGraphics().GetColor(),
              (Tovik::Core::CColor{255, 0, 0}));
    EXPECT_EQ(selectors[1]->GetSelectorGraphics().GetRectangleGraphics().GetColor(),
              (Tovik::Core::CColor{255, 255, 255}));
}

} // namespace
