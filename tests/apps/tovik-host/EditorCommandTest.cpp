// The editor command end to end: the product's editor as tovik-host draws it, against the
// reference images that the editor's look test keeps (tests/data/editor), and its refusals.

#include "HostRun.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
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

// The script library keeps the strings of a skin's scripts on its script stack, aligned to 4
// bytes only: the sanitizer passes over them as in the script engine's tests.
std::string ScriptStrings() {
    return " UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=" +
           Quoted(std::string(TOVIK_TESTS_FOLDER) + "/support/ubsan.supp");
}

std::string References() {
    return std::string(TOVIK_TESTS_FOLDER) + "/data/editor";
}

// The skin's palette: the panels and the meter's bar.
constexpr std::uint32_t kPanel = 0x2A2D35;
constexpr std::uint32_t kMeterBar = 0x8FD3FF;

bool IsColor(std::uint32_t pixel, std::uint32_t rgb) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                     static_cast<int>((rgb >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// The share of the pedal meter's track that its bar fills: in the column with the longest run of
// the bar's colour (the knobs' arcs run shorter), that run over the meter's inner height (the
// meter, up to the panel around it, less an inset of 3 of its 160 units at either end); 0
// without a bar.
double MeterFill(const SPicture& picture) {
    const auto at = [&picture](int x, int y) {
        return picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    };
    int column = -1, top = 0, longest = 0;
    for (int x = 0; x < picture.width; ++x)
        for (int y = 0, run = 0; y < picture.height; ++y) {
            run = IsColor(at(x, y), kMeterBar) ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                column = x;
                top = y - run + 1;
            }
        }
    if (column < 0 || longest < picture.height / 20)
        return 0.0;
    const auto onMeter = [&](int y) {
        return !IsColor(at(column, y), kPanel);
    };
    int first = top, last = top + longest - 1;
    while (first > 0 && onMeter(first - 1))
        --first;
    while (last + 1 < picture.height && onMeter(last + 1))
        ++last;
    return longest / ((last - first + 1) * 154.0 / 160.0);
}

// The PNG's colour type: 2 for RGB, 6 for RGBA.
int PngColorType(const std::string& bytes) {
    return bytes.size() > 25 ? static_cast<unsigned char>(bytes[25]) : -1;
}

// The picture of the editor at zoom 1 with the default settings, as the first test that draws it
// keeps it: a program start with the editor costs seconds under the sanitizers.
std::string& PlainPicture() {
    static std::string bytes;
    return bytes;
}

// Every zoom shows the whole editor in RGB, as the look test's references keep it; at zoom 2 the
// pedal is raised (so that its meter shows a bar, filled in proportion) by --set, which marks the
// preset modified.
TEST_F(TovikHostTest, TheEditorAtEveryZoomShowsTheKeptReferences) {
    const Tovik::Tests::CTempHome home;
    const struct {
        const char* zoom;
        const char* name;
        int width;
        int height;
        std::vector<std::string> settings;
    } cases[] = {{"1", "default-skin-zoom1", 800, 600, {}},
                 {"1.5", "default-skin-zoom1.5", 1200, 900, {}},
                 {"2", "default-skin-zoom2-pedal60", 1600, 1200, {"--set", "Position=60"}}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.zoom);
        const std::string picture = PathOf(std::string(each.name) + ".png");
        std::vector<std::string> arguments = {"editor", picture, "--zoom", each.zoom};
        arguments.insert(arguments.end(), each.settings.begin(), each.settings.end());
        const SRun run = Host(arguments, true, Fonts());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("the editor at zoom " + std::string(each.zoom)),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(PngColorType(Bytes(picture)), 2);
        if (each.settings.empty() && std::string(each.zoom) == "1")
            PlainPicture() = Bytes(picture);
        const std::optional<SPicture> rendered = ReadPng(picture);
        const std::string reference = References() + "/" + each.name;
        const std::optional<SPicture> kept = ReadPng(reference + ".png");
        ASSERT_TRUE(rendered && kept);
        ASSERT_EQ(rendered->width, each.width);
        ASSERT_EQ(rendered->height, each.height);
        ASSERT_EQ(kept->width, each.width);
        ASSERT_EQ(kept->height, each.height);
        EXPECT_NEAR(MeterFill(*rendered), each.settings.empty() ? 0.0 : 0.6, 0.02);
        const SDifference difference = Compare(*rendered, *kept, TextBoxes(reference + ".texts"));
        EXPECT_GT(difference.compared, each.width * each.height / 2);
        EXPECT_EQ(difference.overLarge, 0) << difference.overSmall << " over the small tolerance";
        EXPECT_LE(difference.overSmall, kShareOverSmall * difference.compared);
    }
}

// The factory preset "Manual Wah" choosing a skin file of its own.
std::string PresetWithSkin(const std::string& skin) {
    std::ifstream file(fs::path(Product()).parent_path() / "libtovik data" / "Presets" /
                           "Manual Wah.preset",
                       std::ios::binary);
    std::string preset{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto end = preset.find("</Preset>");
    EXPECT_NE(end, std::string::npos) << preset;
    return end == std::string::npos
               ? preset
               : preset.insert(end,
                               "<GUI version=\"1\" useDefault=\"0\" skinFile=\"" + skin + "\"/>\n");
}

// The editor shows the settings it is given: a preset, a restored state, --set (a row each), and
// its refusals leave no picture: a skin that fails says what the skin loader said.
TEST_F(TovikHostTest, TheEditorShowsTheSettingsItIsGivenAndRefusesWhatItCannotShow) {
    const Tovik::Tests::CTempHome home;
    if (PlainPicture().empty()) {
        const SRun plain = Host({"editor", PathOf("plain.png")}, true, Fonts());
        ASSERT_EQ(plain.status, 0) << plain.output;
        PlainPicture() = Bytes(PathOf("plain.png"));
    }
    const std::string plain = PlainPicture();
    const std::string in = WriteAudio("in.wav", 2, 4800);
    const SRun saved = Host({"process", in, PathOf("out.wav"), "--set", "Lo Peak=12", "--set",
                             "Auto Mode=On", "--state-out", PathOf("s.state")},
                            true);
    ASSERT_EQ(saved.status, 0) << saved.output;

    // A preset that chooses a skin file the skin loader cannot read.
    WriteText("broken.xml", "<SKIN><NOPE></SKIN>");
    WriteText("skin.preset", PresetWithSkin(PathOf("broken.xml")));
    // One that chooses a skin of 1,000 chained groups, the top one declared first: the skin
    // loader cuts the chain where a stored state ends and says so. Forty times the bound shows
    // the cut through the whole program; the loader's own tests take chains ten times longer.
    std::string chain = "<SKIN show_warnings='true'><MODEL><PARAM id='p' persistent='true'/>";
    for (int k = 999; k >= 0; --k)
        chain += "<GROUP id='g" + std::to_string(k) + "' object_ids='" +
                 (k == 0 ? std::string("p") : "g" + std::to_string(k - 1)) +
                 "' persistent='true'/>";
    WriteText("chain.xml", chain + "</MODEL><TEXT value='chain'/></SKIN>");
    WriteText("chain.preset", PresetWithSkin(PathOf("chain.xml")));
    // A skin whose render script catches its refused copies of a string into anys.
    WriteText("any.xml", "<SKIN><CANVAS width='40' height='40' render_script='string s; "
                         "s.resize(100000000); try { any a(s); any b(s); } catch {}'/></SKIN>");
    WriteText("any.preset", PresetWithSkin(PathOf("any.xml")));
    // One whose render script lists a dictionary's keys with the skin's budget taken, and catches
    // the refusal.
    WriteText("keys.xml", "<SKIN><CANVAS width='40' height='40' render_script='dictionary d; "
                          "for (int k = 0; k &lt; 140000; ++k) d.set(\"\" + k, k); "
                          "array&lt;array&lt;int8&gt;@&gt; hold; try { while (true) "
                          "hold.insertLast(array&lt;int8&gt;(1 &lt;&lt; 20)); } catch {} "
                          "try { array&lt;string&gt;@ keys = d.getKeys(); } catch {}'/></SKIN>");
    WriteText("keys.preset", PresetWithSkin(PathOf("keys.xml")));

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
        {{"--preset", PathOf("any.preset")}, 0, {"the editor at zoom 1"}, true},
        {{"--preset", PathOf("keys.preset")}, 0, {"the editor at zoom 1"}, true},
        {{"--preset", PathOf("skin.preset")},
         8,
         {"the plug-in's editor shows messages:", "There were errors while loading broken.xml",
          "expected end of tag 'NOPE'"},
         false},
        {{"--preset", PathOf("chain.preset")},
         8,
         {"the plug-in's editor shows messages:", "Group 'g976': groups nest at most 24 deep"},
         false},
    };
    for (const SCase& each : cases) {
        std::vector<std::string> arguments = {"editor", PathOf("e.png")};
        arguments.insert(arguments.end(), each.arguments.begin(), each.arguments.end());
        SCOPED_TRACE(arguments.back());
        const SRun run = Host(arguments, true, Fonts() + ScriptStrings());
        EXPECT_EQ(run.status, each.status) << run.output;
        for (const std::string& words : each.says)
            EXPECT_NE(run.output.find(words), std::string::npos) << words << " in\n" << run.output;
        EXPECT_EQ(fs::exists(PathOf("e.png")), each.picture);
        if (each.picture) {
            EXPECT_NE(Bytes(PathOf("e.png")), plain);
        }
        fs::remove(PathOf("e.png"));
    }
}

// Whether the box (at zoom 1) holds a pixel that stands out of its corner's colour.
bool HoldsInk(const SPicture& picture, const std::vector<int>& box) {
    const auto at = [&picture](int x, int y) {
        return picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    };
    const std::uint32_t background = at(box[0], box[1]);
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
            if (!IsColor(at(x, y), background & 0xFFFFFF))
                return true;
    return false;
}

// What the editor command says of what it was given: a picture it cannot write (exit 4 with the
// system's reason), a skin the preset names that does not exist, the input's notes, and the
// preset's modified mark once --set changes it.
TEST_F(TovikHostTest, TheEditorSaysWhatItWasGiven) {
    const Tovik::Tests::CTempHome home;
    WriteText("skin.preset", PresetWithSkin(PathOf("gone.xml")));
    const std::string cut = WriteAudio("cut.wav", 2, 4800, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    fs::resize_file(cut, fs::file_size(cut) - 1000);
    // The preset's modified mark, where the zoom-2 reference shows it, at zoom 1.
    std::vector<int> mark;
    {
        std::ifstream record(References() + "/default-skin-zoom2-pedal60.texts");
        std::string line;
        while (std::getline(record, line)) {
            std::istringstream fields(line);
            std::vector<int> box(4);
            std::string text;
            if (fields >> box[0] >> box[1] >> box[2] >> box[3] >> text && text == "*")
                for (const int edge : box)
                    mark.push_back(edge / 2);
        }
    }
    ASSERT_EQ(mark.size(), 4u) << "no modified mark in the zoom-2 reference's texts";
    // "Manual Wah" holds the pedal at 40 %, which its meter shows.
    const auto marked = [&](bool shown) {
        return [&, shown] {
            const std::optional<SPicture> picture = ReadPng(PathOf("e.png"));
            ASSERT_TRUE(picture);
            EXPECT_EQ(HoldsInk(*picture, mark), shown);
            EXPECT_NEAR(MeterFill(*picture), 0.4, 0.02);
        };
    };
    const struct {
        std::string environment;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> says;
        std::function<void()> holds;
    } cases[] = {
        {"", {"editor", PathOf("e.jpg")}, 4, {"the editor writes PNG pictures"}, nullptr},
        {"ulimit -f 16; trap '' XFSZ;",
         {"editor", PathOf("e.png")},
         4,
         {"output " + PathOf("e.png") + " cannot be written: File too large"},
         nullptr},
        // The missing skin and the input's notes share a run: an editor run costs seconds under
        // the sanitizers, and each says its own line.
        {"",
         {"editor", PathOf("e.png"), "--preset", PathOf("skin.preset"), "--input", cut},
         0,
         {"note: the settings choose the skin " + PathOf("gone.xml") +
              ", which does not exist; the editor shows its default skin",
          "warning: input " + cut + " is cut short"},
         marked(false)},
        {"",
         {"editor", PathOf("e.png"), "--preset", "Manual Wah", "--set", "Lo Peak=9"},
         0,
         {"the editor at zoom 1"},
         marked(true)},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.arguments.back());
        const SRun run = Host(each.arguments, true, each.environment + " " + Fonts());
        EXPECT_EQ(run.status, each.status) << run.output;
        for (const std::string& words : each.says)
            EXPECT_NE(run.output.find(words), std::string::npos) << words << " in\n" << run.output;
        if (each.holds)
            each.holds();
        EXPECT_EQ(fs::exists(PathOf("e.png")), each.status == 0);
        fs::remove(PathOf("e.png"));
    }
    EXPECT_FALSE(fs::exists(PathOf("e.jpg")));
}

} // namespace
