// The first VST3-shaped test module: a stereo gain effect whose component and edit controller
// are separate classes joined by connection points. The controller describes parameters of every
// kind the hosting code distinguishes (continuous, stepped, bypass, program change, one after the
// last automatable parameter), a root unit with a program list, maps MIDI controllers onto
// parameters, and converts its own texts; both sides keep a state. The component accepts 1 to 8
// channels on its main busses and a mono side chain, echoes its input events and reports its
// output level through the meter parameter. A second pair of classes has 1,000 parameters. Every
// call is logged for the tests, which take the log through the control function.

#include "plugins/vst3/Vst3TestControl.h"
#include "plugins/vst3/hostile/HostileModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string_view>

// Gives a host a plug-in whose answers a test can bend while it runs. GetPluginFactory returns one
// static factory, and its createInstance makes reference-counted objects that delete themselves on
// their last release. During process the component takes parameter changes first, then echoes
// events, renders with the resulting gain and reports the peak. The controller keeps its own copy
// of the values, which the host, the state calls and the editor view change. TovikVst3TestControl
// writes the globals at the top, and the objects read them when called, so a setting also reaches
// objects that already exist. The component has to be initialized before it is connected, or it
// has no host to make its greeting message.
#define TOVIK_VST3_EXPORT extern "C" __attribute__((visibility("default")))

namespace Tovik::Testing::Vst3 {

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A function-local static is built on first use, so the mutex is ready however early a call gets
// logged. Log and the kControlTakeLog command both hold it while they touch CallLog().
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}
// Callers must hold LogMutex(), because the reference returned here gives no protection of its
// own.
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}
// Counted by the constructor and destructor of CModuleObject. The factory does not derive from
// that class, so this drops back to 0 once the host has released the components, controllers and
// views it got.
std::atomic<int> g_liveObjects{0};
// Makes the gain controller call performEdit from inside setParamNormalized, so a test can see how
// the host copes with being called back during its own call.
std::atomic<bool> g_editInsideSet{false};
// Stops recording, but not throwing: Log asks ThrowIfAsked before it looks at this flag.
std::atomic<bool> g_quiet{false};
std::atomic<uint32> g_latency{0};
std::atomic<uint32> g_tail{0};
// Width in the upper 16 bits and height in the lower 16; 0 keeps the view's present size. For 500
// by 300 the value is 500 * 65536 + 300 = 32768300, which attached() splits with >> 16 and &
// 0xFFFF.
std::atomic<int32> g_viewSizeOnAttach{0};
// Affects the component's getState alone and is tested before g_componentState, so kResultFalse
// wins when both are set.
std::atomic<bool> g_failComponentState{false};
// A value other than kResultOk is returned by the gain controller's getState before it writes
// anything. Its setState does not look at this.
std::atomic<int32> g_controllerState{kResultOk};
// A value other than kResultOk is the component's answer to both setState and getState, and the
// stream stays untouched. It also makes the gain controller append gain and bypass to its own
// state, so the two sides must be read together.
std::atomic<int32> g_componentState{kResultOk};
std::atomic<int32> g_singleInitialized{0};
std::atomic<int32> g_singleTerminated{0};
// The low byte is the program count the controller claims, 0x100 makes getProgramName refuse, and
// 0x200 swaps the first and fourth parameter descriptions. The default 3 means three programs with
// neither flag; 0x203 keeps three programs and swaps the descriptions.
std::atomic<int32> g_programList{3};
std::mutex g_windowMutex;
SVst3WindowFunctions g_window;
// The class is registered under this narrow name and the window is created with the wide one
// below, so both constants have to spell the same text.
constexpr char kGainViewClass[] = "TovikVst3GainView";
constexpr char16_t kGainViewClassW[] = u"TovikVst3GainView";

// Returns a copy made under the lock, so a view goes on with one consistent set of functions even
// if a test replaces the table meanwhile.
SVst3WindowFunctions WindowFunctions() {
    std::lock_guard lock(g_windowMutex);
    return g_window;
}
// A negative value means the true count. From 0 upwards it replaces the audio bus count in both
// directions, while event busses keep theirs. The hostile build starts at 1 << 20 = 1048576
// busses.
std::atomic<int32> g_busCount{kVst3Hostile == EVst3Hostile::BadBusCount ? 1 << 20 : -1};
// Here -1 alone means the true count, so other negative numbers can be claimed as they are. The
// hostile build starts at 1 << 30 = 1073741824 parameters.
std::atomic<int32> g_paramCount{kVst3Hostile == EVst3Hostile::BadParamCount ? 1 << 30 : -1};
// The marker lies outside the int32 range, which leaves every int32 value, -1 and 0 included, free
// to be claimed as a class count.
constexpr std::int64_t kTrueClassCount = INT64_MIN;
std::atomic<std::int64_t> g_classCount{
    kVst3Hostile == EVst3Hostile::BadClassCount ? -7 : kTrueClassCount};

// kControlRaiseCountsAfterCheck's count (0: none) and the calls answered truly so far.
std::atomic<int32> g_raisedCount{0};
// These counters advance only while a raised count is set, and kControlRaiseCountsAfterCheck puts
// them back to 0.
std::atomic<int> g_paramCountCalls{0};
std::atomic<int> g_busCountCalls{0};
// The calls a host makes to check the counts: one for the parameters, four for the busses.
int32 RaisedAfterCheck(std::atomic<int>& calls, int checkCalls, int32 count) {
    const int32 raised = g_raisedCount.load();
    // The && keeps the counter still while nothing is raised. With checkCalls 1, the first call
    // compares 0 >= 1 and gets the true count, and the second compares 1 >= 1 and gets the raised
    // one. With checkCalls 4 the fifth call is the first to see it.
    return raised != 0 && calls++ >= checkCalls ? raised : count;
}

// Throws when the record of module calls asks the entry to (EModuleEntry).
void ThrowInEntry(int entry, const char* name);

// kControlThrowOn's call prefixes, and how many calls threw since kControlThrownCount.
std::mutex g_throwMutex;
// Guarded by g_throwMutex. g_throwAny mirrors whether the list has entries and has to be updated
// along with it, since ThrowIfAsked reads that flag before taking the lock.
std::vector<std::string> g_throwOn;
std::atomic<bool> g_throwAny{false};
std::atomic<int> g_thrown{0};

// Neither allocates nor locks while nothing is asked to throw (processing is measured so).
void ThrowIfAsked(std::string_view call) {
    if (!g_throwAny.load()) {
        return;
    }
    {
        std::lock_guard lock(g_throwMutex);
        // A prefix matches from the start of the call text, so "controller.set" catches both
        // "controller.setState" and "controller.setParamNormalized ...". A prefix longer than the
        // call cannot match, because substr then returns the shorter call text. An empty prefix
        // matches every call.
        if (std::none_of(g_throwOn.begin(), g_throwOn.end(), [&](const std::string& prefix) {
                return call.substr(0, prefix.size()) == prefix;
            })) {
            return;
        }
    }
    // The lock's scope has ended by now, so building the message and unwinding happen without
    // g_throwMutex held.
    ++g_thrown;
    throw std::runtime_error("the test module throws in " + std::string(call));
}

// The throw check comes first, which has two effects: a call that throws leaves no log entry, and
// quiet mode does not stop it from throwing. In the methods that log at their start, the throw
// also comes before they change anything.
void Log(std::string call) {
    ThrowIfAsked(call);
    if (g_quiet) {
        return;
    }
    std::lock_guard lock(LogMutex());
    CallLog().push_back(std::move(call));
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Copies at most 127 characters, so the closing zero lands at index 127 at the latest and fits the
// 128-element array. Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed
// char would be widened with its sign to 0xFFE9.
void WriteText(const char* text, String128 out) {
    int i = 0;
    for (; text[i] != 0 && i < 127; ++i) {
        out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    }
    out[i] = 0;
}

// Stops at the zero or after 128 characters, so a text that fills the whole array without a
// terminator is not read past its end. Characters from 0x80 up turn into '?'.
std::string ReadText(const TChar* text) {
    std::string result;
    for (int i = 0; i < 128 && text[i] != 0; ++i) {
        result += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return result;
}

// N comes from the array itself, so the size cannot disagree with the target and a plain pointer
// does not compile. snprintf cuts a longer text and still terminates it: a char[8] takes 7
// characters and the zero.
template <std::size_t N>
void CopyName(char (&out)[N], const char* text) {
    std::snprintf(out, N, "%s", text);
}

// The reference count every object of the module keeps: the creator holds the first reference.
class CModuleObject {
public:
    CModuleObject() { ++g_liveObjects; }
    virtual ~CModuleObject() { --g_liveObjects; }
    CModuleObject(const CModuleObject&) = delete;
    CModuleObject& operator=(const CModuleObject&) = delete;

protected:
    uint32 AddReference() { return ++m_count; }
    // The remaining count is kept in a local because the object may be gone when it is returned.
    // The virtual destructor lets delete through this base run the derived destructors, which are
    // private so that outside code has to go through release().
    uint32 ReleaseReference() {
        const uint32 remaining = --m_count;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }
    // obj := interface when iid names it (a reference added).
    template <class Interface>
    bool Answer(const TUID iid, Interface* self, void** obj) {
        // The caller's conversion to Interface* has already picked the matching base subobject.
        // That address is what has to go into obj, since with several interface bases the pointers
        // differ from the object's own address.
        if (!UidEquals(iid, Interface::iid)) {
            return false;
        }
        AddReference();
        *obj = self;
        return true;
    }

private:
    std::atomic<uint32> m_count{1};
};

// Component state: a tag, the gain (normalized) and the bypass switch.
constexpr char kComponentStateTag[4] = {'T', 'v', 'G', '3'};
// Differs from the component's tag in its third character, so a component state handed to the
// controller's setState is refused after the first four bytes, and the other way round.
constexpr char kControllerStateTag[4] = {'T', 'v', 'C', '3'};

// A short write counts as a failure even if the stream answers kResultOk. The const_cast is there
// because the stream's write takes a non-const pointer; the data is meant to be read, not changed.
bool WriteAll(IBStream* stream, const void* data, int32 size) {
    int32 written = 0;
    return stream->write(const_cast<void*>(data), size, &written) == kResultOk && written == size;
}
// False may still leave part of the data in the buffer, so callers read into locals and copy them
// over once the read has succeeded.
bool ReadAll(IBStream* stream, void* data, int32 size) {
    int32 read = 0;
    return stream->read(data, size, &read) == kResultOk && read == size;
}

// These defaults equal the gain and bypass rows of kGainParams, so a fresh component and a fresh
// controller agree before a state has been passed between them. Change both places together.
struct SComponentState {
    double gain = 60.0 / 72.0;
    int32 bypass = 0;
};

// Writes 16 bytes in native byte order: 4 of tag, 8 of gain, 4 of bypass. The fields go out one by
// one, which keeps the struct's padding out of the stream. When a later write fails, the earlier
// pieces are already in it.
tresult WriteComponentState(IBStream* stream, const SComponentState& state) {
    if (stream == nullptr) {
        return kInvalidArgument;
    }
    return WriteAll(stream, kComponentStateTag, 4) && WriteAll(stream, &state.gain, 8) &&
                   WriteAll(stream, &state.bypass, 4)
               ? kResultOk
               : kResultFalse;
}

tresult ReadComponentState(IBStream* stream, SComponentState& state) {
    char tag[4] = {};
    // Filled first and copied to the caller's state after the last read has succeeded, so a short
    // stream or a wrong tag leaves the old gain and bypass in place.
    SComponentState read;
    if (stream == nullptr || !ReadAll(stream, tag, 4) ||
        !std::equal(tag, tag + 4, kComponentStateTag) || !ReadAll(stream, &read.gain, 8) ||
        !ReadAll(stream, &read.bypass, 4)) {
        return kResultFalse;
    }
    state = read;
    return kResultOk;
}

// The other side of a connection point: one reference held while connected.
class CConnectionPeer {
public:
    CConnectionPeer() = default;
    CConnectionPeer(const CConnectionPeer&) = delete;
    CConnectionPeer& operator=(const CConnectionPeer&) = delete;
    // Covers a host that drops the object without disconnecting it. While two sides hold each
    // other directly this cannot run, because each keeps the other's count above zero until one of
    // them disconnects.
    ~CConnectionPeer() {
        if (m_peer != nullptr) {
            m_peer->release();
        }
    }

    // Takes one peer at a time: a second connect without a disconnect in between is refused and
    // the first peer stays. The caller's reference is not taken over; addRef gets one of our own.
    tresult Connect(const char* side, IConnectionPoint* other) {
        Log(std::string(side) + ".connect");
        if (other == nullptr || m_peer != nullptr) {
            return kInvalidArgument;
        }
        m_peer = other;
        m_peer->addRef();
        return kResultOk;
    }
    // Asks for the very pointer that was passed to Connect. After a successful disconnect m_peer
    // is null, so a second one with the same pointer is refused and cannot release twice.
    tresult Disconnect(const char* side, IConnectionPoint* other) {
        Log(std::string(side) + ".disconnect");
        if (other == nullptr || other != m_peer) {
            return kInvalidArgument;
        }
        m_peer->release();
        m_peer = nullptr;
        return kResultOk;
    }
    IConnectionPoint* Get() const { return m_peer; }

private:
    IConnectionPoint* m_peer = nullptr;
};

// An arrangement is a bit mask with one bit per speaker, so the set bits are the channels: stereo
// has two, and the empty arrangement has none and is refused. Which speakers are meant plays no
// part.
bool IsMainArrangement(SpeakerArrangement arrangement) {
    const int channels = std::popcount(arrangement);
    return channels >= 1 && channels <= 8;
}

// The processing side, serving both the gain class and the wide class; m_wide changes nothing but
// the controller class id it names. Its sound depends on m_state, which setState replaces as a
// whole and process updates from incoming parameter changes. Mode and program do not influence the
// audio.
class CGainComponent final : public CModuleObject,
                             public IComponent,
                             public IAudioProcessor,
                             public IConnectionPoint {
public:
    // wide: the component of the class with 1,000 parameters.
    explicit CGainComponent(bool wide = false)
        : m_wide(wide) {}

    tresult queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        // FUnknown is a base of several of the interfaces here, so a plain conversion would be
        // ambiguous. Going through IComponent each time also gives the host the same FUnknown
        // pointer on every query, which is how it can tell two interfaces belong to one object.
        if (Answer<IComponent>(iid, this, obj) || Answer<IPluginBase>(iid, this, obj) ||
            Answer<FUnknown>(iid, static_cast<IComponent*>(this), obj) ||
            (kVst3Hostile != EVst3Hostile::NoProcessor &&
             Answer<IAudioProcessor>(iid, this, obj)) ||
            Answer<IConnectionPoint>(iid, this, obj)) {
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // One override serves the addRef of each interface base, so references taken through different
    // interfaces land in the same count.
    uint32 addRef() override { return AddReference(); }
    uint32 release() override { return ReleaseReference(); }

    tresult initialize(FUnknown* context) override {
        Log("component.initialize");
        if (kVst3Hostile == EVst3Hostile::FailInitialize) {
            return kResultFalse;
        }
        // On success queryInterface has added a reference that m_host now owns. Without a usable
        // host initialize still succeeds, and the only loss is the greeting that connect would
        // send.
        if (context == nullptr ||
            context->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&m_host)) !=
                kResultOk) {
            m_host = nullptr;
        }
        return kResultOk;
    }
    tresult terminate() override {
        Log("component.terminate");
        // Clearing the pointer keeps the destructor from releasing the host again, and makes a
        // second terminate harmless.
        if (m_host != nullptr) {
            m_host->release();
            m_host = nullptr;
        }
        return kResultOk;
    }
    tresult getControllerClassId(TUID classId) override {
        std::memcpy(classId, m_wide ? kWideControllerClassId : kGainControllerClassId,
                    sizeof(TUID));
        return kResultOk;
    }
    // Audio: a main input and a side-chain input, one output; events: one bus each way.
    int32 getBusCount(MediaType type, BusDirection dir) override {
        // The claimed count goes before the raised one, so while g_busCount is 0 or more, audio
        // queries do not advance g_busCountCalls.
        if (type == kAudio && g_busCount >= 0) {
            return g_busCount;
        }
        // Both directions and both media types share one counter. getBusInfo, activateBus and
        // getBusArrangement come through here as well for an index of 0 or more, so they too use
        // up the four true answers.
        return RaisedAfterCheck(g_busCountCalls, 4,
                                type == kAudio ? (dir == kInput ? 2 : 1)
                                               : (type == kEvent ? 1 : 0));
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override {
        // The limit is the count getBusCount claims, not the true one, so invented busses get an
        // answer. With 10 busses claimed, audio input 7 is described as a mono auxiliary bus named
        // "Side Chain".
        if (index < 0 || index >= getBusCount(type, dir) || (dir != kInput && dir != kOutput)) {
            return kInvalidArgument;
        }
        bus.mediaType = type;
        bus.direction = dir;
        bus.busType = index == 0 ? kMain : kAux;
        bus.flags = index == 0 ? uint32{BusInfo::kDefaultActive} : uint32{0};
        if (type == kEvent) {
            bus.channelCount = 16;
            WriteText(dir == kInput ? "MIDI In" : "MIDI Out", bus.name);
            return kResultOk;
        }
        // Taken from the arrangement set last, so the channel count follows setBusArrangements
        // without a second copy that could drift.
        bus.channelCount = std::popcount(Arrangement(dir, index));
        WriteText(dir == kOutput ? "Out" : (index == 0 ? "In" : "Side Chain"), bus.name);
        return kResultOk;
    }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override {
        Log("component.activateBus " + std::to_string(type) + " " + std::to_string(dir) + " " +
            std::to_string(index) + " " + std::to_string(state));
        // The request is checked and logged but not kept; process does not consult which busses
        // are active.
        return index >= 0 && index < getBusCount(type, dir) ? kResultOk : kInvalidArgument;
    }
    tresult setActive(TBool state) override {
        Log("component.setActive " + std::to_string(state));
        return kResultOk;
    }
    tresult setState(IBStream* state) override {
        Log("component.setState");
        // Tested before the stream is read, so a refusal leaves the gain and bypass as they were.
        if (const int32 answer = g_componentState.load(); answer != kResultOk) {
            return answer;
        }
        return ReadComponentState(state, m_state);
    }
    tresult getState(IBStream* state) override {
        Log("component.getState");
        // The hostile and failing answers come before anything is written, so the host's stream
        // holds nothing from this call when one of them applies.
        if (kVst3Hostile == EVst3Hostile::CrashState) {
            Vst3HostileCrash();
        }
        if (g_failComponentState) {
            return kResultFalse;
        }
        if (const int32 answer = g_componentState.load(); answer != kResultOk) {
            return answer;
        }
        return WriteComponentState(state, m_state);
    }

    // 1 to 8 channels on the main busses; the side chain is mono (0: not in use).
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                               SpeakerArrangement* outputs, int32 numOuts) override {
        if (kVst3Hostile == EVst3Hostile::HangArrangement) {
            Vst3HostileHang();
        }
        // Everything is tested before either member changes, so a refused request leaves the
        // previous arrangement in force. The null checks stand before the array accesses. Input
        // and output may differ, mono in and stereo out for example, and process spreads the
        // channels.
        if (numIns != 2 || numOuts != 1 || inputs == nullptr || outputs == nullptr ||
            !IsMainArrangement(inputs[0]) || !IsMainArrangement(outputs[0]) ||
            (inputs[1] != 0 && inputs[1] != SpeakerArr::kMono)) {
            return kResultFalse;
        }
        // The side chain's value is accepted but not stored: even after a request with 0 for it,
        // getBusArrangement goes on answering mono.
        m_input = inputs[0];
        m_output = outputs[0];
        return kResultOk;
    }
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override {
        if (index < 0 || index >= getBusCount(kAudio, dir) || (dir != kInput && dir != kOutput)) {
            return kInvalidArgument;
        }
        arr = Arrangement(dir, index);
        return kResultOk;
    }
    uint32 getLatencySamples() override { return g_latency; }
    tresult setupProcessing(ProcessSetup& setup) override {
        Log("component.setupProcessing " + std::to_string(setup.processMode) + " " +
            std::to_string(setup.maxSamplesPerBlock) + " " + Number(setup.sampleRate));
        // Processing reads and writes channelBuffers32, so 64-bit samples have to be refused here.
        return setup.symbolicSampleSize == kSample32 ? kResultOk : kNotImplemented;
    }
    tresult setProcessing(TBool state) override {
        Log("component.setProcessing " + std::to_string(state));
        return kResultOk;
    }
    // Logged as "component.process <samples>", then " p<id>=<last value>" per parameter change
    // and " e<type>@<offset>" per input event.
    tresult process(ProcessData& data) override {
        // In quiet mode Log is not called below, so a requested throw needs its own check.
        // Skipping the log text there also spares the string allocations during processing
        // measurements.
        ThrowIfAsked("component.process");
        if (!g_quiet) {
            Log("component.process " + std::to_string(data.numSamples) +
                DescribeInput(data.inputParameterChanges, data.inputEvents));
        }
        // Changes are taken before the factor is worked out, so the last value in the block
        // applies from its first sample on; there is no ramp. This and the event echo stand before
        // the sample count test, so a call with 0 samples still delivers parameters and events.
        TakeParameterChanges(data.inputParameterChanges);
        EchoEvents(data.inputEvents, data.outputEvents);
        if (data.numSamples <= 0 || data.numInputs < 1 || data.numOutputs < 1) {
            return kResultOk;
        }
        const AudioBusBuffers& in = data.inputs[0];
        const AudioBusBuffers& out = data.outputs[0];
        // The normalized gain is mapped linearly to decibels and then to a factor by 10^(dB / 20):
        // 0 dB gives 1, -20 dB gives 0.1. Bypass uses exactly 1, whatever the gain is.
        const float factor = m_state.bypass != 0
                                 ? 1.0f
                                 : static_cast<float>(std::pow(
                                       10.0, (kGainMinDb + kGainRangeDb * m_state.gain) / 20.0));
        float peak = 0.0f;
        // Surplus output channels repeat the last input channel: with 2 inputs and 4 outputs,
        // outputs 0 to 3 read inputs 0, 1, 1, 1. An input bus without channels gives silence, and
        // the test on numChannels keeps the index from becoming -1.
        for (int32 c = 0; c < out.numChannels; ++c) {
            for (int32 i = 0; i < data.numSamples; ++i) {
                // A mono input feeds every output channel.
                const float sample =
                    in.numChannels > 0
                        ? in.channelBuffers32[std::min(c, in.numChannels - 1)][i] * factor
                        : 0.0f;
                out.channelBuffers32[c][i] = sample;
                peak = std::max(peak, std::fabs(sample));
            }
        }
        // Measured after the gain and across the output channels. Calls that returned early above
        // report no meter value.
        ReportMeter(data.outputParameterChanges, peak, data.numSamples - 1);
        return kResultOk;
    }
    uint32 getTailSamples() override {
        ThrowIfAsked("component.getTailSamples");
        return g_tail;
    }

    tresult connect(IConnectionPoint* other) override {
        const tresult result = m_peer.Connect("component", other);
        // The greeting uses m_peer.Get() unchecked, so it may follow a successful connect and
        // nothing else.
        if (result == kResultOk) {
            SendHello();
        }
        return result;
    }
    tresult disconnect(IConnectionPoint* other) override {
        return m_peer.Disconnect("component", other);
    }
    tresult notify(IMessage* message) override {
        Log(std::string("component.notify ") +
            (message != nullptr && message->getMessageID() != nullptr ? message->getMessageID()
                                                                      : ""));
        return kResultOk;
    }

private:
    ~CGainComponent() override {
        // Releases the host if the object is dropped without a terminate; terminate leaves the
        // pointer null.
        if (m_host != nullptr) {
            m_host->release();
        }
    }

    SpeakerArrangement Arrangement(BusDirection dir, int32 index) const {
        // An output ignores the index and an input past the first counts as a side chain, so the
        // invented busses of a raised count get an arrangement too.
        return dir == kOutput ? m_output : (index == 0 ? m_input : SpeakerArr::kMono);
    }

    static std::string DescribeInput(IParameterChanges* changes, IEventList* events) {
        std::string text;
        for (int32 q = 0; changes != nullptr && q < changes->getParameterCount(); ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            int32 offset = 0;
            ParamValue value = 0;
            // The last point stands for the whole queue, as in TakeParameterChanges, so the log
            // shows the value the block is rendered with. Parameter 2 ending at 0.25 with an event
            // of type 0 at sample 32 gives " p2=0.25 e0@32".
            if (queue != nullptr &&
                queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk) {
                text += " p" + std::to_string(queue->getParameterId()) + "=" + Number(value);
            }
        }
        for (int32 e = 0; events != nullptr && e < events->getEventCount(); ++e) {
            Event event{};
            if (events->getEvent(e, event) == kResultOk) {
                text +=
                    " e" + std::to_string(event.type) + "@" + std::to_string(event.sampleOffset);
            }
        }
        return text;
    }

    // MIDI echo: every input event goes out again as it came.
    static void EchoEvents(IEventList* in, IEventList* out) {
        // If either list is missing the echo is skipped. Type and sample offset stay as they came,
        // so a test can compare input and output events directly.
        for (int32 e = 0; in != nullptr && out != nullptr && e < in->getEventCount(); ++e) {
            Event event{};
            if (in->getEvent(e, event) == kResultOk) {
                out->addEvent(event);
            }
        }
    }

    // The block's output peak as the meter's normalized dB value, at the block's last sample.
    static void ReportMeter(IParameterChanges* changes, float peak, int32 offset) {
        if (changes == nullptr) {
            return;
        }
        // The logarithm of 0 is minus infinity, so silence is set to the bottom of the range
        // instead and normalizes to 0. Peaks outside the range end at 0 or 1 through the clamp
        // below.
        const double db = peak > 0.0f ? 20.0 * std::log10(peak) : kGainMinDb;
        int32 index = 0;
        // index is an output argument twice over: first the queue's position, then the added
        // point's. Neither is used afterwards. If the host returns no queue, the block goes
        // without a meter value.
        if (IParamValueQueue* queue = changes->addParameterData(kMeterParam, index)) {
            queue->addPoint(offset, std::clamp((db - kGainMinDb) / kGainRangeDb, 0.0, 1.0), index);
        }
    }

    void TakeParameterChanges(IParameterChanges* changes) {
        for (int32 q = 0; changes != nullptr && q < changes->getParameterCount(); ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            int32 offset = 0;
            ParamValue value = 0;
            if (queue == nullptr ||
                queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk) {
                continue;
            }
            if (queue->getParameterId() == kGainParam) {
                m_state.gain = value;
            } else if (queue->getParameterId() == kBypassParam) {
                // Exactly 0.5 counts as off here.
                m_state.bypass = value > 0.5 ? 1 : 0;
            }
        }
    }

    // Tells the controller, through a message the host makes, that the component is there.
    void SendHello() {
        IMessage* message = nullptr;
        TUID messageId;
        // createInstance takes its ids as non-const arrays, so the constant is copied into a
        // local. The same id names both the class wanted and the interface wanted.
        std::memcpy(messageId, IMessage::iid, sizeof messageId);
        if (m_host == nullptr ||
            m_host->createInstance(messageId, messageId, reinterpret_cast<void**>(&message)) !=
                kResultOk ||
            message == nullptr) {
            return;
        }
        message->setMessageID("Hello");
        if (IAttributeList* attributes = message->getAttributes()) {
            attributes->setFloat("gain", m_state.gain);
        }
        // The call arrives while the host is still inside connect. The controller's notify does
        // not use its own peer, so it can handle the message before its side has been connected.
        m_peer.Get()->notify(message);
        // Gives back the reference createInstance handed out; a receiver that wants the message
        // for longer has to add its own. The attribute list belongs to the message and is not
        // released separately.
        message->release();
    }

    // Holds one reference whenever it is not null.
    IHostApplication* m_host = nullptr;
    CConnectionPeer m_peer;
    SComponentState m_state;
    bool m_wide;
    // Stereo both ways applies until the host's first accepted setBusArrangements.
    SpeakerArrangement m_input = SpeakerArr::kStereo;
    SpeakerArrangement m_output = SpeakerArr::kStereo;
};

// One row of the parameter table. A stepCount of 0 marks a continuous parameter and n marks n + 1
// values, so the mode's 4 means five choices.
struct SGainParamInfo {
    ParamID id;
    const char* title;
    const char* units;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
};

// The row number doubles as the host's parameter index and as the index into
// CGainController::m_values. getParameterInfo swaps rows 0 and 3 by number, so gain and program
// have to stay in those places.
constexpr SGainParamInfo kGainParams[kGainParamCount] = {
    {kGainParam, "Gain", "dB", 0, 60.0 / 72.0, ParameterInfo::kCanAutomate},
    {kModeParam, "Mode", "", 4, 0.0, ParameterInfo::kIsList},
    {kBypassParam, "Bypass", "", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
    {kProgramParam, "Program", "", 2, 0.0,
     ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange},
    {kMeterParam, "Meter", "dB", 0, 0.0, ParameterInfo::kIsReadOnly},
};

// Returns -1 for an id outside the table, which callers check when the id comes from the host.
// Lookups with the module's own ids use the result directly because those ids have rows.
int GainParamIndex(ParamID id) {
    for (int i = 0; i < kGainParamCount; ++i) {
        if (kGainParams[i].id == id) {
            return i;
        }
    }
    return -1;
}

class CGainView;
// The view made last, for the resize and edit commands. It holds no reference; the view's
// destructor clears it, unless a newer view has taken the place by then.
CGainView* g_liveView = nullptr;

// The gain controller's editor view for native windows. It keeps its rectangle (what it is told
// through onSize), may take another size while it attaches, and edits the gain through the
// controller's component handler when the test asks.
class CGainView final : public CModuleObject, public IPlugView {
public:
    // gainValue: the controller's own value of the gain, which the view sets before it reports
    // an edit, as an editor's control does.
    CGainView(IComponentHandler** handler, ParamValue* gainValue)
        : m_handler(handler)
        , m_gainValue(gainValue) {
        g_liveView = this;
    }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        if (Answer<IPlugView>(iid, this, obj) || Answer<FUnknown>(iid, this, obj)) {
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return AddReference(); }
    uint32 release() override { return ReleaseReference(); }

    tresult isPlatformTypeSupported(FIDString type) override {
        // The strings are compared by content, since the host's constant sits at another address
        // than this module's.
        return type != nullptr && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultOk
                                                                            : kResultFalse;
    }
    tresult attached(void* parent, FIDString type) override {
        Log("view.attached " + std::to_string(reinterpret_cast<std::uintptr_t>(parent)));
        if (parent == nullptr || isPlatformTypeSupported(type) != kResultOk) {
            return kResultFalse;
        }
        // Done before the child window is made, so the window gets the new size at once. The host
        // is not told through its frame and finds out by calling getSize.
        if (const int32 size = g_viewSizeOnAttach.load(); size != 0) {
            m_rect = ViewRect{0, 0, size >> 16, size & 0xFFFF};
        }
        MakeChildWindow(static_cast<Platform::Win::HWND>(parent));
        return kResultOk;
    }
    tresult removed() override {
        Log("view.removed");
        DestroyChildWindow();
        return kResultOk;
    }
    tresult getSize(ViewRect* size) override {
        ThrowIfAsked("view.getSize");
        if (size == nullptr) {
            return kInvalidArgument;
        }
        *size = m_rect;
        return kResultOk;
    }
    tresult onSize(ViewRect* newSize) override {
        if (newSize == nullptr) {
            return kInvalidArgument;
        }
        // The log has the extent, not the corners: a rectangle from 10, 10 to 410, 310 is recorded
        // as "view.onSize 400 300".
        Log("view.onSize " + std::to_string(newSize->right - newSize->left) + " " +
            std::to_string(newSize->bottom - newSize->top));
        m_rect = *newSize;
        // The child sits at 0, 0 of its parent whatever origin the rectangle has. Without a child
        // window the size is still stored, and a later attach creates the window with it.
        if (m_child != nullptr) {
            m_window.setWindowPos(m_child, nullptr, 0, 0, m_rect.right - m_rect.left,
                                  m_rect.bottom - m_rect.top, 0);
        }
        return kResultOk;
    }
    tresult setFrame(IPlugFrame* frame) override {
        // Kept without a reference, so the host's frame must stay alive until setFrame replaces
        // it.
        m_frame = frame;
        return kResultOk;
    }

    // Takes width and height packed as in g_viewSizeOnAttach. m_rect does not change here; that is
    // left to the host, which answers by calling onSize. Without a frame there is nobody to ask
    // and the result is kInvalidArgument.
    tresult AskResize(int32 packed) {
        ViewRect rect{0, 0, packed >> 16, packed & 0xFFFF};
        return m_frame != nullptr ? m_frame->resizeView(this, &rect) : kInvalidArgument;
    }
    bool Edit(ParamValue value) {
        // m_handler points at the controller's own handler member, so a handler set or removed
        // after the view was made is seen here. Returning on null also keeps m_gainValue untouched
        // after ForgetHandler, when the controller it points into may be gone.
        IComponentHandler* handler = m_handler != nullptr ? *m_handler : nullptr;
        if (handler == nullptr) {
            return false;
        }
        // The host expects performEdit between beginEdit and endEdit with the same id, which lets
        // it treat them as one gesture.
        handler->beginEdit(kGainParam);
        *m_gainValue = std::clamp(value, 0.0, 1.0);
        handler->performEdit(kGainParam, value);
        handler->endEdit(kGainParam);
        return true;
    }
    // The controller is going: the view edits nothing from now on.
    void ForgetHandler() { m_handler = nullptr; }

private:
    ~CGainView() override {
        DestroyChildWindow();
        if (g_liveView == this) {
            g_liveView = nullptr;
        }
    }

    // The class's procedure is the window system's own, so the class outlives nothing of this
    // module; it goes with the window all the same.
    void MakeChildWindow(Platform::Win::HWND parent) {
        namespace Win = Platform::Win;
        // The old window has to go before the table is replaced, so that it is destroyed through
        // the functions that created it.
        DestroyChildWindow();
        m_window = WindowFunctions();
        // With no window functions set, the view works without a window: attached still reports
        // success.
        if (m_window.createWindowExW == nullptr) {
            return;
        }
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // The default procedure belongs to the window system, so no code of this module is called
        // for the window's messages.
        windowClass.lpfnWndProc = m_window.defWindowProcW;
        windowClass.lpszClassName = kGainViewClass;
        if (m_window.registerClassExA(&windowClass) == 0) {
            return;
        }
        m_child =
            m_window.createWindowExW(0, kGainViewClassW, u"", Win::WS_CHILD | Win::WS_VISIBLE, 0, 0,
                                     m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, parent,
                                     nullptr, nullptr, nullptr);
        // Takes the registration back when creation fails, so the name is free for the next
        // attempt.
        if (m_child == nullptr) {
            m_window.unregisterClassA(kGainViewClass, nullptr);
        }
    }
    // Windows does not unregister a class that still has windows, hence the window goes first. The
    // null check makes repeated calls harmless, as when removed() is followed by the destructor.
    void DestroyChildWindow() {
        if (m_child == nullptr) {
            return;
        }
        m_window.destroyWindow(m_child);
        m_window.unregisterClassA(kGainViewClass, nullptr);
        m_child = nullptr;
    }

    // The view's own copy, taken when the window is made, so resizing and destroying use the same
    // functions even after a test has installed others.
    SVst3WindowFunctions m_window;
    Platform::Win::HWND m_child = nullptr;

    IComponentHandler** m_handler;
    ParamValue* m_gainValue;
    IPlugFrame* m_frame = nullptr;
    ViewRect m_rect{0, 0, kGainViewWidth, kGainViewHeight};
};

// The editing side of the gain class. m_values holds normalized values by table row, and host
// calls, loaded states and the view all write to it. The component's values arrive through
// setComponentState, not by a direct look at the component.
class CGainController final : public CModuleObject,
                              public IEditController,
                              public IEditController2,
                              public IConnectionPoint,
                              public IUnitInfo,
                              public IMidiMapping {
public:
    CGainController() {
        // Starts from the same defaults getParameterInfo reports, so a host reading values before
        // loading a state finds them consistent.
        for (int i = 0; i < kGainParamCount; ++i) {
            m_values[i] = kGainParams[i].defaultNormalized;
        }
    }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        if (Answer<IEditController>(iid, this, obj) || Answer<IPluginBase>(iid, this, obj) ||
            Answer<FUnknown>(iid, static_cast<IEditController*>(this), obj) ||
            Answer<IEditController2>(iid, this, obj) || Answer<IConnectionPoint>(iid, this, obj) ||
            Answer<IUnitInfo>(iid, this, obj) || Answer<IMidiMapping>(iid, this, obj)) {
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return AddReference(); }
    uint32 release() override { return ReleaseReference(); }

    tresult initialize(FUnknown* /*context*/) override {
        Log("controller.initialize");
        return kResultOk;
    }
    tresult terminate() override {
        Log("controller.terminate");
        // Releases the handler early. A view that is still open reads the same member, so its
        // edits fail from here on and do not reach the released handler.
        setComponentHandler(nullptr);
        return kResultOk;
    }

    tresult setComponentState(IBStream* state) override {
        Log("controller.setComponentState");
        SComponentState component;
        // Parsed into a local, so a state the component's reader refuses changes no value. Mode
        // and program are not part of that state and keep theirs.
        if (ReadComponentState(state, component) != kResultOk) {
            return kResultFalse;
        }
        m_values[GainParamIndex(kGainParam)] = component.gain;
        m_values[GainParamIndex(kBypassParam)] = component.bypass != 0 ? 1.0 : 0.0;
        return kResultOk;
    }
    // The controller's own state: the mode, then the gain and the bypass while the component
    // keeps no state of its own.
    tresult setState(IBStream* state) override {
        Log("controller.setState");
        char tag[4] = {};
        double mode = 0;
        if (state == nullptr || !ReadAll(state, tag, 4) ||
            !std::equal(tag, tag + 4, kControllerStateTag) || !ReadAll(state, &mode, 8)) {
            return kResultFalse;
        }
        // Stored as soon as tag and mode have been read: 12 bytes are a complete state. The mode
        // is clamped because the stream may hold any number.
        m_values[GainParamIndex(kModeParam)] = std::clamp(mode, 0.0, 1.0);
        double gainAndBypass[2] = {};
        // The optional second part is 16 bytes, making 28 in all. When it is missing or short,
        // gain and bypass stay as they are and the call still succeeds.
        if (ReadAll(state, gainAndBypass, 16)) {
            m_values[GainParamIndex(kGainParam)] = std::clamp(gainAndBypass[0], 0.0, 1.0);
            m_values[GainParamIndex(kBypassParam)] = gainAndBypass[1] > 0.5 ? 1.0 : 0.0;
        }
        return kResultOk;
    }
    tresult getState(IBStream* state) override {
        Log("controller.getState");
        if (const int32 answer = g_controllerState.load(); answer != kResultOk) {
            return answer;
        }
        const double mode = m_values[GainParamIndex(kModeParam)];
        const double gainAndBypass[2] = {m_values[GainParamIndex(kGainParam)],
                                         m_values[GainParamIndex(kBypassParam)]};
        // The && chain fixes the byte order as tag, mode, then the optional pair, and stops at the
        // first failed write. With g_componentState at kResultOk the pair is left out: the
        // component then saves those values itself.
        return state != nullptr && WriteAll(state, kControllerStateTag, 4) &&
                       WriteAll(state, &mode, 8) &&
                       (g_componentState.load() == kResultOk || WriteAll(state, gainAndBypass, 16))
                   ? kResultOk
                   : kResultFalse;
    }

    int32 getParameterCount() override {
        return g_paramCount != -1 ? g_paramCount.load()
                                  : RaisedAfterCheck(g_paramCountCalls, 1, kGainParamCount);
    }
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override {
        // Checked against the true count, unlike the component's busses. If getParameterCount
        // claims more, the host gets kInvalidArgument for the invented ones.
        if (paramIndex < 0 || paramIndex >= kGainParamCount) {
            return kInvalidArgument;
        }
        // Described first, the program-change parameter trades places with the gain.
        if ((g_programList & 0x200) != 0 && (paramIndex == 0 || paramIndex == 3)) {
            // 3 - 0 is 3 and 3 - 3 is 0, so the two rows change places. Just the order of
            // description changes: the id travels with its row, and the other methods look values
            // up by id.
            paramIndex = 3 - paramIndex;
        }
        const SGainParamInfo& param = kGainParams[paramIndex];
        info.id = param.id;
        WriteText(param.title, info.title);
        WriteText(param.title, info.shortTitle);
        WriteText(param.units, info.units);
        info.stepCount = param.stepCount;
        info.defaultNormalizedValue = param.defaultNormalized;
        info.unitId = kRootUnitId;
        info.flags = param.flags;
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                  String128 string) override {
        ThrowIfAsked("controller.getParamStringByValue");
        const int index = GainParamIndex(id);
        if (index < 0 || string == nullptr) {
            return kInvalidArgument;
        }
        // The conversion clamps and rounds, so the plain value of a stepped parameter is a whole
        // number from 0 to stepCount and can index the name lists. A mode of 0.6 gives floor(0.6 *
        // 4 + 0.5) = 2.
        const double plain = normalizedParamToPlain(id, valueNormalized);
        std::string text;
        switch (id) {
        case kModeParam:
            text = kGainModeNames[static_cast<int>(plain)];
            break;
        case kBypassParam:
            text = plain > 0.5 ? "On" : "Off";
            break;
        case kProgramParam:
            text = kGainProgramNames[static_cast<int>(plain)];
            break;
        default: {
            char number[32];
            std::snprintf(number, sizeof number, "%.1f", plain);
            text = number;
        }
        }
        WriteText(text.c_str(), string);
        return kResultOk;
    }
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override {
        const int index = GainParamIndex(id);
        if (index < 0 || string == nullptr) {
            return kInvalidArgument;
        }
        const std::string text = ReadText(string);
        double plain = 0;
        if (id == kGainParam || id == kMeterParam) {
            char* end = nullptr;
            plain = std::strtod(text.c_str(), &end);
            // Accepts a bare number or one followed by exactly " dB": "-6" and "-6 dB" pass,
            // "-6dB" and an empty text do not. end equal to the start means no number was found.
            if (end == text.c_str() || (*end != 0 && std::string(end) != " dB")) {
                return kResultFalse;
            }
        } else {
            const char* const* names = id == kModeParam      ? kGainModeNames
                                       : id == kProgramParam ? kGainProgramNames
                                                             : nullptr;
            static constexpr const char* kBypassNames[] = {"Off", "On"};
            // Of the stepped parameters the bypass alone has no list chosen above, so null stands
            // for it.
            names = names != nullptr ? names : kBypassNames;
            // The list length follows from the table: 5 for the mode, 2 for the bypass, 3 for the
            // program. Each name list must have at least that many entries. Matching is exact,
            // including case.
            const int count = kGainParams[index].stepCount + 1;
            const auto found = std::find(names, names + count, text);
            if (found == names + count) {
                return kResultFalse;
            }
            plain = static_cast<double>(found - names);
        }
        valueNormalized = plainParamToNormalized(id, plain);
        return kResultOk;
    }
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override {
        const int index = GainParamIndex(id);
        if (index < 0) {
            return 0;
        }
        const int32 steps = kGainParams[index].stepCount;
        const double v = std::clamp(valueNormalized, 0.0, 1.0);
        // Adding 0.5 before floor rounds to the nearest step. For the program with 2 steps, 0.25
        // gives floor(1.0) = 1 and 0.24 gives floor(0.98) = 0. Continuous parameters map linearly
        // to decibels.
        return steps > 0 ? std::floor(v * steps + 0.5) : kGainMinDb + kGainRangeDb * v;
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override {
        const int index = GainParamIndex(id);
        if (index < 0) {
            return 0;
        }
        const int32 steps = kGainParams[index].stepCount;
        // The inverse of normalizedParamToPlain: mode 3 gives 3 / 4 = 0.75, which converts back to
        // floor(3.5) = 3. Plain values outside the range end at 0 or 1.
        const double v = steps > 0 ? plainValue / steps : (plainValue - kGainMinDb) / kGainRangeDb;
        return std::clamp(v, 0.0, 1.0);
    }
    ParamValue getParamNormalized(ParamID id) override {
        ThrowIfAsked("controller.getParamNormalized");
        const int index = GainParamIndex(id);
        return index < 0 ? 0.0 : m_values[index];
    }
    tresult setParamNormalized(ParamID id, ParamValue value) override {
        Log("controller.setParamNormalized " + std::to_string(id) + " " + Number(value));
        const int index = GainParamIndex(id);
        if (index < 0) {
            return kInvalidArgument;
        }
        m_values[index] = std::clamp(value, 0.0, 1.0);
        // The new value is already stored when the host is called back, so a host that reads the
        // parameter during performEdit sees it.
        if (g_editInsideSet && m_handler != nullptr) {
            m_handler->performEdit(id, m_values[index]);
        }
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* handler) override {
        if (handler != nullptr) {
            Log("controller.setComponentHandler");
            // The new handler gets its reference before the old one loses its own. If both are the
            // same object, its count cannot fall to zero in between.
            handler->addRef();
        }
        if (m_handler != nullptr) {
            m_handler->release();
        }
        m_handler = handler;
        return kResultOk;
    }
    IPlugView* createView(FIDString name) override {
        Log(std::string("controller.createView ") + (name != nullptr ? name : ""));
        if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0) {
            return nullptr;
        }
        if (m_view != nullptr) {
            m_view->ForgetHandler();
        }
        // The view gets the addresses of the handler member and of the gain value, not copies, so
        // both sides share them. The view's first reference goes to the caller, who releases it.
        m_view = new CGainView(&m_handler, &m_values[GainParamIndex(kGainParam)]);
        return m_view;
    }
    tresult setKnobMode(KnobMode mode) override {
        Log("controller.setKnobMode " + std::to_string(mode));
        return mode >= kCircularMode && mode <= kLinearMode ? kResultOk : kInvalidArgument;
    }

    tresult connect(IConnectionPoint* other) override {
        return m_peer.Connect("controller", other);
    }
    tresult disconnect(IConnectionPoint* other) override {
        return m_peer.Disconnect("controller", other);
    }
    tresult notify(IMessage* message) override {
        if (message == nullptr || message->getMessageID() == nullptr) {
            return kInvalidArgument;
        }
        double gain = -1;
        IAttributeList* attributes = message->getAttributes();
        // A failed read may have changed the variable, so it is set back. In the log, -1 therefore
        // means the message carried no gain; the component's greeting reads "controller.notify
        // Hello gain 0.833333" with the default gain.
        if (attributes == nullptr || attributes->getFloat("gain", gain) != kResultOk) {
            gain = -1;
        }
        Log(std::string("controller.notify ") + message->getMessageID() + " gain " + Number(gain));
        return kResultOk;
    }

    int32 getUnitCount() override { return 1; }
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override {
        if (unitIndex != 0) {
            return kInvalidArgument;
        }
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        WriteText("Root", info.name);
        info.programListId = kGainProgramListId;
        return kResultOk;
    }
    int32 getProgramListCount() override { return 1; }
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override {
        if (listIndex != 0) {
            return kInvalidArgument;
        }
        info.id = kGainProgramListId;
        WriteText("Factory", info.name);
        // The claimed count can be up to 255, while getProgramName knows three names. With 5
        // claimed, programs 3 and 4 are refused there.
        info.programCount = g_programList & 0xFF;
        return kResultOk;
    }
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override {
        // Refuses by the real number of names, not the claimed count, so a host that trusts the
        // claim meets an error and the name array is not overrun.
        if (listId != kGainProgramListId || programIndex < 0 || programIndex >= 3 ||
            (g_programList & 0x100) != 0) {
            return kInvalidArgument;
        }
        WriteText(kGainProgramNames[programIndex], name);
        return kResultOk;
    }
    tresult getUnitByBus(MediaType /*type*/, BusDirection /*dir*/, int32 /*busIndex*/,
                         int32 /*channel*/, UnitID& /*unitId*/) override {
        return kResultFalse; // no event bus
    }

    // Controller 7 of any channel drives the gain, pitch bend the mode.
    tresult getMidiControllerAssignment(int32 busIndex, int16 /*channel*/,
                                        CtrlNumber midiControllerNumber, ParamID& id) override {
        // Only the first event bus has assignments. On a refusal id stays as the caller left it.
        if (busIndex != 0) {
            return kResultFalse;
        }
        if (midiControllerNumber == 7) {
            id = kGainParam;
            return kResultOk;
        }
        if (midiControllerNumber == kPitchBend) {
            id = kModeParam;
            return kResultOk;
        }
        return kResultFalse;
    }

private:
    ~CGainController() override {
        // A destroyed view has cleared g_liveView, so comparing the pointers tells whether this
        // one still exists without touching it. The view may outlive the controller and must then
        // stop using its handler and gain value.
        if (m_view != nullptr && g_liveView == m_view) {
            m_view->ForgetHandler();
        }
        // Releases the handler if the host left out terminate; after a terminate it finds null and
        // does nothing.
        setComponentHandler(nullptr);
    }

    CGainView* m_view = nullptr;

    double m_values[kGainParamCount] = {};
    IComponentHandler* m_handler = nullptr;
    CConnectionPeer m_peer;
};

// The controller of the class with 1,000 parameters: values only, no texts of its own.
class CWideController final : public CModuleObject, public IEditController {
public:
    // The same 0.5 that getParameterInfo reports as the default for each parameter.
    CWideController() { std::fill(std::begin(m_values), std::end(m_values), 0.5); }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        if (Answer<IEditController>(iid, this, obj) || Answer<IPluginBase>(iid, this, obj) ||
            Answer<FUnknown>(iid, static_cast<IEditController*>(this), obj)) {
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return AddReference(); }
    uint32 release() override { return ReleaseReference(); }
    // Unlike the gain controller, this class writes no log entries, so a test with 1,000
    // parameters sees just the component's side of the calls.
    tresult initialize(FUnknown* /*context*/) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    tresult setComponentState(IBStream* /*state*/) override { return kResultOk; }
    tresult setState(IBStream* /*state*/) override { return kResultOk; }
    tresult getState(IBStream* /*state*/) override { return kResultOk; }
    int32 getParameterCount() override { return kWideParamCount; }
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override {
        if (paramIndex < 0 || paramIndex >= kWideParamCount) {
            return kInvalidArgument;
        }
        // Clears the whole struct first, since units, short title and step count are not set below
        // and would otherwise keep what the caller had in them.
        info = ParameterInfo{};
        // The id equals the index, which lets the value methods below use it directly as a
        // subscript.
        info.id = static_cast<ParamID>(paramIndex);
        WriteText(("P" + std::to_string(paramIndex)).c_str(), info.title);
        info.defaultNormalizedValue = 0.5;
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID /*id*/, ParamValue /*valueNormalized*/,
                                  String128 /*string*/) override {
        return kResultFalse;
    }
    tresult getParamValueByString(ParamID /*id*/, TChar* /*string*/,
                                  ParamValue& /*valueNormalized*/) override {
        return kResultFalse;
    }
    ParamValue normalizedParamToPlain(ParamID /*id*/, ParamValue valueNormalized) override {
        return valueNormalized;
    }
    ParamValue plainParamToNormalized(ParamID /*id*/, ParamValue plainValue) override {
        return plainValue;
    }
    ParamValue getParamNormalized(ParamID id) override {
        // ParamID is unsigned, so one comparison covers the whole invalid range. An unknown id
        // reads as 0.
        return id < static_cast<ParamID>(kWideParamCount) ? m_values[id] : 0.0;
    }
    tresult setParamNormalized(ParamID id, ParamValue value) override {
        if (id >= static_cast<ParamID>(kWideParamCount)) {
            return kInvalidArgument;
        }
        m_values[id] = value;
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* /*handler*/) override { return kResultOk; }
    IPlugView* createView(FIDString /*name*/) override { return nullptr; }

private:
    ~CWideController() override = default;

    double m_values[kWideParamCount] = {};
};

// A component that is its own edit controller: no parameters, one stereo bus each way passed
// through, a 4-byte state of its own.
class CSingleComponent final : public CModuleObject,
                               public IComponent,
                               public IAudioProcessor,
                               public IEditController {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        // IPluginBase needs a cast here, unlike in the classes above: this object inherits it
        // through both IComponent and IEditController. IPluginBase and FUnknown both go through
        // the IComponent side.
        if (Answer<IComponent>(iid, this, obj) ||
            Answer<IPluginBase>(iid, static_cast<IComponent*>(this), obj) ||
            Answer<FUnknown>(iid, static_cast<IComponent*>(this), obj) ||
            Answer<IAudioProcessor>(iid, this, obj) || Answer<IEditController>(iid, this, obj)) {
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return AddReference(); }
    uint32 release() override { return ReleaseReference(); }

    tresult initialize(FUnknown* /*context*/) override {
        // Component and controller are one object here, so a host that initializes both sides
        // separately shows up as 2. kControlSingleCalls reads these counts and resets them.
        ++g_singleInitialized;
        return kResultOk;
    }
    tresult terminate() override {
        ++g_singleTerminated;
        return kResultOk;
    }
    // No separate controller class exists; the host is expected to ask this object for
    // IEditController instead.
    tresult getControllerClassId(TUID /*classId*/) override { return kResultFalse; }
    int32 getBusCount(MediaType type, BusDirection /*dir*/) override {
        return type == kAudio ? 1 : 0;
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override {
        if (type != kAudio || index != 0) {
            return kInvalidArgument;
        }
        bus = BusInfo{};
        bus.mediaType = type;
        bus.direction = dir;
        bus.channelCount = 2;
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        WriteText("Main", bus.name);
        return kResultOk;
    }
    tresult activateBus(MediaType /*type*/, BusDirection /*dir*/, int32 /*index*/,
                        TBool /*state*/) override {
        return kResultOk;
    }
    tresult setActive(TBool /*state*/) override { return kResultOk; }
    // This override answers for IComponent and IEditController alike, as getState does, so both
    // save and restore the same four bytes. A short stream leaves m_state unchanged.
    tresult setState(IBStream* state) override {
        int32 value = 0;
        if (state == nullptr || !ReadAll(state, &value, 4)) {
            return kResultFalse;
        }
        m_state = value;
        return kResultOk;
    }
    tresult getState(IBStream* state) override {
        return state != nullptr && WriteAll(state, &m_state, 4) ? kResultOk : kResultFalse;
    }

    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                               SpeakerArrangement* outputs, int32 numOuts) override {
        // One stereo bus each way is the whole choice; there is nothing to store, and
        // getBusArrangement answers stereo regardless.
        return numIns == 1 && numOuts == 1 && inputs != nullptr && outputs != nullptr &&
                       inputs[0] == SpeakerArr::kStereo && outputs[0] == SpeakerArr::kStereo
                   ? kResultOk
                   : kResultFalse;
    }
    tresult getBusArrangement(BusDirection /*dir*/, int32 index, SpeakerArrangement& arr) override {
        if (index != 0) {
            return kInvalidArgument;
        }
        arr = SpeakerArr::kStereo;
        return kResultOk;
    }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& /*setup*/) override { return kResultOk; }
    tresult setProcessing(TBool /*state*/) override { return kResultOk; }
    tresult process(ProcessData& data) override {
        if (data.numSamples <= 0 || data.numInputs < 1 || data.numOutputs < 1) {
            return kResultOk;
        }
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c) {
            // Becomes -1 when the input has no channels, and the loop below then writes silence.
            // Otherwise extra outputs repeat the last input channel, as in the gain component.
            const int32 from = std::min(c, data.inputs[0].numChannels - 1);
            for (int32 i = 0; i < data.numSamples; ++i) {
                data.outputs[0].channelBuffers32[c][i] =
                    from >= 0 ? data.inputs[0].channelBuffers32[from][i] : 0.0f;
            }
        }
        return kResultOk;
    }
    uint32 getTailSamples() override { return 0; }

    tresult setComponentState(IBStream* /*state*/) override { return kResultOk; }
    int32 getParameterCount() override { return 0; }
    tresult getParameterInfo(int32 /*paramIndex*/, ParameterInfo& /*info*/) override {
        return kInvalidArgument;
    }
    tresult getParamStringByValue(ParamID /*id*/, ParamValue /*valueNormalized*/,
                                  String128 /*string*/) override {
        return kResultFalse;
    }
    tresult getParamValueByString(ParamID /*id*/, TChar* /*string*/,
                                  ParamValue& /*valueNormalized*/) override {
        return kResultFalse;
    }
    ParamValue normalizedParamToPlain(ParamID /*id*/, ParamValue value) override { return value; }
    ParamValue plainParamToNormalized(ParamID /*id*/, ParamValue value) override { return value; }
    ParamValue getParamNormalized(ParamID /*id*/) override { return 0.0; }
    tresult setParamNormalized(ParamID /*id*/, ParamValue /*value*/) override {
        return kInvalidArgument;
    }
    tresult setComponentHandler(IComponentHandler* /*handler*/) override { return kResultOk; }
    IPlugView* createView(FIDString /*name*/) override { return nullptr; }

private:
    ~CSingleComponent() override = default;

    int32 m_state = 0x53474C31;
};

// The module's factory: one object for the module's life; its count only tells whether the host
// balances its references.
class CGainFactory final : public IPluginFactory2 {
public:
#ifdef TOVIK_VST3_GAIN_ONLY
    // The number of leading rows of the class tables this build offers. It also decides in
    // createInstance which classes can be made.
    static constexpr int32 kModuleClassCount = kGainOnlyModuleClassCount;
#else
    static constexpr int32 kModuleClassCount = kGainModuleClassCount;
#endif

    tresult queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        if (UidEquals(iid, IPluginFactory2::iid) || UidEquals(iid, IPluginFactory::iid) ||
            UidEquals(iid, FUnknown::iid)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override {
        // The factory is a static object, so the count decides nothing about its life. It starts
        // at 0 and GetPluginFactory adds the first reference.
        return ++m_count;
    }
    uint32 release() override {
        // Throws before the count changes, so a release that fails this way leaves the host's
        // reference counted.
        ThrowInEntry(kEntryFactoryRelease, "the factory's release");
        return --m_count;
    }

    tresult getFactoryInfo(PFactoryInfo* info) override {
        if (info == nullptr) {
            return kInvalidArgument;
        }
        *info = {};
        CopyName(info->vendor, kTestVendor);
        return kResultOk;
    }
    int32 countClasses() override {
        ThrowInEntry(kEntryClassList, "countClasses");
        const std::int64_t lie = g_classCount;
        // Only the reported number is bent. getClassInfo still goes by the real count, so a host
        // that follows too high a claim gets kInvalidArgument for the surplus.
        return lie != kTrueClassCount ? static_cast<int32>(lie) : kModuleClassCount;
    }
    tresult getClassInfo(int32 index, PClassInfo* info) override {
        ThrowInEntry(kEntryClassList, "getClassInfo");
        if (info == nullptr || index < 0 || index >= kModuleClassCount) {
            return kInvalidArgument;
        }
        // The two tables run in parallel and alternate component and controller, which the index %
        // 2 tests here and in getClassInfo2 rely on. A new class has to keep that order. The ids
        // are held by pointer because a TUID is an array.
        static constexpr const TUID* kIds[] = {&kGainComponentClassId, &kGainControllerClassId,
                                               &kWideComponentClassId, &kWideControllerClassId,
                                               &kSingleClassId};
        static constexpr const char* kNames[] = {kGainName, kGainControllerName, kWideName,
                                                 "Tovik VST3 Wide Controller", kSingleName};
        *info = {};
        std::memcpy(info->cid, *kIds[index], sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        CopyName(info->category,
                 index % 2 == 0 ? kVstAudioEffectClass : kVstComponentControllerClass);
        CopyName(info->name, kNames[index]);
        return kResultOk;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override {
        PClassInfo basic;
        // Builds on getClassInfo, so index checks and requested throws act the same way in both
        // calls. The null test stands first, so a null info does not count as a requested throw.
        if (info == nullptr || getClassInfo(index, &basic) != kResultOk) {
            return kInvalidArgument;
        }
        *info = {};
        std::memcpy(info->cid, basic.cid, sizeof(TUID));
        info->cardinality = basic.cardinality;
        CopyName(info->category, basic.category);
        CopyName(info->name, basic.name);
        CopyName(info->subCategories, index % 2 == 0 ? kGainSubCategories : "");
        CopyName(info->vendor, kTestVendor);
        CopyName(info->version, "1.0.0");
        CopyName(info->sdkVersion, "Tovik VST3");
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        *obj = nullptr;
        if (cid == nullptr || iid == nullptr) {
            return kInvalidArgument;
        }
        FUnknown* made = nullptr;
        if (UidEquals(cid, kGainComponentClassId)) {
            made = static_cast<IComponent*>(new CGainComponent);
        } else if (UidEquals(cid, kGainControllerClassId)) {
            made = static_cast<IEditController*>(new CGainController);
        } else if (UidEquals(cid, kWideComponentClassId) && kModuleClassCount > 2) {
            made = static_cast<IComponent*>(new CGainComponent(true));
        } else if (UidEquals(cid, kWideControllerClassId) && kModuleClassCount > 2) {
            made = static_cast<IEditController*>(new CWideController);
        } else if (UidEquals(cid, kSingleClassId) && kModuleClassCount > 4) {
            made = static_cast<IComponent*>(new CSingleComponent);
        } else {
            return kInvalidArgument;
        }
        // The new object starts at 1. A supported interface takes it to 2 and the release brings
        // it back to 1, owned by the host. With an unsupported one the release reaches 0 and
        // deletes the object, and obj has been set to null.
        const tresult result = made->queryInterface(iid, obj);
        made->release(); // the creator's reference: the answer holds its own
        return result;
    }

private:
    std::atomic<uint32> m_count{0};
};

// (Unused by the variant that exports no factory function.)
[[maybe_unused]] CGainFactory g_gainFactory;

// The record of module calls that the hosting test executable exports; null when the hosting
// program is not a test.
SModuleCalls* ModuleCalls() {
    // RTLD_DEFAULT searches the symbols visible in the whole process, which is how the module
    // finds a record that it was not linked against.
    return static_cast<SModuleCalls*>(dlsym(RTLD_DEFAULT, kModuleCallsName));
}

void ThrowInEntry(int entry, const char* name) {
    SModuleCalls* calls = ModuleCalls();
    // throwingEntries is a set of bits, so one value can make several entries throw. The throw is
    // counted in the shared record first, so the test can tell that the entry was reached.
    if (calls == nullptr || (calls->throwingEntries.load() & entry) == 0) {
        return;
    }
    ++calls->entryThrown;
    throw std::runtime_error(std::string("the test module throws in ") + name);
}

} // namespace

} // namespace Tovik::Testing::Vst3

#if TOVIK_VST3_HOSTILE + 0 != 4 // EVst3Hostile::NoFactory exports no factory function
TOVIK_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory() {
    using Tovik::Testing::Vst3::EVst3Hostile;
    using Tovik::Testing::Vst3::kVst3Hostile;
    if (kVst3Hostile == EVst3Hostile::CrashFactory) {
        Tovik::Testing::Vst3::Vst3HostileCrash();
    }
    if (kVst3Hostile == EVst3Hostile::NullFactory) {
        return nullptr;
    }
    if (kVst3Hostile == EVst3Hostile::ThrowFactory) {
        throw std::runtime_error("the test module has no factory for you");
    }
    Tovik::Testing::Vst3::ThrowInEntry(Tovik::Testing::Vst3::kEntryFactory, "GetPluginFactory");
    // Comes after the points that can throw or return null, so a failed call leaves no reference
    // behind. The caller owns this one and gives it back through release().
    Tovik::Testing::Vst3::g_gainFactory.addRef();
    return &Tovik::Testing::Vst3::g_gainFactory;
}
#endif

TOVIK_VST3_EXPORT bool InitDll() {
    using Tovik::Testing::Vst3::EVst3Hostile;
    using Tovik::Testing::Vst3::kVst3Hostile;
    if (kVst3Hostile == EVst3Hostile::HangInit) {
        Tovik::Testing::Vst3::Vst3HostileHang();
    }
    if (kVst3Hostile == EVst3Hostile::FalseInit) {
        return false;
    }
    Tovik::Testing::Vst3::ThrowInEntry(Tovik::Testing::Vst3::kEntryInit, "InitDll");
    // Only a successful start is counted: the hostile answers and the requested throw leave the
    // function earlier. ExitDll counts the same way, so a test can compare the two numbers.
    if (auto* calls = Tovik::Testing::Vst3::ModuleCalls()) {
        ++calls->initDll;
    }
    return true;
}

TOVIK_VST3_EXPORT bool ExitDll() {
    Tovik::Testing::Vst3::ThrowInEntry(Tovik::Testing::Vst3::kEntryExit, "ExitDll");
    if (auto* calls = Tovik::Testing::Vst3::ModuleCalls()) {
        ++calls->exitDll;
    }
    return true;
}

// Works on the module's globals, so one call affects all its instances. Commands that change a
// setting return 1, unknown ones 0, and the rest return the number asked for. What value and ptr
// mean depends on the command.
TOVIK_VST3_EXPORT std::intptr_t TovikVst3TestControl(Steinberg::int32 command, std::intptr_t value,
                                                     void* ptr) {
    using namespace Tovik::Testing::Vst3;
    switch (command) {
    case kControlTakeLog: {
        // ptr must point to a std::vector<std::string> of the caller's, whose old content is
        // replaced.
        std::lock_guard lock(LogMutex());
        *static_cast<std::vector<std::string>*>(ptr) = std::move(CallLog());
        // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
        // for the next recording.
        CallLog().clear();
        return 1;
    }
    case kControlEditInsideSet:
        g_editInsideSet = value != 0;
        return 1;
    case kControlLiveObjects:
        return g_liveObjects;
    case kControlSetLatency:
        g_latency = static_cast<Steinberg::uint32>(value);
        return 1;
    case kControlSetTail:
        g_tail = static_cast<Steinberg::uint32>(value);
        return 1;
    case kControlQuiet:
        g_quiet = value != 0;
        return 1;
    case kControlViewSizeOnAttach:
        g_viewSizeOnAttach = static_cast<Steinberg::int32>(value);
        return 1;
    case kControlViewResize:
        // Passes on the frame's own answer, so a host's refusal to resize reaches the test.
        return g_liveView != nullptr ? g_liveView->AskResize(static_cast<Steinberg::int32>(value))
                                     : Steinberg::kInvalidArgument;
    case kControlViewEdit:
        // The value comes in thousandths because the interface carries integers: 250 sets a gain
        // of 0.25. The result 0 means there was no view or no handler to report to.
        return g_liveView != nullptr && g_liveView->Edit(static_cast<double>(value) / 1000.0) ? 1
                                                                                              : 0;
    case kControlControllerState:
        g_controllerState = static_cast<int32>(value);
        return 1;
    case kControlFailComponentState:
        g_failComponentState = value != 0;
        return 1;
    case kControlComponentState:
        g_componentState = static_cast<int32>(value);
        return 1;
    case kControlWindowFunctions: {
        std::lock_guard lock(g_windowMutex);
        // A null ptr installs an empty table, and views attached afterwards make no window. Views
        // that already have one keep their own copy.
        g_window = ptr != nullptr ? *static_cast<const SVst3WindowFunctions*>(ptr)
                                  : SVst3WindowFunctions{};
        return 1;
    }
    case kControlProgramList:
        g_programList = static_cast<Steinberg::int32>(value);
        return 1;
    case kControlBusCount:
        g_busCount = static_cast<Steinberg::int32>(value);
        return 1;
    case kControlParamCount:
        g_paramCount = static_cast<Steinberg::int32>(value);
        return 1;
    case kControlClassCount:
        // The caller's marker is translated because intptr_t may be narrower than the 64-bit
        // counter; INTPTR_MIN restores the true count.
        g_classCount = value == INTPTR_MIN ? kTrueClassCount : value;
        return 1;
    case kControlThrowOn: {
        // Each call adds one prefix, and a null ptr drops them all. The flag is set from the list
        // while the lock is held, so the two cannot part ways between two such commands.
        std::lock_guard lock(g_throwMutex);
        if (ptr != nullptr) {
            g_throwOn.emplace_back(static_cast<const char*>(ptr));
        } else {
            g_throwOn.clear();
        }
        g_throwAny = !g_throwOn.empty();
        return 1;
    }
    case kControlThrownCount:
        // Reads and resets in one step, so a throw on another thread is counted either now or in
        // the next query.
        return g_thrown.exchange(0);
    case kControlRaiseCountsAfterCheck:
        // The counters are reset before the new count is set, so the true answers allowed to the
        // host start afresh with this command. The value 0 switches the raising off.
        g_paramCountCalls = 0;
        g_busCountCalls = 0;
        g_raisedCount = static_cast<Steinberg::int32>(value);
        return 1;
    case kControlSingleCalls: {
        // ptr must have room for two int32 values: the initialize calls, then the terminate calls
        // since the last query.
        auto* counts = static_cast<Steinberg::int32*>(ptr);
        counts[0] = g_singleInitialized.exchange(0);
        counts[1] = g_singleTerminated.exchange(0);
        return 1;
    }
    default:
        return 0;
    }
}
