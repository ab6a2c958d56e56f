#pragma once

namespace Tovik::GUI::Keys {

// The framework's key codes; skins name them "character", "Enter", "Space", "Tab", "Esc",
// "Shift", "Alt", "Cmd", "Ctrl", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PgUp",
// "PgDn", "Insert", "Delete", "Backspace", "F1" to "F20" and "unknown".
enum EVirtualKey : int {
    kCharacter = 0,
    kEnter = 1,
    kSpace = 2,
    kTab = 3,
    kEscape = 4,
    kShift = 5,
    kAlt = 6,
    kCmd = 7,
    kCtrl = 8,
    kArrowUp = 9,
    kArrowDown = 10,
    kArrowLeft = 11,
    kArrowRight = 12,
    kPageUp = 13,
    kPageDown = 14,
    kInsert = 15,
    kDelete = 16,
    kBackspace = 17,
    kF1 = 18,
    kF20 = 37,
    kUnknown = 38,
};

} // namespace Tovik::GUI::Keys
