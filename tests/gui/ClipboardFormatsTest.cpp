#include "core/clipboard/ClipboardFormats.h"

#include "win/Clipboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace Win = Tovik::Platform::Win;

// The framework's format names and the window system's clipboard functions share one
// registration, whichever side names a format first.
TEST(ClipboardFormats, OneNumberAndOneNameOnBothSides) {
    const Win::UINT fromWin32 = Win::RegisterClipboardFormatW(u"Tovik gui test \u00e9 from Win32");
    ASSERT_NE(fromWin32, 0u);
    EXPECT_EQ(Tovik::System::GetClipboardFormatId("Tovik gui test \xC3\xA9 from Win32"), fromWin32);
    char name[64];
    Tovik::System::GetClipboardFormatName(fromWin32, name, sizeof name);
    EXPECT_STREQ(name, "Tovik gui test \xC3\xA9 from Win32");

    const unsigned fromFramework = Tovik::System::GetClipboardFormatId("Tovik gui test framework");
    EXPECT_EQ(Win::RegisterClipboardFormatA("Tovik gui test framework"), fromFramework);
    char16_t wide[64];
    ASSERT_EQ(Win::GetClipboardFormatNameW(fromFramework, wide, 64), 24);
    EXPECT_EQ(std::u16string(wide), u"Tovik gui test framework");

    // The reserved names stand for standard formats, which have no registered name here.
    EXPECT_EQ(Tovik::System::GetClipboardFormatId(Tovik::System::kClipboardUnicodeTextName),
              Win::CF_UNICODETEXT);
    EXPECT_EQ(Win::GetClipboardFormatNameW(Win::CF_UNICODETEXT, wide, 64), 0);
}

} // namespace
