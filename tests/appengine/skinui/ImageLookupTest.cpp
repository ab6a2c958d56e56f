/*
 * Calls the elements handler's image loading directly, without building widgets, to check which
 * files it picks for an image, its mask and its mouse mask. A test writes small PNG or BMP files
 * into a temporary folder, passes attributes and name parts to Load, and looks at the size,
 * transparency and mouse mask that come back. The parser given to the handler counts each question
 * about a file's existence, so the tests also see which paths were tried and how often. That
 * folder is the parser's current directory, which lets the attributes use bare file names.
 */
#include "HandlerFixture.h"
#include "graphics/drawing/SharedImageResource.h"
#include "graphics/widgets/ResourcesManager.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SkinUITest::Attrs;
using Tovik::AppEngine::CSkinParser;
using Tovik::Graphics::I2DDrawer;
using Tovik::Graphics::ISharedImageResource;

// A reader that counts the file-system questions per path.
class CCountingParser : public CSkinParser {
public:
    using CSkinParser::CSkinParser;
    // Keyed by the path as the handler asked for it; mutable because the overridden query is
    // const.
    mutable std::map<std::string, int> asked;

protected:
    // Counts first and then gives the real answer, so the lookup under test behaves as it would
    // with the plain parser.
    bool IsExistingFile(const char* path) const override {
        ++asked[path];
        return CSkinParser::IsExistingFile(path);
    }
};

// An alpha of 0 painted on a new, empty surface leaves it fully transparent. With red at 0.0 and
// no transparency the picture is solid black, which is what a mask file needs.
void WritePng(const fs::path& path, int width, int height, bool transparent, double red = 1.0) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, red, 0, 0, transparent ? 0.0 : 1.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

// A 24-bit bitmap file, all one grey level.
void WriteBmp(const fs::path& path, int width, int height, std::uint8_t grey) {
    // Rows in a bitmap file are padded to a multiple of 4 bytes. A width of 8 gives 24 bytes and
    // needs no padding; a width of 5 would give 15, rounded up to 16.
    const int stride = (width * 3 + 3) & ~3;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * height);
    // The 54 bytes in front of the pixels are the 14-byte file header and the 40-byte info header.
    std::vector<std::uint8_t> bytes(54 + imageSize, grey);
    // The format stores numbers with the low byte first; shifting writes them so whatever the byte
    // order of the machine.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](int at, std::uint16_t v) {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // The vector was filled with the grey level, header included. Clearing the header first leaves
    // the fields not set below at 0, among them the compression, where 0 means plain pixels.
    std::fill(bytes.begin(), bytes.begin() + 54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + imageSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A positive height means that the rows run from bottom to top, which makes no difference in a
    // picture of one grey.
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class ImageLookup : public ::testing::Test {
protected:
    ImageLookup() {
        // The process id keeps test programs running side by side apart. The dot in the inner
        // folder's name is deliberate: a test checks that a suffix is not put in front of it.
        folder = fs::temp_directory_path() / ("tovik-skinui-images-" + std::to_string(::getpid())) /
                 "my.skins";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        parser.SetCurrentDirectory(folder.c_str());
    }
    ~ImageLookup() override {
        // The handler works with the other members through pointers, so it goes first. The images
        // kept by the resources are released before their folder is deleted.
        handler.reset();
        resources.ReleaseResources(true);
        fs::remove_all(folder.parent_path());
    }

    // Owns what a load gave back. The width is -1 when there is no image, so it cannot be mistaken
    // for the size of a real one.
    struct SResult {
        std::unique_ptr<ISharedImageResource> image;
        std::unique_ptr<I2DDrawer> mouseMask;
        int width() const { return image ? image->GetSize().width : -1; }
    };
    // The first part is the base attribute and the later ones are state suffixes: image with
    // _hover stands for the attribute image_hover, or else for a file with that suffix.
    SResult Load(const Tovik::Containers::CNamedAttributes& attributes,
                 std::vector<const char*> parts) {
        CSkinParser::NameParts names;
        names.SetSize(static_cast<int>(parts.size()), false);
        for (std::size_t i = 0; i < parts.size(); ++i)
            names[static_cast<int>(i)] = parts[i];
        ISharedImageResource* image = nullptr;
        I2DDrawer* mask = nullptr;
        // Both pointers start as null and stay so when nothing is found; otherwise the returned
        // result takes them over and deletes them.
        handler->LoadImageAttribute(attributes, names, image, mask);
        return {std::unique_ptr<ISharedImageResource>(image), std::unique_ptr<I2DDrawer>(mask)};
    }

    fs::path folder;
    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    CCountingParser parser{&log};
    Tovik::GUI::CResourcesManager resources;
    // Declared last because its construction takes the addresses of the members above.
    std::unique_ptr<Tovik::AppEngine::CSkinUIElementsHandler> handler =
        std::make_unique<Tovik::AppEngine::CSkinUIElementsHandler>(&log, &parser, &data, &resources,
                                                                   nullptr);
};

TEST_F(ImageLookup, StateImagesFallBackToFilesBesideTheBaseImageAskingEachPathOnce) {
    // The widths 10 and 12 tell the base image from the hover image in the checks below.
    WritePng(folder / "knob.png", 10, 10, false);
    WritePng(folder / "knob_hover.png", 12, 12, false);
    const auto attributes = Attrs({{"image", "knob.png"}});
    EXPECT_EQ(Load(attributes, {"image"}).width(), 10);
    EXPECT_EQ(Load(attributes, {"image", "_hover"}).width(), 12);
    // There is no knob_disabled.png, so the base image serves. With both suffixes the lookup drops
    // back one step to the hover image, 12 wide, and not straight to the base.
    EXPECT_EQ(Load(attributes, {"image", "_disabled"}).width(), 10);
    EXPECT_EQ(Load(attributes, {"image", "_hover", "_disabled"}).width(), 12);
    // Repeats a lookup that finds no file of its own: the count of 1 below shows that a negative
    // answer is remembered too.
    for (int i = 0; i < 3; ++i)
        Load(attributes, {"image", "_pushed"});
    for (const auto& [path, count] : parser.asked)
        EXPECT_EQ(count, 1) << path;
    // The folder's dot never takes a suffix, also for a file without an extension.
    Load(Attrs({{"image", "plain"}}), {"image", "_hover"});
    // A suffix placed at the last dot of the whole path would turn my.skins/plain into
    // my_hover.skins/plain, which the search for my_ would catch.
    EXPECT_EQ(parser.asked.count((folder / "plain").string()), 1u);
    for (const auto& [path, count] : parser.asked)
        EXPECT_EQ(path.find("my_"), std::string::npos) << path;

    // An explicit state attribute naming a missing file stops the fallback.
    EXPECT_EQ(Load(Attrs({{"image", "knob.png"}, {"image_hover", "gone.png"}}), {"image", "_hover"})
                  .image,
              nullptr);
    EXPECT_EQ(Load(Attrs({}), {"image"}).image, nullptr);
}

TEST_F(ImageLookup, MasksAreLookedForBesideImagesWithoutTransparency) {
    // A 24-bit bitmap has no alpha channel, so transparency can come from the mask file alone.
    WriteBmp(folder / "panel.bmp", 8, 6, 200);
    WriteBmp(folder / "panel_mask.bmp", 8, 6, 0);
    WritePng(folder / "knob.PNG", 5, 5, false);
    WritePng(folder / "knob_mask.PNG", 5, 5, false, 0.0);

    // The black mask makes the image transparent; without it, it is opaque.
    EXPECT_TRUE(Load(Attrs({{"image", "panel.bmp"}}), {"image"}).image->IsTransparent());
    // Two spellings of the attribute, singular and plural, switch the mask off, and both true and
    // 1 count as yes.
    EXPECT_FALSE(Load(Attrs({{"image", "panel.bmp"}, {"ignore_mask_file", "true"}}), {"image"})
                     .image->IsTransparent());
    EXPECT_FALSE(Load(Attrs({{"image", "panel.bmp"}, {"ignore_mask_files", "1"}}), {"image"})
                     .image->IsTransparent());
    // ".PNG" is not ".png": its mask is looked for.
    EXPECT_TRUE(Load(Attrs({{"image", "knob.PNG"}}), {"image"}).image->IsTransparent());
    // The suffix goes in front of the extension and the extension keeps its capitals.
    EXPECT_EQ(parser.asked.count((folder / "knob_mask.PNG").string()), 1u);
}

TEST_F(ImageLookup, MouseMasksComeFromTransparencyUnlessTheWidgetIsOpaqueToTheMouse) {
    WritePng(folder / "clear.png", 6, 6, true);
    WritePng(folder / "solid.png", 6, 6, false);
    EXPECT_NE(Load(Attrs({{"image", "clear.png"}}), {"image"}).mouseMask, nullptr);
    EXPECT_EQ(Load(Attrs({{"image", "solid.png"}}), {"image"}).mouseMask, nullptr);
    // The attribute drops the mouse mask but must not keep the image itself from loading.
    const SResult opaque =
        Load(Attrs({{"image", "clear.png"}, {"opaque_mouse_mask", "1"}}), {"image"});
    EXPECT_NE(opaque.image, nullptr);
    EXPECT_EQ(opaque.mouseMask, nullptr);

    // A mouse-mask file beside the image gives the mouse mask.
    WritePng(folder / "framed.png", 6, 6, false);
    // The image is fully opaque, so its own pixels give no mouse mask; one that turns up must come
    // from this file, and ignoring the file leaves none.
    WritePng(folder / "framed_mouse_mask.png", 6, 6, false);
    EXPECT_NE(Load(Attrs({{"image", "framed.png"}}), {"image"}).mouseMask, nullptr);
    EXPECT_EQ(Load(Attrs({{"image", "framed.png"}, {"ignore_mouse_mask_file", "true"}}), {"image"})
                  .mouseMask,
              nullptr);
}

TEST_F(ImageLookup, ImageScalingMultipliesTheElementScale) {
    WritePng(folder / "knob.png", 10, 10, false);
    const auto plain = Load(Attrs({{"image", "knob.png"}}), {"image"});
    ASSERT_NE(plain.image, nullptr);
    // The first image was loaded before this zoom and serves as the reference. At zoom 2.0 a
    // scaling of 0.5 gives 2.0 * 0.5 = 1.0, the reference size again, while the negative scaling
    // is ignored and leaves the plain zoomed size.
    data.SetZoom(2.0);
    const auto doubled = Load(Attrs({{"image", "knob.png"}}), {"image"});
    const auto halved = Load(Attrs({{"image", "knob.png"}, {"image_scaling", "0.5"}}), {"image"});
    const auto refused = Load(Attrs({{"image", "knob.png"}, {"image_scaling", "-1"}}), {"image"});
    EXPECT_NE(doubled.image->GetSize().width, plain.image->GetSize().width);
    EXPECT_EQ(halved.image->GetSize().width, plain.image->GetSize().width);
    EXPECT_EQ(refused.image->GetSize().width, doubled.image->GetSize().width);
}

} // namespace
