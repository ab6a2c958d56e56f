/*
 * Loads small skins holding parameter texts, text controls, tooltips and system controls, then
 * checks what the built widgets show and which parameter or action they are bound to. Each test
 * passes skin text to LoadFile, collects the results by type and reads them by index, so the
 * expectations depend on those lists following the order of the elements in the skin. Views of one
 * parameter share its value: a change made through a control or on the parameter itself must
 * appear in the other texts without a reload.
 */
#include "SkinElementsFixture.h"
#include "core/text/Color.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "datamodel/guiwidgets/GUIParamTextControl.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUISysActionButton.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "datamodel/guiwidgets/TextControlGraphics.h"
#include "datamodel/info/ParamInfo.h"
#include "gui/controls/Tooltip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Tovik::Core::CColor;
using Tovik::DataModel::GUIWidgets::CGUIParamTextControl;
using Tovik::DataModel::GUIWidgets::CGUIParamTextWidget;
using Tovik::DataModel::GUIWidgets::CGUISysActionButton;
using Tovik::DataModel::GUIWidgets::CGUISysParamCheckBox;
using Tovik::DataModel::GUIWidgets::CGUISysParamDropDownList;
using Tovik::DataModel::GUIWidgets::CGUISysParamTextEditBox;
using Tovik::DataModel::GUIWidgets::CTextControlGraphics;
using Tovik::GUI::Widgets::CTooltipBase;

class ParamTextElements : public SkinUITest::CSkinElementsFixture {};

// The range 0 to 10 with default 5 gives the expected texts "5.0" after loading and "10.0" at the
// top end. The two sequences name each other, and a skin with this cycle must still load.
const std::string kParamTextModel = "<MODEL><PARAM id='gain' min='0' max='10' default='5'/>"
                                    "<ACTION id='go' type='Sequence' action_ids='go2'/>"
                                    "<ACTION id='go2' type='Sequence' action_ids='go'/></MODEL>";

// Compares the three colour channels alone, so two colours that differ in some other component
// still count as the same.
bool SameColor(const CColor& a, const CColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST_F(ParamTextElements, TextsShowTheParameterAndTakeTheMouseAsTheirDefaultsSay) {
    // Each kind of element appears once with its default and once with mouse_sensitive set to the
    // opposite, so both the default and the override are checked.
    ASSERT_TRUE(LoadFile("<SKIN>" + kParamTextModel +
                         "<PARAM_TEXT param_id='gain'/>"
                         "<PARAM_TEXT param_id='gain' mouse_sensitive='true'/>"
                         "<PARAM_TEXT_CONTROL param_id='gain'/>"
                         "<PARAM_TEXT_CONTROL param_id='gain' mouse_sensitive='false'/></SKIN>"))
        << testing::PrintToString(Errors());
    const auto texts = Widgets<CGUIParamTextWidget>();
    // The size checks are fatal because the indexing below would read past the end of a shorter
    // list. Two texts out of four elements also shows that the controls are not collected as plain
    // texts.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->GetViewer().GetValue(), "5.0");
    // A shown text leaves the clicks to the widgets beneath it unless the skin asks.
    EXPECT_FALSE(texts[0]->IsMouseSensitive());
    EXPECT_TRUE(texts[1]->IsMouseSensitive());
    const auto controls = Widgets<CGUIParamTextControl>();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_TRUE(controls[0]->IsMouseSensitive());
    EXPECT_FALSE(controls[1]->IsMouseSensitive());
    // Both sides must be the same parameter object, since the write below has to reach the text
    // widgets through it.
    EXPECT_EQ(controls[0]->GetParamControl().GetWritableParam(), Param("gain"));
    // SetPosition takes a place in the range, not a value: 1.0 is the far end of 0 to 10, so the
    // text of a different widget turns from "5.0" to "10.0".
    controls[0]->GetParamControl().SetPosition(1.0);
    EXPECT_STREQ(texts[0]->GetViewer().GetValue(), "10.0");
}

TEST_F(ParamTextElements, StateColoursFallBackAlongTheStates) {
    ASSERT_TRUE(LoadFile("<SKIN>" + kParamTextModel +
                         "<PARAM_TEXT_CONTROL param_id='gain' text_color='#0000ff' "
                         "text_color_hover='#ff0000'/>"
                         "<PARAM_TEXT_CONTROL param_id='gain' text_color='#0000ff' "
                         "text_color_focus='#00ff00' text_color_disabled='red'/></SKIN>"));
    const auto controls = Widgets<CGUIParamTextControl>();
    ASSERT_EQ(controls.size(), 2u);
    const CColor blue(0, 0, 255), red(255, 0, 0), green(0, 255, 0);
    // The first control sets only the normal and hover colours. States 0 and 1 take the normal
    // blue, while 2 and 4, which were given no colour of their own, take the hover red along with
    // 3.
    const CTextControlGraphics& onlyHover = controls[0]->GetTextGraphics();
    EXPECT_TRUE(SameColor(onlyHover.GetStateTextColor(1), blue));
    EXPECT_TRUE(SameColor(onlyHover.GetStateTextColor(0), blue));
    EXPECT_TRUE(SameColor(onlyHover.GetStateTextColor(3), red));
    EXPECT_TRUE(SameColor(onlyHover.GetStateTextColor(2), red));
    EXPECT_TRUE(SameColor(onlyHover.GetStateTextColor(4), red));
    // Focus set: pushed follows it, hover stays normal; a colour without "#" keeps the default.
    const CTextControlGraphics& focus = controls[1]->GetTextGraphics();
    // With a focus colour but no hover colour, state 3 drops back to the blue of text_color, and 2
    // and 4 take the green instead.
    EXPECT_TRUE(SameColor(focus.GetStateTextColor(0), blue));
    EXPECT_TRUE(SameColor(focus.GetStateTextColor(3), blue));
    EXPECT_TRUE(SameColor(focus.GetStateTextColor(2), green));
    EXPECT_TRUE(SameColor(focus.GetStateTextColor(4), green));
}

// A text shows the parameter's own text (its description's format, as every other view of the
// value) unless "content" asks for "{value}", which the element's "value_format" shapes. A value
// format is printf's flags, width and precision alone: a whole "%.2f" is refused with a warning
// and the default kept.
TEST_F(ParamTextElements, ValueFormatsShapeTheValuePlaceholder) {
    // This skin has its own model because it needs a second parameter with a format of its own:
    // 'fine' carries '.2' in the model, so a plain text of it shows two decimals without any
    // attribute on the element.
    ASSERT_TRUE(LoadFile("<SKIN><MODEL><PARAM id='gain' min='0' max='10' default='5'/>"
                         "<PARAM id='fine' min='0' max='10' default='5' value_format='.2'/>"
                         "</MODEL>"
                         "<PARAM_TEXT param_id='gain' content='{value}' value_format='.2'/>"
                         "<PARAM_TEXT param_id='gain' value_format='.0' content='{value} dB'/>"
                         "<PARAM_TEXT param_id='gain' value_format='.2'/>"
                         "<PARAM_TEXT param_id='fine'/>"
                         "<PARAM_TEXT param_id='gain' content='{value}' value_format='%.2f'/>"
                         "<PARAM_TEXT_CONTROL param_id='gain' content='{value}' "
                         "value_format='+.3'/></SKIN>"))
        << testing::PrintToString(Errors());
    std::vector<std::string> warnings;
    // Type 1 messages are the warnings. The whole list is compared below rather than searched, so
    // the accepted formats must pass without a warning. The refused format does not make the load
    // fail.
    for (const auto& message : log.GetMessages())
        if (message.type == 1)
            warnings.emplace_back(static_cast<const char*>(message.text));
    EXPECT_EQ(warnings, std::vector<std::string>(
                            {"PARAM_TEXT, '%.2f' : Invalid value format. Using default."}));
    const auto texts = Widgets<CGUIParamTextWidget>();
    ASSERT_EQ(texts.size(), 5u);
    // In skin order, with the value 5: '.2' gives "5.00"; '.0' with " dB" after the placeholder
    // gives "5 dB"; '.2' without content has no placeholder to shape and leaves "5.0"; 'fine'
    // brings its own two decimals; the refused '%.2f' falls back to "5.0".
    const char* expected[] = {"5.00", "5 dB", "5.0", "5.00", "5.0"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_STREQ(texts[i]->GetViewer().GetValue(), expected[i]) << i;
    const auto controls = Widgets<CGUIParamTextControl>();
    ASSERT_EQ(controls.size(), 1u);
    // '+.3' joins a flag to a precision: the sign is written for positive numbers too, followed by
    // three decimals.
    EXPECT_STREQ(controls[0]->GetViewer().GetValue(), "+5.000");
    // The value is set on the parameter itself, past the widgets, and the formats must be applied
    // anew: 2.5 becomes "2.50" and "+2.500".
    Param("gain")->SetValue(2.5);
    EXPECT_STREQ(texts[0]->GetViewer().GetValue(), "2.50");
    EXPECT_STREQ(controls[0]->GetViewer().GetValue(), "+2.500");
}

TEST_F(ParamTextElements, ParamTooltipsShareTheContainersTooltipUnlessToldNot) {
    ASSERT_TRUE(LoadFile("<SKIN>" + kParamTextModel +
                         "<PARAM_TEXT_CONTROL param_id='gain'>"
                         "<PARAM_TOOLTIP param_id='gain' tip_style='balloon'/>"
                         "<PARAM_TOOLTIP param_id='gain' value_format='%.3f'/>"
                         "<PARAM_TOOLTIP param_id='gain' shared='false' tip_style='Balloon'/>"
                         "</PARAM_TEXT_CONTROL></SKIN>"))
        << testing::PrintToString(Errors());
    const auto tooltips = data.Windows<CTooltipBase>();
    // Three tooltip elements make two windows: the first two join the container's shared tooltip,
    // and shared='false' gives the third its own.
    ASSERT_EQ(tooltips.size(), 2u);
    EXPECT_EQ(tooltips[0]->GetStyle(), CTooltipBase::kBalloon);
    // Both shared elements sit in the same container and name the same parameter; they are
    // expected to leave one area between them, not one each.
    EXPECT_EQ(tooltips[0]->GetAreasCount(), 1u);
    // The exact word only.
    EXPECT_EQ(tooltips[1]->GetStyle(), CTooltipBase::kStandard);
    EXPECT_EQ(tooltips[1]->GetAreasCount(), 0u);
}

TEST_F(ParamTextElements, SystemControlsBindTheirParameterAndAction) {
    ASSERT_TRUE(LoadFile("<SKIN>" + kParamTextModel +
                         "<SYSTEM_PARAM_CHECKBOX param_id='gain' button_style='1'/>"
                         "<SYSTEM_PARAM_CHECKBOX param_id='gain' button_style='yes'/>"
                         "<SYSTEM_PARAM_DROPDOWN_LIST param_id='gain'/>"
                         "<PARAM_TEXT_EDIT_BOX param_id='gain'/>"
                         "<SYSTEM_ACTION_BUTTON action_id='go' default_button='true'/>"
                         "<SYSTEM_ACTION_BUTTON action='go'/></SKIN>"))
        << testing::PrintToString(Errors());
    const auto boxes = data.NativeWidgets<CGUISysParamCheckBox>();
    ASSERT_EQ(boxes.size(), 2u);
    // The attribute takes '1' as true but not 'yes', which leaves the second box in its ordinary
    // style without failing the load.
    EXPECT_TRUE(boxes[0]->IsPushLike());
    EXPECT_FALSE(boxes[1]->IsPushLike());
    EXPECT_EQ(boxes[0]->GetParamControl().GetWritableParam(), Param("gain"));
    const auto lists = data.NativeWidgets<CGUISysParamDropDownList>();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]->GetParamControl().GetWritableParam(), Param("gain"));
    // The list has a viewer besides its control, and the single param_id must attach both to a
    // parameter.
    EXPECT_NE(lists[0]->GetTextViewer().GetParam(), nullptr);
    const auto edits = data.NativeWidgets<CGUISysParamTextEditBox>();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0]->GetParamTextControl().GetWritableParam(), Param("gain"));
    const auto buttons = data.NativeWidgets<CGUISysActionButton>();
    ASSERT_EQ(buttons.size(), 2u);
    // Without a window around it the button is its own default push button.
    EXPECT_TRUE(buttons[0]->IsDefault());
    EXPECT_FALSE(buttons[1]->IsDefault());
    // This button names its action with 'action' instead of 'action_id'; a non-null result shows
    // that this spelling is resolved too.
    EXPECT_NE(buttons[1]->GetActionControl().GetAction(), nullptr);
}

} // namespace
