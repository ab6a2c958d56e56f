// The first VST3-shaped test module: a stereo gain effect whose component and edit controller
// are separate classes joined by connection points. The controller describes parameters of every
// kind the hosting code distinguishes (continuous, stepped, bypass, program change, one after the
// last automatable parameter), a root unit with a program list, and converts its own texts; both
// sides keep a state. Every call is logged for the tests, which take the log through the control
// function.

#include "plugins/vst3/Vst3TestControl.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#define TOVIK_VST3_EXPORT extern "C" __attribute__((visibility("default")))

namespace Tovik::Testing::Vst3 {

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}
std::atomic<int> g_liveObjects{0};
std::atomic<bool> g_editInsideSet{false};

void Log(std::string call) {
    std::lock_guard lock(LogMutex());
    CallLog().push_back(std::move(call));
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void WriteText(const char* text, String128 out) {
    int i = 0;
    for (; text[i] != 0 && i < 127; ++i) {
        out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    }
    out[i] = 0;
}

std::string ReadText(const TChar* text) {
    std::string result;
    for (int i = 0; i < 128 && text[i] != 0; ++i) {
        result += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return result;
}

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
constexpr char kControllerStateTag[4] = {'T', 'v', 'C', '3'};

bool WriteAll(IBStream* stream, const void* data, int32 size) {
    int32 written = 0;
    return stream->write(const_cast<void*>(data), size, &written) == kResultOk && written == size;
}
bool ReadAll(IBStream* stream, void* data, int32 size) {
    int32 read = 0;
    return stream->read(data, size, &read) == kResultOk && read == size;
}

struct SComponentState {
    double gain = 60.0 / 72.0;
    int32 bypass = 0;
};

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
    ~CConnectionPeer() {
        if (m_peer != nullptr) {
            m_peer->release();
        }
    }

    tresult Connect(const char* side, IConnectionPoint* other) {
        Log(std::string(side) + ".connect");
        if (other == nullptr || m_peer != nullptr) {
            return kInvalidArgument;
        }
        m_peer = other;
        m_peer->addRef();
        return kResultOk;
    }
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

class CGainComponent final : public CModuleObject,
                             public IComponent,
                             public IAudioProcessor,
                             public IConnectionPoint {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        if (obj == nullptr) {
            return kInvalidArgument;
        }
        if (Answer<IComponent>(iid, this, obj) || Answer<IPluginBase>(iid, this, obj) ||
            Answer<FUnknown>(iid, static_cast<IComponent*>(this), obj) ||
            Answer<IAudioProcessor>(iid, this, obj) || Answer<IConnectionPoint>(iid, this, obj)) {
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return AddReference(); }
    uint32 release() override { return ReleaseReference(); }

    tresult initialize(FUnknown* context) override {
        Log("component.initialize");
        if (context == nullptr ||
            context->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&m_host)) !=
                kResultOk) {
            m_host = nullptr;
        }
        return kResultOk;
    }
    tresult terminate() override {
        Log("component.terminate");
        if (m_host != nullptr) {
            m_host->release();
            m_host = nullptr;
        }
        return kResultOk;
    }
    tresult getControllerClassId(TUID classId) override {
        std::memcpy(classId, kGainControllerClassId, sizeof(TUID));
        return kResultOk;
    }
    int32 getBusCount(MediaType type, BusDirection /*dir*/) override {
        return type == kAudio ? 1 : 0;
    }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override {
        if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) {
            return kInvalidArgument;
        }
        bus.mediaType = kAudio;
        bus.direction = dir;
        bus.channelCount = 2;
        WriteText(dir == kInput ? "Stereo In" : "Stereo Out", bus.name);
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override {
        Log("component.activateBus " + std::to_string(type) + " " + std::to_string(dir) + " " +
            std::to_string(index) + " " + std::to_string(state));
        return type == kAudio && index == 0 ? kResultOk : kInvalidArgument;
    }
    tresult setActive(TBool state) override {
        Log("component.setActive " + std::to_string(state));
        return kResultOk;
    }
    tresult setState(IBStream* state) override {
        Log("component.setState");
        return ReadComponentState(state, m_state);
    }
    tresult getState(IBStream* state) override {
        Log("component.getState");
        return WriteComponentState(state, m_state);
    }

    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                               SpeakerArrangement* outputs, int32 numOuts) override {
        const bool stereo = numIns == 1 && numOuts == 1 && inputs[0] == SpeakerArr::kStereo &&
                            outputs[0] == SpeakerArr::kStereo;
        return stereo ? kResultOk : kResultFalse;
    }
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override {
        if (index != 0 || (dir != kInput && dir != kOutput)) {
            return kInvalidArgument;
        }
        arr = SpeakerArr::kStereo;
        return kResultOk;
    }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup& setup) override {
        Log("component.setupProcessing " + std::to_string(setup.processMode) + " " +
            std::to_string(setup.maxSamplesPerBlock) + " " + Number(setup.sampleRate));
        return setup.symbolicSampleSize == kSample32 ? kResultOk : kNotImplemented;
    }
    tresult setProcessing(TBool state) override {
        Log("component.setProcessing " + std::to_string(state));
        return kResultOk;
    }
    tresult process(ProcessData& data) override {
        Log("component.process " + std::to_string(data.numSamples));
        TakeParameterChanges(data.inputParameterChanges);
        if (data.numSamples <= 0 || data.numInputs < 1 || data.numOutputs < 1) {
            return kResultOk;
        }
        const AudioBusBuffers& in = data.inputs[0];
        const AudioBusBuffers& out = data.outputs[0];
        const float factor = m_state.bypass != 0
                                 ? 1.0f
                                 : static_cast<float>(std::pow(
                                       10.0, (kGainMinDb + kGainRangeDb * m_state.gain) / 20.0));
        for (int32 c = 0; c < std::min(in.numChannels, out.numChannels); ++c) {
            for (int32 i = 0; i < data.numSamples; ++i) {
                out.channelBuffers32[c][i] = in.channelBuffers32[c][i] * factor;
            }
        }
        return kResultOk;
    }
    uint32 getTailSamples() override { return 0; }

    tresult connect(IConnectionPoint* other) override {
        const tresult result = m_peer.Connect("component", other);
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
        if (m_host != nullptr) {
            m_host->release();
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
                m_state.bypass = value > 0.5 ? 1 : 0;
            }
        }
    }

    // Tells the controller, through a message the host makes, that the component is there.
    void SendHello() {
        IMessage* message = nullptr;
        TUID messageId;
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
        m_peer.Get()->notify(message);
        message->release();
    }

    IHostApplication* m_host = nullptr;
    CConnectionPeer m_peer;
    SComponentState m_state;
};

struct SGainParamInfo {
    ParamID id;
    const char* title;
    const char* units;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
};

constexpr SGainParamInfo kGainParams[kGainParamCount] = {
    {kGainParam, "Gain", "dB", 0, 60.0 / 72.0, ParameterInfo::kCanAutomate},
    {kModeParam, "Mode", "", 4, 0.0, ParameterInfo::kIsList},
    {kBypassParam, "Bypass", "", 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
    {kProgramParam, "Program", "", 2, 0.0,
     ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange},
    {kMeterParam, "Meter", "dB", 0, 0.0, ParameterInfo::kIsReadOnly},
};

int GainParamIndex(ParamID id) {
    for (int i = 0; i < kGainParamCount; ++i) {
        if (kGainParams[i].id == id) {
            return i;
        }
    }
    return -1;
}

class CGainController final : public CModuleObject,
                              public IEditController,
                              public IEditController2,
                              public IConnectionPoint,
                              public IUnitInfo {
public:
    CGainController() {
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
            Answer<IUnitInfo>(iid, this, obj)) {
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
        setComponentHandler(nullptr);
        return kResultOk;
    }

    tresult setComponentState(IBStream* state) override {
        Log("controller.setComponentState");
        SComponentState component;
        if (ReadComponentState(state, component) != kResultOk) {
            return kResultFalse;
        }
        m_values[GainParamIndex(kGainParam)] = component.gain;
        m_values[GainParamIndex(kBypassParam)] = component.bypass != 0 ? 1.0 : 0.0;
        return kResultOk;
    }
    // The controller's own state: the mode.
    tresult setState(IBStream* state) override {
        Log("controller.setState");
        char tag[4] = {};
        double mode = 0;
        if (state == nullptr || !ReadAll(state, tag, 4) ||
            !std::equal(tag, tag + 4, kControllerStateTag) || !ReadAll(state, &mode, 8)) {
            return kResultFalse;
        }
        m_values[GainParamIndex(kModeParam)] = std::clamp(mode, 0.0, 1.0);
        return kResultOk;
    }
    tresult getState(IBStream* state) override {
        Log("controller.getState");
        const double mode = m_values[GainParamIndex(kModeParam)];
        return state != nullptr && WriteAll(state, kControllerStateTag, 4) &&
                       WriteAll(state, &mode, 8)
                   ? kResultOk
                   : kResultFalse;
    }

    int32 getParameterCount() override { return kGainParamCount; }
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override {
        if (paramIndex < 0 || paramIndex >= kGainParamCount) {
            return kInvalidArgument;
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
        const int index = GainParamIndex(id);
        if (index < 0 || string == nullptr) {
            return kInvalidArgument;
        }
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
            if (end == text.c_str() || (*end != 0 && std::string(end) != " dB")) {
                return kResultFalse;
            }
        } else {
            const char* const* names = id == kModeParam      ? kGainModeNames
                                       : id == kProgramParam ? kGainProgramNames
                                                             : nullptr;
            static constexpr const char* kBypassNames[] = {"Off", "On"};
            names = names != nullptr ? names : kBypassNames;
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
        return steps > 0 ? std::floor(v * steps + 0.5) : kGainMinDb + kGainRangeDb * v;
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override {
        const int index = GainParamIndex(id);
        if (index < 0) {
            return 0;
        }
        const int32 steps = kGainParams[index].stepCount;
        const double v = steps > 0 ? plainValue / steps : (plainValue - kGainMinDb) / kGainRangeDb;
        return std::clamp(v, 0.0, 1.0);
    }
    ParamValue getParamNormalized(ParamID id) override {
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
        if (g_editInsideSet && m_handler != nullptr) {
            m_handler->performEdit(id, m_values[index]);
        }
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler* handler) override {
        if (handler != nullptr) {
            Log("controller.setComponentHandler");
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
        return nullptr;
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
        info.programCount = 3;
        return kResultOk;
    }
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override {
        if (listId != kGainProgramListId || programIndex < 0 || programIndex >= 3) {
            return kInvalidArgument;
        }
        WriteText(kGainProgramNames[programIndex], name);
        return kResultOk;
    }
    tresult getUnitByBus(MediaType /*type*/, BusDirection /*dir*/, int32 /*busIndex*/,
                         int32 /*channel*/, UnitID& /*unitId*/) override {
        return kResultFalse; // no event bus
    }

private:
    ~CGainController() override { setComponentHandler(nullptr); }

    double m_values[kGainParamCount] = {};
    IComponentHandler* m_handler = nullptr;
    CConnectionPeer m_peer;
};

// The module's factory: one object for the module's life; its count only tells whether the host
// balances its references.
class CGainFactory final : public IPluginFactory2 {
public:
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
    uint32 addRef() override { return ++m_count; }
    uint32 release() override { return --m_count; }

    tresult getFactoryInfo(PFactoryInfo* info) override {
        if (info == nullptr) {
            return kInvalidArgument;
        }
        *info = {};
        CopyName(info->vendor, kTestVendor);
        return kResultOk;
    }
    int32 countClasses() override { return 2; }
    tresult getClassInfo(int32 index, PClassInfo* info) override {
        if (info == nullptr || index < 0 || index > 1) {
            return kInvalidArgument;
        }
        *info = {};
        std::memcpy(info->cid, index == 0 ? kGainComponentClassId : kGainControllerClassId,
                    sizeof(TUID));
        info->cardinality = PClassInfo::kManyInstances;
        CopyName(info->category, index == 0 ? kVstAudioEffectClass : kVstComponentControllerClass);
        CopyName(info->name, index == 0 ? kGainName : kGainControllerName);
        return kResultOk;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override {
        PClassInfo basic;
        if (info == nullptr || getClassInfo(index, &basic) != kResultOk) {
            return kInvalidArgument;
        }
        *info = {};
        std::memcpy(info->cid, basic.cid, sizeof(TUID));
        info->cardinality = basic.cardinality;
        CopyName(info->category, basic.category);
        CopyName(info->name, basic.name);
        CopyName(info->subCategories, index == 0 ? kGainSubCategories : "");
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
        } else {
            return kInvalidArgument;
        }
        const tresult result = made->queryInterface(iid, obj);
        made->release(); // the creator's reference: the answer holds its own
        return result;
    }

private:
    std::atomic<uint32> m_count{0};
};

CGainFactory g_gainFactory;

// The record of module calls that the hosting test executable exports; null when the hosting
// program is not a test.
SModuleCalls* ModuleCalls() {
    return static_cast<SModuleCalls*>(dlsym(RTLD_DEFAULT, kModuleCallsName));
}

} // namespace

} // namespace Tovik::Testing::Vst3

TOVIK_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory() {
    Tovik::Testing::Vst3::g_gainFactory.addRef();
    return &Tovik::Testing::Vst3::g_gainFactory;
}

TOVIK_VST3_EXPORT bool InitDll() {
    if (auto* calls = Tovik::Testing::Vst3::ModuleCalls()) {
        ++calls->initDll;
    }
    return true;
}

TOVIK_VST3_EXPORT bool ExitDll() {
    if (auto* calls = Tovik::Testing::Vst3::ModuleCalls()) {
        ++calls->exitDll;
    }
    return true;
}

TOVIK_VST3_EXPORT std::intptr_t TovikVst3TestControl(Steinberg::int32 command, std::intptr_t value,
                                                     void* ptr) {
    using namespace Tovik::Testing::Vst3;
    switch (command) {
    case kControlTakeLog: {
        std::lock_guard lock(LogMutex());
        *static_cast<std::vector<std::string>*>(ptr) = std::move(CallLog());
        CallLog().clear();
        return 1;
    }
    case kControlEditInsideSet:
        g_editInsideSet = value != 0;
        return 1;
    case kControlLiveObjects:
        return g_liveObjects;
    default:
        return 0;
    }
}
