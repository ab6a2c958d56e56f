/*
 * Builds small skins from strings and checks the image widgets, image group boxes and inline svg
 * elements that come out of them. A test first writes the PNG files it needs into the fixture's
 * folder, then calls LoadFile, collects the built widgets by type and inspects the graphics object
 * behind each one. Files and zoom have to be in place before the load, because the sizes are
 * checked on the widgets exactly as the load left them. Properties a skin lists under
 * REQUIRED_OBJECTS are fetched from the model by name, to check that writes through them reach the
 * same graphics object.
 */
#include "SkinElementsFixture.h"
#include "core/text/Color.h"
#include "datamodel/guiwidgets/GUIImageGroupBox.h"
#include "datamodel/guiwidgets/ImageGroupBoxGraphics.h"
#include "graphics/drawing/ImageGraphics.h"
#include "graphics/drawing/SVGGraphics.h"
#include "graphics/widgets/BitmapLightWidget.h"
#include "graphics/widgets/GraphicsLightWidget.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using Tovik::Graphics::CImageGraphics;
using Tovik::Graphics::CSVGSourceGraphics;
using Tovik::GUI::LightWidgets::CBitmapLightWidget;
using Tovik::GUI::LightWidgets::CGraphicsLightWidget;

class ImageElements : public SkinUITest::CSkinElementsFixture {
protected:
    // The picture is one opaque colour, since the tests here look at sizes and draw modes and not
    // at pixels. Give files different sizes when a test must tell which one was picked.
    void WritePng(const char* name, int width, int height) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1.0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, (folder / name).c_str());
        cairo_surface_destroy(surface);
    }
    // Gives null when nothing of that name and type is published, so callers assert on the result
    // before using it.
    template <class T>
    T* Published(const char* name) {
        return data.GetModel().GetObjects().GetTypedObject<T>(name, false);
    }
};

TEST_F(ImageElements, ImagesTakeTheirModeAndSize) {
    WritePng("a.png", 10, 8);
    // Set before the load so that it enters the sizes below: the image's own 10 becomes 10 * 1.5 =
    // 15.
    data.SetZoom(1.5);
    ASSERT_TRUE(LoadFile("<SKIN><IMAGE image='a.png'/>"
                         "<IMAGE image='a.png' repeat='true' stretch='1'/>"
                         "<IMAGE image='a.png' repeat='true' width='100'/>"
                         "<IMAGE image='missing.png'/></SKIN>"))
        << testing::PrintToString(Errors());
    const auto images = Widgets<CBitmapLightWidget>();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0]->GetImageGraphics().GetDrawMode(), CImageGraphics::kDrawNormal);
    EXPECT_EQ(images[0]->GetImageGraphics().GetSize().width, 15);
    // Stretch wins over repeat.
    EXPECT_EQ(images[1]->GetImageGraphics().GetDrawMode(), CImageGraphics::kDrawStretch);
    // The given width replaces the image's own 10 and is zoomed as well: 100 * 1.5 = 150.
    EXPECT_EQ(images[2]->GetImageGraphics().GetDrawMode(), CImageGraphics::kDrawRepeat);
    EXPECT_EQ(images[2]->GetImageGraphics().GetSize().width, 150);
    // A missing image is no error: the widget shows nothing.
    EXPECT_EQ(images[3]->GetImageGraphics().GetSize().width, 0);
}

TEST_F(ImageElements, AGroupBoxFindsItsSlotsBesideItsImage) {
    // The three widths differ (4, 6 and 3), so the width of a cell tells which file it was filled
    // from.
    WritePng("box.png", 4, 4);
    WritePng("box_center.png", 6, 5);
    WritePng("box_right.png", 3, 2);
    // The skin names box_right.png outright but says nothing of box_center.png, which has to be
    // found from the name of the base image.
    ASSERT_TRUE(LoadFile("<SKIN><IMAGE_GROUP_BOX image='box.png' image_right='box_right.png' "
                         "stretch='true'><IMAGE image='box.png'/></IMAGE_GROUP_BOX></SKIN>"))
        << testing::PrintToString(Errors());
    const auto boxes = Widgets<Tovik::DataModel::GUIWidgets::CGUIImageGroupBox>();
    ASSERT_EQ(boxes.size(), 1u);
    const auto& graphics = boxes[0]->GetBoxGraphics();
    EXPECT_EQ(graphics.GetResizeMode(), CImageGraphics::kDrawStretch);
    // Cells 0 and 8 have no picture of their own and fall back to the base image, 4 wide. Cell 4
    // takes the center file and cell 5 the one named by image_right.
    EXPECT_EQ(graphics.GetCell(0).GetImageSize().width, 4);
    EXPECT_EQ(graphics.GetCell(4).GetImageSize().width, 6);
    EXPECT_EQ(graphics.GetCell(5).GetImageSize().width, 3);
    EXPECT_EQ(graphics.GetCell(8).GetImageSize().width, 4);
    // The children go inside the box.
    std::vector<CBitmapLightWidget*> inside;
    // Collecting from the box instead of the whole skin proves that the IMAGE became its
    // descendant.
    Collect(*boxes[0], inside);
    EXPECT_EQ(inside.size(), 1u);
}

TEST_F(ImageElements, AnSvgKeepsItsSizeOffTheRootAndDrawsInTheTextColour) {
    ASSERT_TRUE(LoadFile("<SKIN><svg id='pic' width='20' height='10' viewBox='0 0 10 10' "
                         "text_color='#ff0000'><rect x='2' y='4' width='6' height='2' "
                         "fill='currentColor'/></svg>"
                         "<svg currentcolor='#00ff00'><circle r='2'/></svg>"
                         "<MODEL><REQUIRED_OBJECTS object_ids='pic.innerSVG;pic.currentcolor.g'/>"
                         "</MODEL></SKIN>"))
        << testing::PrintToString(Errors());
    const auto widgets = Widgets<CGraphicsLightWidget>();
    ASSERT_EQ(widgets.size(), 2u);
    // The widget hands out its graphics by base type. Casting the pointer gives null on a wrong
    // type, which the assert reports, where a reference cast would throw.
    auto* svg = dynamic_cast<CSVGSourceGraphics*>(&widgets[0]->GetGraphics());
    ASSERT_NE(svg, nullptr);
    const std::string document(svg->ComposeDocument(false));
    EXPECT_NE(document.find("viewBox=\"0 0 10 10\""), std::string::npos) << document;
    // The rect has a width of 6, so a match on 20 could come from nowhere but the root element.
    EXPECT_EQ(document.find("width=\"20\""), std::string::npos) << document;
    EXPECT_NE(document.find("<rect"), std::string::npos) << document;
    EXPECT_EQ(svg->GetSize().width, 20);
    EXPECT_EQ(svg->GetSize().height, 10);
    const Tovik::Core::CColor red = svg->GetCurrentColor();
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    auto* other = dynamic_cast<CSVGSourceGraphics*>(&widgets[1]->GetGraphics());
    ASSERT_NE(other, nullptr);
    // The second svg sets its colour through currentcolor, which works like text_color on the
    // first.
    EXPECT_EQ(other->GetCurrentColor().g, 255);

    auto* inner = Published<Tovik::DataModel::ICaptureString>("pic.innerSVG");
    ASSERT_NE(inner, nullptr);
    // The write replaces the inner markup, so the rect is gone from the source and reading the
    // property back gives the new text.
    inner->SetValue("<circle r='3'/>");
    EXPECT_STREQ(svg->GetSourceText(), "<circle r='3'/>");
    EXPECT_STREQ(inner->GetValue(), "<circle r='3'/>");
    auto* green = Published<Tovik::DataModel::ICaptureParam>("pic.currentcolor.g");
    ASSERT_NE(green, nullptr);
    // The published channel runs on a scale where 1.0 is full, while the colour holds bytes: 1.0
    // arrives as 255. Green was 0 before, from #ff0000.
    green->SetValue(1.0);
    EXPECT_EQ(svg->GetCurrentColor().g, 255);
}

TEST_F(ImageElements, AnSvgKeepsTheTextOfItsTextElements) {
    // The blank after the ampersand is significant text in front of the tspan, and the entity has
    // to be escaped again when the document is written.
    ASSERT_TRUE(LoadFile("<SKIN><svg width='40' height='10'><text x='1' y='8'>Gain &amp; "
                         "<tspan>Q</tspan></text></svg></SKIN>"))
        << testing::PrintToString(Errors());
    const auto widgets = Widgets<CGraphicsLightWidget>();
    ASSERT_EQ(widgets.size(), 1u);
    auto* svg = dynamic_cast<CSVGSourceGraphics*>(&widgets[0]->GetGraphics());
    ASSERT_NE(svg, nullptr);
    const std::string document(svg->ComposeDocument(false));
    // The writer's line break after an end tag stays between the tags (blank to the svg).
    EXPECT_NE(document.find("<text x=\"1\" y=\"8\">Gain &amp; <tspan>Q</tspan>\n</text>"),
              std::string::npos)
        << document;
}

TEST_F(ImageElements, AnSvgCutByAnXmlErrorBuildsNothing) {
    // The rect is still open when the svg end tag comes, so the XML is malformed. The load must
    // fail without leaving a half-built widget behind.
    EXPECT_FALSE(LoadFile("<SKIN><svg width='4'><rect width='1'></svg></SKIN>"));
    EXPECT_TRUE(Widgets<CGraphicsLightWidget>().empty());
}

} // namespace
