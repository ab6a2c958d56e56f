#pragma once

// What the tests and the VST2-shaped test plug-ins share: the control function that every test
// plug-in library exports for the tests (the host code never calls it), the calls it logs, and
// the window functions that the gain plug-in's editor paints its child window with. The plug-ins
// link no framework library (a second copy would hold a second window system), so the test hands
// them the window system's functions through this table.

#include "vst/Vst2.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tovik::Testing::Vst2 {

struct SWindowFunctions {
    decltype(&Platform::Win::RegisterClassExA) registerClassExA = nullptr;
    decltype(&Platform::Win::UnregisterClassA) unregisterClassA = nullptr;
    decltype(&Platform::Win::CreateWindowExW) createWindowExW = nullptr;
    decltype(&Platform::Win::DestroyWindow) destroyWindow = nullptr;
    decltype(&Platform::Win::DefWindowProcW) defWindowProcW = nullptr;
    decltype(&Platform::Win::SetWindowLongPtrW) setWindowLongPtrW = nullptr;
    decltype(&Platform::Win::GetWindowLongPtrW) getWindowLongPtrW = nullptr;
    decltype(&Platform::Win::SetWindowPos) setWindowPos = nullptr;
    decltype(&Platform::Win::BeginPaint) beginPaint = nullptr;
    decltype(&Platform::Win::EndPaint) endPaint = nullptr;
    decltype(&Platform::Win::FillRect) fillRect = nullptr;
    decltype(&Platform::Win::CreateSolidBrush) createSolidBrush = nullptr;
    decltype(&Platform::Win::DeleteObject) deleteObject = nullptr;
};

// The table filled with the window system's own functions (the test side, which links them).
inline SWindowFunctions WindowSystemFunctions() {
    namespace Win = Platform::Win;
    return {&Win::RegisterClassExA,  &Win::UnregisterClassA, &Win::CreateWindowExW,
            &Win::DestroyWindow,     &Win::DefWindowProcW,   &Win::SetWindowLongPtrW,
            &Win::GetWindowLongPtrW, &Win::SetWindowPos,     &Win::BeginPaint,
            &Win::EndPaint,          &Win::FillRect,         &Win::CreateSolidBrush,
            &Win::DeleteObject};
}

// The colour the gain plug-in's editor fills its window with (red in the low byte).
inline constexpr Platform::Win::COLORREF kEditorColour = 0x00C08020;

// Commands of the control function (effect, command, index, value, ptr) -> answer.
enum EControl : VstInt32 {
    // ptr: const SWindowFunctions*, copied; the library's editors use it from then on (the effect
    // may be null). Null forgets it.
    kControlWindowFunctions = 1,
    kControlLatency = 2,       // value: AEffect::initialDelay from now on
    kControlTailAnswer = 3,    // value: the answer to effGetTailSize
    kControlCanDo = 4,         // ptr: the text; value: the answer to effCanDo with that text
    kControlEditorRect = 5,    // ptr: const ERect*, the rectangle effEditGetRect hands out
    kControlParameterName = 6, // index: parameter; ptr: the name effGetParamName gives
    // ptr: const VstEvents*, sent to the host (audioMasterProcessEvents) at once on this thread;
    // the answer is the host's.
    kControlSendMidi = 7,
    // The same from a thread of the plug-in's own, joined before the control function returns
    // (call it between blocks).
    kControlSendMidiFromThread = 8,
    // index: width, value: height: the editor asks the host for that size
    // (audioMasterSizeWindow) and resizes its window; the answer is the host's.
    kControlResizeEditor = 9,
    kControlTakeLog = 10,        // ptr: std::vector<SCall>* receiving the calls so far; log emptied
    kControlEditorWindow = 11,   // answer: the editor's window (an HWND), 0 when closed
    kControlParameterLabel = 12, // index: parameter; ptr: the label effGetParamLabel gives
    kControlParameterDisplay = 13, // index: parameter; ptr: the text effGetParamDisplay gives
                                   // ("" restores the value's own text)
    // value: the answer to the display extension's calls (effVendorSpecific with index
    // effGetParamDisplay: the text "V" and opt x 10; with effString2Parameter: the number read
    // from the buffer / 10 written back); 0 leaves the buffer alone.
    kControlExtensionAnswer = 14,
    kControlPins = 15, // index: AEffect::numInputs, value: AEffect::numOutputs from now on
    // index: a parameter whose automation (audioMasterAutomate with its value) and gesture the
    // plug-in reports from inside every processReplacing; -1 stops.
    kControlAutomateInProcess = 16,
    // ptr: const VstEvents*, kept (not copied) and sent to the host from inside every
    // processReplacing; null stops.
    kControlSendMidiInProcess = 17,
    // value 1: nothing is logged from now on (a logged call allocates), 0 logs again.
    kControlQuiet = 18,
    // value 1: effString2Parameter reads nothing, answers 0 and scribbles on the text it was
    // given (some plug-ins write into it), 0 reads texts again.
    kControlRefuseTexts = 19,
    // value: from now on effGetChunk hands out no block and answers value (a refusal); 0 gives
    // the real chunk again (plug-ins with chunks).
    kControlRefuseChunk = 20,
    // index: 0 numInputs, 1 numOutputs, 2 numParams, 3 numPrograms; value: what that count of
    // the next effect the gain library hands out is (the effect may be null; the override is
    // used once).
    kControlNextCount = 21,
    // index: 0 the effect's name, 1 its vendor, 2 its product; ptr: the text the next effect the
    // library hands out gives. An identity text fills its whole buffer (32 bytes for the name, 64
    // for the others) without a terminating zero when it is that long or longer, as some plug-ins
    // do.
    kControlNextIdentity = 22,
    // index: 0 processReplacing, 1 getParameter, 2 setParameter: the next effect the library
    // hands out has that function null (used once).
    kControlNextNullFunction = 23,
    // index: 0 numInputs, 1 numOutputs, 2 numParams, 3 numPrograms; value: that count of this
    // effect from now on.
    kControlSetCount = 24,
    // index: 0 processReplacing, 1 getParameter, 2 setParameter; value 1: this effect has that
    // function null from now on, 0: it has it again.
    kControlClearFunction = 25,
    // value 1: the next effect the library hands out applies the kControlNextCount and
    // kControlNextNullFunction overrides when it receives effOpen, not as it is handed out.
    kControlNextAtOpen = 26,
    // index 0: the next call of the entry point throws; 1: the next effect the library hands
    // out throws from effOpen; 2: it throws from every effGetVendorString (asked once it is
    // open, as its adapter is made).
    kControlNextThrow = 27,
    // index: a dispatcher opcode or an ECall; value 1: every such call throws from now on (an
    // effClose once the effect is deleted), 0: it no longer does.
    kControlThrowOn = 28,
    // answer: how many calls of the library's effects threw since the last count (the effect may
    // be null, or gone)
    kControlThrownCount = 29,
    // index: a dispatcher opcode; value: 0 processReplacing, 1 getParameter, 2 setParameter:
    // the effect clears that function inside the next call of the opcode (as it returns); -1
    // in value forgets it.
    kControlClearInCall = 30,
    // value: a host opcode. The next effect of the library that receives effClose leaves a
    // thread of its own behind that, once kControlReleaseLateCall lets it, calls the host back
    // with that opcode and the effect it closed, freed by then (a plug-in whose thread outlives
    // its closing). The effect may be null.
    kControlCallBackAfterClose = 31,
    // Lets that thread call and joins it. Answer: the host's answer (-1 without such a thread).
    kControlReleaseLateCall = 32,
    // index: a parameter; value 1: a thread of the effect's own reports begin edit, automate (the
    // value alternating between 0.25 and 0.75) and end edit of it without pause, until value 0
    // stops and joins it (so does closing the effect); value 2 leaves it running. Answer: the
    // gestures it reported so far (1 when it starts).
    kControlFloodGestures = 33,
};

// Entries of the log besides the dispatcher opcodes.
enum ECall : VstInt32 {
    kCallSetParameter = -1,     // index, opt: the value
    kCallProcessReplacing = -2, // value: the sample count; index and time: the host's answers
                                // to audioMasterGetCurrentProcessLevel and audioMasterGetTime
                                // during the block
    kCallEditorPaint = -3,      // the editor's window painted
    kCallGetParameter = -4,     // never logged; kControlThrowOn makes it throw
};
inline constexpr VstInt32 kFirstCall = -4;  // the lowest ECall
inline constexpr VstInt32 kLastOpcode = 63; // the highest opcode kControlThrowOn takes

struct SEvent {
    VstInt32 type = 0;
    VstInt32 deltaFrames = 0;
    std::vector<unsigned char> bytes; // midiData[0..3], or the whole system-exclusive dump
};

// One call the plug-in received.
struct SCall {
    VstInt32 opcode = 0; // a dispatcher opcode or an ECall
    VstInt32 index = 0;
    VstIntPtr value = 0;
    float opt = 0.0f;
    // Text passed in: program name, effCanDo, effString2Parameter and effSetChunk's block.
    std::string text;
    // effSetSpeakerArrangement: input type, input channels, output type, output channels.
    std::vector<VstInt32> arrangement;
    bool hasTime = false;
    VstTimeInfo time{};
    std::vector<SEvent> events; // effProcessEvents
};

using ControlProc = VstIntPtr (*)(AEffect* effect, VstInt32 command, VstInt32 index,
                                  VstIntPtr value, void* ptr);
inline constexpr char kControlProcName[] = "TovikVst2TestControl";

// The calls the effect received since the last take (kControlTakeLog).
inline std::vector<SCall> TakeCallLog(ControlProc control, AEffect* effect) {
    std::vector<SCall> log;
    control(effect, kControlTakeLog, 0, 0, &log);
    return log;
}

// The test plug-ins' identifiers (AEffect::uniqueID).
constexpr VstInt32 FourCharId(const char (&text)[5]) {
    return static_cast<VstInt32>(
        (static_cast<std::uint32_t>(text[0]) << 24) | (static_cast<std::uint32_t>(text[1]) << 16) |
        (static_cast<std::uint32_t>(text[2]) << 8) | static_cast<std::uint32_t>(text[3]));
}
inline constexpr VstInt32 kGainId = FourCharId("TvGn");
inline constexpr VstInt32 kSynthId = FourCharId("TvSy");
inline constexpr VstInt32 kShellFirstId = FourCharId("TvS1");
inline constexpr VstInt32 kShellSecondId = FourCharId("TvS2");
inline constexpr VstInt32 kMainOnlyId = FourCharId("TvMn");

} // namespace Tovik::Testing::Vst2
