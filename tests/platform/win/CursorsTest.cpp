/*
 * Checks the standard cursors and icons, the loading of cursor files, the calls that return paths
 * and the cursor a window class sets under the mouse. The file tests start from a valid cursor
 * built in memory, change it, write it to a temporary file and load that, and each test removes
 * the files it made. Ownership runs through the checks: standard cursors are shared and survive
 * being destroyed, while a cursor or icon read from a file can be destroyed once.
 */
#include "support/WindowSystemTest.h"
#include "win/Errors.h"
#include "win/Files.h"
#include "win/Images.h"
#include "win/Input.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Tovik::Platform::Win;

using Cursors = CWindowSystemTest;

namespace {

// Writes the low width bytes of value, lowest first: 22 with width 4 becomes 22, 0, 0, 0. It does
// not grow the buffer, so offset + width must lie within bytes.
void PutLittle(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value,
               int width) {
    for (int i = 0; i < width; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// A one-image cursor file: directory, one entry, a 40-byte image header and 32 x 32 bits.
std::vector<unsigned char> CursorFile() {
    // The parts are 6 + 16 + 40 bytes, then 32 * 32 * 4 = 4096 of colour and 32 * 4 = 128 of mask,
    // 4286 in all. A mask row has 32 bits and so takes 4 bytes.
    std::vector<unsigned char> bytes(6 + 16 + 40 + 32 * 32 * 4 + 32 * 4, 0);
    PutLittle(bytes, 2, 2, 2);  // type: cursor
    PutLittle(bytes, 4, 1, 2);  // one image
    bytes[6] = 32;              // width
    bytes[7] = 32;              // height
    PutLittle(bytes, 10, 5, 2); // hot spot
    PutLittle(bytes, 12, 7, 2);
    // The image is everything behind the 22 bytes of directory and entry, 4286 - 22 = 4264 bytes,
    // and so starts at offset 22.
    PutLittle(bytes, 14, static_cast<std::uint32_t>(bytes.size() - 22), 4);
    PutLittle(bytes, 18, 22, 4);
    PutLittle(bytes, 22, 40, 4); // the image header's size
    return bytes;
}

// A temporary file made the way the framework makes its cursor file.
std::string TemporaryFile(const std::vector<unsigned char>& bytes) {
    char folder[260];
    EXPECT_GT(GetTempPathA(sizeof folder, folder), 0u);
    char path[260];
    // With 0 as the number, the call picks an unused name and creates the file itself. Removing it
    // is left to the caller.
    EXPECT_NE(GetTempFileNameA(folder, "cur", 0, path), 0u);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone reads it by its path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

TEST_F(Cursors, TheStandardCursorsAndIconsAreSharedRecords) {
    const char* const cursorIds[] = {
        IDC_ARROW,  IDC_IBEAM,  IDC_WAIT,    IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE,   IDC_SIZENESW,
        IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO,    IDC_HAND,    IDC_APPSTARTING};
    std::vector<HCURSOR> cursors;
    for (const char* id : cursorIds) {
        const HCURSOR cursor = LoadCursorA(nullptr, id);
        ASSERT_NE(cursor, nullptr) << reinterpret_cast<std::uintptr_t>(id);
        // No handle may repeat an earlier one, so the 13 ids give 13 different cursors, while
        // loading an id again gives the same handle.
        EXPECT_EQ(std::count(cursors.begin(), cursors.end(), cursor), 0);
        EXPECT_EQ(LoadCursorA(nullptr, id), cursor);
        cursors.push_back(cursor);
    }
    // A number that names no standard cursor gives null and not some fallback.
    EXPECT_EQ(LoadCursorA(nullptr, MakeIntResourceA(32517)), nullptr);

    // Destroying a shared cursor succeeds and leaves it usable.
    const HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
    EXPECT_TRUE(DestroyCursor(hand));
    SetCursor(hand);
    // SetCursor returns the cursor it replaces, which shows that hand was in use even after it had
    // been destroyed.
    EXPECT_EQ(SetCursor(LoadCursorA(nullptr, IDC_ARROW)), hand);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(LoadCursorA(nullptr, IDC_HAND), hand);

    for (const char* id : {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION})
        EXPECT_NE(LoadIconA(nullptr, id), nullptr);
    char self[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    HICON icon = nullptr;
    EXPECT_EQ(PrivateExtractIconsA(self, 0, 32, 32, &icon, nullptr, 1, 0), 1u);
    EXPECT_TRUE(DestroyIcon(icon));
    // An extracted icon belongs to the caller, so unlike a shared cursor it is gone after the
    // first call and the second fails.
    EXPECT_FALSE(DestroyIcon(icon));
}

TEST_F(Cursors, ACursorFileIsReadOnlyWhenEveryOffsetAndSizeFitsTheFile) {
    const std::vector<unsigned char> valid = CursorFile();
    // spoil changes a copy of the valid file, and loads says whether the result must still be
    // readable.
    struct SCase {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
        bool loads;
    };
    // The cuts at 5 and 20 bytes fall inside the directory, which ends at 6, and the entry, which
    // ends at 22. A hot spot of 32 is one past the last column, 31. The largest values catch sums
    // that wrap in 32 bits: 0xFFFFFF00 + 4264 would become 4008, and 22 + 0xFFFFFFFF would become
    // 21, both within the 4286 bytes of the file.
    const SCase cases[] = {
        {"valid", [](auto&) {}, true},
        {"truncated directory", [](auto& b) { b.resize(5); }, false},
        {"truncated entry", [](auto& b) { b.resize(20); }, false},
        {"truncated image", [](auto& b) { b.resize(b.size() - 1); }, false},
        {"empty", [](auto& b) { b.clear(); }, false},
        {"an icon, not a cursor", [](auto& b) { PutLittle(b, 2, 1, 2); }, false},
        {"no images", [](auto& b) { PutLittle(b, 4, 0, 2); }, false},
        {"more entries than the file holds", [](auto& b) { PutLittle(b, 4, 0xFFFF, 2); }, false},
        {"offset past the end", [](auto& b) { PutLittle(b, 18, 0xFFFFFF00u, 4); }, false},
        {"offset into the directory", [](auto& b) { PutLittle(b, 18, 2, 4); }, false},
        {"size past the end", [](auto& b) { PutLittle(b, 14, 0xFFFFFFFFu, 4); }, false},
        {"unknown image header", [](auto& b) { PutLittle(b, 22, 41, 4); }, false},
        {"hot spot outside the image", [](auto& b) { PutLittle(b, 10, 32, 2); }, false},
    };
    for (const SCase& each : cases) {
        std::vector<unsigned char> bytes = valid;
        each.spoil(bytes);
        const std::string path = TemporaryFile(bytes);
        // Through LoadImageA, as the framework loads its cursor files.
        const auto cursor = static_cast<HCURSOR>(LoadImageA(nullptr, path.c_str(), IMAGE_CURSOR, 0,
                                                            0, LR_DEFAULTSIZE | LR_LOADFROMFILE));
        EXPECT_EQ(cursor != nullptr, each.loads) << each.name;
        if (cursor) {
            EXPECT_TRUE(DestroyCursor(cursor));
            EXPECT_FALSE(DestroyCursor(cursor)); // a file's cursor is really gone
        }
        EXPECT_TRUE(DeleteFileA(path.c_str()));
        EXPECT_NE(access(path.c_str(), F_OK), 0) << each.name; // the file is gone
        EXPECT_FALSE(DeleteFileA(path.c_str()));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(LoadCursorFromFileA("/nonexistent/cursor.cur"), nullptr);
}

TEST_F(Cursors, CursorAndIconFilesAreReadOnlyFromBoundedRegularFiles) {
    // Each would block the reader for ever (a pipe without a writer), read without end (a
    // device) or read a file far larger than any cursor.
    char folder[260];
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    // The process id keeps test runs at the same time from using the same pipe name.
    const std::string pipe = std::string(folder) + "/cursor-pipe-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::vector<unsigned char> huge = CursorFile();
    // Grown to 5 MiB behind a valid cursor, so its size and not its contents must be the reason
    // for the refusal.
    huge.resize(std::size_t{5} << 20);
    const std::string large = TemporaryFile(huge);
    for (const std::string& path : {pipe, std::string("/dev/zero"), large}) {
        EXPECT_EQ(LoadCursorFromFileA(path.c_str()), nullptr) << path;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << path;
        EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr)
            << path;
    }
    for (const std::string& path : {pipe, std::string("/dev/zero")}) {
        HICON icon = nullptr;
        EXPECT_EQ(PrivateExtractIconsA(path.c_str(), 0, 32, 32, &icon, nullptr, 1, 0), 0u) << path;
    }
    unlink(pipe.c_str());
    unlink(large.c_str());
}

TEST_F(Cursors, PathsNeverOverrunTheCallersBuffer) {
    char full[4096];
    const DWORD length = GetModuleFileNameA(nullptr, full, sizeof full);
    ASSERT_GT(length, 1u);
    ASSERT_EQ(std::strlen(full), length);
    EXPECT_EQ(full[0], '/');
    // The sizes leave room for the terminator alone, for one character, for all but the last
    // character, and for the exact path with its terminator. Only the last returns the length; the
    // others return the size passed in.
    for (DWORD size : {DWORD{1}, DWORD{2}, length, length + 1}) {
        // The 8 extra bytes lie beyond the size the call is told, so the first of them,
        // buffer[size], shows a write past the end.
        std::vector<char> buffer(size + 8, '#');
        const DWORD copied = GetModuleFileNameA(nullptr, buffer.data(), size);
        const std::size_t written = std::strlen(buffer.data());
        EXPECT_LT(written, size) << size;
        EXPECT_EQ(std::string(buffer.data()), std::string(full, written)) << size;
        EXPECT_EQ(buffer[size], '#') << size;                     // nothing past the buffer
        EXPECT_EQ(copied, size > length ? length : size) << size; // a cut answers the size
    }
    // A made-up module handle gives 0 rather than the program's own path.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HINSTANCE>(1), full, sizeof full), 0u);

    char folder[260];
    const DWORD folderLength = GetTempPathA(sizeof folder, folder);
    ASSERT_GT(folderLength, 0u);
    EXPECT_EQ(folder[folderLength - 1], '/');
    // A successful call returns the length without the terminator, but a buffer that is too small
    // gets the size including it, hence the + 1.
    EXPECT_EQ(GetTempPathA(1, folder), folderLength + 1); // too small: the size it needs
}

TEST_F(Cursors, MovingOverAWindowSetsItsClassCursor) {
    // The static makes the registration happen once in the process, as registering the same class
    // name again would fail.
    static const ATOM registered = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.hCursor = LoadCursorA(nullptr, IDC_HAND);
        windowClass.lpszClassName = "Tovik.HandCursor";
        return RegisterClassExA(&windowClass);
    }();
    ASSERT_NE(registered, 0);
    const HWND hwnd = CreateWindowExA(0, "Tovik.HandCursor", "", WS_POPUP | WS_VISIBLE, 0, 0, 100,
                                      100, nullptr, nullptr, nullptr, nullptr);
    // Starting from the arrow, the hand can only come from the move to (50, 50), which lies inside
    // the 100 by 100 window.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    driver.MoveToScreen({50, 50});
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    POINT point{};
    EXPECT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 50);
    EXPECT_EQ(point.y, 50);
    DestroyWindow(hwnd);
}
