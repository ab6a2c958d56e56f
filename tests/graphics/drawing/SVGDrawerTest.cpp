#include "ImageFiles.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "graphics/drawing/SVGDrawer.h"
#include "graphics/drawing/SVGImage.h"
#include "support/FreshProcess.h"
#include "support/SVGFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

namespace {

using namespace Tovik::Graphics;
using Tovik::Core::C2DSize;

using Resource = std::unique_ptr<ISharedImageResource>;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether some pixel of the drawing is not fully transparent: a refused or failed drawing keeps
// none.
bool HasPaint(const ISharedBitmap& bitmap) {
    const auto* pixels = static_cast<const std::uint8_t*>(GetBitmapBits(bitmap.GetSystemHandle()));
    const C2DSize size = bitmap.GetSize();
    if (pixels == nullptr)
        return false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(size.width) * size.height; ++i)
        if (pixels[4 * i + 3] != 0)
            return true;
    return false;
}

// What drawing programs export is drawn at the size a skin shows it, at every zoom; what draws
// for seconds, or would hold the renderer's parse, is refused within the skin's bound (the
// wait, with room for a start of the program and a busy machine).
TEST(SVGDrawing, DrawingProgramsShapesDrawAndHostileOnesAreRefusedWithinTheirBound) {
    DrawingTest::CTempFolder folder;
    for (const double zoom : {1.0, 1.5, 2.0}) {
        CGraphicResourcesManager manager;
        for (const Tovik::Testing::SSVGFixture& fixture : Tovik::Testing::SVGFixtures()) {
            const std::string path = folder.Path(std::string(fixture.name) + ".svg");
            DrawingTest::WriteText(path, fixture.document);
            const auto start = std::chrono::steady_clock::now();
            const Resource resource(manager.CreateImageResource(path.c_str(), zoom));
            const double took = SecondsSince(start);
            std::printf("zoom %.1f %-18s %s in %.3f s\n", zoom, fixture.name,
                        resource != nullptr ? "drawn" : "refused", took);
            EXPECT_EQ(resource != nullptr, fixture.sound) << fixture.name << " at " << zoom;
            if (!fixture.sound) {
                EXPECT_LT(took, kSkinSVGDrawTime.waitMs / 1000.0 + 2) << fixture.name;
                continue;
            }
            if (resource == nullptr)
                continue;
            const std::unique_ptr<ISharedBitmap> shown(resource->GetScaledBitmap(1.0));
            ASSERT_NE(shown, nullptr) << fixture.name;
            EXPECT_EQ(shown->GetSize(), resource->GetSize()) << fixture.name;
            EXPECT_TRUE(HasPaint(*shown)) << fixture.name << " at " << zoom;
        }
    }
}

// A drawing that ran out of time ends its program; the next drawing starts another, and a
// document that names no program to draw it is refused at once.
TEST(SVGDrawing, AKilledProgramIsReplacedAtTheNextDrawing) {
    const std::string sound = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'>"
                              "<rect width='4' height='2' fill='#fff'/></svg>";
    std::string hostile;
    for (const auto& fixture : Tovik::Testing::SVGFixtures())
        if (std::string(fixture.name) == "morphology")
            hostile = fixture.document;
    SSVGDrawing drawing;
    EXPECT_EQ(DrawSVGDocument(hostile, {}, 1.0, {0, 0}, {300, 10000}, drawing),
              ESVGDrawEnd::OutOfTime);
    EXPECT_EQ(drawing.bitmap, nullptr);
    ASSERT_EQ(DrawSVGDocument(sound, {}, 2.0, {0, 0}, kSkinSVGDrawTime, drawing),
              ESVGDrawEnd::Drawn);
    EXPECT_EQ(drawing.width, 4);
    EXPECT_EQ(GetBitmapSize(drawing.bitmap), C2DSize(8, 4));
    const auto* pixels = static_cast<const std::uint32_t*>(GetBitmapBits(drawing.bitmap));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    { const CBitmapAdapter owned(drawing.bitmap); }
    // Unreadable text keeps the program: it answers that it could not read it.
    EXPECT_EQ(DrawSVGDocument("<svg", {}, 1.0, {0, 0}, kSkinSVGDrawTime, drawing),
              ESVGDrawEnd::Refused);
}

// Threads that draw at the same time each get a program of their own, and images of one document
// share their drawing: every thread sees the same pixels.
TEST(SVGDrawing, ThreadsDrawAtTheSameTime) {
    const std::string document = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                                 "<rect width='20' height='20' fill='#fff'/></svg>";
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<IConstSVGImage>> images;
    for (int i = 0; i < kThreads; ++i) {
        images.emplace_back(ParseSVGImage(document.c_str(), {}));
        ASSERT_NE(images.back(), nullptr);
    }
    std::vector<std::uint32_t> left(kThreads, 0);
    std::vector<std::uint32_t> right(kThreads, 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // A size of each thread's own, then one they all share.
            SSVGDrawing own;
            if (DrawSVGDocument(document, {}, 0, {40 + i, 20}, kSkinSVGDrawTime, own) ==
                ESVGDrawEnd::Drawn)
                const CBitmapAdapter owned(own.bitmap);
            const CBitmapAdapter drawn(RasterizeSVGImage(*images[i], 2.0, nullptr));
            if (const auto* pixels =
                    static_cast<const std::uint32_t*>(GetBitmapBits(drawn.GetSystemHandle()))) {
                left[i] = pixels[0];
                right[i] = pixels[79];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(left[i], 0xFFFFFFFFu) << i;
        EXPECT_EQ(right[i], 0u) << i;
    }
}

// The renderer's parse sees no style sheet past its bound, nor an element naming more classes
// than sound documents do; sound peers at the bounds pass.
TEST(SVGDrawing, TheParseIsBoundedBeforeTheRendererSeesTheDocument) {
    const auto classes = [](std::size_t count) {
        std::string names;
        for (std::size_t i = 0; i < count; ++i)
            names += "c" + std::to_string(i) + " ";
        return "<svg><rect class=\"" + names + "\"/></svg>";
    };
    const auto sheet = [](std::size_t bytes, const char* open) {
        return std::string("<svg>") + open + std::string(bytes, ' ') + "</style></svg>";
    };
    struct SCase {
        std::string document;
        bool within;
    } const cases[] = {
        {classes(kMostSVGElementClasses), true},
        {classes(kMostSVGElementClasses + 1), false},
        {sheet(kMostSVGStyleSheetBytes, "<style>"), true},
        {sheet(kMostSVGStyleSheetBytes / 2, "<style>") +
             sheet(kMostSVGStyleSheetBytes / 2 + 1, "<svg:style type='text/css'>"),
         false},
        {"<svg><style>" + std::string(kMostSVGStyleSheetBytes + 1, ' '), false}, // never closed
        {"<svg><text>class=\"" + std::string(200, 'x') + "\"</text></svg>", true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsWithinSVGParseBounds(c.document), c.within) << c.document.substr(0, 60);
}

// 4 x 2: the left half opaque red, the right half empty.
constexpr const char* kHalfRed =
    R"(<svg width="4" height="2"><rect width="2" height="2" fill="#ff0000"/></svg>)";

[[noreturn]] void DrawWithoutMappingTheRenderer() {
    using Tovik::Testing::CheckInFreshProcess;
    std::unique_ptr<IConstSVGImage> image(ParseSVGImage(kHalfRed, Tovik::Core::CColor{}));
    CheckInFreshProcess(image != nullptr, "the document read");
    CheckInFreshProcess(image->GetWidth() == 4 && image->GetHeight() == 2, "its natural size");
    bool transparent = false;
    const CBitmapAdapter bitmap(RasterizeSVGImage(*image, 1.0, &transparent));
    const auto* pixels = static_cast<const std::uint32_t*>(GetBitmapBits(bitmap.GetSystemHandle()));
    CheckInFreshProcess(pixels != nullptr && pixels[4 + 1] == 0xFFFF0000u && pixels[4 + 2] == 0 &&
                            transparent,
                        "red on the left, empty on the right");
    CheckInFreshProcess(!Tovik::Testing::IsLibraryLoaded("librsvg-2.so.2") &&
                            !Tovik::Testing::IsLibraryLoaded("libglib-2.0.so.0"),
                        "nothing mapped librsvg or GLib");
    Tovik::Testing::PassFreshProcess();
}

[[noreturn]] void DrawWithoutTheProgram() {
    using Tovik::Testing::CheckInFreshProcess;
    setenv("TOVIK_SVG_DRAWER", "/nonexistent/tovik-svg-draw", 1);
    for (int i = 0; i < 2; ++i)
        CheckInFreshProcess(ParseSVGImage(kHalfRed, Tovik::Core::CColor{}) == nullptr, "no image");
    Tovik::Testing::PassFreshProcess();
}

using SVGDrawingProcess = Tovik::Testing::CFreshProcessTest;

TEST_F(SVGDrawingProcess, TheLibraryDrawsWithoutMappingTheRenderer) {
    EXPECT_EXIT(DrawWithoutMappingTheRenderer(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SVGDrawingProcess, WithoutTheProgramDocumentsAreRefusedWithTheReason) {
    // Said once, however many documents are refused.
    EXPECT_EXIT(DrawWithoutTheProgram(), ::testing::ExitedWithCode(0),
                "^tovik: SVG images are unavailable: /nonexistent/tovik-svg-draw cannot be "
                "started: [^\n]*\n$");
}

} // namespace
