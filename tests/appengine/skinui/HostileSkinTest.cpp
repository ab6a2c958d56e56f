// A hostile skin's numbers and files through a skin widget: each value past its bound is clamped
// (with a warning that names its line, where the attribute has a rule for it) or each file
// refused, the load answers at once without gigabytes, and the editor still paints afterwards.

#include "../../support/CairoImage.h"
#include "../../support/HeapBytes.h"
#include "SkinWidgetFixture.h"
#include "datamodel/guiwidgets/CurveGraphics.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIRuler.h"
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"
#include "datamodel/guiwidgets/SampleRate.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "win/Driver.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

namespace {

namespace Win = Tovik::Platform::Win;
using namespace Tovik::DataModel::GUIWidgets;
using Tovik::Testing::LiveHeapBytes;

constexpr int kWidth = 200;
constexpr int kHeight = 100;
// Far above what the small skins below hold, far below what any unbounded value would take.
constexpr long long kHeapBound = 64ll << 20;

void WriteSolidPng(const std::string& path, int width, int height, double r, double g, double b) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// A base64 PNG header claiming the size: enough for the renderer to set the pixels aside.
std::string PngDataUrl(std::uint32_t width, std::uint32_t height) {
    unsigned char bytes[33] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                               0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    bytes[24] = 8; // 8 bits, RGBA
    bytes[25] = 6;
    static const char* const kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = "data:image/png;base64,";
    for (std::size_t i = 0; i + 2 < sizeof bytes; i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int k = 3; k >= 0; --k)
            text += kDigits[(v >> (6 * k)) & 63];
    }
    return text;
}

class HostileSkin : public SkinUITest::CSkinWidgetFixture {
protected:
    HostileSkin()
        : CSkinWidgetFixture("hostile-skin") {
        widget->SetSize({kWidth, kHeight});
    }
};

TEST_F(HostileSkin, NumbersAndFilesPastTheirBoundsAreRefusedOrClampedAndTheSkinStillPaints) {
    const std::string strip = WriteSkin("strip.png", "");
    WriteSolidPng(strip, 8, 16, 0, 0, 1);
    const std::string marker = WriteSkin("marker.png", "");
    WriteSolidPng(marker, 10, 10, 1, 0, 0);
    const std::string pipe = WriteSkin("pipe.png", "");
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string pipeCursor = WriteSkin("pipe.cur", "");
    std::filesystem::remove(pipeCursor);
    ASSERT_EQ(mkfifo(pipeCursor.c_str(), 0600), 0);
    const std::string zeroCursor = WriteSkin("zero.cur", "");
    std::filesystem::remove(zeroCursor);
    std::filesystem::create_symlink("/dev/zero", zeroCursor);
    const auto name = [](const std::string& path) {
        return std::filesystem::path(path).filename().string();
    };
    const std::string svgImage =
        "<svg width='40' height='40'><image width='40' height='40' href='" +
        PngDataUrl(30000, 30000) + "'/></svg>";

    struct SCase {
        std::string element;
        const char* warning; // a text the warning holds; null: none expected
        std::function<void(Tovik::GUI::ILightWidget&)> check;
    };
    const SCase cases[] = {
        {"<IMAGE_PARAM_KNOB param_id='p' image='" + name(strip) + "' images_count='2000000000'/>",
         "images_count",
         [](Tovik::GUI::ILightWidget& root) {
             auto* knob = SkinUITest::FindLightWidget<CGUIImageParamKnob>(root);
             ASSERT_NE(knob, nullptr);
             EXPECT_EQ(knob->GetKnobGraphics().GetImagesCount(),
                       CParamFilmStripGraphics::kMaxImagesCount);
         }},
        {"<IMAGE_PARAM_METER param_id='p' image='" + name(strip) + "' images_count='1073741824'/>",
         "images_count", nullptr},
        {"<CURVE_GRAPH curve_id='c' sample_rate='1e30' line_width='1e300'/>", "sample_rate",
         [](Tovik::GUI::ILightWidget& root) {
             auto* graph = SkinUITest::FindLightWidget<CGUICurveViewer>(root);
             ASSERT_NE(graph, nullptr);
             EXPECT_EQ(graph->GetCurveGraphics().GetSampleRate(), kMaxSampleRate);
             EXPECT_LE(graph->GetCurveGraphics().GetLineWidth(), 1 << 20);
         }},
        {"<CURVE_GRAPH curve_id='c' sample_rate='nan' line_width='nan'/>", "line_width",
         [](Tovik::GUI::ILightWidget& root) {
             auto* graph = SkinUITest::FindLightWidget<CGUICurveViewer>(root);
             ASSERT_NE(graph, nullptr);
             EXPECT_EQ(graph->GetCurveGraphics().GetSampleRate(), 1.0f);
             EXPECT_EQ(graph->GetCurveGraphics().GetLineWidth(), 1.0);
         }},
        {"<RULER param_info_id='p.info' h_margin='-10000000' width='150'/>", nullptr,
         [](Tovik::GUI::ILightWidget& root) {
             auto* ruler = SkinUITest::FindLightWidget<CGUIRuler>(root);
             ASSERT_NE(ruler, nullptr);
             EXPECT_EQ(ruler->GetRulerGraphics().GetMargin(), 0);
         }},
        {"<svg width='10' height='10' h_margin='1e9' v_margin='nan'><rect width='10' "
         "height='10'/></svg>",
         nullptr,
         [](Tovik::GUI::ILightWidget& root) {
             // Twice the margin and the image stay within a widget's integers.
             auto* svg =
                 SkinUITest::FindLightWidget<Tovik::GUI::LightWidgets::CGraphicsLightWidget>(root);
             ASSERT_NE(svg, nullptr);
             EXPECT_GT(svg->GetSize().width, 0);
             EXPECT_LE(svg->GetSize().width, (2 << 20) + 10);
         }},
        {"<TEXT value='turned' font_escapement='1e300'/>", nullptr, nullptr},
        {"<IMAGE image='" + name(pipe) + "'/>", nullptr, nullptr},
        {"<IMAGE image='" + name(strip) + "' cursor='" + name(pipeCursor) + "'/>", "cursor",
         nullptr},
        {"<IMAGE image='" + name(strip) + "' cursor='" + name(zeroCursor) + "'/>", "cursor",
         nullptr},
        {svgImage, nullptr, nullptr},
        {"<IMAGE image='" + name(strip) +
             "' width='16000' height='16000' buffered='true' "
             "opacity='0.5'/>",
         nullptr, nullptr},
    };

    ASSERT_TRUE(Create());
    const std::regex line("Line [0-9]+");
    for (const SCase& c : cases) {
        widget->UnloadSkin();
        driver.Agent().TakeRequests();
        const long long heapBefore = LiveHeapBytes();
        // The marker comes after the case in painting order: a paint the case broke would lose it.
        const std::string skin = "<SKIN show_warnings='true' background_color='#336699' width='" +
                                 std::to_string(kWidth) + "' height='" + std::to_string(kHeight) +
                                 "'><MODEL><PARAM id='p' min='0' max='1' default='0.5'/>"
                                 "<CURVE id='c' y_max='1' y_default='0.5'/></MODEL>"
                                 "<LAYER_STACK width='100%' height='100%'>" +
                                 c.element + "<IMAGE image='" + name(marker) +
                                 "' h_align='left' v_align='top'/></LAYER_STACK></SKIN>";
        const std::string path = WriteSkin("case.timl", skin);
        EXPECT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << c.element;
        driver.Pump();
        std::string shown;
        for (const auto& request : driver.Agent().TakeRequests())
            shown += request.messageBox.text + "\n";
        if (c.warning) {
            EXPECT_NE(shown.find(c.warning), std::string::npos) << c.element << "\n" << shown;
            EXPECT_TRUE(std::regex_search(shown, line)) << c.element << "\n" << shown;
        }
        if (c.check)
            c.check(*widget->GetLightWidget());
        const Win::CImage captured = driver.CaptureWindow(widget->GetHandle());
        ASSERT_EQ(captured.Width(), kWidth) << c.element;
        EXPECT_LE(LargestChannelDifference(captured.GetPixel(5, 5), 0xFFFF0000u), 2) << c.element;
        EXPECT_LT(LiveHeapBytes() - heapBefore, kHeapBound) << c.element;
    }
}

} // namespace
