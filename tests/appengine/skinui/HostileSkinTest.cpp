// A hostile skin's numbers and files through a skin widget: each value past its bound is clamped
// (with a warning that names its line, where the attribute has a rule for it) or each file
// refused, the load answers at once without gigabytes, and the editor still paints afterwards.

#include "../../support/CairoImage.h"
#include "../../support/HeapBytes.h"
#include "../../support/UnhurriedRuns.h"
#include "SkinWidgetFixture.h"
#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "appengine/skinui/windows/SkinWindowBudget.h"
#include "core/log/MemMessageLog.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "datamodel/guiwidgets/CurveGraphics.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIRuler.h"
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"
#include "datamodel/guiwidgets/SampleRate.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "graphics/widgets/ResourcesManager.h"
#include "serialization/Base64.h"
#include "serialization/xml/XmlDataObject.h"
#include "win/Driver.h"
#include "win/Gdi.h"

#include <cairo.h>

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using namespace Tovik::DataModel::GUIWidgets;
using Tovik::Testing::CHeapPeak;
using Tovik::Testing::LiveHeapBytes;

constexpr int kWidth = 200;
constexpr int kHeight = 100;
// A case's whole load, paint and unload ends well within it on any machine: only a hang fails it.
constexpr double kHangGuardSeconds = Tovik::Testing::kUnhurriedRunMs / 1000.0;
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

// A black PNG of the size, one bit per pixel, written a row at a time: a few kilobytes on disk
// and in memory, however large the image it declares.
void WriteBlankPng(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((width + 7) / 8, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

std::string Base64(const std::string& bytes) {
    const std::unique_ptr<char[]> text(
        Tovik::Serialization::EncodeBase64(bytes.data(), bytes.size()));
    return text.get();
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

// Counts its runs.
struct SCountedCommand : Tovik::Core::ICommand {
    void Execute() override { ++count; }
    int count = 0;
};

// A model state stored in an XML document (values in elements, the deepest form) under as many
// levels as the documents that carry a skin's state take: what a state holds must fit below them.
constexpr int kEnclosingLevels = 20;

class CEnclosedState : public Tovik::Serialization::ISerialize,
                       public Tovik::Serialization::IDeSerialize {
public:
    CEnclosedState(Tovik::AppEngine::CModelState& state, int levels)
        : m_state(state)
        , m_levels(levels) {}
    bool Serialize(Tovik::Serialization::IWriteDataStream& stream) const override {
        if (m_levels == 0)
            return stream.WriteObject("state", m_state);
        return stream.WriteObject("level", CEnclosedState(m_state, m_levels - 1));
    }
    bool DeSerialize(const Tovik::Serialization::IReadDataStream& stream) override {
        if (m_levels == 0)
            return stream.ReadObject("state", m_state);
        CEnclosedState inner(m_state, m_levels - 1);
        return stream.ReadObject("level", inner);
    }

private:
    Tovik::AppEngine::CModelState& m_state;
    int m_levels;
};

// The document's text; empty when the state was not written whole.
std::string WriteEnclosed(const Tovik::AppEngine::CModelState& state) {
    Tovik::Serialization::CXmlDataObject document("Preset",
                                                  Tovik::Serialization::CXmlDataObject::kTypedMode);
    auto& stored = const_cast<Tovik::AppEngine::CModelState&>(state); // only written
    if (!CEnclosedState(stored, kEnclosingLevels).Serialize(document))
        return {};
    char* text = nullptr;
    document.ToString(text);
    const std::string result(text);
    delete[] text;
    return result;
}

bool ReadEnclosed(const std::string& text, Tovik::AppEngine::CModelState& state) {
    Tovik::Serialization::CXmlDataObject document("Preset",
                                                  Tovik::Serialization::CXmlDataObject::kTypedMode);
    CEnclosedState reader(state, kEnclosingLevels);
    return document.Parse(text.c_str()) && reader.DeSerialize(document);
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

// Whole skins whose parts are each within bounds but add up to far too much, or that reach the
// bounds through another door (collection items, sub-skins, an image's header, an encoded URL, a
// file that is not one). Each loads (or is refused), paints once and unloads without holding much
// heap at any moment; what was refused is said with its line; nothing stays cached afterwards.
TEST_F(HostileSkin, SkinsBoundedAsAWholeLoadPaintAndUnloadWithLittleMemory) {
    const auto name = [](const std::string& path) {
        return std::filesystem::path(path).filename().string();
    };
    const std::string marker = WriteSkin("whole-marker.png", "");
    WriteSolidPng(marker, 10, 10, 1, 0, 0);
    const std::string strip = WriteSkin("whole-strip.png", "");
    WriteSolidPng(strip, 8, 16, 0, 0, 1);
    // 9000 x 9000 pixels: 324 MB decoded, a few kilobytes as a file.
    const std::string large = WriteSkin("whole-large.png", "");
    WriteBlankPng(large, 9000, 9000);
    std::string largeBytes;
    {
        std::ifstream in(large, std::ios::binary);
        largeBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The same image inside an SVG document, its URL's scheme written as character references.
    const std::string encodedSvg =
        WriteSkin("whole-encoded.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><image "
                  "width='40' height='40' href='&#100;&#x61;ta:image/png;base64," +
                      Base64(largeBytes) + "'/></svg>");
    // The same URL spelled by entities that the document declares: the parser would assemble it
    // only after the filter has read the text.
    const std::string entitySvg = WriteSkin(
        "whole-entities.svg",
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'da'><!ENTITY b 'ta:image/png;base64," +
            Base64(largeBytes) +
            "'>]><svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><image "
            "width='40' height='40' href='&a;&b;'/></svg>");
    // The same URL behind character references of any length, in an SVG 2 href as well.
    const std::string longReferenceSvg = WriteSkin(
        "whole-long-references.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='40' height='40'><image width='40' height='40' "
        "xlink:href='d&#0000000097;ta:image/png;base64," +
            Base64(largeBytes) +
            "'/><image width='40' height='40' href='&#x0000000000064;ata:image/png;base64," +
            Base64(largeBytes) + "'/></svg>");
    // A line of text of 60 KB, whose layout would hold the load for minutes.
    const std::string novel = "<svg xmlns='http://www.w3.org/2000/svg' width='400' "
                              "height='40'><text y='20'>" +
                              std::string(60000, 'a') + "</text></svg>";
    const std::string novelSvg = WriteSkin("whole-novel.svg", novel);
    // 300 font files (links to one font): a skin loads a bounded number of them.
    std::string manyFonts;
    for (int i = 0; i < 300; ++i) {
        const std::string link = WriteSkin("whole-font-" + std::to_string(i) + ".ttf", "");
        std::filesystem::remove(link);
        std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", link);
        manyFonts += "<LOAD_FONT file='" + name(link) + "'/>";
    }
    const std::string pipeFont = WriteSkin("whole-pipe.ttf", "");
    std::filesystem::remove(pipeFont);
    ASSERT_EQ(mkfifo(pipeFont.c_str(), 0600), 0);
    // A folder holding a font (fontconfig would scan a folder whole, however large).
    const std::string fontFolder = WriteSkin("whole-fonts", "");
    std::filesystem::remove(fontFolder);
    std::filesystem::create_directory(fontFolder);
    struct SRemoveFolder {
        std::string path;
        ~SRemoveFolder() { std::filesystem::remove_all(path); }
    } const removeFonts{fontFolder};
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               fontFolder + "/DejaVuSans.ttf");
    const std::string leaf = WriteSkin("whole-leaf.xml", "<MODEL/>");
    const std::string workers = WriteSkin("whole-workers.timl", "<SKIN><MODEL><WORKER_MODEL src='" +
                                                                    leaf + "'/></MODEL></SKIN>");
    const auto times = [](int count, const std::string& element) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += element;
        return text;
    };

    struct SCase {
        std::string element;
        std::vector<const char*> messages; // texts the shown messages hold
        bool located;                      // whether they name a line (else the file refused)
        long long peakBytes;               // the most the heap may grow while the case runs
    };
    constexpr long long kSmall = 48ll << 20;
    const SCase cases[] = {
        // Collection items and their contents are weighed before the first item is built. A
        // REPEAT of 26,000 copies (two elements each) alone passes the 50,000 elements of a skin:
        // the refusals below need no more, and the model's pre-parse replays what they hold.
        {"<COLLECTION id='c' count='4096'><REPEAT count='26000'><TEXT/></REPEAT></COLLECTION>",
         {"c: 4096 more items would pass the elements left to the skin, refused"},
         true,
         kSmall},
        {"<REPEAT count='26000'><TEXT/></REPEAT>",
         {"REPEAT: 26000 copies of 2 elements would pass"},
         true,
         kSmall},
        // A flood just within the budget (each copy weighs two elements) loads, paints and
        // unloads in bounded time.
        {"<REPEAT count='24000'><TEXT/></REPEAT>", {}, true, 512ll << 20},
        {"<REPEAT count='1000'><REPEAT count='1000'><REPEAT count='1000'><TEXT/></REPEAT>"
         "</REPEAT></REPEAT>",
         {"REPEAT: 1000 copies of at least"},
         true,
         kSmall},
        {"<COLLECTION id='a' count='2000000000'><TEXT/></COLLECTION>"
         "<COLLECTION id='b' min_count='-1'><TEXT/></COLLECTION>",
         {"a: 2000000000 items asked", "b: min_count -1 is negative"},
         true,
         kSmall},
        // Every sub-skin brings a worker model with its thread: sixteen at most in one skin.
        {times(20, "<TIML_WIDGET src='" + name(workers) + "'/>"),
         {"whole-leaf.xml', more than 16 worker models in one load"},
         false,
         kSmall},
        // Images whose headers declare more than the skin's budget are never decoded.
        {times(4, "<IMAGE image='" + name(large) + "'/>"), {}, true, kSmall},
        {"<IMAGE image='" + name(encodedSvg) + "'/>", {}, true, kSmall},
        {"<IMAGE image='" + name(longReferenceSvg) + "'/>", {}, true, kSmall},
        {"<IMAGE image='" + name(entitySvg) + "'/>",
         {"Could not load image", "whole-entities.svg"},
         true,
         kSmall},
        // Text whose layout would take minutes is refused as the document is parsed, from a file
        // or written in the skin; a label is drawn.
        {"<IMAGE image='" + name(novelSvg) + "'/>",
         {"Could not load image", "whole-novel.svg"},
         true,
         kSmall},
        {novel + "<svg width='200' height='20'><text y='15'>A label</text></svg>",
         {},
         true,
         kSmall},
        // Buffers of widgets laid out larger than a screen: two screens' worth are kept.
        {times(8, "<IMAGE image='" + name(strip) +
                      "' width='16000' height='16000' buffered='true' opacity='0.5'/>"),
         {},
         true,
         128ll << 20},
        {"<SURFACE_COLORMAP_2DPLOT surface_id='s' width='8000' height='8000'/>",
         {},
         true,
         96ll << 20},
        // Colour maps keep their samples within the skin's total of kept buffers: past it they
        // are sampled coarser, so that neither their memory nor their work grows with their
        // number (300 maps would otherwise keep 1.2 GB).
        {"<REPEAT count='300'><SURFACE_COLORMAP_2DPLOT surface_id='s' width='1000' "
         "height='1000'/></REPEAT>",
         {},
         true,
         192ll << 20},
        // Windows: a bounded number per skin, and the ones shown cover a bounded screen (the
        // window system keeps a buffer of each), their buffered widgets counted in the skin's
        // one total.
        {"<REPEAT count='4000'><WINDOW><TEXT value='w'/></WINDOW></REPEAT>",
         {"WINDOW: more than 32 windows in one skin, refused"},
         true,
         96ll << 20},
        {"<REPEAT count='20'><WINDOW visible='true' width='3840' height='2160'><IMAGE image='" +
             name(strip) +
             "' width='100%' height='100%' buffered='true' opacity='0.5'/></WINDOW>"
             "</REPEAT>",
         {},
         true,
         256ll << 20},
        {manyFonts, {"LOAD_FONT: more than 64 font files in one skin"}, true, kSmall},
        // Fonts only from regular files: neither a pipe (which never answers) nor a folder.
        {"<LOAD_FONT file='" + name(pipeFont) + "'/>", {"Could not load font"}, true, kSmall},
        {"<LOAD_FONT file='" + name(fontFolder) + "'/>", {"Could not load font"}, true, kSmall},
    };

    ASSERT_TRUE(Create());
    auto& images = dynamic_cast<Tovik::Graphics::CGraphicResourcesManagerBase&>(
        Tovik::GUI::GetResourcesManager().GetGraphicResources());
    widget->UnloadSkin();
    const std::uint64_t cachedBefore = images.GetCachedBytes();
    const int svgBefore = images.GetCachedSVGCount();
    const std::regex line("Line [0-9]+");
    for (const SCase& c : cases) {
        const std::string label = c.element.substr(0, 160);
        driver.Agent().TakeRequests();
        const std::string skin = "<SKIN show_warnings='true' background_color='#336699' width='" +
                                 std::to_string(kWidth) + "' height='" + std::to_string(kHeight) +
                                 "'><MODEL><SURFACE id='s' z_max='1' z_default='0.5'/></MODEL>"
                                 "<LAYER_STACK width='100%' height='100%'>" +
                                 c.element + "<IMAGE image='" + name(marker) +
                                 "' h_align='left' v_align='top'/></LAYER_STACK></SKIN>";
        const std::string path = WriteSkin("whole-case.timl", skin);
        CHeapPeak peak;
        const auto start = std::chrono::steady_clock::now();
        widget->LoadSkinFile(path.c_str(), 1.0);
        driver.Pump();
        const Win::CImage captured = driver.CaptureWindow(widget->GetHandle());
        widget->UnloadSkin();
        driver.Pump();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const long long peakBytes = peak.Stop();
        // A hang guard, far above the time any case takes on a loaded machine under the
        // sanitizers (the subject is memory, not speed); the figures go to the log.
        EXPECT_LT(took.count(), kHangGuardSeconds) << label;
        EXPECT_LT(peakBytes, c.peakBytes) << label;
        std::printf("%.3f s, %lld KB peak: %s\n", took.count(), peakBytes >> 10, label.c_str());
        std::string shown;
        for (const auto& request : driver.Agent().TakeRequests())
            shown += request.messageBox.text + "\n";
        for (const char* message : c.messages) {
            EXPECT_NE(shown.find(message), std::string::npos) << label << "\n" << shown;
            EXPECT_TRUE(!c.located || std::regex_search(shown, line)) << label << "\n" << shown;
        }
        ASSERT_EQ(captured.Width(), kWidth) << label;
        EXPECT_EQ(images.GetCachedBytes(), cachedBefore) << label;
        EXPECT_EQ(images.GetCachedSVGCount(), svgBefore) << label;
    }
}

// Skins that reach the bounds again after their load: a state whose groups share groups (and a
// group made to hold itself through the group API), groups chained or shared deeper than a
// stored state holds (cut where it ends, with one warning), sub-skin pages switched over and over
// (alone and inside collection items that grow again), a REPEAT refused among the rest of the skin,
// a chain of sub-skins one level too deep and a collection minimum past the ceiling. Each loads,
// paints, does what its row says, paints again and unloads in bounded time and heap, saying what
// it refused; the rest of the skin is drawn.
TEST_F(HostileSkin, SkinsThatReachTheirBoundsAgainAfterTheLoadStayWithinThem) {
    const auto name = [](const std::string& path) {
        return std::filesystem::path(path).filename().string();
    };
    const std::string marker = WriteSkin("again-marker.png", "");
    WriteSolidPng(marker, 10, 10, 1, 0, 0);
    // Pages of plain elements: a page past the elements left fails its load. Ten collection items
    // of 4,000 each come near the skin's 50,000; a switcher's pages of 2,000 pass it in 25
    // switches, so that fifty of them show a replaced page's elements kept (as few as a thousand
    // of them per switch) at half the work of larger pages.
    const auto makePages = [this](const char* prefix, int elements) {
        std::string variables;
        for (int i = 0; i < elements; ++i)
            variables += "<VARIABLE id='v' value='1' override='true'/>";
        return std::array<std::string, 2>{
            WriteSkin(std::string(prefix) + "-a.timl",
                      "<SKIN>" + variables + "<TEXT value='A'/></SKIN>"),
            WriteSkin(std::string(prefix) + "-b.timl",
                      "<SKIN>" + variables + "<TEXT value='B'/></SKIN>")};
    };
    const std::array<std::string, 2> pages = makePages("again-page", 4000);
    const std::array<std::string, 2> switchedPages = makePages("again-switched", 2000);
    // Seventeen distinct sub-skins, each embedding the next.
    constexpr int kLevels = 17;
    std::vector<std::string> levels(kLevels + 1);
    levels[kLevels] = WriteSkin("again-level-" + std::to_string(kLevels) + ".timl", "<SKIN/>");
    for (int level = kLevels - 1; level > 0; --level)
        levels[level] =
            WriteSkin("again-level-" + std::to_string(level) + ".timl",
                      "<SKIN><TIML_WIDGET src='" + name(levels[level + 1]) + "'/></SKIN>");
    // Levels of two groups sharing the group below: 2^levels paths to "p", and a chain of
    // 2 * levels + 1 groups from the top to "p". Eleven levels nest as deep as a state holds.
    constexpr int kDiamondLevels = 11;
    constexpr int kDiamondGroups = 1 + 3 * kDiamondLevels;
    static_assert(2 * kDiamondLevels + 1 <= Tovik::DataModel::kMaxGroupNesting);
    const auto makeDiamond = [](int levels, const char* persistent, const char* topPersistent) {
        const std::string inner = std::string(" persistent='") + persistent + "'/>";
        std::string made = "<PARAM id='p' max='10' persistent='true'/>"
                           "<GROUP id='l0' object_ids='p'" +
                           inner;
        for (int level = 1; level <= levels; ++level) {
            const std::string below = "l" + std::to_string(level - 1);
            const std::string n = std::to_string(level);
            made += "<GROUP id='a" + n + "' object_ids='" + below + "'" + inner + "<GROUP id='b" +
                    n + "' object_ids='" + below + "'" + inner + "<GROUP id='l" + n +
                    "' object_ids='a" + n + ";b" + n + "' persistent='" +
                    (level == levels ? topPersistent : persistent) + "'/>";
        }
        return made;
    };
    const std::string diamond = makeDiamond(kDiamondLevels, "true", "true");
    // Chains of groups, each holding the one before, "g0" holding "p": declared from the top
    // down (the capture meets the top first) and from the bottom up (each link is checked over
    // the whole chain below it).
    constexpr int kLongChain = 10000;
    constexpr int kBottomUpChain = 10000;
    const auto link = [](int k) {
        return "<GROUP id='g" + std::to_string(k) + "' object_ids='" +
               (k == 0 ? std::string("p") : "g" + std::to_string(k - 1)) + "' persistent='true'/>";
    };
    std::string topDown = "<PARAM id='p' max='10' persistent='true'/>";
    for (int k = kLongChain - 1; k >= 0; --k)
        topDown += link(k);
    std::string bottomUp = "<PARAM id='p' max='10' persistent='true'/>";
    for (int k = 0; k < kBottomUpChain; ++k)
        bottomUp += link(k);
    const std::string tooDeep =
        "groups nest at most " + std::to_string(Tovik::DataModel::kMaxGroupNesting) + " deep";

    // A sub-skin loading eight font files: nine of them, and collection items holding more,
    // would pass the skin's 64 together.
    std::string eightFonts;
    for (int i = 0; i < 8; ++i) {
        const std::string link = WriteSkin("again-font-" + std::to_string(i) + ".ttf", "");
        std::filesystem::remove(link);
        std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", link);
        eightFonts += "<LOAD_FONT file='" + name(link) + "'/>";
    }
    const std::string fontSkin = WriteSkin("again-fonts.timl", "<SKIN>" + eightFonts + "</SKIN>");
    std::string nineFontSkins;
    for (int i = 0; i < 9; ++i)
        nineFontSkins += "<TIML_WIDGET src='" + name(fontSkin) + "'/>";

    using Tovik::AppEngine::CGUISubSkinLightWidget;
    const auto subSkins = [this] {
        std::vector<CGUISubSkinLightWidget*> found;
        std::function<void(Tovik::GUI::ILightWidget&)> walk = [&](Tovik::GUI::ILightWidget& w) {
            if (auto* sub = dynamic_cast<CGUISubSkinLightWidget*>(&w))
                found.push_back(sub);
            std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
                w.CreateChildrenIterator());
            for (it->First(); !it->IsEnd(); it->Next())
                walk(*it->GetCurrent());
        };
        walk(*widget->GetLightWidget());
        return found;
    };
    // The texts of the boxes shown since the last call.
    const auto told = [this] {
        std::string text;
        for (const auto& request : driver.Agent().TakeRequests())
            text += request.messageBox.text + "\n";
        return text;
    };
    const auto group = [this](const char* id) {
        Tovik::Runtime::IDynamicObject* object =
            widget->GetSkinData().GetModel().GetObjects().GetObject(id);
        return object ? Tovik::Runtime::QueryInterface<Tovik::DataModel::IObjectsGroup>(*object)
                      : nullptr;
    };
    // Every group a state holds, at any depth, and the deepest nesting of groups in it.
    const std::function<std::pair<int, int>(const Tovik::AppEngine::CModelState&)> groupsHeld =
        [&](const Tovik::AppEngine::CModelState& state) {
            std::pair<int, int> held{0, 0};
            for (const auto& entry : state.GetGroups()) {
                const auto [inner, depth] = groupsHeld(entry.GetValue());
                held.first += 1 + inner;
                held.second = std::max(held.second, 1 + depth);
            }
            return held;
        };
    // Saves the skin's model state into an XML document as deep inside as a preset holds it,
    // changes "p", reads the document back and restores it: the whole state is written and read,
    // and "p" comes back. The work is bounded by what it visits, not by the clock: the state holds
    // each group once (groups: how many, when not negative), and each change of "p" reaches the
    // top group's listeners once (top: its id, when not null), however many paths of groups lead
    // there (2^11 in the diamond).
    const auto saveAndRestore = [&](const char* top, int groups) {
        Tovik::DataModel::ICaptureParam* p = Param("p");
        ASSERT_NE(p, nullptr);
        p->SetValue(3.0);
        SCountedCommand announced;
        Tovik::DataModel::IObjectsGroup* topGroup = top ? group(top) : nullptr;
        ASSERT_TRUE(topGroup || !top);
        if (topGroup)
            topGroup->GetValueChangedEvent().AppendListener(&announced);
        Tovik::AppEngine::ISkinModel& model = widget->GetSkinData().GetModel();
        Tovik::AppEngine::CModelState saved;
        EXPECT_TRUE(model.GetState(saved, nullptr, false));
        const auto [held, depth] = groupsHeld(saved);
        EXPECT_LE(depth, Tovik::DataModel::kMaxGroupNesting);
        if (groups >= 0) {
            EXPECT_EQ(held, groups);
        }
        const std::string document = WriteEnclosed(saved);
        EXPECT_FALSE(document.empty());
        p->SetValue(7.0);
        if (topGroup) {
            EXPECT_EQ(announced.count, 1);
        }
        Tovik::AppEngine::CModelState read;
        EXPECT_TRUE(ReadEnclosed(document, read));
        model.SetState(read);
        if (topGroup)
            topGroup->GetValueChangedEvent().RemoveListener(&announced);
        EXPECT_DOUBLE_EQ(p->GetValue(), 3.0);
        if (topGroup) {
            // The restore sets "p" back and may reset the other objects it does not mention.
            EXPECT_LE(announced.count, 1 + kDiamondGroups);
        }
    };
    const auto saveAndRestoreDiamond = [&] {
        saveAndRestore("l11", kDiamondGroups);
    };
    const auto setCount = [this](double count) {
        Tovik::DataModel::ICaptureParam* param = Param("list.count");
        ASSERT_NE(param, nullptr);
        param->SetValue(count);
        driver.Pump();
    };

    struct SCase {
        const char* label;
        std::string model;   // inside the MODEL
        std::string element; // in the layer stack, under the marker
        std::vector<const char*> messages;
        const char* absent; // a text no message may hold; null: none
        std::function<void()> act;
        // Whether the skin loads and draws the rest.
        bool drawn = true;
        long long peakBytes = 128ll << 20; // the most the heap may grow while the case runs
    };
    const SCase cases[] = {
        {"an 11-level group diamond saved and restored",
         diamond,
         "",
         {},
         nullptr,
         saveAndRestoreDiamond},
        {"10,000 chained groups declared from the top, saved and restored",
         topDown,
         "",
         {tooDeep.c_str()},
         nullptr,
         [&] {
             saveAndRestore(nullptr, kLongChain);
         }},
        {"10,000 chained groups declared from the bottom, saved and restored",
         bottomUp,
         "",
         {tooDeep.c_str()},
         nullptr,
         [&] {
             saveAndRestore(nullptr, kBottomUpChain);
         }},
        {"a 16-level group diamond with only its top group persistent, saved and restored",
         makeDiamond(16, "false", "true"),
         "",
         {tooDeep.c_str()},
         nullptr,
         [&] {
             saveAndRestore(nullptr, -1);
         }},
        {"a group made to hold itself, with the diamond below it, saved and restored",
         diamond,
         "",
         {},
         nullptr,
         [&] {
             Tovik::DataModel::IObjectsGroup* top = group("l11");
             ASSERT_NE(top, nullptr);
             top->AddObject("self", widget->GetSkinData().GetModel().GetObjects().GetObject("l11"));
             ASSERT_TRUE(
                 group("l0") != nullptr &&
                 group("l0")->AddObject(
                     "top", widget->GetSkinData().GetModel().GetObjects().GetObject("a11")));
             saveAndRestoreDiamond();
         }},
        {"a page switcher switched 50 times",
         "",
         "<TIML_WIDGET id='pages' src='" + name(switchedPages[0]) + "'/>",
         {},
         "would pass",
         [&] {
             for (int turn = 1; turn <= 50; ++turn) {
                 const std::vector<CGUISubSkinLightWidget*> subs = subSkins();
                 ASSERT_EQ(subs.size(), 1u);
                 subs[0]->SetSource(switchedPages[turn % 2].c_str(),
                                    CGUISubSkinLightWidget::kSourceFile, nullptr);
                 driver.Pump();
                 ASSERT_TRUE(subs[0]->IsLoaded()) << "turn " << turn;
             }
         }},
        {"pages in collection items that grow, shrink and grow again",
         "<REQUIRED_OBJECTS object_ids='list.count'/>",
         "<COLLECTION id='list' count='1'><TIML_WIDGET id='$item_id$.page' src='" + name(pages[0]) +
             "'/></COLLECTION>",
         {},
         "would pass",
         [&] {
             for (const double count : {10.0, 1.0, 10.0, 0.0, 10.0}) {
                 setCount(count);
                 const std::vector<CGUISubSkinLightWidget*> subs = subSkins();
                 ASSERT_EQ(subs.size(), static_cast<std::size_t>(count));
                 for (CGUISubSkinLightWidget* sub : subs)
                     EXPECT_TRUE(sub->IsLoaded()) << count << " items";
             }
         }},
        // Past the skin's 50,000 elements by a few thousand.
        {"a refused REPEAT among the rest of the skin",
         "",
         "<REPEAT count='26000'><TEXT/></REPEAT>",
         {"REPEAT: 26000 copies of 2 elements would pass"},
         nullptr,
         nullptr},
        // The level past the cut stays empty and its own report says why (a sub-skin's report
        // names no line); the sixteen above it load.
        {"seventeen levels of distinct sub-skins",
         "",
         "<TIML_WIDGET src='" + name(levels[1]) + "'/>",
         {},
         nullptr,
         [&] {
             const std::string shown = told();
             EXPECT_NE(shown.find("Sub-skins nest at most 16 levels deep, refused: "),
                       std::string::npos)
                 << shown;
             EXPECT_NE(shown.find("again-level-17.timl"), std::string::npos) << shown;
             EXPECT_EQ(shown.find("may not embed itself"), std::string::npos) << shown;
             // An empty sub-skin is out of the widget tree.
             const std::vector<CGUISubSkinLightWidget*> subs = subSkins();
             EXPECT_EQ(subs.size(), static_cast<std::size_t>(kLevels - 1));
             for (CGUISubSkinLightWidget* sub : subs)
                 EXPECT_TRUE(sub->IsLoaded());
         }},
        {"a 33rd window skipped with its content, the rest of the skin loaded",
         "",
         "<REPEAT count='33'><WINDOW><TEXT value='w'/></WINDOW></REPEAT>",
         {"WINDOW: more than 32 windows in one skin, refused"},
         nullptr,
         nullptr},
        {"windows of collection items counted with the skin's",
         "<REQUIRED_OBJECTS object_ids='list.count'/>",
         "<REPEAT count='30'><WINDOW/></REPEAT><COLLECTION id='list' count='1'><WINDOW/>"
         "</COLLECTION>",
         {},
         nullptr,
         [&] {
             setCount(4);
             EXPECT_EQ(widget->GetSkinData().GetWindowBudget()->GetWindowCount(), 32);
         }},
        {"a window past the skin's screen refused where the skin's other refusals go",
         "<REQUIRED_OBJECTS object_ids='list.count'/>",
         "<WINDOW visible='true' width='3840' height='2160'/><COLLECTION id='list' "
         "count='0'><WINDOW visible='true' width='3840' height='2160'/></COLLECTION>",
         {},
         nullptr,
         [&] {
             const auto refusals = [this] {
                 auto* log = dynamic_cast<Tovik::CoreUtilities::CMemMessageLog*>(
                     widget->GetSkinData().GetModel().GetObjects().GetMessageLog());
                 std::string text;
                 for (std::size_t i = 0; log && i < log->GetMessages().size(); ++i)
                     text += std::string(log->GetMessages()[i].text) + "\n";
                 return text;
             };
             told();
             setCount(1);
             driver.Pump();
             const std::string logged = refusals();
             EXPECT_NE(logged.find("pixels of windows left to the skin, not shown"),
                       std::string::npos)
                 << logged;
             EXPECT_TRUE(std::regex_search(logged, std::regex("Line [0-9]+"))) << logged;
             // The user is told in a box, as of the load's warnings, once per loaded skin.
             const std::string shown = told();
             EXPECT_NE(shown.find("warnings while running"), std::string::npos) << shown;
             EXPECT_NE(shown.find("pixels of windows left to the skin, not shown"),
                       std::string::npos)
                 << shown;
             setCount(3);
             driver.Pump();
             EXPECT_EQ(told(), "");
         }},
        // The refusal fails the sub-skin that passes the bound (a sub-skin's report names no
        // line), which stays empty; the eight before it keep their font files.
        {"nine sub-skins of eight font files each",
         "",
         nineFontSkins,
         {},
         nullptr,
         [&] {
             const std::string shown = told();
             EXPECT_NE(shown.find("LOAD_FONT: more than 64 font files in one skin"),
                       std::string::npos)
                 << shown;
             EXPECT_EQ(widget->GetSkinData().GetFontFileCount(), 64);
             const std::vector<CGUISubSkinLightWidget*> subs = subSkins();
             EXPECT_EQ(subs.size(), 8u);
             for (CGUISubSkinLightWidget* sub : subs)
                 EXPECT_TRUE(sub->IsLoaded());
         }},
        {"collection items loading font files",
         "<REQUIRED_OBJECTS object_ids='list.count'/>",
         "<COLLECTION id='list' count='1'>" + eightFonts + "</COLLECTION>",
         {},
         nullptr,
         [&] {
             setCount(20);
             EXPECT_EQ(widget->GetSkinData().GetFontFileCount(), 64);
             setCount(1);
             EXPECT_EQ(widget->GetSkinData().GetFontFileCount(), 8);
         }},
        // Each map listens to the one surface: they leave its listeners in linear time.
        {"20,000 colour maps loaded and unloaded",
         "<SURFACE id='s' z_max='1' z_default='0.5'/>",
         "<REPEAT count='20000'><SURFACE_COLORMAP_2DPLOT surface_id='s' width='2' "
         "height='2'/></REPEAT>",
         {},
         "would pass",
         nullptr,
         true,
         320ll << 20},
        {"a collection minimum past the ceiling",
         "",
         "<COLLECTION id='m' count='2' min_count='5000'><TEXT/></COLLECTION>",
         {"m: min_count 5000 is above the 4096 items a collection holds. Refused: no items "
          "built."},
         nullptr,
         nullptr},
    };

    ASSERT_TRUE(Create());
    widget->UnloadSkin();
    const std::regex line("Line [0-9]+");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        driver.Agent().TakeRequests();
        const std::string skin = "<SKIN show_warnings='true' background_color='#336699' width='" +
                                 std::to_string(kWidth) + "' height='" + std::to_string(kHeight) +
                                 "'><MODEL>" + c.model +
                                 "</MODEL><LAYER_STACK width='100%' height='100%'>" + c.element +
                                 "<IMAGE image='" + name(marker) +
                                 "' h_align='left' v_align='top'/></LAYER_STACK></SKIN>";
        const std::string path = WriteSkin("again-case.timl", skin);
        CHeapPeak peak;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(widget->LoadSkinFile(path.c_str(), 1.0), c.drawn);
        driver.Pump();
        driver.CaptureWindow(widget->GetHandle());
        if (c.act)
            c.act();
        Tovik::Platform::Win::InvalidateRect(widget->GetHandle(), nullptr, 1);
        const Win::CImage captured = driver.CaptureWindow(widget->GetHandle());
        widget->UnloadSkin();
        driver.Pump();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const long long peakBytes = peak.Stop();
        EXPECT_LT(took.count(), kHangGuardSeconds);
        EXPECT_LT(peakBytes, c.peakBytes);
        std::printf("%.3f s, %lld KB peak: %s\n", took.count(), peakBytes >> 10, c.label);
        std::string shown;
        for (const auto& request : driver.Agent().TakeRequests())
            shown += request.messageBox.text + "\n";
        for (const char* message : c.messages) {
            EXPECT_NE(shown.find(message), std::string::npos) << shown;
            EXPECT_TRUE(std::regex_search(shown, line)) << shown;
        }
        if (c.absent) {
            EXPECT_EQ(shown.find(c.absent), std::string::npos) << shown;
        }
        ASSERT_EQ(captured.Width(), kWidth);
        if (c.drawn) {
            EXPECT_LE(LargestChannelDifference(captured.GetPixel(5, 5), 0xFFFF0000u), 2) << shown;
        }
    }
}

} // namespace
