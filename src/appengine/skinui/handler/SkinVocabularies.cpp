/*
 * Three lookup tables translate the names a skin uses into the numbers the toolkit takes, and key
 * codes back into names. The cursor and key tables are indexed by position, so their order is part
 * of the data, while the blend table stores its numbers. GetCursorAttribute builds on the first
 * table: a path holding "system::" becomes a standard cursor, and other paths go to the resources
 * manager. It returns null for no cursor.
 */
#include "appengine/skinui/handler/SkinVocabularies.h"

#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "core/log/MessageLog.h"
#include "graphics/widgets/ResourcesManager.h"
#include "gui/input/Events.h"
#include "gui/windows/Cursor.h"

#include <cstring>
#include <memory>
#include <string>

namespace Tovik::AppEngine {

namespace {

constexpr const char* kCursorNames[] = {
    "normal", "hand",         "cross",         "wait", "up",      "size",  "size_h",
    "size_v", "size_up_left", "size_up_right", "no",   "working", "Ibeam", "open_hand"};
// Guards the count and not the order: two swapped names still compile but select each other's
// cursor.
static_assert(std::size(kCursorNames) == GUI::kStandardCursorCount);

// The number is stored because positions would drift at the gap: "multiply" is entry 13 but
// operator 14.
struct SBlendMode {
    const char* name;
    int mode;
};

// No name selects 13 (saturate).
constexpr SBlendMode kBlendModes[] = {
    {"clear", 0},       {"src", 1},         {"src_over", 2},     {"src_in", 3},
    {"src_out", 4},     {"src_atop", 5},    {"dst", 6},          {"dst_over", 7},
    {"dst_in", 8},      {"dst_out", 9},     {"dst_atop", 10},    {"xor", 11},
    {"plus", 12},       {"multiply", 14},   {"screen", 15},      {"overlay", 16},
    {"darken", 17},     {"lighten", 18},    {"color_dodge", 19}, {"color_burn", 20},
    {"hard_light", 21}, {"soft_light", 22}, {"difference", 23},  {"exclusion", 24},
    {"hue", 25},        {"saturation", 26}, {"color", 27},       {"value", 28}};

constexpr const char* kKeyNames[] = {
    "",       "Enter",     "Space",     "Tab",       "Esc",        "Shift", "Alt",  "Cmd",
    "Ctrl",   "ArrowUp",   "ArrowDown", "ArrowLeft", "ArrowRight", "PgUp",  "PgDn", "Insert",
    "Delete", "Backspace", "F1",        "F2",        "F3",         "F4",    "F5",   "F6",
    "F7",     "F8",        "F9",        "F10",       "F11",        "F12",   "F13",  "F14",
    "F15",    "F16",       "F17",       "F18",       "F19",        "F20"};
// Keeps every code below kUnknown inside the table, which GetKeyCodeName relies on when it
// indexes.
static_assert(std::size(kKeyNames) == GUI::Keys::kUnknown);

constexpr const char* kSystemCursorPrefix = "system::";

} // namespace

// Must follow the order of kKeyNames by hand, with "character" at 0 and "unknown" added at the
// end.
const char* const kKeyCodeValueTexts =
    "character;Enter;Space;Tab;Esc;Shift;Alt;Cmd;Ctrl;ArrowUp;ArrowDown;ArrowLeft;ArrowRight;"
    "PgUp;PgDn;Insert;Delete;Backspace;F1;F2;F3;F4;F5;F6;F7;F8;F9;F10;F11;F12;F13;F14;F15;F16;"
    "F17;F18;F19;F20;unknown";

int GetStandardCursorKind(const char* name) {
    // A null name fails the loop condition at once and yields -1.
    for (int kind = 0; name && kind < GUI::kStandardCursorCount; ++kind)
        if (std::strcmp(name, kCursorNames[kind]) == 0)
            return kind;
    return -1;
}

int GetBlendModeFromName(const char* name) {
    for (const SBlendMode& entry : kBlendModes)
        if (name && std::strcmp(name, entry.name) == 0)
            return entry.mode;
    return 2;
}

const char* GetKeyCodeName(int code) {
    return code > 0 && code < GUI::Keys::kUnknown ? kKeyNames[code] : "";
}

const char* GetKeyName(const GUI::IKeyEvent& event) {
    if (event.GetKey() == GUI::Keys::kCharacter) {
        const char* text = event.GetText();
        return text ? text : "";
    }
    return GetKeyCodeName(event.GetKey());
}

// The caller owns the returned cursor.
GUI::CCursor* CSkinUIElementsHandler::GetCursorAttribute(const Attributes& attributes) {
    if (const char* text = attributes.GetAttribute("cursor"); !text || !*text)
        return nullptr;
    std::unique_ptr<char[]> path(
        m_parser->GetPathAttributeWithSuffix(attributes, "cursor", "", nullptr));
    // A path that resolves to nothing ends here without a warning.
    if (!path || !path[0])
        return nullptr;
    // The path may carry the document's folder in front of the prefix.
    if (const char* system = std::strstr(path.get(), kSystemCursorPrefix)) {
        // Points into path, so it is valid only while path lives; "skins/system::hand" gives
        // "hand".
        const char* name = system + std::strlen(kSystemCursorPrefix);
        const int kind = GetStandardCursorKind(name);
        if (kind >= 0)
            return GUI::CCursor::CreateStandard(kind);
        LogWarning(
            ("'" + std::string(name) + "': unknown system cursor. Using default cursor instead.")
                .c_str());
        // An unknown system name is not tried as a file.
        return nullptr;
    }
    // Without a resources manager the load counts as failed and is logged below.
    GUI::CCursor* cursor = m_resources ? m_resources->LoadCursor(path.get()) : nullptr;
    if (!cursor)
        LogWarning(("'" + std::string(path.get()) +
                    "': could not load cursor. Using default cursor instead.")
                       .c_str());
    return cursor;
}

} // namespace Tovik::AppEngine
