#pragma once

#include "vst/vst3/Base.h"

// The VST3-shaped component and audio processor with the records that travel through them:
// busses, speaker arrangements, the processing set-up, a block's data with its events and
// parameter changes, and the transport context.

namespace Steinberg::Vst {

using TChar = char16;
// Texts the plug-in and the host exchange: UTF-16, 128 units; a text that fills all 128 units
// carries no terminator (read them with String128ToUtf8, vst/vst3/String128.h).
using String128 = TChar[128];
using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using ProgramListID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using SpeakerArrangement = uint64; // one bit per speaker
static_assert(sizeof(SpeakerArrangement) == 8);
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;
using TQuarterNotes = double;
using CtrlNumber = int16;

inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
static_assert(kNoProgramListId == -1 && kRootUnitId == 0);

// Class categories of PClassInfo.
inline constexpr char kVstAudioEffectClass[] = "Audio Module Class";
inline constexpr char kVstComponentControllerClass[] = "Component Controller Class";

enum MediaTypes : MediaType { kAudio = 0, kEvent = 1 };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };

struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1 << 0 }; // own numbering
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = 0x80000;
inline constexpr SpeakerArrangement kStereo = 0x3;
} // namespace SpeakerArr

enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
static_assert(kRealtime == 0 && kOffline == 2);
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };

// A tail that never ends (getTailSamples); read as a signed number it is -1.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;
static_assert(static_cast<int32>(kInfiniteTail) == -1);

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels = 0;
    uint64 silenceFlags = 0;
    union {
        Sample32** channelBuffers32 = nullptr;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

// The transport of a block.
struct ProcessContext {
    // state bits; own numbering
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };

    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime; // nanoseconds
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo; // quarter notes per minute
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112);

// Events of a block.
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity; // 0..1
    int32 length;
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    enum DataTypes : uint32 { kMidiSysEx = 0 };
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

// A MIDI message without an event of its own: a controller below 128, or one of the numbers of
// ControllerNumbers at 128 and above.
struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

enum ControllerNumbers : CtrlNumber {
    kAfterTouch = 128,
    kPitchBend = 129,
    kCtrlProgramChange = 130,
    kCtrlPolyPressure = 131,
};
static_assert(kAfterTouch == 128 && kPitchBend == 129 && kCtrlProgramChange == 130 &&
              kCtrlPolyPressure == 131);

struct Event {
    enum EventTypes : uint16 { // own numbering
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kLegacyMIDICCOutEvent = 65535,
    };
    enum EventFlags : uint16 { kIsLive = 1 << 0 };

    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        LegacyMIDICCOutEvent midiCCOut;
    };
};
static_assert(sizeof(Event) == 48);

class IEventList : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0101, 0x54564B30, 0x8C1D0000, 0x00000101); // own numbering

    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

// The points of one parameter in a block, in the order of their sample offsets.
class IParamValueQueue : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0102, 0x54564B30, 0x8C1D0000, 0x00000102); // own numbering

    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

// The parameter changes of a block: one queue per parameter.
class IParameterChanges : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0103, 0x54564B30, 0x8C1D0000, 0x00000103); // own numbering

    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // The queue of id, made when there is none; index receives its position. Null when no
    // queue can be made.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

struct ProcessData {
    int32 processMode = kRealtime;
    int32 symbolicSampleSize = kSample32;
    int32 numSamples = 0;
    int32 numInputs = 0;  // audio input busses
    int32 numOutputs = 0; // audio output busses
    AudioBusBuffers* inputs = nullptr;
    AudioBusBuffers* outputs = nullptr;
    IParameterChanges* inputParameterChanges = nullptr;
    IParameterChanges* outputParameterChanges = nullptr;
    IEventList* inputEvents = nullptr;
    IEventList* outputEvents = nullptr;
    ProcessContext* processContext = nullptr;
};

// The plug-in's processing side.
class IComponent : public IPluginBase {
public:
    TOVIK_VST3_IID(0x7F3A0104, 0x54564B30, 0x8C1D0000, 0x00000104); // own numbering

    // The class identifier of the separate edit controller.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

class IAudioProcessor : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0105, 0x54564B30, 0x8C1D0000, 0x00000105); // own numbering

    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                       SpeakerArrangement* outputs, int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;
};

} // namespace Steinberg::Vst
