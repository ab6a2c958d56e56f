/*
 * Checks which cursors and bitmaps the process-wide resources manager shares, and for how long.
 * Resources are loaded directly or through per-GUI proxies, and native handles are compared to see
 * whether two objects rest on the same data. Deleting or rewriting the file between loads shows
 * whether a result came from the cache or from disk. The last test covers standard cursors, whose
 * handles must survive the objects wrapping them.
 */
#include "graphics/widgets/ResourcesManager.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "gui/windows/Cursor.h"
#include "win/Input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Tovik::GUI;
using Tovik::Graphics::CGraphicResourcesManagerBase;
namespace W = Tovik::Platform::Win;

// The process-wide manager keeps what it loaded until exit: every test uses files of its own.
class ResourcesManagers : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, which is why the pattern is a modifiable string. If it
    // fails, m_folder stays empty.
    ResourcesManagers() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovik-resources-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_folder = pattern;
    }
    ~ResourcesManagers() override {
        std::error_code ignored;
        // The overload with an error code reports failures without throwing a filesystem error out
        // of the destructor.
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Replaces a file that already has this name. The temporary stream closes at the end of its
    // statement, so the data is written out before the path is returned.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string WriteImage(const std::string& name) const {
        const std::string path = (m_folder / name).string();
        Tovik::Graphics::CDIBBitmap bitmap({3, 2}, 32);
        bitmap.Clear();
        EXPECT_TRUE(Tovik::Graphics::SaveBitmapToPNG(bitmap, path.c_str()));
        return path;
    }

    std::filesystem::path m_folder;
};

// The cast gives access to FindCachedBitmap and GetShareCount lookups on the common cache; being a
// cast to a reference, it throws std::bad_cast if the type does not fit.
const CGraphicResourcesManagerBase& Common() {
    return dynamic_cast<const CGraphicResourcesManagerBase&>(
        GetResourcesManager().GetGraphicResources());
}

TEST_F(ResourcesManagers, ACursorFileIsReadOnceForEveryCursor) {
    const std::string path = Write("hand.cur", MakeOpenHandCursorFile());
    std::unique_ptr<CCursor> first(GetResourcesManager().LoadCursor(path.c_str()));
    ASSERT_NE(first, nullptr);
    // With the file gone, the second load can succeed only from the cache, which the proxy
    // therefore shares with the manager.
    std::filesystem::remove(path);
    CResourcesManagerProxy gui(GetResourcesManager());
    std::unique_ptr<CCursor> second(gui.LoadCursor(path.c_str()));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    // Two separate cursor objects over one native handle.
    EXPECT_EQ(first->GetNativeCursor(), second->GetNativeCursor());

    // Releasing even only what nobody holds empties the cursor cache; the cursors stay valid.
    GetResourcesManager().ReleaseResources(false);
    // The cache is empty and the file is deleted, so there is nothing left to load from.
    EXPECT_EQ(std::unique_ptr<CCursor>(gui.LoadCursor(path.c_str())), nullptr);
    // Cleared first, so that the handle read back below can only come from the next call.
    W::SetCursor(nullptr);
    W::SetCursor(second->GetNativeCursor()); // refused for a destroyed cursor
    EXPECT_EQ(W::GetCursor(), first->GetNativeCursor());
    W::SetCursor(nullptr);
}

TEST_F(ResourcesManagers, AnUnreadableCursorFileCachesNothing) {
    const std::string path = Write("broken.cur", {0, 0, 2, 0});
    EXPECT_EQ(std::unique_ptr<CCursor>(GetResourcesManager().LoadCursor(path.c_str())), nullptr);
    // The same path now holds a complete cursor. Had the failed load been remembered, this one
    // would fail too.
    Write("broken.cur", MakeOpenHandCursorFile());
    EXPECT_NE(std::unique_ptr<CCursor>(GetResourcesManager().LoadCursor(path.c_str())), nullptr);
    EXPECT_EQ(GetResourcesManager().LoadCursor(""), nullptr);
    EXPECT_EQ(GetResourcesManager().LoadCursor(nullptr), nullptr);
}

TEST_F(ResourcesManagers, ClosingOneGUIKeepsTheBitmapsOfAnother) {
    const std::string path = WriteImage("shared.png");
    auto first = std::make_unique<CResourcesManagerProxy>(GetResourcesManager());
    auto second = std::make_unique<CResourcesManagerProxy>(GetResourcesManager());
    std::unique_ptr<Tovik::Graphics::ISharedImageResource> firstImage(
        first->GetGraphicResources().CreateImageResource(path.c_str(), 1.0));
    // The scale differs from the first image's, yet both must use one native image.
    std::unique_ptr<Tovik::Graphics::ISharedImageResource> secondImage(
        second->GetGraphicResources().CreateImageResource(path.c_str(), 2.0));
    ASSERT_NE(firstImage, nullptr);
    ASSERT_NE(secondImage, nullptr);
    EXPECT_EQ(firstImage->GetNativeImage(), secondImage->GetNativeImage());

    // The image goes before the proxy that created it, as with the second pair below.
    firstImage.reset();
    first.reset();
    const auto* common = Common().FindCachedBitmap(path.c_str(), 1.0, false);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetShareCount(), 2); // the cache and the second GUI

    // The second GUI's image must still be usable after the first GUI has closed.
    secondImage->GetSize();
    secondImage.reset();
    second.reset();
    // With the last GUI closed, the cache lets go of the bitmap as well.
    EXPECT_EQ(Common().FindCachedBitmap(path.c_str(), 1.0, false), nullptr);
}

TEST(StandardCursorObjects, WrapTheSharedHandlesWithoutOwningThem) {
    std::unique_ptr<CCursor> arrow(CCursor::CreateStandard(0));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetNativeCursor(), W::LoadCursorA(nullptr, W::IDC_ARROW));
    // Valid kinds run from 0 to kStandardCursorCount - 1; the values just outside on either side
    // give null.
    EXPECT_EQ(CCursor::CreateStandard(kStandardCursorCount), nullptr);
    EXPECT_EQ(CCursor::CreateStandard(-1), nullptr);

    // The open hand is made once per process: a cursor object going must not destroy it.
    W::HCURSOR hand = GetStandardCursorHandle(13);
    std::unique_ptr<CCursor> copy(CCursor::CreateStandard(13));
    ASSERT_NE(copy, nullptr);
    std::unique_ptr<ICursor> clone(copy->Clone());
    // The original goes before its clone, so neither of the two may destroy the handle they share.
    copy.reset();
    clone.reset();
    W::SetCursor(nullptr);
    W::SetCursor(hand);
    // A destroyed handle would be refused by SetCursor, leaving the null set just before.
    EXPECT_EQ(W::GetCursor(), hand);
}

} // namespace
