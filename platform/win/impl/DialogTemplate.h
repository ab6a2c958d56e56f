#pragma once

// In-memory dialog templates (DLGTEMPLATE and its items), read field by field within a bound.

#include "win/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::Platform::Win::Impl {

// A name or an ordinal, as templates store classes, menus and item texts.
struct SNameOrOrdinal {
    std::u16string name;
    WORD ordinal = 0; // nonzero: the ordinal form
};

struct SDialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    SNameOrOrdinal windowClass;
    SNameOrOrdinal text;
    std::vector<std::uint8_t> creationData; // with its size word; empty when none
};

struct SDialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    SNameOrOrdinal menu;
    SNameOrOrdinal windowClass;
    std::u16string caption;
    bool hasFont = false;
    WORD pointSize = 0;
    std::u16string fontName;
    std::vector<SDialogItemTemplate> items;
};

// Reads a template of size bytes at bytes; address is where it lies in memory, from which item
// alignment (to 4 bytes) is counted. Null when any part does not fit or the extended form is met.
std::optional<SDialogTemplate> ParseDialogTemplate(const std::uint8_t* bytes, std::size_t size,
                                                   std::uintptr_t address);

} // namespace Tovik::Platform::Win::Impl
