/*
 * Applies attribute lists straight to widgets, graphics, text drawers and 3D objects through the
 * elements handler, without parsing a skin. The tests look at the state of the object afterwards
 * and at the properties published in the model. A property has to be referred to before the
 * attributes are applied, and the object needs an id, or nothing is published for it. Styles that
 * elements inherit are pushed inside a scope, which must be opened before and closed after.
 */
#include "../../gui/lightwidgets/LightWidgetTestSupport.h"
#include "HandlerFixture.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "datamodel/capture/CaptureText.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/TextDrawer.h"
#include "graphics/widgets/opengl/3DObject.h"
#include "gui/controls/TextEditBox.h"
#include "gui/controls/Tooltip.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using SkinUITest::Attrs;

using LightWidgetTest::CTestLightWidget;
using Tovik::AppEngine::CSkinUIElementsHandler;

class WidgetAttributes : public SkinUITest::CHandlerFixture {
protected:
    // Has to come before the attributes are applied, since that is when the handler decides which
    // properties to publish.
    void Refer(const char* name) { handler->GetModelLoader().GetRequiredObjects().Expose(name); }
    // Gives null for a name that was not published, which the tests use to show that a property
    // was left out.
    Tovik::Runtime::IDynamicObject* Object(const char* name) {
        return data.GetModel().GetObjects().GetObject(name);
    }
    Tovik::DataModel::ICaptureParam* Param(const char* name) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(name,
                                                                                            false);
    }
};

TEST_F(WidgetAttributes, OpacityReadsNumbersAndPercentagesWithinZeroToOne) {
    // A percentage is divided by 100 and the result is kept within 0 to 1: "50%" gives 0.5, "150%"
    // would be 1.5 and becomes 1, and "-3" becomes 0. A lone "%" counts as fully opaque, and "nan"
    // as 0, so no invalid number reaches the widget.
    const std::pair<const char*, float> cases[] = {{"50%", 0.5f},   {"150%", 1.0f}, {"-3", 0.0f},
                                                   {"0.25", 0.25f}, {"%", 1.0f},    {"nan", 0.0f}};
    for (const auto& [text, expected] : cases) {
        CTestLightWidget widget;
        EXPECT_TRUE(handler->ApplyLightWidgetAttributes(widget, Attrs({{"opacity", text}}), false));
        EXPECT_FLOAT_EQ(widget.GetOpacity(), expected) << text;
    }
    CTestLightWidget untouched;
    // Starts from a value other than the default, so that an opacity left alone can be told from
    // one that was reset.
    untouched.SetOpacity(0.3f);
    handler->ApplyLightWidgetAttributes(untouched, Attrs({{"opacity", ""}}), false);
    EXPECT_FLOAT_EQ(untouched.GetOpacity(), 0.3f);
}

TEST_F(WidgetAttributes, BufferingBlendingVisibilityFocusAndMouse) {
    CTestLightWidget notBuffered;
    // When both attributes are given, buffered decides over anti_flicker; anti_flicker on its own,
    // as in the next widget, turns buffering on.
    handler->ApplyLightWidgetAttributes(
        notBuffered, Attrs({{"buffered", "false"}, {"anti_flicker", "true"}}), false);
    EXPECT_FALSE(notBuffered.IsBuffered());
    CTestLightWidget buffered;
    handler->ApplyLightWidgetAttributes(buffered,
                                        Attrs({{"anti_flicker", "1"},
                                               {"blend_mode", "multiply"},
                                               {"visible", "0"},
                                               {"accept_focus", "false"},
                                               {"mouse_sensitive", "true"}}),
                                        false);
    EXPECT_TRUE(buffered.IsBuffered());
    EXPECT_EQ(buffered.GetBlendMode(), 14);
    EXPECT_FALSE(buffered.IsVisible());
    EXPECT_FALSE(buffered.AcceptsFocus());
    EXPECT_TRUE(buffered.IsMouseSensitive());

    // Mouse sensitivity: the widget's default unless said otherwise; a drag source (even an
    // empty list) counts as sensitive.
    CTestLightWidget plain;
    // The last argument is the mouse sensitivity used when the attributes say nothing about it.
    handler->ApplyLightWidgetAttributes(plain, Attrs({}), false);
    EXPECT_FALSE(plain.IsMouseSensitive());
    EXPECT_EQ(plain.GetBlendMode(), 2);
    EXPECT_TRUE(plain.IsVisible());
    CTestLightWidget dragged;
    handler->ApplyLightWidgetAttributes(dragged, Attrs({{"drag_source_ids", ""}}), false);
    EXPECT_TRUE(dragged.IsMouseSensitive());
    CTestLightWidget refused;
    // Here the default is true and the attribute turns it off, the opposite of the case above.
    handler->ApplyLightWidgetAttributes(refused, Attrs({{"mouse_sensitive", "0"}}), true);
    EXPECT_FALSE(refused.IsMouseSensitive());
}

TEST_F(WidgetAttributes, ReferredPropertiesArePublishedAndFollowTheWidget) {
    // Two of the knob's properties are referred to and its focus is not, so that one must be
    // missing later.
    Refer("knob.opacity");
    Refer("knob.mouse_over");
    CTestLightWidget widget;
    ASSERT_TRUE(handler->ApplyLightWidgetAttributes(
        widget, Attrs({{"id", "knob"}, {"opacity", "40%"}, {"opacity.name", "Knob Opacity"}}),
        false));
    EXPECT_NE(Object("knob.opacity"), nullptr);
    auto* opacity = Param("knob.opacity");
    ASSERT_NE(opacity, nullptr);
    // The property starts with the value from the attribute, 40% as 0.4, and the ".name" attribute
    // gives its display name.
    EXPECT_NEAR(opacity->GetValue(), 0.4, 1e-6);
    EXPECT_STREQ(opacity->GetInfo().GetName(), "Knob Opacity");
    // The property is bound to the widget: a write to it changes the widget at once.
    opacity->SetValue(0.75);
    EXPECT_FLOAT_EQ(widget.GetOpacity(), 0.75f);
    EXPECT_NE(Object("knob.mouse_over"), nullptr);
    EXPECT_EQ(Object("knob.focus"), nullptr); // never referred to

    // The same name twice fails the second element.
    CTestLightWidget twin;
    // The names starting with "knob" are already taken by the first widget, so applying the same
    // id again reports failure.
    EXPECT_FALSE(handler->ApplyLightWidgetAttributes(twin, Attrs({{"id", "knob"}}), false));
    // Without an id nothing is published.
    CTestLightWidget anonymous;
    EXPECT_TRUE(handler->ApplyLightWidgetAttributes(anonymous, Attrs({{"opacity", "1"}}), false));
}

// Records the deferred-update requests it gets.
class CRecordingAdapter : public Tovik::GUI::CLightWidgetAdapter {
public:
    CRecordingAdapter()
        : CLightWidgetAdapter(new CTestLightWidget(), true) {}
    // Notes the request and then passes it on, so the adapter still behaves as usual.
    void SetDeferredUpdate(bool deferred) override {
        this->deferred = deferred;
        CLightWidgetAdapter::SetDeferredUpdate(deferred);
    }
    // Empty until a request comes, which keeps "was never asked" apart from "was asked for false".
    std::optional<bool> deferred;
};

TEST_F(WidgetAttributes, NativeWidgetsBufferAndDeferByAttributeOrBySkinPriority) {
    // Uses a new adapter for each case, so a request from an earlier case cannot show up in a
    // later one. A null priority means that the attribute is absent.
    const auto deferredAfter = [&](int skinPriority, const char* priority) {
        data.SetRefreshPriority(skinPriority);
        CRecordingAdapter widget;
        handler->ApplyNativeWidgetAttributes(
            widget, priority ? Attrs({{"redraw_priority", priority}}) : Attrs({}), false);
        return widget.deferred;
    };
    // The skin's priority of 2 defers updates unless the element says otherwise, as "normal" does.
    // With priority 1 and no attribute the widget is not asked at all, and "high" defers even in a
    // skin of priority 0.
    EXPECT_EQ(deferredAfter(2, nullptr), true);
    EXPECT_EQ(deferredAfter(2, "normal"), false);
    EXPECT_EQ(deferredAfter(1, nullptr), std::nullopt);
    EXPECT_EQ(deferredAfter(0, "high"), true);

    Tovik::GUI::CLightWidgetAdapter low(new CTestLightWidget(), true);
    handler->ApplyNativeWidgetAttributes(low, Attrs({{"offscreen_type", "card"}}), true);
    // The same widget goes through all three cases. The mode follows the attributes each time:
    // "card" gives 1, switching buffering off gives 0, and without attributes it goes back to 2
    // instead of keeping the last value.
    EXPECT_EQ(low.GetBufferingMode(), 1);
    EXPECT_TRUE(low.IsMouseSensitive());
    handler->ApplyNativeWidgetAttributes(low, Attrs({{"buffered", "no"}}), true);
    EXPECT_EQ(low.GetBufferingMode(), 0);
    handler->ApplyNativeWidgetAttributes(low, Attrs({}), true);
    EXPECT_EQ(low.GetBufferingMode(), 2);
}

TEST_F(WidgetAttributes, SizesAreInSkinUnitsAndSystemWidgetsScaleTheirOwn) {
    data.SetZoom(1.5);
    Tovik::Graphics::C2DEmptyGraphics graphics(true, false);
    graphics.SetSize({40, 30});
    // The given width is scaled, 100 * 1.5 = 150. The height is not given and stays at 30,
    // unscaled.
    handler->ApplyGraphicsSize(graphics, Attrs({{"width", "100"}}));
    EXPECT_EQ(graphics.GetSize(), Tovik::Core::C2DSize(150, 30));
    // Neither a word nor a number far beyond the range of an int is accepted as a length, so both
    // sides keep their size.
    handler->ApplyGraphicsSize(graphics, Attrs({{"width", "wide"}, {"height", "1e300"}}));
    EXPECT_EQ(graphics.GetSize(), Tovik::Core::C2DSize(150, 30));

    Tovik::Graphics::C2DEmptyGraphics system(true, false);
    system.SetSize({40, 30});
    // Unlike above, the side without an attribute is scaled too, from the widget's own size: 40 *
    // 1.5 = 60, beside the given 10 * 1.5 = 15.
    handler->ApplySystemWidgetSize(system, Attrs({{"height", "10"}}));
    EXPECT_EQ(system.GetSize(), Tovik::Core::C2DSize(60, 15));
}

TEST_F(WidgetAttributes, TextDrawersTakeTheStyleAndATextWithoutWidthNeverWraps) {
    Tovik::DataModel::CCaptureText text;
    text.SetValue("Some words to measure");
    Tovik::Graphics::CTextDrawer drawer(text, true);
    // A colour is published as a whole and by component, each only when referred to. The green
    // component is named here and the red one is not, so the red one must be missing below.
    Refer("label.text_color");
    Refer("label.text_color.g");
    Refer("label.font_weight");
    handler->OpenScope();
    // The colour and the angle come from the pushed style alone; the attributes passed to the
    // drawer do not repeat them.
    handler->PushElementStyle(Attrs({{"text_color", "#FF0000"}, {"font_escapement", "90"}}), false);
    ASSERT_TRUE(handler->ApplyTextDrawerAttributes(drawer, Attrs({{"id", "label"},
                                                                  {"word_break", "true"},
                                                                  {"text_h_align", "right"},
                                                                  {"fit_text", "Ellipsis"},
                                                                  {"background_color", ""}})));
    EXPECT_NE(Object("label.text_color.g"), nullptr);
    EXPECT_EQ(Object("label.text_color.r"), nullptr);
    EXPECT_NE(Object("label.font_weight"), nullptr);
    EXPECT_EQ(drawer.GetTextColor(), Tovik::Core::CColor(255, 0, 0));
    EXPECT_TRUE(drawer.IsTransparent());
    EXPECT_EQ(drawer.GetTextFormat().horizontalAlign, 2);
    EXPECT_EQ(drawer.GetTextFormat().angle, 90.0);
    // Word breaking is on at this point, so the check after sizing shows that it was really taken
    // away.
    EXPECT_NE(drawer.GetTextFormat().flags & Tovik::Graphics::CTextFormat::kWordBreak, 0);

    // Both start as true, so the false expected for the width has to be written by the call.
    bool widthGiven = true;
    bool heightGiven = true;
    handler->ApplyTextSizeAttributes(drawer, Attrs({{"height", "20"}}), widthGiven, heightGiven);
    EXPECT_FALSE(widthGiven);
    EXPECT_TRUE(heightGiven);
    // With no width given the drawer is made as wide as its text, so there is no edge to wrap at
    // and the flag set by word_break is cleared.
    EXPECT_EQ(drawer.GetTextFormat().flags & Tovik::Graphics::CTextFormat::kWordBreak, 0);
    EXPECT_EQ(drawer.GetSize().height, 20);
    EXPECT_GT(drawer.GetSize().width, 0);
    // Closes the scope opened above, which ends the pushed style.
    handler->CloseScope();
}

// A 3D object that draws nothing.
class CTestObject : public Tovik::GUI::OpenGL::C3DObjectBase {
    void Draw() override {}
};

TEST_F(WidgetAttributes, ObjectsOf3DViewsTakeOpacityVisibilityAndPosition) {
    Refer("cube.opacity");
    Refer("cube.visible");
    CTestObject object;
    // A position that is not a number does not make the call fail, and the other attributes still
    // take effect.
    ASSERT_TRUE(handler->Apply3DObjectAttributes(object, Attrs({{"id", "cube"},
                                                                {"opacity", "0.5"},
                                                                {"visible", "false"},
                                                                {"x_position", "nan"},
                                                                {"visible.name", "Shown"}})));
    EXPECT_FLOAT_EQ(object.GetOpacity(), 0.5f);
    EXPECT_FALSE(object.IsVisible());
    Tovik::DataModel::ICaptureParam* visible = Param("cube.visible");
    ASSERT_NE(visible, nullptr);
    EXPECT_STREQ(visible->GetInfo().GetName(), "Shown");
    // Visibility is published as a number, where 1 shows the object. The object was hidden by its
    // attribute, so the change can only come from this write.
    visible->SetValue(1.0);
    EXPECT_TRUE(object.IsVisible());
    Param("cube.opacity")->SetValue(0.25);
    EXPECT_FLOAT_EQ(object.GetOpacity(), 0.25f);

    CTestObject clamped;
    // Limited as for light widgets: 7 becomes 1. Without a visible attribute the object is shown.
    handler->Apply3DObjectAttributes(clamped, Attrs({{"opacity", "7"}}));
    EXPECT_FLOAT_EQ(clamped.GetOpacity(), 1.0f);
    EXPECT_TRUE(clamped.IsVisible());
}

TEST_F(WidgetAttributes, EditBoxesAndTooltipsTakeTheirFonts) {
    Tovik::DataModel::CCaptureText text;
    auto* box = new Tovik::GUI::Widgets::CTextEditBoxBase(text); // the skin data's from now on
    Refer("box.font_weight");
    handler->OpenScope();
    // The box must get its face from this style, since its own attributes name no font.
    handler->PushElementStyle(Attrs({{"font_face", "DejaVu Serif"}, {"font_weight", "bold"}}),
                              false);
    ASSERT_TRUE(handler->ApplySystemTextBoxAttributes(
        *box, Attrs({{"id", "box"}, {"width", "100"}, {"height", "20"}})));
    // Applying the attributes also makes the box the handler's current native widget.
    EXPECT_EQ(handler->GetCurrentNativeWidget(), box);
    EXPECT_STREQ(box->GetFont()->GetDescription().GetFaceName(), "DejaVu Serif");
    // No zoom is set in this test, so the size is the one in the attributes.
    EXPECT_EQ(box->GetSize(), Tovik::Core::C2DSize(100, 20));
    EXPECT_NE(Object("box.font_weight"), nullptr);

    // Tooltips start from the system's tooltip font, not from the element's face.
    Tovik::GUI::Widgets::CTooltip tooltip(Tovik::GUI::Widgets::CTooltipBase::kStandard);
    // The bold serif style is still pushed here, so the checks below show that the tooltip ignores
    // it: the face is that of the default tooltip font, the weight is not 700, and only the
    // tooltip's own italic is added.
    handler->ApplyTooltipAttributes(tooltip, Attrs({{"font_style", "italic"}}));
    const Tovik::Graphics::IFontDescription& tip = tooltip.GetFont()->GetDescription();
    EXPECT_STREQ(tip.GetFaceName(),
                 handler->GetDefaultTooltipFont().GetDescription().GetFaceName());
    EXPECT_TRUE(tip.IsItalic());
    EXPECT_NE(tip.GetWeight(), 700);
    handler->CloseScope();
    // The box was built on the local text, so it has to be removed while that text still exists.
    // Left to the fixture, it would go only after the end of the test body.
    data.Unload();
}

} // namespace
