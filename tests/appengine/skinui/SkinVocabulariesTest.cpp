/*
 * Checks how words in a skin and key events become the values the other side works with: blend
 * mode names become numbers, key events become names, cursor texts become cursors. The first two
 * are plain functions and need no skin. Cursors go through the elements handler, which looks for
 * files from the parser's current directory and logs a warning when it cannot provide one, so
 * those tests use a handler fixture and read its log.
 */
#include "appengine/skinui/handler/SkinVocabularies.h"

#include "HandlerFixture.h"
#include "graphics/widgets/ResourcesManager.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/Cursor.h"
#include "win/Input.h"
#include "win/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using SkinUITest::Attrs;

namespace W = Tovik::Platform::Win;
using Tovik::AppEngine::GetBlendModeFromName;
using Tovik::AppEngine::GetKeyName;
using Tovik::GUI::CCursor;

// Names must match exactly: "PLUS" in capitals and "src_over " with a trailing space both fall
// back to 2, as do empty and null names.
TEST(SkinVocabularies, BlendModesFollowCairosOperatorsAndAnythingElseIsSourceOver) {
    const std::pair<const char*, int> cases[] = {
        {"clear", 0},     {"src_over", 2}, {"xor", 11},      {"plus", 12},
        {"multiply", 14}, {"value", 28},   {"PLUS", 2},      {"saturate", 2},
        {"add", 2},       {"", 2},         {"src_over ", 2}, {"difference", 23}};
    for (const auto& [name, mode] : cases)
        EXPECT_EQ(GetBlendModeFromName(name), mode) << name;
    EXPECT_EQ(GetBlendModeFromName(nullptr), 2);
}

TEST(SkinVocabularies, KeyNamesOfNamedKeysCharactersAndOthers) {
    const auto keyDown = [](W::WPARAM key) {
        const Tovik::GUI::CWin32NativeEvent native(nullptr, W::WM_KEYDOWN, key, 1);
        return std::string(GetKeyName(Tovik::GUI::CWin32KeyEvent(native)));
    };
    EXPECT_EQ(keyDown(W::VK_RETURN), "Enter");
    EXPECT_EQ(keyDown(0x5B), "Cmd"); // left Windows key
    EXPECT_EQ(keyDown(0x5C), "Cmd"); // right Windows key
    // The codes of the function keys follow one another, so F1 + 19 is F20.
    EXPECT_EQ(keyDown(W::VK_F1 + 19), "F20");
    // Keys without a name give an empty string, not null.
    EXPECT_EQ(keyDown(W::VK_HOME), "");
    EXPECT_EQ(keyDown(W::VK_END), "");

    // A typed character is named by its whole text, also beyond ASCII.
    const auto typed = [](W::WPARAM unit) {
        // WM_CHAR carries a UTF-16 unit while the name is UTF-8: 0xE9 becomes two bytes, 0x20AC
        // three.
        const Tovik::GUI::CWin32NativeEvent native(nullptr, W::WM_CHAR, unit, 1);
        return std::string(GetKeyName(Tovik::GUI::CWin32KeyEvent(native)));
    };
    EXPECT_EQ(typed('a'), "a");
    EXPECT_EQ(typed(0xE9), "\xC3\xA9");
    EXPECT_EQ(typed(0x20AC), "\xE2\x82\xAC");
}

class CursorAttribute : public SkinUITest::CHandlerFixture {
protected:
    CursorAttribute()
        : CHandlerFixture(&resources) {
        parser.SetCurrentDirectory("/skins/my.skins");
    }
    std::unique_ptr<CCursor> Cursor(const char* text) {
        // The caller owns the cursor; null means that the widget keeps the one it has.
        return std::unique_ptr<CCursor>(handler->GetCursorAttribute(Attrs({{"cursor", text}})));
    }
    Tovik::GUI::CResourcesManager resources;
};

TEST_F(CursorAttribute, SystemNamesSelectStandardCursorsAndUnknownNamesWarn) {
    const std::pair<const char*, int> known[] = {
        {"system::hand", 1}, {"system::Ibeam", 12}, {"system::open_hand", 13}};
    for (const auto& [text, kind] : known) {
        const auto cursor = Cursor(text);
        ASSERT_NE(cursor, nullptr) << text;
        EXPECT_EQ(cursor->GetNativeCursor(), Tovik::GUI::GetStandardCursorHandle(kind)) << text;
    }
    EXPECT_TRUE(Messages(1).empty());

    // System names are case-sensitive, and the warning quotes the name without its "system::"
    // prefix, so a bare prefix is reported as ''.
    EXPECT_EQ(Cursor("system::Hand"), nullptr);
    EXPECT_EQ(Cursor("system::"), nullptr);
    EXPECT_EQ(Messages(1), (std::vector<std::string>{
                               "'Hand': unknown system cursor. Using default cursor instead.",
                               "'': unknown system cursor. Using default cursor instead."}));

    // Absent or empty: the widget keeps its cursor, nothing is said.
    log.Clear();
    EXPECT_EQ(Cursor(""), nullptr);
    EXPECT_EQ(handler->GetCursorAttribute(Attrs({})), nullptr);
    EXPECT_EQ(log.GetMessagesCount(), 0u);
}

TEST_F(CursorAttribute, CursorFilesLoadRelativeToTheSkinAndMissingOnesWarn) {
    const auto folder = std::filesystem::temp_directory_path() / "tovik-skinui-cursors";
    std::filesystem::create_directories(folder);
    const auto file = Tovik::GUI::MakeOpenHandCursorFile();
    std::ofstream(folder / "grab.cur", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    // Replaces the directory set by the fixture, so that the bare file names below are found in
    // this folder.
    parser.SetCurrentDirectory(folder.c_str());

    EXPECT_NE(Cursor("grab.cur"), nullptr);
    EXPECT_EQ(Cursor("missing.cur"), nullptr);
    // The warning gives the full path that was tried, not the text of the attribute.
    const std::string missing = (folder / "missing.cur").string();
    EXPECT_EQ(Messages(1), (std::vector<std::string>{"'" + missing +
                                                     "': could not load cursor. Using default "
                                                     "cursor instead."}));
    std::filesystem::remove_all(folder);
}

} // namespace
