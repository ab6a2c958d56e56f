#pragma once

#include <cstddef>
#include <cstdint>

// The VST2-shaped plug-in interface that the VST2 back-end hosts: an entry point exported by a
// plug-in library hands the host an AEffect, the host drives it through dispatcher opcodes and
// processReplacing, and the plug-in asks the host through the host callback.
//
// This operating system has no SDK of that interface, so this header stands in for it with what
// the hosting code calls. The names are the interface's own, at global scope. Where the hosting
// code relies on a number, a bit or a size, it is pinned below with static_assert; every other
// number here is this header's own choice (marked "own numbering"). Binary compatibility holds
// only with libraries built against this header.

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

struct AEffect;

// The host's side: every query of the plug-in (opcode, index, value, ptr, opt) -> answer.
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);
// The plug-in's side.
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
// The library's entry point: the host callback in, the plug-in out (null when it cannot be made).
using VstPluginMainProc = AEffect* (*)(audioMasterCallback host);

// Exported names of the entry point: the first, else the fallback.
inline constexpr char kVstPluginMainName[] = "VSTPluginMain";
inline constexpr char kVstPluginMainFallbackName[] = "main";

// One plug-in instance. The host reads the counts, flags, latency and identity, and writes
// resvd1 and resvd2 (its own use); object is the plug-in's own and never read by the host.
struct AEffect {
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectSetParameterProc setParameter = nullptr;
    AEffectGetParameterProc getParameter = nullptr;
    AEffectProcessProc processReplacing = nullptr;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 numInputs = 0;
    VstInt32 numOutputs = 0;
    VstInt32 flags = 0;
    VstIntPtr resvd1 = 0;
    VstIntPtr resvd2 = 0;
    // Latency in samples.
    VstInt32 initialDelay = 0;
    VstInt32 uniqueID = 0;
    VstInt32 version = 0;
    void* object = nullptr;
};

// AEffect::flags
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
};
static_assert(effFlagsHasEditor == 1 && effFlagsProgramChunks == 32 && effFlagsIsSynth == 256);

// Dispatcher opcodes. Own numbering, except the display and parsing opcodes, whose numbers
// travel as the index of the display extension's effVendorSpecific call.
enum AEffectOpcodes : VstInt32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2, // value: program index
    effGetProgram = 3,
    effSetProgramName = 4,  // ptr: text
    effGetProgramName = 5,  // ptr: buffer of at least 25 bytes
    effGetParamLabel = 6,   // index: parameter; ptr: buffer
    effGetParamDisplay = 7, // index: parameter; ptr: buffer
    effGetParamName = 8,    // index: parameter; ptr: buffer
    effSetSampleRate = 9,   // opt: rate
    effSetBlockSize = 10,   // value: maximum block size
    effMainsChanged = 11,   // value: 1 resumed, 0 suspended
    effEditGetRect = 12,    // ptr: ERect** receiving the plug-in's rectangle
    effEditOpen = 13,       // ptr: the parent window handle
    effEditClose = 14,
    effEditIdle = 15,
    effIdle = 16,
    effGetChunk = 17, // index: 0 bank, 1 program; ptr: void** receiving the block; answer: size
    effSetChunk = 18, // index: 0 bank, 1 program; value: size; ptr: the block
    effProcessEvents = 19,         // ptr: VstEvents*
    effGetProgramNameIndexed = 20, // index: program; ptr: buffer
    effGetInputProperties = 21,    // index: pin; ptr: VstPinProperties*; answer non-zero: filled
    effGetOutputProperties = 22,
    effGetPlugCategory = 23,       // answer: VstPlugCategory
    effSetSpeakerArrangement = 24, // value: input VstSpeakerArrangement*; ptr: output one
    effSetBypass = 25,             // value: 1 bypassed
    effGetEffectName = 26,         // ptr: buffer
    effString2Parameter = 27,      // index: parameter; ptr: text
    effGetVendorString = 28,       // ptr: buffer
    effGetProductString = 29,      // ptr: buffer
    effVendorSpecific = 30,
    effCanDo = 31,              // ptr: text; answer 1 yes, -1 no, 0 unknown
    effGetTailSize = 32,        // answer: 0 unknown, 1 no tail, else samples
    effShellGetNextPlugin = 33, // ptr: name buffer; answer: next identifier, 0 at the end
};
static_assert(effGetParamDisplay == 7 && effString2Parameter == 27);

// The display extension (announced by effCanDo "hasCockosExtensions"): effVendorSpecific with
// index effGetParamDisplay or effString2Parameter; an answer of at least this says "handled".
inline constexpr VstIntPtr kVstExtensionHandled = 0xBEEF;
static_assert(kVstExtensionHandled == 48879);

// Host opcodes (the callback's opcode).
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0, // index: parameter; opt: normalized value
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,     // answer: the shell identifier being created
    audioMasterGetTime = 7,       // answer: VstTimeInfo* or 0
    audioMasterProcessEvents = 8, // ptr: VstEvents* sent by the plug-in
    audioMasterSizeWindow = 15,   // index: width; value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,  // ptr: buffer of 64 bytes
    audioMasterGetProductString = 33, // ptr: buffer of 64 bytes
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37, // ptr: text
    audioMasterGetLanguage = 38,
    audioMasterBeginEdit = 43, // index: parameter
    audioMasterEndEdit = 44,   // index: parameter
};
static_assert(audioMasterAutomate == 0 && audioMasterVersion == 1 && audioMasterCurrentId == 2 &&
              audioMasterGetTime == 7 && audioMasterProcessEvents == 8 &&
              audioMasterSizeWindow == 15 && audioMasterGetSampleRate == 16 &&
              audioMasterGetBlockSize == 17 && audioMasterGetCurrentProcessLevel == 23 &&
              audioMasterGetVendorString == 32 && audioMasterGetProductString == 33 &&
              audioMasterGetVendorVersion == 34 && audioMasterCanDo == 37 &&
              audioMasterGetLanguage == 38 && audioMasterBeginEdit == 43 &&
              audioMasterEndEdit == 44);

// Answers of effGetPlugCategory.
enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10, // the library offers several plug-ins (effShellGetNextPlugin)
    kPlugCategGenerator = 11,
};
static_assert(kPlugCategUnknown == 0 && kPlugCategEffect == 1 && kPlugCategSynth == 2 &&
              kPlugCategAnalysis == 3 && kPlugCategMastering == 4 && kPlugCategSpacializer == 5 &&
              kPlugCategRoomFx == 6 && kPlugSurroundFx == 7 && kPlugCategRestoration == 8 &&
              kPlugCategOfflineProcess == 9 && kPlugCategShell == 10 && kPlugCategGenerator == 11);

// Answers of audioMasterGetCurrentProcessLevel.
enum VstProcessLevels : VstInt32 {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelOffline = 4,
};
static_assert(kVstProcessLevelUnknown == 0 && kVstProcessLevelOffline == 4);

// Events ---------------------------------------------------------------------------------------

// VstEvent::type. Own numbering.
enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// The common head of every event; byteSize is the size of the whole record.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames; // sample offset in the block
    VstInt32 flags;
    char data[16];
};

// A channel message of up to three bytes (midiData[3] is 0).
struct VstMidiEvent {
    VstInt32 type; // kVstMidiType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A whole system-exclusive message, 0xF0 to 0xF7 included.
struct VstMidiSysexEvent {
    VstInt32 type; // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

// A block's events: numEvents pointers, the array allocated as long as needed (2 is its
// declared length only).
struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

// The block's event pointers as the array they really are (indexing the declared two-element
// array beyond its end would be out of its bounds).
inline VstEvent** EventSlots(VstEvents& events) {
    return events.events;
}
inline VstEvent* const* EventSlots(const VstEvents& events) {
    return events.events;
}

static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);

// Transport and time --------------------------------------------------------------------------

// VstTimeInfo::flags. Own numbering.
enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1 << 0,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
};

// VstTimeInfo::smpteFrameRate. Own numbering; 0 is no rate.
enum VstSmpteFrameRate : VstInt32 {
    kVstSmpte24fps = 1,
    kVstSmpte25fps = 2,
    kVstSmpte2997fps = 3,
    kVstSmpte30fps = 4,
    kVstSmpte2997dfps = 5,
    kVstSmpte30dfps = 6,
    kVstSmpte239fps = 7,
    kVstSmpte249fps = 8,
    kVstSmpte599fps = 9,
    kVstSmpte60fps = 10,
};

// What the host tells the plug-in of the block's time (audioMasterGetTime).
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos; // quarter notes
    double tempo;  // beats per minute
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset; // in 1/80 frames
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};
static_assert(sizeof(VstTimeInfo) == 88);

// Speakers and pins ----------------------------------------------------------------------------

// VstSpeakerArrangement::type. Own numbering.
enum VstSpeakerArrangementType : VstInt32 {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
};

// VstSpeakerProperties::type. Own numbering.
enum VstSpeakerType : VstInt32 {
    kSpeakerUndefined = 0x7fffffff,
};

struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    VstInt32 type;
    char future[28];
};

// A channel layout: numChannels speakers. The record is allocated with room for at least 8
// speakers; more channels make it longer by one VstSpeakerProperties each.
struct VstSpeakerArrangement {
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(sizeof(VstSpeakerArrangement) == 904);

// Bytes of an arrangement record with room for the given number of speakers.
constexpr std::size_t VstSpeakerArrangementSize(int speakers) noexcept {
    return sizeof(VstSpeakerArrangement) +
           (speakers > 8 ? static_cast<std::size_t>(speakers - 8) * sizeof(VstSpeakerProperties)
                         : 0);
}
static_assert(VstSpeakerArrangementSize(10) == 904 + 2 * 112);

// One input or output pin (effGetInputProperties, effGetOutputProperties).
struct VstPinProperties {
    char label[64];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[8];
};

// The editor's rectangle (effEditGetRect).
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};
static_assert(sizeof(ERect) == 8);
