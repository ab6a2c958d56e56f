#include "graphics/drawing/SVGInstances.h"

#include "core/text/Color.h"
#include "graphics/drawing/SVGImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Tovik::Graphics;

// A document of the given side whose <use> elements nest `levels` deep, each level using the one
// below ten times: 10^levels fills of the whole image, written in a few dozen tags.
std::string NestedUses(int side, int levels) {
    const std::string size = std::to_string(side);
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' "
                       "xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
                       size + "' height='" + size + "'><defs><rect id='g0' width='" + size +
                       "' height='" + size + "' fill='#204080'/>";
    for (int level = 1; level <= levels; ++level) {
        text += "<g id='g" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            text += "<use xlink:href='#g" + std::to_string(level - 1) + "'/>";
        text += "</g>";
    }
    return text + "</defs><use href='#g" + std::to_string(levels) + "'/></svg>";
}

TEST(SVGInstances, CountWhatTheUseElementsInstantiate) {
    struct SCase {
        const char* name;
        std::string document;
        std::uint64_t written;
        std::uint64_t instances;
    };
    const SCase cases[] = {
        {"no use", "<svg><!-- <use href='#a'/> --><g id='a'><rect/><rect/></g></svg>", 4, 4},
        {"a use of a group", "<svg><g id='a'><rect/><rect/></g><use href='#a'/></svg>", 5, 8},
        {"a use before what it refers to",
         "<svg><use xlink:href=' #a '/><g id=\"a\"><rect/></g></svg>", 4, 6},
        {"a use of nothing, of another file, and without a reference",
         "<svg><use href='#none'/><use href='other.svg#a'/><use/></svg>", 4, 4},
        {"markup that holds no elements",
         "<?xml version='1.0'?><!DOCTYPE svg [<!ELEMENT svg ANY>]><svg><![CDATA[<use "
         "href='#x'/>]]><x id='x'/></svg>",
         2, 2},
        // A level is 1 + 10 * (1 + the level below), the rect 1; the defs hold them all, and the
        // last use draws the top level once more.
        {"nested uses", NestedUses(10, 2), 26, 1 + (1 + 1 + 21 + 221) + (1 + 221)},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        SSVGInstances counted;
        ASSERT_TRUE(CountSVGInstances(each.document, counted));
        EXPECT_EQ(counted.written, each.written);
        EXPECT_EQ(counted.instances, each.instances);
    }
}

TEST(SVGInstances, ACycleOfReferencesHasNoCount) {
    for (const char* document :
         {"<svg><use id='a' href='#a'/></svg>", "<svg><g id='a'><use href='#a'/></g></svg>",
          "<svg><g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g></svg>"}) {
        SCOPED_TRACE(document);
        SSVGInstances counted;
        EXPECT_FALSE(CountSVGInstances(document, counted));
    }
}

TEST(SVGInstances, ADeepOrWideDocumentIsCountedWithoutRecursion) {
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<g>";
    deep += "<rect id='r'/>";
    for (int i = 0; i < 200000; ++i)
        deep += "</g>";
    deep += "<use href='#r'/>";
    SSVGInstances counted;
    ASSERT_TRUE(CountSVGInstances(deep, counted));
    EXPECT_EQ(counted.written, 200002u);
    EXPECT_EQ(counted.instances, 200003u);

    // Each level doubles what the next one draws: the count saturates, never wraps.
    std::string doubling = "<svg><rect id='u0'/>";
    for (int level = 1; level <= 80; ++level)
        doubling += "<g id='u" + std::to_string(level) + "'><use href='#u" +
                    std::to_string(level - 1) + "'/><use href='#u" + std::to_string(level - 1) +
                    "'/></g>";
    doubling += "</svg>";
    ASSERT_TRUE(CountSVGInstances(doubling, counted));
    EXPECT_EQ(counted.instances, UINT64_MAX);
}

// What the renderer would draw for minutes is refused as it is parsed, wherever the document
// comes from (a skin's image, a script's): a few tags that instantiate 100,000 full fills.
TEST(SVGInstances, ADocumentWhoseUsesDrawTooMuchIsRefusedAsItIsParsed) {
    const std::unique_ptr<IConstSVGImage> small(
        ParseSVGImage(NestedUses(10, 3).c_str(), Tovik::Core::CColor{}));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetWidth(), 10);
    EXPECT_EQ(std::unique_ptr<IConstSVGImage>(
                  ParseSVGImage(NestedUses(500, 5).c_str(), Tovik::Core::CColor{})),
              nullptr);
    EXPECT_EQ(std::unique_ptr<IConstSVGImage>(
                  ParseSVGImage("<svg width='10' height='10'><g id='a'><use href='#a'/></g></svg>",
                                Tovik::Core::CColor{})),
              nullptr);
}

} // namespace
