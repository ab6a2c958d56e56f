#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Basic types of the host interfaces that the plug-in adapter builds on. This operating system has
// no host library of its own, so these few declarations and the classes beside them stand in for
// it: they carry only what the adapter relies on, and every call that reaches the host side can be
// recorded (see RecordingDescription.h and RecordingController.h).
//
// Everything here is plain data and free functions; usable from any thread.

// Result of every host-interface operation: 0 for success, a negative code for a failure.
using AAX_Result = std::int32_t;
// A four-character code: a 32-bit number with the first character in the highest byte.
using AAX_CTypeID = std::uint32_t;
// Text passed across the interfaces (names, identifiers, value texts).
using AAX_CString = std::string;

inline constexpr AAX_Result AAX_SUCCESS = 0;
// A missing object or a wrong size.
inline constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
// An identifier that names nothing (parameter, chunk, field).
inline constexpr AAX_Result AAX_ERROR_INVALID_ID = -20005;
// A value outside what the operation accepts.
inline constexpr AAX_Result AAX_ERROR_INVALID_ARGUMENT = -20006;
// The operation is not available (no usable I/O layout, no such curve, ...).
inline constexpr AAX_Result AAX_ERROR_UNIMPLEMENTED = -20009;

// Packs four characters with the first in the highest byte: AAX_FourCC("orvl"). Only a literal of
// exactly four characters compiles.
template <std::size_t N>
constexpr AAX_CTypeID AAX_FourCC(const char (&text)[N]) {
    static_assert(N == 5, "a four-character code has four characters");
    AAX_CTypeID code = 0;
    for (std::size_t i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<unsigned char>(text[i]);
    return code;
}

// The four characters of a code, first character first (for logs and messages).
inline std::string AAX_FourCCText(AAX_CTypeID code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((code >> (8 * (3 - i))) & 0xFF);
    return text;
}

// A view size: vertical (height) first, then horizontal (width), in pixels.
struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

// What a creation procedure registered with an effect descriptor creates.
enum AAX_EProcSelector : std::int32_t {
    AAX_eProcSelector_EffectParameters = 0,
    AAX_eProcSelector_EffectGUI = 1,
};

// Kinds of view container a host hands to an effect GUI.
enum AAX_EViewContainerType : std::int32_t {
    AAX_eViewContainer_None = 0,
    AAX_eViewContainer_NativeWindow = 3, // the handle is the host's native window
};

// Kinds of resource an effect descriptor lists.
enum AAX_EResourceType : std::int32_t {
    AAX_eResource_PageTableFile = 1,
    AAX_eResource_PageTableFolder = 2,
};

// Kinds of MIDI node a component declares.
enum AAX_EMIDINodeType : std::int32_t {
    AAX_eMIDINode_Input = 0,
    AAX_eMIDINode_Output = 1,
};
