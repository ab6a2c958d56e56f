// librsvg is opened with the first SVG document, not with the library: a process that parses none
// never maps it (nor GLib and the rest under it), and one that cannot open it still runs, its
// documents refused with the reason. Each case runs in a fresh process (the test executable
// started again), since a process that has opened the library keeps it.

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/SVGImage.h"
#include "svg/RsvgLibrary.h"
#include "win/Gdi.h"

#include "core/text/Color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace Svg = Tovik::Platform::Svg;
namespace G = Tovik::Graphics;

// 4 x 2: the left half opaque red, the right half empty.
constexpr const char* kRsvgTestDocument =
    R"(<svg width="4" height="2"><rect width="2" height="2" fill="#ff0000"/></svg>)";

bool RsvgMapped(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// In the fresh process: a failed check prints itself and ends it with status 1.
void RsvgCheck(bool held, const char* what) {
    if (held)
        return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::_Exit(1);
}

// Ends the fresh process with status 0, without exit handlers (GLib's per-thread state is not the
// leak checker's business here).
[[noreturn]] void RsvgPassed() {
    std::fflush(stderr);
    std::_Exit(0);
}

[[noreturn]] void ParseTheFirstDocument() {
    RsvgCheck(!RsvgMapped(Svg::kRsvgLibrary) && !RsvgMapped("libglib-2.0.so.0"),
              "nothing maps librsvg or GLib before a document is parsed");
    std::unique_ptr<G::IConstSVGImage> image(
        G::ParseSVGImage(kRsvgTestDocument, Tovik::Core::CColor{}));
    RsvgCheck(image != nullptr, "the document parsed");
    RsvgCheck(RsvgMapped(Svg::kRsvgLibrary), "librsvg mapped");
    RsvgCheck(image->GetWidth() == 4 && image->GetHeight() == 2, "its natural size");
    bool transparent = false;
    const auto bitmap = G::RasterizeSVGImage(*image, 1.0, &transparent);
    RsvgCheck(bitmap != nullptr, "rendered");
    const auto* pixels = static_cast<const std::uint32_t*>(G::GetBitmapBits(bitmap));
    RsvgCheck(pixels[4 + 1] == 0xFFFF0000u && pixels[4 + 2] == 0 && transparent,
              "red on the left, empty on the right");
    Tovik::Platform::Win::DeleteObject(bitmap);
    image.reset();
    RsvgPassed();
}

[[noreturn]] void ParseWithoutTheLibrary() {
    RsvgCheck(G::ParseSVGImage(kRsvgTestDocument, Tovik::Core::CColor{}) == nullptr, "no image");
    RsvgCheck(G::ParseSVGImage(kRsvgTestDocument, Tovik::Core::CColor{}) == nullptr,
              "no image the second time either");
    std::string problem;
    RsvgCheck(!Svg::LoadRsvgLibrary(&problem), "the library stays unopened");
    RsvgCheck(problem.find(Svg::kRsvgLibrary) != std::string::npos, "the reason");
    RsvgPassed();
}

class RsvgLoading : public ::testing::Test {
protected:
    // Death tests that start the executable anew, so the case sees a fresh dynamic loader.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RsvgLoading, TheLibraryComesWithTheFirstDocumentAndRenders) {
    EXPECT_EXIT(ParseTheFirstDocument(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RsvgLoading, WithoutTheLibraryDocumentsAreRefusedWithTheReason) {
    // A file of the library's name that is no library, found before the real one.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovik-no-rsvg-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / Svg::kRsvgLibrary) << "not a library\n";
    const char* before = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = before ? before : "";
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    // Said once, however many documents are refused.
    EXPECT_EXIT(ParseWithoutTheLibrary(), ::testing::ExitedWithCode(0),
                "^tovik: SVG images are unavailable: [^\n]*librsvg-2\\.so\\.2[^\n]*\n$");
    if (before)
        setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    std::filesystem::remove_all(folder);
}

} // namespace
