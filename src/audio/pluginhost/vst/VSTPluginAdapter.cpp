#include "audio/pluginhost/vst/VSTPluginAdapter.h"

#include "audio/pluginhost/HostedStateRecord.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "audio/pluginhost/vst/VSTCalls.h"
#include "core/CriticalSection.h"
#include "core/ScopedLock.h"
#include "core/log/MessageLog.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace Tovik::Audio::VSTHost {

namespace {

constexpr int kProductCategoryUnknown = 13;
constexpr int kProductCategoryOther = 14;
constexpr int kTextBufferSize = 256;
constexpr int kShellNameSize = 128;
constexpr int kHostVersion = 2400;
constexpr int kHostVendorVersion = 1000;
constexpr int kHostLanguageEnglish = 1;
constexpr int kClosedSampleRate = 44100;
constexpr int kClosedBlockSize = 512;
constexpr std::size_t kMaxHostText = 63;
constexpr char kHostVendor[] = "Orvalis Audio";
constexpr char kHostProduct[] = "Orvalis's VST Host";

// Every call of an entry point in the process, with the shell identifier it may ask for.
System::CCriticalSection& VstEntryPointLock() {
    static System::CCriticalSection lock;
    return lock;
}
std::atomic<VstInt32> g_vstCurrentShellID{0};

VstPluginMainProc FindVstEntryPoint(PluginHost::ModuleHandle module) {
    void* entry = PluginHost::GetModuleProc(module, kVstPluginMainName);
    if (entry == nullptr)
        entry = PluginHost::GetModuleProc(module, kVstPluginMainFallbackName);
    return reinterpret_cast<VstPluginMainProc>(entry);
}

AEffect* CallVstEntryPoint(VstPluginMainProc entry, VstInt32 shellID) {
    System::CScopedLock lock(VstEntryPointLock());
    g_vstCurrentShellID = shellID;
    AEffect* effect = entry(&CVSTPluginAdapter::HostCallback);
    g_vstCurrentShellID = 0;
    return effect;
}

constexpr char kVstNoEntryPoint[] = "no entry point";
constexpr char kVstNoEffect[] = "the entry point gave no plug-in";
constexpr char kVstImpossibleCounts[] = "impossible counts";
constexpr char kVstNoProcessing[] = "no processing function";

std::string VstLoadFailure() {
    const std::string error = PluginHost::GetModuleLoadError();
    return error.empty() ? "cannot be loaded" : "cannot be loaded: " + error;
}

std::string VstLibraryStem(const char* path) {
    return std::filesystem::path(path != nullptr ? path : "").stem().string();
}

// The raw call, only while the plug-in is made: what it throws there is the reason it is refused.
VstIntPtr DispatchTo(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                     void* ptr = nullptr, float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// A text query of the plug-in into a zeroed buffer, which is cut at its end whatever the plug-in
// wrote: a plug-in may fill the format's whole length without a terminating zero.
template <std::size_t N>
const char* QueryVstText(AEffect* effect, VstInt32 opcode, char (&buffer)[N], VstInt32 index = 0) {
    std::fill(std::begin(buffer), std::end(buffer), '\0');
    VstDispatch(effect, opcode, index, 0, buffer);
    buffer[N - 1] = '\0';
    return buffer;
}

bool VstCountsPlausible(const AEffect& effect) {
    auto within = [](VstInt32 count, int limit) {
        return count >= 0 && count <= limit;
    };
    return within(effect.numInputs, CVSTPluginAdapter::kMaxPins) &&
           within(effect.numOutputs, CVSTPluginAdapter::kMaxPins) &&
           within(effect.numParams, CVSTPluginAdapter::kMaxCount) &&
           within(effect.numPrograms, CVSTPluginAdapter::kMaxCount);
}

// The host calls these without asking first: a plug-in without one of them cannot be hosted.
bool VstHasProcessingFunctions(const AEffect& effect) {
    return effect.processReplacing != nullptr && effect.getParameter != nullptr &&
           effect.setParameter != nullptr;
}

int VstProductCategory(VstIntPtr category) {
    switch (category) {
    case kPlugCategUnknown:
        return kProductCategoryUnknown;
    case kPlugCategEffect:
        return 0;
    case kPlugCategSynth:
        return 1;
    case kPlugCategAnalysis:
        return 3;
    case kPlugCategMastering:
        return 4;
    case kPlugCategRoomFx:
        return 9;
    case kPlugCategGenerator:
        return 12;
    default:
        return kProductCategoryOther;
    }
}

void CopyHostText(const char* text, void* ptr) {
    if (ptr == nullptr)
        return;
    const std::size_t length = std::min(std::strlen(text), kMaxHostText);
    std::memcpy(ptr, text, length);
    static_cast<char*>(ptr)[length] = '\0';
}

std::string VstParamEntry(int index) {
    return "p" + std::to_string(index);
}

// Sends effOpen before the adapter exists: the plug-in's calls back get the answers every
// plug-in gets before its adapter is there.
void OpenVstEffect(AEffect* effect) {
    effect->resvd2 = 0;
    DispatchTo(effect, effOpen);
}

// Why the plug-in as it stands now cannot be hosted; null when it can.
const char* VstRefusal(const AEffect& effect) {
    return !VstCountsPlausible(effect)          ? kVstImpossibleCounts
           : !VstHasProcessingFunctions(effect) ? kVstNoProcessing
                                                : nullptr;
}

// Closes a plug-in the host will not keep and releases its library; an exception of the plug-in
// while it closes changes nothing of that.
void ReleaseVstEffect(AEffect* effect, PluginHost::ModuleHandle module) {
    if (effect != nullptr) {
        std::string ignored;
        PluginHost::CallPluginGuarded([effect] { DispatchTo(effect, effClose); }, ignored);
    }
    PluginHost::FreeModule(module);
}

} // namespace

// ---- CVSTPreset

void CVSTPreset::Bind(AEffect* effect, VstInt32 index,
                      PluginHost::CHostedRecordRefusal* refusal) noexcept {
    m_effect = effect;
    m_index = index;
    m_refusal = refusal;
}

const char* CVSTPreset::GetName() const {
    m_name[0] = '\0';
    if (m_effect != nullptr)
        QueryVstText(m_effect, effGetProgramNameIndexed, m_name, m_index);
    return m_name;
}

bool CVSTPreset::Load() {
    if (m_effect == nullptr || m_index >= m_effect->numPrograms)
        return false;
    VstDispatch(m_effect, effSetProgram, 0, m_index);
    if (m_refusal != nullptr)
        m_refusal->OnUserChange();
    return true;
}

// ---- CVSTPluginAdapter

// The host finds the adapter of a plug-in's call back by the effect's address alone: a plug-in
// may free its effect in effClose while a thread of its own still calls back with it, so the
// effect is never read to answer a call. Targets are never freed (a late caller may be walking
// them); a released one is used again for the next adapter, so there are only as many as
// adapters were open at once. The audio thread calls back too: finding a target takes no lock.
struct CVSTPluginAdapter::SCallbackTarget {
    std::atomic<const AEffect*> effect{nullptr};
    std::atomic<CVSTPluginAdapter*> adapter{nullptr};
    std::atomic<int> calls{0}; // calls between taking the adapter and leaving it
    bool used = false;         // under Mutex()
    SCallbackTarget* next = nullptr;

    static std::mutex& Mutex() {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    static std::atomic<SCallbackTarget*>& First() {
        static std::atomic<SCallbackTarget*> first{nullptr};
        return first;
    }

    static SCallbackTarget* Make(const AEffect* effect, CVSTPluginAdapter* adapter) {
        const std::lock_guard lock(Mutex());
        SCallbackTarget* target = First().load();
        while (target != nullptr && target->used)
            target = target->next;
        if (target == nullptr) {
            target = new SCallbackTarget;
            target->next = First().load();
            First().store(target);
        }
        target->used = true;
        // The adapter before the key: whoever finds the key finds the adapter.
        target->adapter = adapter;
        target->effect = effect;
        return target;
    }

    // Stops the calls back reaching the adapter; returns once no call that reached it is still in
    // it.
    void Release() noexcept {
        effect = nullptr;
        adapter = nullptr;
        // A call that took the adapter before it left finishes first; one that comes later finds
        // none. (Both sides are sequentially consistent: one of them sees the other.)
        while (calls.load() != 0)
            std::this_thread::yield();
        const std::lock_guard lock(Mutex());
        used = false;
    }

    // Answers a call back of effect through its adapter; false when it has none.
    template <typename TAnswer>
    static bool Answer(const AEffect* effect, VstIntPtr& answer, TAnswer&& answerWith) {
        for (SCallbackTarget* target = First().load(); target != nullptr; target = target->next) {
            if (target->effect.load() != effect)
                continue;
            target->calls.fetch_add(1);
            // The target may have been released (and taken again) since its key was read.
            CVSTPluginAdapter* adapter =
                target->effect.load() == effect ? target->adapter.load() : nullptr;
            if (adapter != nullptr) {
                struct SLeave {
                    std::atomic<int>& calls;
                    ~SLeave() { calls.fetch_sub(1); }
                } leave{target->calls};
                answer = answerWith(*adapter);
                return true;
            }
            target->calls.fetch_sub(1);
        }
        return false;
    }
};

CVSTPluginAdapter* CVSTPluginAdapter::Create(const char* path, VstInt32 shellID,
                                             std::string* failure) {
    auto fail = [failure](std::string why) -> CVSTPluginAdapter* {
        if (failure != nullptr)
            *failure = std::move(why);
        return nullptr;
    };
    PluginHost::ModuleHandle module = PluginHost::LoadModule(path, nullptr);
    if (module == nullptr)
        return fail(VstLoadFailure());
    VstPluginMainProc entry = FindVstEntryPoint(module);
    AEffect* effect = nullptr;
    std::string thrown;
    if (entry != nullptr && !PluginHost::CallPluginGuarded(
                                [&] { effect = CallVstEntryPoint(entry, shellID); }, thrown)) {
        PluginHost::FreeModule(module);
        return fail("the entry point failed: " + thrown);
    }
    if (effect == nullptr || effect->dispatcher == nullptr) {
        PluginHost::FreeModule(module);
        return fail(entry == nullptr ? kVstNoEntryPoint : kVstNoEffect);
    }
    // Checked as the entry point hands the plug-in out and again once it is open, where plug-ins
    // may still set their counts and functions: what the host sizes comes from this last check.
    const char* refusal = VstRefusal(*effect);
    if (refusal == nullptr &&
        !PluginHost::CallPluginGuarded([effect] { OpenVstEffect(effect); }, thrown)) {
        ReleaseVstEffect(effect, module);
        return fail("opening it failed: " + thrown);
    }
    if (refusal == nullptr)
        refusal = VstRefusal(*effect);
    if (refusal != nullptr) {
        ReleaseVstEffect(effect, module);
        return fail(refusal);
    }
    const SVstCheckedCounts counts{effect->numParams, effect->numPrograms};
    CVSTPluginAdapter* adapter = nullptr;
    if (!PluginHost::CallPluginGuarded(
            [&] {
                adapter =
                    new CVSTPluginAdapter(effect, module, VstLibraryStem(path).c_str(), counts);
            },
            thrown)) {
        ReleaseVstEffect(effect, module);
        return fail("making its adapter failed: " + thrown);
    }
    // A plug-in that threw while its adapter asked it what it is was never usable: refused as
    // one that throws as it is made (deleting the adapter lets it go).
    if (adapter->m_guard.HasFailed()) {
        const std::string reason = adapter->m_guard.GetThrown();
        delete adapter;
        return fail("making its adapter failed: " + reason);
    }
    return adapter;
}

bool CVSTPluginAdapter::HasUniqueID(const char* path, VstInt32 id) {
    std::unique_ptr<CVSTPluginAdapter> adapter(Create(path, id));
    return adapter != nullptr && adapter->GetUniqueID() == id;
}

CVSTPluginAdapter::CVSTPluginAdapter(AEffect* effect, PluginHost::ModuleHandle module,
                                     const char* fallbackName, const SVstCheckedCounts& counts)
    : m_productInfo("", "", "", "", "", kProductCategoryUnknown)
    , m_module(module)
    , m_effect(BindGuard(effect, m_guard))
    , m_processor(effect, &HostCallback, counts.params)
    , m_presetFile(effect, counts) {
    m_callbackTarget = SCallbackTarget::Make(m_effect, this);
    // A constructor that throws runs no destructor: the calls back leave the adapter here.
    try {
        Describe(fallbackName, counts);
    } catch (...) {
        DetachCallbacks();
        throw;
    }
}

void CVSTPluginAdapter::Describe(const char* fallbackName, const SVstCheckedCounts& counts) {

    char text[kTextBufferSize];
    const char* name = QueryVstText(m_effect, effGetEffectName, text);
    m_productInfo.SetName(name[0] != '\0' ? name : fallbackName);
    m_guard.SetName(m_productInfo.GetName());
    QueryVstText(m_effect, effGetVendorString, text);
    m_productInfo.SetCopyright(text);
    m_productInfo.SetVendor(text);
    m_productInfo.SetComment(QueryVstText(m_effect, effGetProductString, text));

    int category = VstProductCategory(Dispatch(effGetPlugCategory));
    if ((m_effect->flags & effFlagsIsSynth) != 0)
        category = 1;
    m_productInfo.SetCategory(category);

    if ((m_effect->flags & effFlagsHasEditor) != 0)
        m_editor = std::make_unique<CVSTEditorAdapter>(m_effect);

    m_presets.SetSize(counts.programs, false);
    for (int i = 0; i < counts.programs; ++i)
        m_presets[i].Bind(m_effect, i, &m_recordRefusal);
    m_presetFile.SetRecordRefusal(&m_recordRefusal);
    m_processor.GetParamsAdapter().SetRecordRefusal(&m_recordRefusal);
}

CVSTPluginAdapter::~CVSTPluginAdapter() {
    // The editor closes before the plug-in, and the adapter answers the plug-in's calls back
    // (from any of its threads) until effClose has returned: only then is nothing of the plug-in
    // left running. Each step is made even when one before it threw. effClose deletes the
    // effect: nothing reads it afterwards.
    if (m_editor != nullptr)
        m_editor->Close();
    VstReleaseStep(m_effect, effClose);
    DetachCallbacks();
    m_editor.reset();
    PluginHost::FreeModule(m_module);
}

void CVSTPluginAdapter::DetachCallbacks() noexcept {
    m_callbackTarget->Release();
}

AEffect* CVSTPluginAdapter::BindGuard(AEffect* effect, PluginHost::CHostedPluginGuard& guard) {
    SetVstGuard(effect, &guard);
    return effect;
}

VstIntPtr CVSTPluginAdapter::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                      float opt) const {
    return VstDispatch(m_effect, opcode, index, value, ptr, opt);
}

CVSTHostParamAdapter* CVSTPluginAdapter::HostedParam(VstInt32 index) noexcept {
    CVSTHostParamsAdapter& params = m_processor.GetParamsAdapter();
    if (index < 0 || index >= params.GetCount())
        return nullptr;
    return params.GetParam(index);
}

void CVSTPluginAdapter::TakeHostedPluginMessages(Core::IMessageLog& into) {
    int inputs = 0;
    int outputs = 0;
    if (m_processor.TakePinsRefusal(inputs, outputs)) {
        const std::string text = std::string(m_productInfo.GetName()) + " declares " +
                                 std::to_string(inputs) + " inputs and " + std::to_string(outputs) +
                                 " outputs, more than the " + std::to_string(kMaxPins) +
                                 " the host processes: it stays silent until it declares fewer.";
        into.LogMessage(0, text.c_str(), 0);
    }
    if (m_processor.TakePinsChange(inputs, outputs)) {
        const std::string text = std::string(m_productInfo.GetName()) + " changed its pins to " +
                                 std::to_string(inputs) + " inputs and " + std::to_string(outputs) +
                                 " outputs since it was prepared: it stays silent until it is "
                                 "prepared again.";
        into.LogMessage(0, text.c_str(), 0);
    }
    if (const std::string failure = m_guard.TakeMessage(); !failure.empty())
        into.LogMessage(0, failure.c_str(), 0);
    if (const std::string failure = m_saveFailures.TakeMessage(m_productInfo.GetName());
        !failure.empty())
        into.LogMessage(0, failure.c_str(), 0);
    if (!m_formRefusal.empty())
        into.LogMessage(0, std::exchange(m_formRefusal, std::string()).c_str(), 0);
    if (m_processor.TakeFunctionLoss()) {
        const std::string text = std::string(m_productInfo.GetName()) +
                                 " has cleared a function the host calls: it stays silent until "
                                 "it has them all again.";
        into.LogMessage(0, text.c_str(), 0);
    }
}

VstIntPtr CVSTPluginAdapter::HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float /*opt*/) {
    VstIntPtr answer = 0;
    if (effect != nullptr &&
        SCallbackTarget::Answer(effect, answer, [&](CVSTPluginAdapter& adapter) {
            return adapter.Answer(opcode, index, value, ptr);
        }))
        return answer;

    switch (opcode) {
    case audioMasterSizeWindow:
        return 1;
    case audioMasterGetSampleRate:
        return kClosedSampleRate;
    case audioMasterGetBlockSize:
        return kClosedBlockSize;
    case audioMasterGetTime:
    case audioMasterProcessEvents:
    case audioMasterGetCurrentProcessLevel:
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        return 0;
    default:
        // The answers that do not depend on the adapter.
        break;
    }
    switch (opcode) {
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return g_vstCurrentShellID.load();
    case audioMasterGetVendorString:
        CopyHostText(kHostVendor, ptr);
        return 0;
    case audioMasterGetProductString:
        CopyHostText(kHostProduct, ptr);
        return 0;
    case audioMasterGetVendorVersion:
        return kHostVendorVersion;
    case audioMasterGetLanguage:
        return kHostLanguageEnglish;
    case audioMasterCanDo: {
        if (ptr == nullptr)
            return 0;
        static constexpr const char* kCanDo[] = {
            "sizeWindow",       "sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent",
            "receiveVstEvents", "shellCategory", "sendVstTimeInfo"};
        const char* text = static_cast<const char*>(ptr);
        for (const char* known : kCanDo)
            if (std::strcmp(text, known) == 0)
                return 1;
        return 0;
    }
    default:
        return 0;
    }
}

VstIntPtr CVSTPluginAdapter::Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) {
    switch (opcode) {
    // A plug-in reports its values this way unasked too (as its editor opens, say): that alone
    // is no change of the user's. A gesture is; the host's own changes are told by the
    // parameters themselves.
    case audioMasterAutomate:
        if (CVSTHostParamAdapter* param = HostedParam(index))
            param->OnPluginAutomate();
        return 0;
    case audioMasterBeginEdit:
        m_recordRefusal.OnUserChange();
        if (CVSTHostParamAdapter* param = HostedParam(index))
            param->OnPluginBeginEdit();
        return 0;
    case audioMasterEndEdit:
        if (CVSTHostParamAdapter* param = HostedParam(index))
            param->OnPluginEndEdit();
        return 0;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(m_processor.GetTimeInfo());
    case audioMasterProcessEvents:
        return m_processor.ProcessPluginEvents(static_cast<const VstEvents*>(ptr)) ? 1 : 0;
    case audioMasterSizeWindow:
        if (m_editor != nullptr) {
            m_editor->SetPluginResizes(true);
            m_editor->Resize(Core::C2DSize(index, static_cast<int>(value)));
        }
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(m_processor.GetSampleRate());
    case audioMasterGetBlockSize: {
        const int blockSize = m_processor.GetBlockSize();
        return blockSize > 0 ? blockSize : 0;
    }
    case audioMasterGetCurrentProcessLevel:
        return m_processor.GetProcessLevel();
    case audioMasterCanDo:
        if (ptr != nullptr && m_editor != nullptr &&
            std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0)
            m_editor->SetPluginResizes(true);
        return HostCallback(nullptr, opcode, index, value, ptr, 0.0f);
    default:
        return HostCallback(nullptr, opcode, index, value, ptr, 0.0f);
    }
}

bool CVSTPluginAdapter::Serialize(Serialization::IWriteDataStream& stream) const {
    // A failed plug-in is not asked: its fallback answers are no state to keep.
    if (m_guard.HasFailed())
        return false;
    const bool ok = WriteState(stream);
    // A throw during the save leaves fallback answers (an empty chunk, zeros) in the record.
    if (m_guard.HasFailed())
        return false;
    return m_saveFailures.OnSaved(ok);
}

std::string CVSTPluginAdapter::StateImprint() const {
    PluginHost::CStateImprint imprint;
    return WritePluginEntries(imprint) && !m_guard.HasFailed() ? imprint.GetText() : std::string();
}

bool CVSTPluginAdapter::RefusedLastRecord() const {
    if (!m_recordRefusal.IsRefused())
        return false;
    const std::lock_guard lock(m_refusedStateMutex);
    // A failed plug-in, or one that could not give its state when it refused, has nothing to
    // compare: the record stands.
    if (m_refusedState.empty() || m_guard.HasFailed())
        return true;
    const std::string now = StateImprint();
    if (now.empty() || now == m_refusedState)
        return true;
    m_recordRefusal.OnUserChange();
    return false;
}

bool CVSTPluginAdapter::WriteState(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("version", kStateVersion);
    ok = stream.WriteBool("bypassed", m_processor.IsBypassed()) && ok;
    ok = stream.WriteInt("uniqueID", m_effect->uniqueID) && ok;
    return WritePluginEntries(stream) && ok;
}

bool CVSTPluginAdapter::WritePluginEntries(Serialization::IWriteDataStream& stream) const {
    bool ok = true;
    if ((m_effect->flags & effFlagsProgramChunks) != 0) {
        void* block = nullptr;
        const VstIntPtr size = Dispatch(effGetChunk, 0, 0, &block);
        // A block the plug-in cannot have given is not copied: the record says it has no chunk.
        if (size < 0 || size > kMaxChunkSize || (size > 0 && block == nullptr)) {
            ok = false;
        } else {
            static const char kEmpty = 0;
            ok = stream.WriteData("chunk", block != nullptr ? block : &kEmpty,
                                  static_cast<std::size_t>(size)) &&
                 ok;
        }
    } else {
        const Plugin::IAudioPluginParams* params = std::as_const(m_processor).GetParams();
        for (int i = 0; i < params->GetCount(); ++i) {
            const double value = params->GetItem(i)->GetValue();
            ok = stream.WriteDouble(VstParamEntry(i).c_str(), value) && ok;
        }
    }
    ok = stream.WriteInt("programNumber", static_cast<int>(Dispatch(effGetProgram))) && ok;
    char name[CVSTPreset::kNameSize];
    return stream.WriteString("programName", QueryVstText(m_effect, effGetProgramName, name)) && ok;
}

void CVSTPluginAdapter::KeepRefusedState() {
    std::string state = StateImprint();
    const std::lock_guard lock(m_refusedStateMutex);
    m_refusedState = std::move(state);
}

bool CVSTPluginAdapter::DeSerialize(const Serialization::IReadDataStream& stream) {
    m_recordRefusal.SetRefused(true);
    {
        const std::lock_guard lock(m_refusedStateMutex);
        m_refusedState.clear();
    }
    if (m_guard.HasFailed())
        return false;
    const bool incremental = stream.IsIncremental();
    const bool chunks = (m_effect->flags & effFlagsProgramChunks) != 0;
    void* block = nullptr;
    int size = 0;
    const bool chunkRead = stream.ReadDataWithIntSize("chunk", block, size);
    const std::unique_ptr<char[]> ownedBlock(static_cast<char*>(block));
    double firstValue = 0.0;
    const bool valuesRead = stream.ReadDouble(VstParamEntry(0).c_str(), firstValue);
    // Taken or refused (which the slot then keeps), a record holding a state is one to fall back
    // on.
    if (chunkRead || valuesRead)
        m_saveFailures.OnStateKnown();
    // A record of the other form (another version of the plug-in, or a setting that switches
    // its form) would set nothing, or every value to 0: it is refused before anything changes.
    if ((chunks && !chunkRead && valuesRead) || (!chunks && chunkRead && !valuesRead)) {
        m_formRefusal = std::string(m_productInfo.GetName()) + " keeps its state as " +
                        (chunks ? "a chunk" : "parameter values") + ", but the record holds " +
                        (chunks ? "parameter values" : "a chunk") +
                        ": the record is refused and the plug-in keeps its state.";
        KeepRefusedState();
        return false;
    }
    // A complete record without state (a save that failed once wrote such) would set every
    // value to 0: the plug-in keeps its own, which is then what its slot keeps too. A plug-in
    // with neither a chunk nor parameters writes such a record whole.
    const bool keepsState = chunks || m_processor.GetParams()->GetCount() > 0;
    if (!incremental && !chunkRead && !valuesRead && keepsState) {
        m_recordRefusal.SetRefused(false);
        return false;
    }
    int uniqueID = 0;
    const bool idRead = stream.ReadInt("uniqueID", uniqueID);
    if (idRead && uniqueID != m_effect->uniqueID) {
        m_formRefusal = std::string(m_productInfo.GetName()) +
                        " was given the record of another plug-in: the record is refused and the "
                        "plug-in keeps its state.";
        KeepRefusedState();
        return false;
    }
    m_recordRefusal.SetRefused(false);

    int version = 0;
    if (stream.ReadInt("version", version))
        m_stateVersion = version;
    else if (!incremental)
        m_stateVersion = 1;

    bool bypass = m_processor.IsBypassed();
    const bool bypassRead = stream.ReadBool("bypassed", bypass);
    if (bypassRead)
        m_processor.SetBypass(bypass);

    if (chunks && chunkRead && size > 0)
        Dispatch(effSetChunk, m_stateVersion < 2 ? 1 : 0, size, block);

    if (m_stateVersion > 1) {
        int program = 0;
        if (stream.ReadInt("programNumber", program))
            Dispatch(effSetProgram, 0, program);
        char* programName = nullptr;
        if (stream.ReadString("programName", programName) && programName != nullptr)
            Dispatch(effSetProgramName, 0, 0, programName);
        delete[] programName;
    }

    if (!chunks) {
        Plugin::IAudioPluginParams* params = m_processor.GetParams();
        for (int i = 0; i < params->GetCount(); ++i) {
            double value = 0.0;
            if (stream.ReadDouble(VstParamEntry(i).c_str(), value))
                params->GetItem(i)->SetValue(value);
            else if (!incremental) // an incremental record carries only what changed
                params->GetItem(i)->SetValue(0.0);
        }
    }

    // A throw while the record went in leaves the plug-in holding part of it at most.
    if (m_guard.HasFailed()) {
        m_recordRefusal.SetRefused(true);
        return false;
    }
    if (bypassRead && idRead && (!chunks || chunkRead))
        return true;
    return incremental;
}

// ---- CVSTShellIterator

CVSTPluginAdapter::CVSTShellIterator::CVSTShellIterator(const char* path)
    : m_path(path) {}

CVSTPluginAdapter::CVSTShellIterator::~CVSTShellIterator() {
    Close();
}

void CVSTPluginAdapter::CVSTShellIterator::ReleaseEffect() {
    if (m_effect != nullptr) {
        AEffect* effect = m_effect;
        std::string ignored;
        PluginHost::CallPluginGuarded([effect] { DispatchTo(effect, effClose); }, ignored);
    }
    m_effect = nullptr;
}

void CVSTPluginAdapter::CVSTShellIterator::Close() {
    ReleaseEffect();
    if (m_module != nullptr)
        PluginHost::FreeModule(m_module);
    m_module = nullptr;
    m_id = -1;
}

void CVSTPluginAdapter::CVSTShellIterator::First() {
    // A shell still held from an earlier listing would go on where it stopped.
    ReleaseEffect();
    m_id = -1;
    m_listed = 0;
    m_failure.clear();
    if (m_module == nullptr)
        m_module = PluginHost::LoadModule(m_path, nullptr);
    if (m_module == nullptr) {
        m_failure = VstLoadFailure();
        return;
    }
    VstPluginMainProc entry = FindVstEntryPoint(m_module);
    if (entry == nullptr) {
        m_failure = kVstNoEntryPoint;
        return;
    }
    std::string thrown;
    if (!PluginHost::CallPluginGuarded([&] { m_effect = CallVstEntryPoint(entry, 0); }, thrown)) {
        m_effect = nullptr;
        m_failure = "the entry point failed: " + thrown;
        return;
    }
    if (m_effect == nullptr || m_effect->dispatcher == nullptr) {
        m_effect = nullptr;
        m_failure = kVstNoEffect;
        return;
    }
    m_effect->resvd2 = 0;
    const bool listed = PluginHost::CallPluginGuarded(
        [this] {
            m_shell = DispatchTo(m_effect, effGetPlugCategory) == kPlugCategShell;
            if (m_shell)
                return;
            DispatchTo(m_effect, effOpen);
            char name[kTextBufferSize];
            QueryVstText(m_effect, effGetEffectName, name);
            m_name = name[0] != '\0' ? std::string(name).c_str() : VstLibraryStem(m_path).c_str();
            m_id = 0;
        },
        thrown);
    if (!listed) {
        m_shell = false;
        m_id = -1;
        m_failure = "the plug-in failed: " + thrown;
    }
    if (m_shell)
        Next();
    else
        ReleaseEffect();
}

void CVSTPluginAdapter::CVSTShellIterator::Next() {
    // A shell whose list never ends would hold its host here for good.
    if (m_shell && m_effect != nullptr && m_listed < kMaxEntries) {
        char name[kShellNameSize] = {};
        VstInt32 id = 0;
        std::string thrown;
        if (!PluginHost::CallPluginGuarded(
                [&] {
                    id = static_cast<VstInt32>(
                        DispatchTo(m_effect, effShellGetNextPlugin, 0, 0, name));
                },
                thrown))
            id = 0;
        name[kShellNameSize - 1] = '\0';
        if (id != 0) {
            m_id = id;
            m_name = name;
            ++m_listed;
            return;
        }
    }
    m_id = -1;
}

// ---- CVSTStateData

bool CVSTStateData::Serialize(Serialization::IWriteDataStream& stream) const {
    // In the adapter's order, so that a record kept while its plug-in is missing is written back
    // as the plug-in wrote it; only the entries DeSerialize keeps can be present.
    bool ok = true;
    int number = 0;
    bool flag = false;
    for (const char* name : {"version", "bypassed", "uniqueID"}) {
        if (name[0] == 'b' ? m_data.ReadBool(name, flag) : m_data.ReadInt(name, number))
            ok = (name[0] == 'b' ? stream.WriteBool(name, flag) : stream.WriteInt(name, number)) &&
                 ok;
    }
    ok = PluginHost::WriteStateBlock(m_data, stream, "chunk") && ok;
    double value = 0.0;
    for (int i = 0; m_data.ReadDouble(VstParamEntry(i).c_str(), value); ++i)
        ok = stream.WriteDouble(VstParamEntry(i).c_str(), value) && ok;
    if (m_data.ReadInt("programNumber", number))
        ok = stream.WriteInt("programNumber", number) && ok;
    char* text = nullptr;
    if (m_data.ReadString("programName", text)) {
        const std::unique_ptr<char[]> owned(text);
        ok = stream.WriteString("programName", text ? text : "") && ok;
    }
    return ok;
}

namespace {

bool CopyVstStateBool(const Serialization::IReadDataStream& stream,
                      Serialization::CMemDataObject& data, const char* name) {
    bool value = false;
    return PluginHost::CopyStateEntry(
        stream, data, name, [&] { return stream.ReadBool(name, value); },
        [&] { data.WriteBool(name, value); });
}

bool CopyVstStateDouble(const Serialization::IReadDataStream& stream,
                        Serialization::CMemDataObject& data, const char* name) {
    double value = 0.0;
    return PluginHost::CopyStateEntry(
        stream, data, name, [&] { return stream.ReadDouble(name, value); },
        [&] { data.WriteDouble(name, value); });
}

bool CopyVstStateText(const Serialization::IReadDataStream& stream,
                      Serialization::CMemDataObject& data, const char* name) {
    char* text = nullptr;
    const bool read = PluginHost::CopyStateEntry(
        stream, data, name, [&] { return stream.ReadString(name, text); },
        [&] { data.WriteString(name, text); });
    delete[] text;
    return read;
}

} // namespace

bool CVSTStateData::CopyIntEntry(const Serialization::IReadDataStream& source, const char* name) {
    int value = 0;
    return PluginHost::CopyStateEntry(
        source, m_data, name, [&] { return source.ReadInt(name, value); },
        [&] { m_data.WriteInt(name, value); });
}

bool CVSTStateData::DeSerialize(const Serialization::IReadDataStream& stream) {
    int version = CVSTPluginAdapter::kStateVersion;
    m_data.ReadInt("version", version);
    bool complete = CopyIntEntry(stream, "version");
    m_data.ReadInt("version", version);
    complete = CopyVstStateBool(stream, m_data, "bypassed") && complete;
    complete = CopyIntEntry(stream, "uniqueID") && complete;
    const bool chunkRead = PluginHost::CopyStateBlock(stream, m_data, "chunk");
    if (version > 1) {
        complete = CopyIntEntry(stream, "programNumber") && complete;
        complete = CopyVstStateText(stream, m_data, "programName") && complete;
    }
    // A record with a chunk holds no parameter values: a complete one read over a record of values
    // leaves none of them behind.
    int i = 0;
    if (!chunkRead)
        while (CopyVstStateDouble(stream, m_data, VstParamEntry(i).c_str()))
            ++i;
    // Every kept value from the first one a complete stream lacks is one it lacks too.
    if (!stream.IsIncremental())
        for (int j = chunkRead ? 0 : i + 1; m_data.HasValue(VstParamEntry(j).c_str()); ++j)
            m_data.RemoveValue(VstParamEntry(j).c_str());
    return complete || stream.IsIncremental();
}

} // namespace Tovik::Audio::VSTHost
