// The editor command end to end: the product's editor as tovik-host draws it, against the
// reference images that the editor's look test keeps (tests/data/editor), and its refusals.

#include "HostRun.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace HostRun;

// The look test's terms: text boxes grown by the margin are left out (their glyphs are compared
// by string there); a pixel fails over the large tolerance, the picture when more than the share
// of its pixels differ by more than the small one.
constexpr int kTextMargin = 2;
constexpr int kSmallTolerance = 2;
constexpr int kLargeTolerance = 32;
constexpr double kShareOverSmall = 0.001;

struct SPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // ARGB, opaque
};

std::optional<SPicture> ReadPng(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::optional<SPicture> picture;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.emplace();
        picture->width = cairo_image_surface_get_width(surface);
        picture->height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                picture->pixels.push_back(
                    reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] | 0xFF000000u);
    }
    cairo_surface_destroy(surface);
    return picture;
}

// The boxes of a text record ("left top right bottom text" a line).
std::vector<std::vector<int>> TextBoxes(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::vector<int>> boxes;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::vector<int> box(4);
        if (fields >> box[0] >> box[1] >> box[2] >> box[3])
            boxes.push_back(box);
    }
    return boxes;
}

// How many of the compared pixels differ by more than the small and the large tolerance.
struct SDifference {
    long compared = 0;
    long overSmall = 0;
    long overLarge = 0;
};

SDifference Compare(const SPicture& a, const SPicture& b,
                    const std::vector<std::vector<int>>& leftOut) {
    std::vector<char> out(a.pixels.size(), 0);
    for (const std::vector<int>& box : leftOut)
        for (int y = std::max(box[1] - kTextMargin, 0);
             y < std::min(box[3] + kTextMargin, a.height); ++y)
            for (int x = std::max(box[0] - kTextMargin, 0);
                 x < std::min(box[2] + kTextMargin, a.width); ++x)
                out[static_cast<std::size_t>(y) * a.width + x] = 1;
    SDifference difference;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (out[i])
            continue;
        ++difference.compared;
        int largest = 0;
        for (int shift = 0; shift < 24; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                                 static_cast<int>((b.pixels[i] >> shift) & 0xFF)));
        difference.overSmall += largest > kSmallTolerance;
        difference.overLarge += largest > kLargeTolerance;
    }
    return difference;
}

// What the look test's fonts are: DejaVu only, with its rendering options pinned.
std::string Fonts() {
    return "FONTCONFIG_FILE=" + Quoted(std::string(TOVIK_TESTS_FOLDER) + "/support/fonts.conf");
}

std::string References() {
    return std::string(TOVIK_TESTS_FOLDER) + "/data/editor";
}

TEST_F(TovikHostTest, TheEditorAtZoom1And15ShowsTheKeptReferences) {
    const Tovik::Tests::CTempHome home;
    for (const auto& [zoom, name, width, height] :
         {std::tuple{"1", "default-skin-zoom1", 800, 600},
          std::tuple{"1.5", "default-skin-zoom1.5", 1200, 900}}) {
        SCOPED_TRACE(zoom);
        const std::string picture = PathOf(std::string(name) + ".png");
        const SRun run = Host({"editor", picture, "--zoom", zoom}, true, Fonts());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("the editor at zoom " + std::string(zoom)), std::string::npos)
            << run.output;
        const std::optional<SPicture> rendered = ReadPng(picture);
        const std::optional<SPicture> reference = ReadPng(References() + "/" + name + ".png");
        ASSERT_TRUE(rendered && reference);
        ASSERT_EQ(rendered->width, width);
        ASSERT_EQ(rendered->height, height);
        ASSERT_EQ(reference->width, width);
        const SDifference difference =
            Compare(*rendered, *reference, TextBoxes(References() + "/" + name + ".texts"));
        EXPECT_GT(difference.compared, width * height / 2);
        EXPECT_EQ(difference.overLarge, 0) << difference.overSmall << " over the small tolerance";
        EXPECT_LE(difference.overSmall, kShareOverSmall * difference.compared);
    }
}

// The editor shows the settings it is given: a preset, a restored state, --set (a row each), and
// its refusals leave no picture: a skin that fails says what the skin loader said.
TEST_F(TovikHostTest, TheEditorShowsTheSettingsItIsGivenAndRefusesWhatItCannotShow) {
    const Tovik::Tests::CTempHome home;
    const std::string plain = PathOf("plain.png");
    ASSERT_EQ(Host({"editor", plain}, true, Fonts()).status, 0);
    const std::string in = WriteAudio("in.wav", 2, 4800);
    const SRun saved = Host({"process", in, PathOf("out.wav"), "--set", "Lo Peak=12", "--set",
                             "Auto Mode=On", "--state-out", PathOf("s.state")},
                            true);
    ASSERT_EQ(saved.status, 0) << saved.output;

    // A preset that chooses a skin file the skin loader cannot read.
    WriteText("broken.xml", "<SKIN><NOPE></SKIN>");
    std::string preset = Bytes(
        (fs::path(Product()).parent_path() / "libtovik data" / "Presets" / "Manual Wah.preset")
            .string());
    const auto end = preset.find("</Preset>");
    ASSERT_NE(end, std::string::npos) << preset;
    WriteText("skin.preset", preset.insert(end, "<GUI version=\"1\" useDefault=\"0\" skinFile=\"" +
                                                    PathOf("broken.xml") + "\"/>\n"));

    struct SCase {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> says; // key words of what the run says
        bool picture;                  // a picture that differs from the default settings' one
    } cases[] = {
        {{"--preset", "Manual Wah"}, 0, {"the editor at zoom 1"}, true},
        {{"--state-in", PathOf("s.state")}, 0, {"the editor at zoom 1"}, true},
        {{"--set", "Hi Peak=9", "--input", in}, 0, {"the editor at zoom 1"}, true},
        {{"--zoom", "2"}, 0, {"the editor at zoom 2"}, true},
        {{"--zoom", "3"}, 2, {"--zoom takes 1, 1.5 or 2"}, false},
        {{"--set", "Volume=2"}, 6, {"unknown parameter \"Volume\""}, false},
        {{"--plugin", TOVIK_TEST_PLUGIN}, 8, {"has no editor"}, false},
        {{"--preset", PathOf("skin.preset")},
         8,
         {"the plug-in's editor shows messages:", "There were errors while loading broken.xml",
          "expected end of tag 'NOPE'"},
         false},
    };
    for (const SCase& each : cases) {
        std::vector<std::string> arguments = {"editor", PathOf("e.png")};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        SCOPED_TRACE(arguments.back());
        const SRun run = Host(arguments, true, Fonts());
        EXPECT_EQ(run.status, each.status) << run.output;
        for (const std::string& words : each.says)
            EXPECT_NE(run.output.find(words), std::string::npos) << words << " in\n" << run.output;
        EXPECT_EQ(fs::exists(PathOf("e.png")), each.picture);
        if (each.picture) {
            EXPECT_NE(Bytes(PathOf("e.png")), Bytes(plain));
        }
        fs::remove(PathOf("e.png"));
    }
}

} // namespace
