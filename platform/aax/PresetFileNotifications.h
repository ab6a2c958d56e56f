#pragma once

#include "aax/Types.h"

#include <cstdint>
#include <cstring>

// Notifications by which a host asks an effect to load or save one of its own preset files, the
// way the effect's preset menu does (a load keeps the parameters the effect locks against
// presets; a save writes the effect's preset document). The data is the file's path with its
// terminating zero, the size counting the terminator.
//
// The effect answers AAX_SUCCESS when it loaded or saved the file, AAX_ERROR_INVALID_ARGUMENT when
// the path is malformed, the file is not a preset the effect reads, or it cannot be written.
// Host's main thread.
inline constexpr AAX_CTypeID kLoadPresetFileNotification = AAX_FourCC("TVpl");
inline constexpr AAX_CTypeID kSavePresetFileNotification = AAX_FourCC("TVps");

// The path the notification carries, or null when the data is not one zero-terminated text.
inline const char* PresetFilePathOf(const void* data, std::uint32_t size) {
    const char* text = static_cast<const char*>(data);
    if (!text || size < 2 || text[size - 1] != '\0' || std::strlen(text) != size - 1)
        return nullptr;
    return text;
}
