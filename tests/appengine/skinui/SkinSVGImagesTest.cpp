// SVG images in skins as drawing programs export them: each is drawn once, at the size the skin
// shows it, within the skin's bound; what would draw for seconds, or hold the renderer's parse,
// is refused with the skin's message for an image it could not load, and the skin opens within a
// bound of its own.

#include "SkinWidgetFixture.h"
#include "graphics/drawing/SVGDrawer.h"
#include "support/SVGFixtures.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace {

class SkinSVGImages : public SkinUITest::CSkinWidgetFixture {
protected:
    SkinSVGImages()
        : CSkinWidgetFixture("tovik-skin-svg") {}
};

TEST_F(SkinSVGImages, DrawingProgramsShapesDrawAndHostileOnesAreRefusedWithinTheirBound) {
    ASSERT_TRUE(Create());
    // Every image in one skin, and the hostile ones alone (the skin's open is then theirs).
    for (const auto& [zoom, onlyHostile] : {std::pair{1.0, false}, std::pair{1.5, false},
                                            std::pair{2.0, false}, std::pair{2.0, true}}) {
        std::string images;
        int hostile = 0;
        for (const Tovik::Testing::SSVGFixture& fixture : Tovik::Testing::SVGFixtures()) {
            if (onlyHostile && fixture.sound)
                continue;
            const std::string path =
                WriteSkin(std::string(fixture.name) + ".svg", fixture.document);
            images += "<IMAGE image='" + std::filesystem::path(path).filename().string() + "'/>";
            hostile += fixture.sound ? 0 : 1;
        }
        const std::string skin = WriteSkin("skin.timl", "<SKIN show_warnings='true' width='200' "
                                                        "height='100'><LAYER_STACK>" +
                                                            images + "</LAYER_STACK></SKIN>");
        driver.Agent().TakeRequests();
        const auto start = std::chrono::steady_clock::now();
        widget->LoadSkinFile(skin.c_str(), zoom);
        driver.Pump();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("zoom %.1f, %s: the skin opened in %.3f s\n", zoom,
                    onlyHostile ? "the hostile images" : "every image", took.count());
        // Each refusal waits its bound at most; the room beyond it is for the sound images and a
        // busy machine.
        EXPECT_LT(took.count(), hostile * Tovik::Graphics::kSkinSVGDrawTime.waitMs / 1000.0 + 10);
        std::string shown;
        for (const auto& request : driver.Agent().TakeRequests())
            shown += request.messageBox.text + "\n";
        for (const Tovik::Testing::SSVGFixture& fixture : Tovik::Testing::SVGFixtures()) {
            if (onlyHostile && fixture.sound)
                continue;
            EXPECT_EQ(shown.find(fixture.name + std::string(".svg")) != std::string::npos,
                      !fixture.sound)
                << fixture.name << " at " << zoom << "\n"
                << shown;
            if (!fixture.sound) {
                EXPECT_NE(shown.find("Could not load image"), std::string::npos) << shown;
            }
        }
        driver.CaptureWindow(widget->GetHandle());
        widget->UnloadSkin();
        driver.Pump();
    }
}

} // namespace
