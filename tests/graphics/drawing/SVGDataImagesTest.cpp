#include "graphics/drawing/SVGDataImages.h"
#include "core/text/Color.h"
#include "graphics/drawing/SVGImage.h"
#include "serialization/Base64.h"
#include "support/HeapBytes.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Tovik::Graphics;

std::string Base64(const std::vector<unsigned char>& bytes) {
    const std::unique_ptr<char[]> text(
        Tovik::Serialization::EncodeBase64(bytes.data(), bytes.size()));
    return text.get();
}

// The header of a PNG or a JPEG claiming the size (the rest of the file does not matter here).
std::vector<unsigned char> PngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                        0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 0,
                                        0,    0,   0,   0,   8,    6,    0,    0,    0};
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    return bytes;
}

std::vector<unsigned char> JpegHeader(unsigned width, unsigned height) {
    // Start, an application segment of 16 bytes, then the frame header.
    std::vector<unsigned char> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
    bytes.resize(bytes.size() + 14, 'j');
    const unsigned char frame[] = {0xFF,
                                   0xC0,
                                   0,
                                   11,
                                   8,
                                   static_cast<unsigned char>(height >> 8),
                                   static_cast<unsigned char>(height),
                                   static_cast<unsigned char>(width >> 8),
                                   static_cast<unsigned char>(width),
                                   1,
                                   1,
                                   0x11,
                                   0};
    bytes.insert(bytes.end(), std::begin(frame), std::end(frame));
    return bytes;
}

std::string Image(const std::string& url) {
    return "<image width='4' height='4' href='" + url + "'/>";
}

TEST(SVGDataImages, OnlyEmbeddedImagesOfABoundedDeclaredSizeStay) {
    const std::string smallPng = "data:image/png;base64," + Base64(PngHeader(64, 64));
    const std::string hugePng = "data:image/png;base64," + Base64(PngHeader(30000, 30000));
    const std::string smallJpeg = "data:image/jpeg;base64," + Base64(JpegHeader(640, 480));
    const std::string hugeJpeg = "data:image/jpeg;base64," + Base64(JpegHeader(65000, 65000));
    const std::string halfBudget = "data:image/png;base64," + Base64(PngHeader(4096, 2048));
    struct SCase {
        std::string document;
        int emptied;
        std::string kept; // a text the result still holds
    };
    const SCase cases[] = {
        {Image(smallPng), 0, smallPng},
        {Image(smallJpeg), 0, smallJpeg},
        {Image(hugePng), 1, "href='data:,'"},
        {Image(hugeJpeg), 1, "href='data:,'"},
        // The budget is the document's: two halves fit, the third does not.
        {Image(halfBudget) + Image(halfBudget) + Image(halfBudget), 1, halfBudget},
        // Other formats, text data, URL-encoded data and broken headers all go.
        {Image("data:image/gif;base64,R0lGODlhAQABAAAAACw="), 1, "data:,"},
        {Image("data:image/svg+xml;base64,PHN2Zy8+"), 1, "data:,"},
        {Image("data:image/png,%89PNG"), 1, "data:,"},
        {Image("data:image/png;base64,AAAA"), 1, "data:,"},
        {"<style>rect { fill: url(DATA:image/bmp;base64,Qk0=) }</style>", 1, "url(data:,)"},
        // The scheme spelled by character references, as the parser will read it: short, padded
        // with zeros (the parser takes any number), hexadecimal.
        {Image("&#100;ata:" + hugePng.substr(5)), 1, "href='data:,'"},
        {Image("d&#0000000097;ta:" + hugePng.substr(5)), 1, "href='data:,'"},
        {Image("&#x000000000000064;&#X61;ta:" + hugePng.substr(5)), 1, "href='data:,'"},
        // A reference past Unicode is no character: left for the parser to refuse.
        {"<text>&#99999999999999999999;</text>", 0, "&#99999999999999999999;"},
        // Not a URL: text that happens to hold the scheme.
        {"<text>metadata: data:x</text>", 0, "metadata: data:x"},
    };
    for (const SCase& c : cases) {
        std::string document = c.document;
        EXPECT_EQ(BoundEmbeddedImages(document), c.emptied) << c.document;
        EXPECT_NE(document.find(c.kept), std::string::npos) << document;
    }
}

TEST(SVGDataImages, AParsedDocumentNeverDecodesAHugeEmbeddedImage) {
    // Without the bound the renderer would set aside 3.6 GB for this image on the first paint.
    const std::string document = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>" +
                                 Image("data:image/png;base64," + Base64(PngHeader(30000, 30000))) +
                                 "</svg>";
    const long long before = Tovik::Testing::LiveHeapBytes();
    const std::unique_ptr<IConstSVGImage> image(
        ParseSVGImage(document.c_str(), Tovik::Core::CColor{}));
    ASSERT_NE(image, nullptr);
    bool transparent = false;
    const auto raster = RasterizeSVGImage(*image, 1.0, &transparent);
    ASSERT_NE(raster, nullptr);
    EXPECT_TRUE(transparent);
    Tovik::Platform::Win::DeleteObject(raster);
    EXPECT_LT(Tovik::Testing::LiveHeapBytes() - before, 16ll << 20);
}

} // namespace

TEST(SVGDataImages, DocumentsThatDeclareEntitiesAreRefusedWhole) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>" +
                            Image("&a;&b;") + "</svg>";
    const std::pair<std::string, bool> cases[] = {
        {"<!DOCTYPE svg [<!ENTITY a 'da'><!ENTITY b 'ta:,'>]>" + svg, false},
        // A parameter entity may declare general ones.
        {"<!DOCTYPE svg [<!ENTITY % p '&#60;!ENTITY a \"da\">'> %p;]>" + svg, false},
        {"<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
         "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>"
         "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>",
         true},
    };
    for (const auto& [document, parsed] : cases) {
        const std::unique_ptr<IConstSVGImage> image(
            ParseSVGImage(document.c_str(), Tovik::Core::CColor{}));
        EXPECT_EQ(image != nullptr, parsed) << document;
    }
}

// What the parser would decode past the filters (compressed data, another encoding) hides a data:
// URL as well as entities do: only text that the filters read as the parser reads it is parsed.
TEST(SVGDataImages, DocumentsTheFiltersCannotReadAreRefusedWhole) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>" +
                            Image("data:image/png;base64," + Base64(PngHeader(30000, 30000))) +
                            "</svg>";
    std::string utf16 = "\xFF\xFE";
    for (const char c : svg)
        utf16 += std::string{c, '\0'};
    const std::string path = ::testing::TempDir() + "svg-data-images-plain.svg";
    const auto load = [&path](const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        return std::unique_ptr<IConstSVGImage>(LoadSVGImageFile(path.c_str())) != nullptr;
    };
    ASSERT_TRUE(load(svg));
    std::ofstream(path, std::ios::binary) << svg;
    ASSERT_EQ(std::system(("gzip -c '" + path + "' > '" + path + ".gz'").c_str()), 0);
    std::ifstream gzipped(path + ".gz", std::ios::binary);
    const std::string compressed{std::istreambuf_iterator<char>(gzipped), {}};
    std::remove((path + ".gz").c_str());
    const std::pair<std::string, bool> cases[] = {
        {compressed, false},
        {utf16, false},
        {"<?xml version='1.0' encoding='UTF-7'?>" + svg, false},
        {"<?xml version='1.0' encoding='ISO-8859-1'?>" + svg, true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + svg, true},
        {"\n" + svg, true},
    };
    for (const auto& [bytes, parsed] : cases)
        EXPECT_EQ(load(bytes), parsed) << bytes.substr(0, 40);
    std::remove(path.c_str());
}
