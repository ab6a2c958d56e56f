// Cursors and icons as records: the standard ones, cursor files read as validated headers.
#include "win/Errors.h"
#include "win/Input.h"
#include "win/impl/Icons.h"
#include "win/impl/Internal.h"

#include "system/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::Platform::Win {

namespace Impl {

struct SCursorRecord {
    WORD standardId = 0; // 0 for a cursor read from a file
    POINT hotSpot{};
    SIZE size{};
};

namespace {

constexpr WORD kStandardCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                     32644, 32645, 32646, 32648, 32649, 32650};
constexpr WORD kStandardIcons[] = {32512, 32513, 32514, 32515, 32516};

// The largest cursor file read. A cursor file holds a few images of at most 256 x 256 pixels
// (256 KiB each at 32 bits with its mask); a name of a device or a huge file is refused before
// any of it is read.
constexpr std::size_t kMaxCursorFileBytes = std::size_t{4} << 20;

// The shared standard records, made once and never destroyed (callers cache them for the life
// of the process). Guarded by the desktop mutex.
struct SShared {
    std::vector<std::pair<WORD, HCURSOR>> cursors;
    std::vector<std::pair<WORD, HICON>> icons;
    HCURSOR current = nullptr;
};

SShared& Shared() {
    static SShared* const shared = new SShared;
    return *shared;
}

HCURSOR AddRecordLocked(EHandleKind kind, SCursorRecord record) {
    return reinterpret_cast<HCURSOR>(
        Desktop().handles.Add(kind, std::make_shared<SCursorRecord>(record)));
}

HCURSOR LoadStandardLocked(EHandleKind kind, const char* name,
                           std::vector<std::pair<WORD, HCURSOR>>& cache, const WORD* ids,
                           std::size_t count) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    const WORD id = value < 0x10000 ? static_cast<WORD>(value) : 0;
    if (!id || std::find(ids, ids + count, id) == ids + count)
        return nullptr;
    for (const auto& [cachedId, handle] : cache) {
        if (cachedId == id)
            return handle;
    }
    constexpr int side = 32; // every standard record stands for a 32 x 32 image
    const HCURSOR handle = AddRecordLocked(kind, SCursorRecord{id, {0, 0}, {side, side}});
    cache.emplace_back(id, handle);
    return handle;
}

std::uint32_t ReadLittle(const std::string& bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]))
                 << (8 * i);
    return value;
}

// The hot spot and size of a cursor file's first image, or nothing when any header, offset or
// size disagrees with the file. The image bits are not decoded.
std::optional<SCursorRecord> ParseCursorFile(const std::string& bytes) {
    constexpr std::size_t kDirectory = 6;
    constexpr std::size_t kEntry = 16;
    if (bytes.size() < kDirectory || ReadLittle(bytes, 0, 2) != 0 || ReadLittle(bytes, 2, 2) != 2)
        return std::nullopt;
    const std::size_t count = ReadLittle(bytes, 4, 2);
    if (count == 0 || bytes.size() < kDirectory + count * kEntry)
        return std::nullopt;
    const std::size_t entry = kDirectory;
    const int width = bytes[entry] ? static_cast<unsigned char>(bytes[entry]) : 256;
    const int height = bytes[entry + 1] ? static_cast<unsigned char>(bytes[entry + 1]) : 256;
    const POINT hotSpot{static_cast<LONG>(ReadLittle(bytes, entry + 4, 2)),
                        static_cast<LONG>(ReadLittle(bytes, entry + 6, 2))};
    const std::uint64_t imageSize = ReadLittle(bytes, entry + 8, 4);
    const std::uint64_t imageOffset = ReadLittle(bytes, entry + 12, 4);
    if (imageOffset < kDirectory + count * kEntry || imageSize < 8 ||
        imageOffset + imageSize > bytes.size())
        return std::nullopt;
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto image = static_cast<std::size_t>(imageOffset);
    if (std::memcmp(bytes.data() + image, kPng, sizeof kPng) != 0) {
        const std::uint32_t headerSize = ReadLittle(bytes, image, 4);
        if ((headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124) ||
            headerSize > imageSize)
            return std::nullopt;
    }
    if (hotSpot.x >= width || hotSpot.y >= height)
        return std::nullopt;
    return SCursorRecord{0, hotSpot, {width, height}};
}

bool DestroyRecord(HCURSOR handle, EHandleKind kind) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    auto* record = static_cast<SCursorRecord*>(desktop.handles.Find(value, kind));
    if (!record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (record->standardId) // standard ones are shared: they stay valid
        return true;
    // Removing the handle frees the record: nothing of it is read afterwards.
    desktop.handles.Remove(value);
    if (Shared().current == handle)
        Shared().current = nullptr;
    return true;
}

} // namespace

std::optional<SIconFace> IconFaceOf(HICON icon) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const auto* record = static_cast<const SCursorRecord*>(
        desktop.handles.Find(reinterpret_cast<std::uintptr_t>(icon), EHandleKind::Icon));
    if (!record)
        return std::nullopt;
    return SIconFace{record->standardId, record->size};
}

} // namespace Impl

using namespace Impl;

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const HCURSOR cursor = instance
                               ? nullptr
                               : LoadStandardLocked(EHandleKind::Cursor, name, Shared().cursors,
                                                    kStandardCursors, std::size(kStandardCursors));
    if (!cursor)
        SetLastError(ERROR_INVALID_PARAMETER);
    return cursor;
}

HCURSOR LoadCursorFromFileA(const char* path) noexcept {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Regular files only, opened without waiting: a pipe or a device never blocks the caller
    // (which may hold a process-wide lock) nor streams without end.
    std::string bytes;
    const int error = ReadRegularFile(path, kMaxCursorFileBytes, bytes);
    if (error != 0) {
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::optional<SCursorRecord> record = ParseCursorFile(bytes);
    if (!record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return AddRecordLocked(EHandleKind::Cursor, *record);
}

HCURSOR SetCursor(HCURSOR cursor) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const auto value = reinterpret_cast<std::uintptr_t>(cursor);
    if (cursor && !desktop.handles.Find(value, EHandleKind::Cursor) &&
        !desktop.handles.Find(value, EHandleKind::Icon)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HCURSOR previous = Shared().current;
    if (previous &&
        !desktop.handles.Find(reinterpret_cast<std::uintptr_t>(previous), EHandleKind::Cursor))
        previous = nullptr; // destroyed since
    Shared().current = cursor;
    return previous;
}

HCURSOR GetCursor() noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return Shared().current;
}

BOOL DestroyCursor(HCURSOR cursor) noexcept {
    return DestroyRecord(cursor, EHandleKind::Cursor) ? TRUE : FALSE;
}

HICON LoadIconA(HINSTANCE instance, const char* name) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const HICON icon = instance ? nullptr
                                : LoadStandardLocked(EHandleKind::Icon, name, Shared().icons,
                                                     kStandardIcons, std::size(kStandardIcons));
    if (!icon)
        SetLastError(ERROR_INVALID_PARAMETER);
    return icon;
}

UINT PrivateExtractIconsA(const char* file, int index, int width, int height, HICON* icons,
                          UINT* ids, UINT count, UINT /*flags*/) noexcept {
    // Only the file's kind is looked at (no icon bits are decoded): a test that opens nothing
    // cannot block on a pipe.
    if (!file || !IsRegularFile(file))
        return 0;
    if (!icons || count == 0)
        return index == 0 ? 1 : 0; // the number of icons the file holds
    if (index != 0)
        return 0;
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    icons[0] =
        AddRecordLocked(EHandleKind::Icon,
                        SCursorRecord{0, {}, {width > 0 ? width : 32, height > 0 ? height : 32}});
    if (ids)
        ids[0] = 1;
    return 1;
}

BOOL DestroyIcon(HICON icon) noexcept {
    return DestroyRecord(icon, EHandleKind::Icon) ? TRUE : FALSE;
}

} // namespace Tovik::Platform::Win
