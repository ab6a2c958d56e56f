// librsvg is opened with the first SVG document, not with the library: a process that parses none
// never maps it (nor GLib and the rest under it), and one that cannot open it still runs, its
// documents refused with the reason. Each case runs in a fresh process (the test executable
// started again), since a process that has opened the library keeps it.

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/SVGImage.h"
#include "support/FreshProcess.h"
#include "svg/RsvgLibrary.h"
#include "win/Gdi.h"

#include "core/text/Color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

namespace Svg = Tovik::Platform::Svg;
namespace G = Tovik::Graphics;
using Tovik::Testing::CheckInFreshProcess;
using Tovik::Testing::IsLibraryLoaded;
using Tovik::Testing::PassFreshProcess;

// 4 x 2: the left half opaque red, the right half empty.
constexpr const char* kRsvgTestDocument =
    R"(<svg width="4" height="2"><rect width="2" height="2" fill="#ff0000"/></svg>)";

[[noreturn]] void ParseTheFirstDocument() {
    CheckInFreshProcess(!IsLibraryLoaded(Svg::kRsvgLibrary) && !IsLibraryLoaded("libglib-2.0.so.0"),
                        "nothing maps librsvg or GLib before a document is parsed");
    std::unique_ptr<G::IConstSVGImage> image(
        G::ParseSVGImage(kRsvgTestDocument, Tovik::Core::CColor{}));
    CheckInFreshProcess(image != nullptr, "the document parsed");
    CheckInFreshProcess(IsLibraryLoaded(Svg::kRsvgLibrary), "librsvg mapped");
    CheckInFreshProcess(image->GetWidth() == 4 && image->GetHeight() == 2, "its natural size");
    bool transparent = false;
    const auto bitmap = G::RasterizeSVGImage(*image, 1.0, &transparent);
    CheckInFreshProcess(bitmap != nullptr, "rendered");
    const auto* pixels = static_cast<const std::uint32_t*>(G::GetBitmapBits(bitmap));
    CheckInFreshProcess(pixels[4 + 1] == 0xFFFF0000u && pixels[4 + 2] == 0 && transparent,
                        "red on the left, empty on the right");
    Tovik::Platform::Win::DeleteObject(bitmap);
    image.reset();
    PassFreshProcess();
}

[[noreturn]] void ParseWithoutTheLibrary() {
    CheckInFreshProcess(G::ParseSVGImage(kRsvgTestDocument, Tovik::Core::CColor{}) == nullptr,
                        "no image");
    CheckInFreshProcess(G::ParseSVGImage(kRsvgTestDocument, Tovik::Core::CColor{}) == nullptr,
                        "no image the second time either");
    std::string problem;
    CheckInFreshProcess(!Svg::LoadRsvgLibrary(&problem), "the library stays unopened");
    CheckInFreshProcess(problem.find(Svg::kRsvgLibrary) != std::string::npos, "the reason");
    PassFreshProcess();
}

using RsvgLoading = Tovik::Testing::CFreshProcessTest;

TEST_F(RsvgLoading, TheLibraryComesWithTheFirstDocumentAndRenders) {
    EXPECT_EXIT(ParseTheFirstDocument(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RsvgLoading, WithoutTheLibraryDocumentsAreRefusedWithTheReason) {
    const Tovik::Testing::CUnloadableLibrary unloadable(Svg::kRsvgLibrary);
    // Said once, however many documents are refused.
    EXPECT_EXIT(ParseWithoutTheLibrary(), ::testing::ExitedWithCode(0),
                "^tovik: SVG images are unavailable: [^\n]*librsvg-2\\.so\\.2[^\n]*\n$");
}

} // namespace
