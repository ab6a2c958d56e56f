// Renders the default skin to PNG files at zoom 1 and 1.5 when asked: set
// TOVIK_DEFAULT_SKIN_RENDER_DIR to a folder (the build folder's renders/, say) and run this
// suite; without it the test skips. Nothing here compares images.

#include "DefaultSkinFixture.h"

#include <cstdlib>
#include <filesystem>

namespace {

using DefaultSkinTest::CDefaultSkinFixture;
namespace Win = DefaultSkinTest::Win;

class DefaultSkinRender : public CDefaultSkinFixture, public testing::WithParamInterface<double> {};

TEST_P(DefaultSkinRender, WritesThePngOnRequest) {
    const char* folder = std::getenv("TOVIK_DEFAULT_SKIN_RENDER_DIR");
    if (folder == nullptr || *folder == 0)
        GTEST_SKIP() << "TOVIK_DEFAULT_SKIN_RENDER_DIR is not set";
    const double zoom = GetParam();
    EXPECT_EQ(Load(zoom), std::vector<std::string>());
    ASSERT_TRUE(loaded);
    std::filesystem::create_directories(folder);
    const Win::CImage image = driver.CaptureWindow(widget->GetHandle());
    const std::string name = zoom == 1.0 ? "default-skin-zoom1.png" : "default-skin-zoom1.5.png";
    ASSERT_TRUE(image.SavePng((std::filesystem::path(folder) / name).string()));
}

INSTANTIATE_TEST_SUITE_P(Zooms, DefaultSkinRender, testing::Values(1.0, 1.5));

} // namespace
