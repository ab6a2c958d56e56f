/*
 * Checks how image files are weighed and loaded by path, which paths are refused, and how shared
 * images hold a native bitmap together. The file tests build their inputs in a temporary folder
 * and put each path through WeighImageFile and LoadImageFile, which must agree on whether there is
 * an image. The sharing test follows the share count until the last holder is gone and the bitmap
 * with it.
 */
#include "ImageFiles.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/Image.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

using namespace Tovik::Graphics;
using Tovik::Core::C2DSize;
namespace W = Tovik::Platform::Win;

TEST(Images, FilesAreReadByTheExtensionOfTheirName) {
    DrawingTest::CTempFolder folder;
    DrawingTest::WritePNG(folder.Path("upper.PNG"), 3, 2, 0x80FFFFFFu);
    DrawingTest::WritePNG(folder.Path("png-without-extension"), 3, 2, 0xFFFFFFFFu);
    DrawingTest::WriteBMP(folder.Path("bitmap"), 5, 4, 0x102030u);
    std::filesystem::create_directory(folder.Path("a.d"));
    DrawingTest::WriteBMP(folder.Path("a.d/file"), 6, 1, 0x102030u);
    DrawingTest::WriteText(folder.Path("shape.svg"),
                           R"(<svg width="7" height="3"><rect width="7" height="3"/></svg>)");
    DrawingTest::WriteText(folder.Path("empty.svg"), "");

    struct SCase {
        std::string path;
        // A width of 0 is what the loop takes as the sign that weighing and loading must both
        // fail.
        C2DSize size; // (0, 0): no image
        bool alpha;
    };
    const SCase cases[] = {
        {folder.Path("upper.PNG"), {3, 2}, true},              // any letter case
        {folder.Path("bitmap"), {5, 4}, false},                // no extension: the BMP reader
        {folder.Path("png-without-extension"), {0, 0}, false}, // ... which refuses a PNG
        {folder.Path("a.d/file"), {6, 1}, false},              // the folder's '.' is no extension
        {folder.Path("a.d\\file"), {6, 1}, false},             // '\' separates too
        {folder.Path("shape.svg"), {7, 3}, false},
        {folder.Path("empty.svg"), {0, 0}, false},
        {folder.Path("missing.png"), {0, 0}, false},
        {"", {0, 0}, false},
    };
    for (const SCase& c : cases) {
        // What decoding makes is known before: the pixels.
        SImageFileWeight weight;
        EXPECT_EQ(WeighImageFile(c.path.c_str(), weight), c.size.width > 0) << c.path;
        // A refused file must weigh 0 pixels, and upper.PNG weighs 3 * 2 = 6.
        EXPECT_EQ(weight.pixels, static_cast<std::uint64_t>(c.size.width) * c.size.height)
            << c.path;
        // Starts as the opposite of the expected value, so the loader has to write it in every
        // case, failures included.
        bool alpha = !c.alpha;
        CSharedNativeObject* record = LoadImageFile(c.path.c_str(), &alpha);
        EXPECT_EQ(record != nullptr, c.size.width > 0) << c.path;
        EXPECT_EQ(alpha, c.alpha) << c.path;
        if (record == nullptr)
            continue;
        const CSharedImage image(record);
        // The image holds a share of its own by now; giving up the loader's leaves the image as
        // the holder during the checks below.
        record->Release();
        EXPECT_EQ(image.GetSize(), c.size) << c.path;
        // The 24-bit BMP files come out with 32 bits as well.
        EXPECT_EQ(image.GetBitsPerPixel(), 32) << c.path;
    }
    // A null path gives no image, and the alpha result may be left out.
    EXPECT_EQ(LoadImageFile(nullptr, nullptr), nullptr);
}

TEST(Images, PipesAndDevicesNamedAsImagesAreRefusedAtOnce) {
    // A pipe without a writer would block the reader for ever, under the resources' lock.
    DrawingTest::CTempFolder folder;
    for (const char* name : {"pipe.png", "pipe.bmp", "pipe", "pipe.svg"})
        ASSERT_EQ(mkfifo(folder.Path(name).c_str(), 0600), 0) << name;
    // A device never ends: a link gives it each reader's extension.
    for (const char* name : {"zero.png", "zero.svg"})
        std::filesystem::create_symlink("/dev/zero", folder.Path(name));
    for (const std::string& path :
         {folder.Path("pipe.png"), folder.Path("pipe.bmp"), folder.Path("pipe"),
          folder.Path("pipe.svg"), folder.Path("zero.png"), folder.Path("zero.svg"),
          std::string("/dev/zero")}) {
        // Starts true, so a refusal has to reset it.
        bool alpha = true;
        SImageFileWeight weight;
        EXPECT_FALSE(WeighImageFile(path.c_str(), weight)) << path;
        EXPECT_EQ(LoadImageFile(path.c_str(), &alpha), nullptr) << path;
        EXPECT_FALSE(alpha) << path;
    }
}

TEST(Images, SharedImagesHoldOneNativeBitmap) {
    W::HBITMAP bitmap = CreateTopDownDIB({4, 3}, 32);
    auto image = std::make_unique<CSharedImage>(bitmap);
    EXPECT_EQ(image->GetShareCount(), 1);
    // Share gives a new object that the caller owns, over the same native bitmap.
    std::unique_ptr<ISharedImage> copy(image->Share());
    EXPECT_EQ(copy->GetSystemHandle(), bitmap);
    EXPECT_EQ(copy->GetShareCount(), 2);
    image.reset();
    EXPECT_EQ(copy->GetShareCount(), 1);
    EXPECT_EQ(copy->GetSize(), C2DSize(4, 3)); // the bitmap lives with its last holder
    copy.reset();
    W::BITMAP info{};
    // GetObjectW returns 0 for a handle that no longer names an object; the local variable still
    // has the old value.
    EXPECT_EQ(W::GetObjectW(bitmap, sizeof(info), &info), 0); // deleted

    // The cast selects the constructor from a record, since a plain nullptr could just as well be
    // a bitmap handle.
    const CSharedImage empty(static_cast<CSharedNativeObject*>(nullptr));
    EXPECT_EQ(empty.GetSystemHandle(), nullptr);
    EXPECT_EQ(empty.GetSize(), C2DSize(0, 0));
    EXPECT_EQ(empty.GetBitsPerPixel(), 0);
    // The temporary copy lives to the end of the full expression, so it is counted beside empty:
    // sharing is counted even without a bitmap.
    EXPECT_EQ(std::unique_ptr<ISharedImage>(empty.Share())->GetShareCount(), 2);
}

} // namespace
