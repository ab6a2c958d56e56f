/*
 * Checks how the skin handler builds a layout cell around a light widget and how a skin shows or
 * hides that widget through its published visibility. The fixture gives the handler a root cell as
 * layout parent, and Cell() creates one widget and one cell per call. The tests read the results
 * back from the cell or from the model of the skin data. The last test takes the whole path
 * instead: it registers an element, loads a skin from a string and drives the widget through the
 * model.
 */
#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include "SkinUITestSupport.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "gui/layout/LightWidgetLayoutCell.h"
#include "layout/GroupLayoutCell.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Tovik::Containers::CNamedAttributes;
using Tovik::GUI::CLightWidgetLayoutCell;

// Members are destroyed in reverse order, so the order below matters: the handler, which is given
// the log, the parser and the data, goes first, and the skin data goes before the log, the invoker
// and the root cell.
class CWidgetCellsTest : public ::testing::Test {
protected:
    CWidgetCellsTest() {
        Tovik::AppEngine::CSkinUIElementsHandler::CHandlerState state;
        state.rootLayoutParent = &root;
        handler.SetCurrentState(state);
    }
    // The destructor body runs before any member is destroyed, so the handler is reset while root
    // and the skin data still exist.
    ~CWidgetCellsTest() override { handler.Reset(); }

    // A new widget's cell, inside one element scope of the handler.
    CLightWidgetLayoutCell* Cell(const CNamedAttributes& attributes, bool autoSize = false,
                                 bool fromWidget = false) {
        widgets.push_back(
            std::make_unique<LightWidgetTest::CTestLightWidget>(Tovik::Core::C2DSize(30, 20)));
        handler.OpenScope();
        // fromWidget fills the last two parameters together, so no test here sets one without the
        // other. The result may be null, and the scope is closed in that case too.
        CLightWidgetLayoutCell* cell = handler.CreateLightWidgetCell(
            widgets.back().get(), attributes, autoSize, fromWidget, fromWidget);
        handler.CloseScope();
        return cell;
    }

    // Declared before the skin data, which deletes the cells that point to them.
    std::vector<std::unique_ptr<LightWidgetTest::CTestLightWidget>> widgets;
    Tovik::Layout::CGroupLayoutCell root{100, 100, 0, 0, 0, 1};
    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    Tovik::AppEngine::CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
};

TEST_F(CWidgetCellsTest, TheCellTakesTheElementsLayoutTypeMarginsAndSpacing) {
    // Layout types read back as 0 for row, 1 for column and 2 for layer_stack. Names are
    // case-sensitive: "Row" gives 1, the same as no attribute at all. margin sets both directions
    // and h_margin replaces the horizontal one, so margin 5 with h_margin 1 gives 1 across and 5
    // down.
    const struct {
        const char* layoutType;
        const char* margin;
        const char* hMargin;
        int type, h, v, spacing;
    } cases[] = {
        {"row", "4", nullptr, 0, 4, 4, 3},       {"layer_stack", nullptr, "2", 2, 2, 0, 3},
        {"column", "5", "1", 1, 1, 5, 3},        {"Row", nullptr, nullptr, 1, 0, 0, 3},
        {nullptr, nullptr, nullptr, 1, 0, 0, 3},
    };
    for (const auto& c : cases) {
        CNamedAttributes attributes;
        attributes.SetAttribute("spacing", "3");
        if (c.layoutType)
            attributes.SetAttribute("layout_type", c.layoutType);
        if (c.margin)
            attributes.SetAttribute("margin", c.margin);
        if (c.hMargin)
            attributes.SetAttribute("h_margin", c.hMargin);
        CLightWidgetLayoutCell* cell = Cell(attributes);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetLayoutType(), c.type) << (c.layoutType ? c.layoutType : "none");
        EXPECT_EQ(cell->GetHMargin(), c.h);
        EXPECT_EQ(cell->GetVMargin(), c.v);
        EXPECT_EQ(cell->GetSpacing(), c.spacing);
    }
}

TEST_F(CWidgetCellsTest, SizesComeFromTheElementOrTheWidgetInSkinUnits) {
    root.SetScaling(1.5);
    CNamedAttributes attributes;
    attributes.SetAttribute("width", "40");
    attributes.SetAttribute("enable_resize", "1");
    CLightWidgetLayoutCell* cell = Cell(attributes, true, true);
    ASSERT_NE(cell, nullptr);
    // The width attribute turns automatic width off, while the height, which has no attribute,
    // keeps the autoSize value passed in.
    EXPECT_FALSE(cell->IsAutoWidth());
    EXPECT_TRUE(cell->IsAutoHeight());
    // The widget's own size wins over the width of 40: 30 / 1.5 is 20, and 20 / 1.5 is 13.33,
    // which becomes 13.
    EXPECT_EQ(cell->GetCellSize(), Tovik::Core::C2DSize(20, 13)); // 30 and 20 pixels at 1.5
    EXPECT_TRUE(cell->IsFollowingWidgetSize());

    // A parent scaled by 0 gives no division: the widget's sides request nothing.
    root.SetScaling(0.0);
    CLightWidgetLayoutCell* collapsed = Cell(CNamedAttributes(), false, true);
    ASSERT_NE(collapsed, nullptr);
    EXPECT_FALSE(collapsed->IsAutoWidth());
    EXPECT_EQ(collapsed->GetCellSize(), Tovik::Core::C2DSize(0, 0));
    EXPECT_FALSE(collapsed->IsFollowingWidgetSize());
}

TEST_F(CWidgetCellsTest, TheVisibilityIsPublishedWhenReferred) {
    // The reference has to be known before the cell is created, because creating the cell is the
    // step that publishes the object.
    handler.GetModelLoader().GetRequiredObjects().Expose("knob.visible");
    CNamedAttributes attributes;
    attributes.SetAttribute("id", "knob");
    attributes.SetAttribute("visible.comment", "shown or not");
    CLightWidgetLayoutCell* cell = Cell(attributes);
    ASSERT_NE(cell, nullptr);
    auto* visible = data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(
        "knob.visible", true);
    ASSERT_NE(visible, nullptr);
    EXPECT_STREQ(visible->GetInfo().GetName(), "knob.visible");
    EXPECT_STREQ(visible->GetInfo().GetComment(), "shown or not");
    EXPECT_EQ(visible->GetInfo().GetType(), 0);
    EXPECT_EQ(visible->GetInfo().GetDefault(), 1.0);
    visible->SetValue(0.0);
    EXPECT_FALSE(cell->IsWidgetVisible());

    // The same id again: the name is taken, the publication and so the cell fail.
    EXPECT_EQ(Cell(attributes), nullptr);
    EXPECT_EQ(log.GetMessagesCount(0), 1u);
}

// A skin that refers to a widget's visibility: the widget's cell sits in its layout parent and
// the model's object hides and shows the widget.
TEST(SkinUIWidgetCells, ASkinDrivesTheVisibilityOfItsWidgets) {
    LightWidgetTest::CTestLightWidget* knob = nullptr;
    // Registration is static and the lambda holds a reference to the local knob, so the element
    // has to be unregistered before this test returns.
    Tovik::AppEngine::CSkinUIElementsHandler::RegisterElement(
        "KNOB_BOX", [&knob](Tovik::AppEngine::CSkinUIElementsHandler& handler,
                            const Tovik::Containers::IConstNamedAttributes& attributes) {
            handler.PushElementStyle(attributes, false);
            auto* widget = new LightWidgetTest::CTestLightWidget();
            if (attributes.HasAttributeValue("id", "knob"))
                knob = widget;
            return handler.InsertWidget(widget, attributes, true, true, false, false, true);
        });
    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    SkinUITest::CTestSkinWidget host;
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    host.data = &data;
    Tovik::AppEngine::CSkinParser parser{&log};
    {
        // The inner block ends the factory's life before the checks, which shows that the
        // published objects and the widgets do not depend on it.
        Tovik::AppEngine::CSkinUIFactory factory(&log, &parser, &host, nullptr, nullptr);
        ASSERT_TRUE(factory.LoadFromString(
            "<SKIN><MODEL><REQUIRED_OBJECTS object_ids=\"knob.visible\"/></MODEL>"
            "<COLUMN><KNOB_BOX id=\"knob\"/><KNOB_BOX id=\"other\"/></COLUMN></SKIN>",
            nullptr));
        factory.ResetState();
    }
    Tovik::AppEngine::CSkinUIElementsHandler::UnregisterElement("KNOB_BOX");
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
    auto& objects = data.GetModel().GetObjects();
    // The second box has an id too, but nothing refers to its visibility, so no object exists for
    // it.
    EXPECT_EQ(objects.GetObject("other.visible"), nullptr);
    auto* visible = objects.GetTypedObject<Tovik::DataModel::ICaptureParam>("knob.visible", true);
    ASSERT_NE(visible, nullptr);
    visible->SetValue(0.0);
    ASSERT_NE(knob, nullptr);
    EXPECT_FALSE(knob->IsVisible());
    visible->SetValue(1.0);
    EXPECT_TRUE(knob->IsVisible());
    data.Unload();
}

} // namespace
