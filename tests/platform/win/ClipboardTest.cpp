#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "system/SystemClipboard.h"
#include "win/Clipboard.h"
#include "win/Errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using namespace Tovik::Platform::Win;
using Tovik::Platform::CSystemClipboard;

namespace {

HGLOBAL MakeBlock(const std::string& bytes, UINT flags = GMEM_MOVEABLE) {
    HGLOBAL block = GlobalAlloc(flags, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// What the process clipboard holds for a format, read as the framework reads it.
std::string ClipboardBytes(unsigned format) {
    static const char reader = 0;
    CSystemClipboard& clipboard = CSystemClipboard::Instance();
    std::string bytes;
    if (!clipboard.Open(&reader))
        return "<busy>";
    if (const std::vector<std::uint8_t>* data = clipboard.GetData(&reader, format))
        bytes.assign(data->begin(), data->end());
    else
        bytes = "<none>";
    clipboard.Close(&reader);
    return bytes;
}

} // namespace

using Clipboard = CWindowSystemTest;

TEST_F(Clipboard, RoundTripsThroughTheProcessClipboardWithFrameworkFormatNumbers) {
    const UINT format = RegisterClipboardFormatW(u"Tovik test \u00e9 format");
    ASSERT_GE(format, 0xC000u);
    // One registration, the process clipboard's: every side gets the same number and name.
    EXPECT_EQ(CSystemClipboard::Instance().RegisterFormat("Tovik test \xC3\xA9 format"), format);
    EXPECT_EQ(RegisterClipboardFormatA("Tovik test \xC3\xA9 format"), format);
    std::string name;
    EXPECT_TRUE(CSystemClipboard::Instance().GetFormatName(format, name));
    EXPECT_EQ(name, "Tovik test \xC3\xA9 format");
    char16_t wide[64];
    EXPECT_EQ(GetClipboardFormatNameW(format, wide, 64), 19);
    EXPECT_EQ(std::u16string(wide), u"Tovik test \u00e9 format");

    const HWND hwnd = WinTest::MakeWindow(nullptr, 0);
    ASSERT_TRUE(OpenClipboard(hwnd));
    ASSERT_TRUE(EmptyClipboard());
    const HGLOBAL block = MakeBlock(std::string("payload\0", 8));
    EXPECT_EQ(SetClipboardData(format, block), block);
    EXPECT_EQ(SetClipboardData(CF_TEXT, MakeBlock("text", GMEM_FIXED)) != nullptr, true);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(ClipboardBytes(format), std::string("payload\0", 8));
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "text");
    // The clipboard owns the block now: the caller's handle is stale and freeing it is refused.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DestroyWindow(hwnd);
}

TEST_F(Clipboard, RefusesWhatWouldCorruptTheClipboardOrLeakABlock) {
    // Without opening: the block stays the caller's.
    const HGLOBAL kept = MakeBlock("kept");
    EXPECT_EQ(SetClipboardData(CF_TEXT, kept), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GlobalSize(kept), 4u);

    ASSERT_TRUE(OpenClipboard(nullptr));
    // Another thread finds it busy and cannot close it.
    std::thread([] {
        EXPECT_FALSE(OpenClipboard(nullptr));
        EXPECT_FALSE(CloseClipboard());
    }).join();
    ASSERT_TRUE(EmptyClipboard());
    // A freed handle and a made-up one never reach the clipboard.
    const HGLOBAL freed = MakeBlock("gone");
    GlobalFree(freed);
    EXPECT_EQ(SetClipboardData(CF_TEXT, freed), nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, reinterpret_cast<HGLOBAL>(std::uintptr_t{0x123450})),
              nullptr);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr); // no delayed rendering
    // A handle handed over once cannot be handed over again.
    EXPECT_NE(SetClipboardData(CF_TEXT, kept), nullptr);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, kept), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "kept");
    EXPECT_EQ(ClipboardBytes(CF_UNICODETEXT), "<none>");
    // A window that is gone cannot open it.
    const HWND hwnd = WinTest::MakeWindow(nullptr, 0);
    DestroyWindow(hwnd);
    EXPECT_FALSE(OpenClipboard(hwnd));
}

TEST_F(Clipboard, FormatNamesAreCheckedAndCutWhole) {
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
    EXPECT_EQ(RegisterClipboardFormatA(std::string(256, 'n').c_str()), 0u);
    EXPECT_NE(RegisterClipboardFormatA(std::string(255, 'n').c_str()), 0u);
    // Malformed text would alias the name of U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(RegisterClipboardFormatW(lone), 0u);
    EXPECT_EQ(RegisterClipboardFormatA("a\xFF"), 0u);

    // Standard and unknown formats have no name.
    char narrow[8] = "x";
    EXPECT_EQ(GetClipboardFormatNameA(CF_UNICODETEXT, narrow, 8), 0);
    EXPECT_EQ(GetClipboardFormatNameA(0xFFFF, narrow, 8), 0);
    // A name that does not fit is cut before a whole character and terminated.
    const UINT format = RegisterClipboardFormatA("ab\xF0\x9F\x8E\xB5");
    EXPECT_EQ(GetClipboardFormatNameA(format, narrow, 5), 2);
    EXPECT_STREQ(narrow, "ab");
    char16_t wide[4];
    EXPECT_EQ(GetClipboardFormatNameW(format, wide, 4), 2);
    EXPECT_EQ(std::u16string(wide), u"ab");
    EXPECT_EQ(GetClipboardFormatNameW(format, wide, 0), 0);
}

TEST(GlobalMemory, MovableBlocksCountLocksAndFixedBlocksAreTheirAddress) {
    const HGLOBAL movable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    ASSERT_NE(movable, nullptr);
    EXPECT_EQ(GlobalSize(movable), 16u);
    auto* data = static_cast<unsigned char*>(GlobalLock(movable));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[15], 0);
    EXPECT_EQ(GlobalLock(movable), data); // a second lock
    EXPECT_TRUE(GlobalUnlock(movable));   // still locked once
    EXPECT_FALSE(GlobalUnlock(movable));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(movable)); // not locked any more
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(movable), nullptr);

    const HGLOBAL fixed = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, 8);
    EXPECT_EQ(LocalLock(fixed), static_cast<void*>(fixed));
    EXPECT_TRUE(LocalUnlock(fixed));
    EXPECT_TRUE(LocalUnlock(fixed)); // fixed blocks keep no count
    EXPECT_EQ(LocalFree(fixed), nullptr);

    // An empty movable block has nothing to lock.
    const HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(GlobalMemory, StaleAndMadeUpHandlesAreRefused) {
    const HGLOBAL movable = GlobalAlloc(GMEM_MOVEABLE, 4);
    GlobalFree(movable);
    const HGLOBAL madeUp = reinterpret_cast<HGLOBAL>(std::uintptr_t{0x5000});
    for (HGLOBAL handle : {movable, madeUp}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(GlobalUnlock(handle));
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalFree(handle), handle); // a second free is refused, not done twice
    }
    // A movable handle never comes back for a new block.
    const HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_NE(next, movable);
    GlobalFree(next);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, TaskMemoryGrowsFromNothingAndShrinksToNothing) {
    auto* block = static_cast<char*>(CoTaskMemRealloc(nullptr, 4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 4), "abcd");
    EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr); // freed
    CoTaskMemFree(nullptr);
}
