// Image lists as data: each image is a copy of its part of the bitmap added.
#include "win/Controls.h"
#include "win/Errors.h"
#include "win/impl/Bitmap.h"
#include "win/impl/controls/Controls.h"

#include <vector>

namespace Tovik::Platform::Win {

namespace {

// Keeps image lists as plain pixel copies behind handles in the desktop's handle table. Creating a
// list fixes its image size; adding a bitmap cuts it into images of that size and appends them, so
// later drawing on the bitmap does not change the list. The public functions take the desktop
// mutex before they touch the handle table, and use a list they find only while they hold it.
struct SImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<std::vector<std::uint32_t>> images; // ARGB rows of cx * cy pixels
};

// Image lists beyond this many pixels a side are refused.
constexpr int kMaxSide = 4096;

// The caller must hold the desktop mutex and stop using the pointer before releasing it, since
// another thread could then remove the list.
SImageList* FindLocked(HIMAGELIST list) noexcept {
    return static_cast<SImageList*>(Impl::Desktop().handles.Find(
        reinterpret_cast<std::uintptr_t>(list), Impl::EHandleKind::ImageList));
}

} // namespace

namespace Impl {

// Leaves size untouched on failure. A null list fails without a lookup, so a tab control with no
// image list can call this as it is.
bool ImageListImageSize(HIMAGELIST list, SIZE* size) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const SImageList* images = list ? FindLocked(list) : nullptr;
    if (!images)
        return false;
    *size = SIZE{images->cx, images->cy};
    return true;
}

} // namespace Impl

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int /*initial*/, int /*grow*/) noexcept {
    // Sides of at least 1 also keep the division by cx in ImageList_Add valid.
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_shared<SImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    return reinterpret_cast<HIMAGELIST>(desktop.handles.Add(Impl::EHandleKind::ImageList, list));
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP /*mask*/) noexcept {
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    SImageList* images = FindLocked(list);
    Impl::CBitmap* bitmap = Impl::FindBitmapLocked(image);
    if (!images || !bitmap || !bitmap->pixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Impl::SBitmapPixels& pixels = *bitmap->pixels;
    Impl::SyncMemoryLocked(pixels); // what was drawn through cairo reaches the memory
    // Only whole images count: a bitmap 50 wide with cx 16 gives 3, and its last 2 columns are
    // left out.
    const int count = pixels.width / images->cx;
    if (count <= 0 || pixels.height < images->cy)
        return -1;
    // The new images are numbered on from here: adding 3 to a list of 4 returns 4 and fills 4, 5
    // and 6.
    const int first = static_cast<int>(images->images.size());
    for (int n = 0; n < count; ++n) {
        std::vector<std::uint32_t> copy(static_cast<std::size_t>(images->cx) * images->cy);
        for (int y = 0; y < images->cy; ++y) {
            // With cx 16, the pixel at x 5, y 3 of image 2 is read from bitmap column 37 and
            // stored at index 53.
            for (int x = 0; x < images->cx; ++x)
                copy[static_cast<std::size_t>(y) * images->cx + x] =
                    Impl::ReadPixel(pixels, n * images->cx + x, y);
        }
        images->images.push_back(std::move(copy));
    }
    return first;
}

int ImageList_GetImageCount(HIMAGELIST list) noexcept {
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    const SImageList* images = FindLocked(list);
    return images ? static_cast<int>(images->images.size()) : 0;
}

BOOL ImageList_Destroy(HIMAGELIST list) noexcept {
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    if (!FindLocked(list))
        return FALSE;
    desktop.handles.Remove(reinterpret_cast<std::uintptr_t>(list));
    return TRUE;
}

} // namespace Tovik::Platform::Win
