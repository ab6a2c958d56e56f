/*
 * Checks small window helpers: key code translation by table, then widget pointers, styles and
 * UTF-8 texts on real test windows. The pointer test follows the memory block behind a window
 * property through setting, replacing and clearing, and looks at the block itself to see that it
 * is freed.
 */
#include "gui/windows/WindowFunctions.h"

#include "GuiTestSupport.h"
#include "core/CharString.h"
#include "win/Clipboard.h"
#include "win/Input.h"

#include <gtest/gtest.h>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;

// Codes 112 to 131 are F1 to F20, so 111 and 132 test both sides of that range. 0x10009 has the
// code of Tab in its low 16 bits and must not be cut down to it.
TEST(VirtualKeyToKey, MapsTheNamedKeysAndCallsTheRestUnknown) {
    const std::pair<unsigned, Keys::EVirtualKey> cases[] = {
        {8, Keys::kBackspace},   {9, Keys::kTab},        {13, Keys::kEnter},
        {16, Keys::kShift},      {17, Keys::kCtrl},      {18, Keys::kAlt},
        {27, Keys::kEscape},     {32, Keys::kSpace},     {33, Keys::kPageUp},
        {34, Keys::kPageDown},   {37, Keys::kArrowLeft}, {38, Keys::kArrowUp},
        {39, Keys::kArrowRight}, {40, Keys::kArrowDown}, {45, Keys::kInsert},
        {46, Keys::kDelete},     {91, Keys::kCmd},       {92, Keys::kCmd},
        {112, Keys::kF1},        {131, Keys::kF20},      {120, static_cast<Keys::EVirtualKey>(26)},
        {36, Keys::kUnknown},    {65, Keys::kUnknown},   {111, Keys::kUnknown},
        {132, Keys::kUnknown},   {0, Keys::kUnknown},    {0x10009, Keys::kUnknown},
    };
    for (const auto& [vk, key] : cases)
        EXPECT_EQ(VirtualKeyToKey(vk), key) << vk;
}

// Index 2 lies between valid ones and has no key; like -1 it gives 0.
TEST(GetModifierVirtualKey, AltShiftAndCtrlOnly) {
    EXPECT_EQ(GetModifierVirtualKey(0), Win::VK_MENU);
    EXPECT_EQ(GetModifierVirtualKey(1), Win::VK_SHIFT);
    EXPECT_EQ(GetModifierVirtualKey(2), 0);
    EXPECT_EQ(GetModifierVirtualKey(3), Win::VK_CONTROL);
    EXPECT_EQ(GetModifierVirtualKey(-1), 0);
}

using WindowFunctions = CFixture;

TEST_F(WindowFunctions, KeepsAWidgetPointerInAProperty) {
    const Win::HWND hwnd = CreateTestWindow(Win::WS_POPUP, 0, 0, 10, 10);
    const Win::ATOM atom = Win::GlobalAddAtomA("TovikWindowFunctionsTest::Ptr");
    int first = 0, second = 0;
    EXPECT_EQ(GetWidgetFromWindowProperty(hwnd, atom), nullptr);
    ASSERT_TRUE(SetWidgetWindowProperty(hwnd, atom, &first));
    EXPECT_EQ(GetWidgetFromWindowProperty(hwnd, atom), &first);
    // Replacing frees the earlier block: it is no live block any more.
    const Win::HANDLE firstBlock = Win::GetPropA(hwnd, Win::MakeIntAtom(atom));
    ASSERT_TRUE(SetWidgetWindowProperty(hwnd, atom, &second));
    EXPECT_EQ(GetWidgetFromWindowProperty(hwnd, atom), &second);
    // GlobalSize gives 0 for a handle that is no longer a block, which proves that the earlier one
    // was freed. This is why its handle was read before the replacement.
    EXPECT_EQ(Win::GlobalSize(static_cast<Win::HGLOBAL>(firstBlock)), 0u);
    const Win::HANDLE secondBlock = Win::GetPropA(hwnd, Win::MakeIntAtom(atom));
    // The property holds a block with room for exactly one pointer, not the pointer itself.
    EXPECT_EQ(Win::GlobalSize(static_cast<Win::HGLOBAL>(secondBlock)), sizeof(void*));

    // Setting null removes the property and frees its block.
    EXPECT_TRUE(SetWidgetWindowProperty(hwnd, atom, nullptr));
    EXPECT_EQ(GetWidgetFromWindowProperty(hwnd, atom), nullptr);
    EXPECT_EQ(Win::GlobalSize(static_cast<Win::HGLOBAL>(secondBlock)), 0u);
    EXPECT_EQ(GetWidgetFromWindowProperty(nullptr, atom), nullptr);
    Win::DestroyWindow(hwnd);
    EXPECT_EQ(GetWidgetFromWindowProperty(hwnd, atom), nullptr);
    EXPECT_FALSE(SetWidgetWindowProperty(hwnd, atom, &first));
}

TEST_F(WindowFunctions, StylesAndUtf8Texts) {
    const Win::HWND top = CreateTestWindow(Win::WS_POPUP, 0, 0, 10, 10);
    const Win::HWND child = CreateTestWindow(Win::WS_CHILD | Win::WS_TABSTOP, 0, 0, 5, 5, top);
    EXPECT_FALSE(IsChildWindow(top));
    EXPECT_TRUE(IsChildWindow(child));
    EXPECT_TRUE(HasTabStopStyle(child));
    // Clearing one bit must leave the others, so the child style is checked again below.
    SetWindowStyleBits(child, Win::WS_TABSTOP, false);
    EXPECT_FALSE(HasTabStopStyle(child));
    EXPECT_TRUE(IsChildWindow(child));
    SetWindowExStyleBits(top, Win::WS_EX_LAYERED, true);
    EXPECT_EQ(Win::GetWindowLongW(top, Win::GWL_EXSTYLE) & Win::WS_EX_LAYERED, Win::WS_EX_LAYERED);

    // The last character takes four bytes in UTF-8 and two units in UTF-16, so the round trip also
    // covers surrogate pairs.
    SetWindowTextUtf8(top, "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xB8");
    Tovik::Core::CCharString text;
    GetWindowTextUtf8(top, text);
    EXPECT_STREQ(text, "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xB8");
    SetWindowTextUtf8(nullptr, "ignored");
    // A null window empties the text instead of leaving the earlier one in it.
    GetWindowTextUtf8(nullptr, text);
    EXPECT_STREQ(text, "");
    Win::DestroyWindow(top);
}

} // namespace
