#include "DrawingTestSupport.h"
#include "ImageFiles.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BitmapOperations.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "graphics/drawing/GraphicResourcesManagerProxy.h"
#include "graphics/drawing/SVGImage.h"
#include "support/HeapBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tovik::Graphics;
using DrawingTest::SImage;
using DrawingTest::WritePNG;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;

using Bitmap = std::unique_ptr<ISharedBitmap>;
using Resource = std::unique_ptr<ISharedImageResource>;

// The file manager, counting what reaches the files: decodes of raster files (scale 1, not SVG),
// SVG parses, and requests for scaled device bitmaps (from any thread).
class CCountingManager : public CGraphicResourcesManager {
public:
    std::atomic<int> decodes = 0;
    std::atomic<int> svgParses = 0;
    std::atomic<int> alphaMasks = 0;
    std::atomic<int> cachedRequests = 0;

    ISharedBitmap* GetCachedBitmap(const char* name, double scale, bool fromMaskCache) override {
        ++cachedRequests;
        return CGraphicResourcesManager::GetCachedBitmap(name, scale, fromMaskCache);
    }

protected:
    ISharedBitmap* CreateBitmap(const SKey& key, bool& hasAlpha) override {
        if (key.scale == 1.0 && !IsSVGResourceName(key.name))
            ++decodes;
        return CGraphicResourcesManager::CreateBitmap(key, hasAlpha);
    }
    ISharedBitmap* CreateAlphaMaskBitmap(const SKey& key) override {
        ++alphaMasks;
        return CGraphicResourcesManager::CreateAlphaMaskBitmap(key);
    }
    Tovik::Graphics::IConstSVGImage* LoadSVGImage(const char* path) override {
        ++svgParses;
        return CGraphicResourcesManager::LoadSVGImage(path);
    }
};

class GraphicResources : public ::testing::Test {
protected:
    void SetUp() override {
        WritePNG(opaque, 10, 5, 0xFF4080C0u);
        // Left column transparent, the rest half-transparent red; five wide, so that the rows of
        // its 8-bit alpha mask are padded.
        std::vector<std::uint32_t> pixels(5 * 2, 0x80FF0000u);
        pixels[0] = pixels[5] = 0;
        WritePNG(translucent, 5, 2, pixels);
        // Mask: white on the left, black on the right.
        WritePNG(mask, 2, 1, std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFF000000u});
        WritePNG(colours, 2, 1, std::vector<std::uint32_t>{0xFF204060u, 0xFF204060u});
        DrawingTest::WriteText(svg, R"(<svg width="10" height="10">)"
                                    R"(<rect width="10" height="10" fill="#ffffff"/></svg>)");
    }

    DrawingTest::CTempFolder folder;
    const std::string opaque = folder.Path("opaque.png");
    const std::string translucent = folder.Path("translucent.png");
    const std::string mask = folder.Path("mask.png");
    const std::string colours = folder.Path("colours.png");
    const std::string svg = folder.Path("white.svg");
    CCountingManager manager;
};

std::uint32_t PixelAt(const IBitmap& bitmap, int x, int y) {
    const auto* pixels = static_cast<const std::uint32_t*>(bitmap.GetData());
    return pixels[y * bitmap.GetSize().width + x];
}

TEST_F(GraphicResources, EachFileIsDecodedOnceAndShared) {
    bool alpha = true;
    Bitmap first(manager.LoadBitmap(opaque.c_str(), 1.0, &alpha));
    Bitmap second(manager.LoadBitmap(opaque.c_str(), 1.0, &alpha));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(alpha);
    EXPECT_EQ(first->GetSystemHandle(), second->GetSystemHandle());
    EXPECT_EQ(first->GetShareCount(), 3); // the cache and two handles

    // Other scales derive from the cached scale 1 bitmap.
    Bitmap doubled(manager.LoadBitmap(opaque.c_str(), 2.0, nullptr));
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->GetSize(), C2DSize(20, 10));
    EXPECT_NE(manager.FindCachedBitmap(opaque.c_str(), 1.0, false), nullptr);
    EXPECT_NE(manager.FindCachedBitmap(opaque.c_str(), 2.0, false), nullptr);
    EXPECT_EQ(manager.GetCachedBytes(), 10u * 5 * 4 + 20u * 10 * 4);

    // Many users at several scales, drawn twice on surfaces of several device scales: one decode,
    // and the repaint asks the cache for nothing.
    std::vector<Resource> users;
    for (double scale : {1.0, 1.5, 2.0, 1.0, 1.5})
        users.emplace_back(manager.CreateImageResource(opaque.c_str(), scale));
    SImage image(40, 20);
    CairoDrawSurface surface(image.cairo);
    surface.GetTransform().Scale(2, 2);
    for (int paint = 0; paint < 2; ++paint) {
        for (const Resource& user : users) {
            surface.SaveState();
            user->Draw(surface);
            surface.RestoreState();
        }
        if (paint == 0)
            manager.cachedRequests = 0;
    }
    EXPECT_EQ(manager.decodes, 1);
    EXPECT_EQ(manager.cachedRequests, 0);
    EXPECT_EQ(image.Pixel(39, 19), 0xFF4080C0u);
    EXPECT_NE(manager.FindCachedBitmap(opaque.c_str(), 3.0, false), nullptr); // 1.5 at device 2
}

TEST_F(GraphicResources, FailedLoadsAreRememberedUntilAFullPurge) {
    const std::string later = folder.Path("later.png");
    EXPECT_EQ(Bitmap(manager.LoadBitmap(later.c_str(), 1.0, nullptr)), nullptr);
    EXPECT_EQ(Bitmap(manager.LoadBitmap("", 1.0, nullptr)), nullptr);
    EXPECT_EQ(Resource(manager.CreateImageResource(later.c_str(), 1.0)), nullptr);
    WritePNG(later, 2, 2, 0xFFFFFFFFu);
    EXPECT_EQ(Bitmap(manager.LoadBitmap(later.c_str(), 1.0, nullptr)), nullptr);
    manager.Purge(false); // null entries stay
    EXPECT_EQ(Bitmap(manager.LoadBitmap(later.c_str(), 1.0, nullptr)), nullptr);
    EXPECT_EQ(manager.decodes, 1);
    manager.Purge(true);
    EXPECT_NE(Bitmap(manager.LoadBitmap(later.c_str(), 1.0, nullptr)), nullptr);
    EXPECT_EQ(manager.decodes, 2);
}

TEST_F(GraphicResources, MaskedImagesAndAlphaMasks) {
    // "<+>": the mask's grey level becomes the alpha, the colours premultiplied by it.
    bool alpha = false;
    Bitmap masked(manager.LoadMaskedBitmap(colours.c_str(), mask.c_str(), 1.0, &alpha));
    ASSERT_NE(masked, nullptr);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(PixelAt(*masked, 0, 0), 0xFF204060u);
    EXPECT_EQ(PixelAt(*masked, 1, 0), 0x00000000u);
    const std::string combined = colours + "<+>" + mask;
    EXPECT_NE(manager.FindCachedBitmap(combined.c_str(), 1.0, false), nullptr);
    // A missing mask gives the plain image, not cached under the combined name.
    const std::string missing = folder.Path("missing.png");
    Bitmap plain(manager.LoadMaskedBitmap(colours.c_str(), missing.c_str(), 1.0, &alpha));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(PixelAt(*plain, 1, 0), 0xFF204060u);
    EXPECT_EQ(manager.FindCachedBitmap((colours + "<+>" + missing).c_str(), 1.0, false), nullptr);

    // ":alpha": an 8-bit bitmap of the alpha values; none for an opaque image, remembered.
    Bitmap levels(manager.GetAlphaMaskBitmap(translucent.c_str(), 1.0));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->GetBitsPerPixel(), 8);
    EXPECT_EQ(GetPixel(*levels, {0, 0}), CColor(0, 0, 0));
    EXPECT_EQ(GetPixel(*levels, {0, 1}), CColor(0, 0, 0));
    EXPECT_EQ(GetPixel(*levels, {4, 0}), CColor(128, 128, 128));
    EXPECT_EQ(GetPixel(*levels, {4, 1}), CColor(128, 128, 128));
    EXPECT_NE(manager.FindCachedBitmap((translucent + ":alpha").c_str(), 1.0, true), nullptr);
    EXPECT_EQ(Bitmap(manager.GetAlphaMaskBitmap(opaque.c_str(), 1.0)), nullptr);
    EXPECT_EQ(Bitmap(manager.GetAlphaMaskBitmap(opaque.c_str(), 1.0)), nullptr);
    EXPECT_EQ(manager.alphaMasks, 2);

    // The alpha-mask resource draws its device bitmaps from the alpha mask's own entries.
    Resource resource(manager.CreateAlphaMaskResource(translucent.c_str(), 2.0));
    ASSERT_NE(resource, nullptr);
    Bitmap scaled(resource->GetScaledBitmap(1.0));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetBitsPerPixel(), 8);
    EXPECT_EQ(scaled->GetSize(), C2DSize(10, 4));

    Bitmap monochrome(manager.GetMaskBitmap(opaque.c_str(), 1.0));
    ASSERT_NE(monochrome, nullptr);
    EXPECT_EQ(monochrome->GetBitsPerPixel(), 1);
    EXPECT_EQ(monochrome->GetSize(), C2DSize(10, 5));
}

TEST_F(GraphicResources, PurgeAndTrimDropOnlyWhatNobodyHolds) {
    Bitmap held(manager.LoadBitmap(opaque.c_str(), 1.0, nullptr));
    Bitmap(manager.LoadBitmap(translucent.c_str(), 1.0, nullptr));
    Resource svgUser(manager.CreateImageResource(svg.c_str(), 1.0));
    Resource(manager.CreateImageResource(folder.Path("other.svg").c_str(), 1.0));
    ASSERT_NE(svgUser, nullptr);
    EXPECT_EQ(manager.GetCachedSVGCount(), 1);
    const std::uint64_t both = manager.GetCachedBytes();

    manager.SetMemoryBudget(both);
    manager.Trim(); // within the budget: nothing goes
    EXPECT_EQ(manager.GetCachedBytes(), both);
    manager.SetMemoryBudget(both - 1);
    manager.Trim();
    EXPECT_EQ(manager.GetCachedBytes(), 10u * 5 * 4);
    EXPECT_NE(manager.FindCachedBitmap(opaque.c_str(), 1.0, false), nullptr);
    EXPECT_EQ(manager.FindCachedBitmap(translucent.c_str(), 1.0, false), nullptr);
    EXPECT_EQ(manager.GetCachedSVGCount(), 1); // held by its resource

    svgUser.reset();
    manager.Purge(false);
    EXPECT_EQ(manager.GetCachedSVGCount(), 0);
    EXPECT_EQ(held->GetShareCount(), 2);
    manager.Purge(true);
    EXPECT_EQ(manager.GetCachedBytes(), 0u);
    EXPECT_EQ(held->GetShareCount(), 1);
    EXPECT_EQ(PixelAt(*held, 0, 0), 0xFF4080C0u); // the pixels live with their last handle
}

TEST_F(GraphicResources, AProxyGivesBackWhatItsGUIHeld) {
    auto first = std::make_unique<CGraphicResourcesManagerProxy>(manager);
    auto second = std::make_unique<CGraphicResourcesManagerProxy>(manager);
    Resource firstUser(first->CreateImageResource(opaque.c_str(), 1.0));
    Bitmap one(first->LoadBitmap(opaque.c_str(), 1.0, nullptr));
    Bitmap two(first->LoadBitmap(opaque.c_str(), 1.0, nullptr));
    Bitmap otherGUI(second->LoadBitmap(opaque.c_str(), 1.0, nullptr));
    ASSERT_NE(firstUser, nullptr);
    EXPECT_EQ(manager.decodes, 1);
    EXPECT_EQ(one->GetShareCount(), 4); // the first proxy's cache, the resource and two handles
    const ISharedBitmap* common = manager.FindCachedBitmap(opaque.c_str(), 1.0, false);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetShareCount(), 3); // the common cache and one share per GUI

    firstUser.reset();
    one.reset();
    two.reset();
    first.reset(); // the first GUI closes
    common = manager.FindCachedBitmap(opaque.c_str(), 1.0, false);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetShareCount(), 2);
    EXPECT_EQ(PixelAt(*otherGUI, 0, 0), 0xFF4080C0u);

    otherGUI.reset();
    second.reset();
    EXPECT_EQ(manager.FindCachedBitmap(opaque.c_str(), 1.0, false), nullptr);
    EXPECT_EQ(manager.GetCachedBytes(), 0u);
}

TEST_F(GraphicResources, AProxysBudgetRefusesWhatWouldPassIt) {
    CGraphicResourcesManagerProxy proxy(manager);
    // The opaque image (10 x 5) fits, the translucent one (4 x 2) would pass by a byte.
    proxy.SetMemoryBudget(10u * 5 * 4 + 4u * 2 * 4 - 1);
    Bitmap opaqueImage(proxy.LoadBitmap(opaque.c_str(), 1.0, nullptr));
    ASSERT_NE(opaqueImage, nullptr);
    EXPECT_EQ(proxy.LoadBitmap(translucent.c_str(), 1.0, nullptr), nullptr);
    EXPECT_EQ(proxy.CreateImageResource(translucent.c_str(), 1.0), nullptr);
    EXPECT_EQ(proxy.GetCachedBytes(), 10u * 5 * 4);
    // Another GUI has a budget of its own (none here).
    CGraphicResourcesManagerProxy other(manager);
    Bitmap elsewhere(other.LoadBitmap(translucent.c_str(), 1.0, nullptr));
    EXPECT_NE(elsewhere, nullptr);
}

TEST_F(GraphicResources, SVGHitTestsRasterAtTheShownSizeAtMost) {
    // A few bytes claim a document of 10^10 pixels.
    const std::string huge = folder.Path("huge.svg");
    DrawingTest::WriteText(huge, R"(<svg width="100000" height="100000">)"
                                 R"(<rect width="100000" height="50000" fill="#fff"/></svg>)");
    const long long before = Tovik::Testing::LiveHeapBytes();
    Resource small(manager.CreateImageResource(huge.c_str(), 0.001));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetSize(), C2DSize(100, 100));
    EXPECT_TRUE(small->HitTest({50, 10}));
    EXPECT_FALSE(small->HitTest({50, 90}));
    Resource whole(manager.CreateImageResource(huge.c_str(), 1.0));
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->HitTest({99000, 100}));
    EXPECT_FALSE(whole->HitTest({100, 99000}));
    EXPECT_LT(Tovik::Testing::LiveHeapBytes() - before, 64ll << 20);
}

TEST_F(GraphicResources, BitmapResourcesDrawAndHitTestAtTheirScale) {
    // A 5 x 2 image: transparent left column, half-transparent red elsewhere.
    Resource resource(manager.CreateImageResource(translucent.c_str(), 2.0));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetSize(), C2DSize(10, 4));
    EXPECT_TRUE(resource->IsTransparent());
    EXPECT_FALSE(resource->HitTest({1, 1})); // pixel (1, 1) / 2 rounds to (1, 1): red is dim
    Resource white(manager.CreateImageResource(svg.c_str(), 1.0));
    ASSERT_NE(white, nullptr);

    WritePNG(folder.Path("bright.png"), 10, 10, 0xFFFFFFFFu);
    // White with a black block from (4, 4) to (6, 6).
    std::vector<std::uint32_t> pixels(100, 0xFFFFFFFFu);
    for (int y = 4; y < 7; ++y)
        for (int x = 4; x < 7; ++x)
            pixels[y * 10 + x] = 0xFF000000u;
    WritePNG(folder.Path("dot.png"), 10, 10, pixels);
    Resource dot(manager.CreateImageResource(folder.Path("dot.png").c_str(), 2.0));
    EXPECT_FALSE(dot->HitTest({10, 10})); // the bitmap pixel (5, 5)
    EXPECT_TRUE(dot->HitTest({10, 16}));  // (5, 8)
    EXPECT_FALSE(dot->HitTest({20, 0}));
    EXPECT_TRUE(dot->SetOpacity(0.5));

    SImage image(20, 20);
    CairoDrawSurface surface(image.cairo);
    const Tovik::Core::C2DRectangle part(10, 10, 8, 8);
    EXPECT_TRUE(DrawPart(*dot, surface, part, C2DPoint(0, 0), 0.5));
    EXPECT_EQ(image.Pixel(0, 0), 0x80000000u);                  // black at half opacity
    EXPECT_EQ(image.Pixel(7, 7), 0x80808080u);                  // white at half opacity
    EXPECT_EQ(image.Pixel(8, 8), 0u);                           // clipped to the part
    EXPECT_FALSE(DrawAt(*white, surface, C2DPoint(0, 0), 0.5)); // SVG: the caller buffers
}

TEST_F(GraphicResources, SVGNamesAndResources) {
    Resource resource(manager.CreateImageResource(svg.c_str(), 0.34));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetSize(), C2DSize(3, 3)); // 3.4 rounds down
    EXPECT_FALSE(resource->IsTransparent());
    EXPECT_FALSE(resource->SetOpacity(0.5));
    // Inside hits; both far edges are outside, though 3 / 0.34 still lands inside the image.
    const std::pair<C2DPoint, bool> points[] = {
        {{0, 0}, true}, {{2, 2}, true}, {{3, 0}, false}, {{0, 3}, false}, {{-1, 0}, false}};
    for (const auto& [point, hit] : points)
        EXPECT_EQ(resource->HitTest(point), hit) << point.x << "," << point.y;

    // Rendered at each scale, parsed once.
    Bitmap doubled(resource->GetScaledBitmap(4.0 / 0.34));
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->GetSize(), C2DSize(40, 40));
    Bitmap again(manager.LoadBitmap(svg.c_str(), 3.0, nullptr));
    EXPECT_EQ(again->GetSize(), C2DSize(30, 30));
    EXPECT_EQ(manager.svgParses, 1);

    SImage image(10, 10);
    CairoDrawSurface surface(image.cairo);
    surface.GetTransform().Scale(2, 2);
    resource->Draw(surface);
    EXPECT_EQ(image.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(image.Pixel(6, 6), 0u);

    // The SVG test is case-sensitive: an upper-case name is a file the image reader renders at
    // scale 1, and other scales derive from that bitmap.
    const std::string upper = folder.Path("WHITE.SVG");
    std::filesystem::copy_file(svg, upper);
    Resource bitmapResource(manager.CreateImageResource(upper.c_str(), 2.0));
    ASSERT_NE(bitmapResource, nullptr);
    EXPECT_EQ(manager.svgParses, 1);
    EXPECT_EQ(bitmapResource->GetSize(), C2DSize(20, 20));
    Bitmap upperDoubled(manager.LoadBitmap(upper.c_str(), 2.0, nullptr));
    EXPECT_EQ(upperDoubled->GetSize(), C2DSize(20, 20));
    EXPECT_EQ(manager.decodes, 1);
}

} // namespace

namespace {

TEST_F(GraphicResources, GUIsOnSeveralThreadsShareOneCache) {
    std::vector<std::thread> guis;
    for (int gui = 0; gui < 4; ++gui)
        guis.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                CGraphicResourcesManagerProxy proxy(manager);
                Resource image(proxy.CreateImageResource(opaque.c_str(), 1.5));
                Bitmap doubled(proxy.LoadBitmap(opaque.c_str(), 2.0, nullptr));
                Bitmap masked(proxy.LoadMaskedBitmap(colours.c_str(), mask.c_str(), 1.0, nullptr));
                Resource vector(proxy.CreateImageResource(svg.c_str(), 1.0));
                EXPECT_NE(image, nullptr);
                EXPECT_NE(doubled, nullptr);
                EXPECT_NE(masked, nullptr);
                EXPECT_NE(vector, nullptr);
                Bitmap scaled(image->GetScaledBitmap(2.0));
                EXPECT_NE(scaled, nullptr);
            }
        });
    for (std::thread& gui : guis)
        gui.join();
    // Every GUI gave its shares back as it closed, so nothing is held any more.
    EXPECT_EQ(manager.GetCachedBytes(), 0u);
}

} // namespace
