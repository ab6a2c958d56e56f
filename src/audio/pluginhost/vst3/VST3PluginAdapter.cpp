#include "audio/pluginhost/vst3/VST3PluginAdapter.h"

#include "audio/pluginhost/HostedStateRecord.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "core/log/MessageLog.h"

#include "vst/vst3/MemoryStream.h"
#include "vst/vst3/String128.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace Tovik::Audio::VST3Host {

namespace {

using Steinberg::kResultOk;
using Steinberg::Vst::IComponent;
using Steinberg::Vst::IEditController;
using Tovik::Audio::PluginHost::EHostedCall;

constexpr char kVst3AudioModuleClass[] = "Audio Module Class";
constexpr char kVst3ControllerClass[] = "Component Controller Class";
constexpr int kVst3KnobModeLinear = Steinberg::Vst::kLinearMode;

template <class Interface>
Interface* QueryVst3(Steinberg::FUnknown* object) {
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

template <class Interface>
void ReleaseVst3(Interface*& object) {
    if (object != nullptr)
        object->release();
    object = nullptr;
}

// A text field the plug-in filled, read no further than the field even without a terminator.
template <std::size_t N>
std::string Vst3FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A module's class count as far as it can be believed.
Steinberg::int32 Vst3ClassCount(Steinberg::IPluginFactory* factory) {
    return std::clamp<Steinberg::int32>(factory->countClasses(), 0,
                                        CVST3PluginAdapter::kMaxClasses);
}

// A loaded module with its factory, or nothing: "InitDll" runs on the process's first load, and
// unloading runs "ExitDll" when the host's reference is the last one.
struct SVst3Module {
    PluginHost::ModuleHandle handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
};

// Runs "ExitDll" when the host's reference is the last one, and releases the reference. A module
// that throws there is released all the same (a destructor calls this): with the guard of a made
// plug-in, the failure is that plug-in's.
void UnloadVst3Module(PluginHost::ModuleHandle module,
                      PluginHost::CHostedPluginGuard* guard = nullptr) noexcept {
    if (module == nullptr)
        return;
    auto exitModule = reinterpret_cast<Steinberg::ExitModuleProc>(
        PluginHost::GetModuleProc(module, Steinberg::kExitModuleProcName));
    if (exitModule != nullptr && PluginHost::GetModuleLoadCount(module) == 1)
        PluginHost::ReleaseHosted(guard, EHostedCall::kModuleExit, [exitModule] { exitModule(); });
    PluginHost::FreeModule(module);
}

// Lets the factory go; one that throws as it goes is gone for the host all the same.
void ReleaseVst3Factory(Steinberg::IPluginFactory*& factory) noexcept {
    Steinberg::IPluginFactory* released = std::exchange(factory, nullptr);
    if (released != nullptr)
        PluginHost::ReleaseHosted(nullptr, EHostedCall::kFactoryRelease,
                                  [released] { released->release(); });
}

// The module loaded and started ("InitDll" on the process's first load); null when it cannot be
// loaded, refuses to start or throws as it starts (reason then says which, when given).
PluginHost::ModuleHandle LoadVst3Module(const char* path, std::string* reason = nullptr) {
    bool firstLoad = false;
    PluginHost::ModuleHandle module = PluginHost::LoadModule(path, &firstLoad);
    if (module == nullptr) {
        if (reason != nullptr) {
            const std::string error = PluginHost::GetModuleLoadError();
            *reason = error.empty() ? "cannot be loaded" : "cannot be loaded: " + error;
        }
        return nullptr;
    }
    if (!firstLoad)
        return module;
    auto initModule = reinterpret_cast<Steinberg::InitModuleProc>(
        PluginHost::GetModuleProc(module, Steinberg::kInitModuleProcName));
    bool started = true;
    std::string thrown;
    if (initModule != nullptr &&
        !PluginHost::CallPluginGuarded([&] { started = initModule(); }, thrown))
        started = false;
    if (!started) {
        PluginHost::FreeModule(module);
        if (reason != nullptr)
            *reason = thrown.empty() ? "the module refuses to start"
                                     : "the module failed to start: " + thrown;
        return nullptr;
    }
    return module;
}

// The module's factory (one reference); null when it has none or throws as it gives it (reason
// then says which, when given).
Steinberg::IPluginFactory* GetVst3Factory(PluginHost::ModuleHandle module,
                                          std::string* reason = nullptr) {
    auto getFactory = reinterpret_cast<Steinberg::GetFactoryProc>(
        PluginHost::GetModuleProc(module, Steinberg::kGetFactoryProcName));
    Steinberg::IPluginFactory* factory = nullptr;
    std::string thrown;
    if (getFactory != nullptr &&
        !PluginHost::CallPluginGuarded([&] { factory = getFactory(); }, thrown))
        factory = nullptr;
    if (factory == nullptr && reason != nullptr)
        *reason = thrown.empty() ? "the module gives no factory" : "its factory failed: " + thrown;
    return factory;
}

SVst3Module OpenVst3Module(const char* path, std::string* reason = nullptr) {
    SVst3Module module;
    module.handle = LoadVst3Module(path, reason);
    if (module.handle == nullptr)
        return module;
    module.factory = GetVst3Factory(module.handle, reason);
    if (module.factory == nullptr) {
        UnloadVst3Module(module.handle);
        module.handle = nullptr;
    }
    return module;
}

void CloseVst3Module(SVst3Module& module) noexcept {
    ReleaseVst3Factory(module.factory);
    UnloadVst3Module(module.handle);
    module.handle = nullptr;
}

template <class Interface>
Interface* CreateVst3Instance(Steinberg::IPluginFactory* factory, const Steinberg::TUID& classId) {
    void* object = nullptr;
    if (factory->createInstance(classId, Interface::iid, &object) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(object);
}

// getClassInfo of the factory, as a callable.
auto Vst3ClassInfoOf(Steinberg::IPluginFactory* factory) {
    return [factory](Steinberg::int32 i, Steinberg::PClassInfo* found) {
        return factory->getClassInfo(i, found);
    };
}

// The first class of the walk whose information getInfo gives and whose id is classId.
template <class Info, class GetInfo>
bool FindVst3ClassInfo(Steinberg::int32 count, const Steinberg::FUID& classId, GetInfo getInfo,
                       Info& info) {
    for (Steinberg::int32 i = 0; i < count; ++i) {
        Info candidate{};
        if (getInfo(i, &candidate) == kResultOk && Steinberg::FUID(candidate.cid) == classId) {
            info = candidate;
            return true;
        }
    }
    return false;
}

DSP::CFilterProductInfo Vst3ProductInfo(Steinberg::IPluginFactory* factory,
                                        const Steinberg::FUID& classId) {
    DSP::CFilterProductInfo info("", "", "", "", "", CVST3PluginAdapter::kCategoryUnknown);
    const Steinberg::int32 count = Vst3ClassCount(factory);
    bool matched = false;
    std::string vendor;
    if (auto* factory2 = QueryVst3<Steinberg::IPluginFactory2>(factory)) {
        Steinberg::PClassInfo2 classInfo{};
        matched = FindVst3ClassInfo(
            count, classId,
            [factory2](Steinberg::int32 i, Steinberg::PClassInfo2* found) {
                return factory2->getClassInfo2(i, found);
            },
            classInfo);
        if (matched) {
            info.SetName(Vst3FieldText(classInfo.name).c_str());
            vendor = Vst3FieldText(classInfo.vendor);
            info.SetVersion(Vst3FieldText(classInfo.version).c_str());
            info.SetCategory(CVST3PluginAdapter::CategoryFromSubCategories(
                Vst3FieldText(classInfo.subCategories).c_str()));
        }
        factory2->release();
    }
    Steinberg::PClassInfo classInfo{};
    if (!matched && FindVst3ClassInfo(count, classId, Vst3ClassInfoOf(factory), classInfo))
        info.SetName(Vst3FieldText(classInfo.name).c_str());
    if (vendor.empty()) {
        Steinberg::PFactoryInfo factoryInfo{};
        if (factory->getFactoryInfo(&factoryInfo) == kResultOk)
            vendor = Vst3FieldText(factoryInfo.vendor);
    }
    info.SetVendor(vendor.c_str());
    info.SetCopyright(vendor.c_str());
    return info;
}

// The component's edit controller: the component itself, the class it names, or the last class
// listed as a controller. One reference for the caller; null when there is none.
IEditController* FindVst3Controller(Steinberg::IPluginFactory* factory, IComponent* component,
                                    Steinberg::FUnknown* hostApplication) {
    if (auto* itself = QueryVst3<IEditController>(component))
        return itself;
    IEditController* controller = nullptr;
    Steinberg::TUID controllerId = {};
    if (component->getControllerClassId(controllerId) == kResultOk)
        controller = CreateVst3Instance<IEditController>(factory, controllerId);
    if (controller == nullptr) {
        Steinberg::FUID lastController;
        bool found = false;
        const Steinberg::int32 count = Vst3ClassCount(factory);
        for (Steinberg::int32 i = 0; i < count; ++i) {
            Steinberg::PClassInfo classInfo{};
            if (factory->getClassInfo(i, &classInfo) == kResultOk &&
                Vst3FieldText(classInfo.category) == kVst3ControllerClass) {
                lastController = Steinberg::FUID(classInfo.cid);
                found = true;
            }
        }
        if (found)
            controller = CreateVst3Instance<IEditController>(factory, lastController.toTUID());
    }
    if (controller != nullptr)
        controller->initialize(hostApplication);
    return controller;
}

// Counts the back-end cannot take mean a class that gives garbage. parameters: the count checked,
// which is the one the adapter keeps (the plug-in may answer another later).
bool Vst3CountsAcceptable(IComponent* component, IEditController* controller, int& parameters) {
    parameters = 0;
    if (!CVST3AudioProcessor::HasAcceptableBusCounts(component))
        return false;
    if (controller == nullptr)
        return true;
    parameters = controller->getParameterCount();
    return parameters >= 0 && parameters <= CVST3HostParamsAdapter::kMaxParameters;
}

// Whether two interface pointers are of one object (its FUnknown is the same).
bool SameVst3Object(Steinberg::FUnknown* a, Steinberg::FUnknown* b) {
    auto* identityA = QueryVst3<Steinberg::FUnknown>(a);
    auto* identityB = QueryVst3<Steinberg::FUnknown>(b);
    const bool same = identityA != nullptr && identityA == identityB;
    ReleaseVst3(identityA);
    ReleaseVst3(identityB);
    return same;
}

} // namespace

// ---- CVST3HostApplication

Steinberg::tresult CVST3HostApplication::getName(Steinberg::Vst::String128 name) {
    if (name == nullptr)
        return Steinberg::kInvalidArgument;
    Steinberg::Vst::Utf8ToString128(kName, name);
    return kResultOk;
}

// ---- CVST3Preset

void CVST3Preset::Bind(Steinberg::int32 paramId, double value, IEditController* controller,
                       Steinberg::Vst::IComponentHandler* handler, const char* name,
                       PluginHost::CHostedPluginGuard* guard) {
    m_guard = guard;
    m_paramId = paramId;
    m_value = value;
    m_controller = controller;
    m_handler = handler;
    m_name = name;
}

bool CVST3Preset::Load() {
    if (m_paramId < 0)
        return false;
    const auto id = static_cast<Steinberg::Vst::ParamID>(m_paramId);
    if (m_controller != nullptr && !PluginHost::RunHosted(m_guard, EHostedCall::kProgram, [&] {
            m_controller->setParamNormalized(id, m_value);
        }))
        return false;
    // The parameter adapters cache and announce the value as for an edit in the plug-in's editor.
    if (m_handler != nullptr)
        m_handler->performEdit(id, m_value);
    return true;
}

// ---- CVST3PluginAdapter

int CVST3PluginAdapter::CategoryFromSubCategories(const char* subCategories) {
    static constexpr struct {
        const char* prefix;
        int category;
    } kCategories[] = {
        {"Fx|Analyzer", 3},   {"Fx|Dynamics", 4}, {"Fx|Filter", 6},      {"Fx|Distortion", 7},
        {"Fx|Delay", 8},      {"Fx|Reverb", 9},   {"Fx|Modulation", 10}, {"Instrument", 1},
        {"Fx|Generator", 12}, {"Fx", 0},
    };
    constexpr int kOtherCategory = 14;
    if (subCategories == nullptr)
        return kOtherCategory;
    for (const auto& entry : kCategories)
        if (std::strncmp(subCategories, entry.prefix, std::strlen(entry.prefix)) == 0)
            return entry.category;
    return kOtherCategory;
}

namespace {

// What Create has made of a class so far, released in reverse when the class is refused or
// throws; the plug-in's calls in that are guarded too.
struct SVst3Making {
    SVst3Module module;
    IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    CVST3HostApplication* hostApplication = nullptr;
    IEditController* controller = nullptr;
    bool initialized = false;

    void Abandon() {
        // Each step on its own: one that throws leaves the next ones to be made.
        const auto step = [](const auto& call) {
            PluginHost::ReleaseHosted(nullptr, EHostedCall::kRelease, call);
        };
        if (initialized) {
            step([this] {
                if (controller != nullptr && !SameVst3Object(component, controller))
                    controller->terminate();
            });
            step([this] { component->terminate(); });
        }
        step([this] { ReleaseVst3(controller); });
        step([this] { ReleaseVst3(processor); });
        step([this] { ReleaseVst3(component); });
        ReleaseVst3Factory(module.factory);
        delete hostApplication;
        hostApplication = nullptr;
        UnloadVst3Module(module.handle);
        module.handle = nullptr;
    }
};

} // namespace

Plugin::IAudioPlugin* CVST3PluginAdapter::Create(const char* path, const Steinberg::FUID& classId,
                                                 std::string* failure) {
    SVst3Making making;
    std::string reason;
    making.module = OpenVst3Module(path, &reason);
    CVST3PluginAdapter* adapter = nullptr;
    // Every step that calls into the class; false (reason set) when the class is refused.
    const auto make = [&]() -> bool {
        making.component = CreateVst3Instance<IComponent>(making.module.factory, classId.toTUID());
        making.processor = QueryVst3<Steinberg::Vst::IAudioProcessor>(making.component);
        if (making.processor == nullptr) {
            reason = "the module gives no plug-in of the class";
            return false;
        }
        const DSP::CFilterProductInfo info = Vst3ProductInfo(making.module.factory, classId);
        making.hostApplication = new CVST3HostApplication;
        auto* host = static_cast<Steinberg::Vst::IHostApplication*>(making.hostApplication);
        making.initialized = true;
        if (making.component->initialize(host) != kResultOk) {
            reason = "its component refuses to initialise";
            return false;
        }
        making.controller = FindVst3Controller(making.module.factory, making.component, host);
        int parameters = 0;
        if (!Vst3CountsAcceptable(making.component, making.controller, parameters)) {
            reason = "impossible counts";
            return false;
        }
        adapter = new CVST3PluginAdapter(making.component, making.processor, making.controller,
                                         making.hostApplication, classId, making.module.handle,
                                         info, parameters);
        return true;
    };
    std::string thrown;
    bool made = false;
    if (making.module.handle != nullptr &&
        !PluginHost::CallPluginGuarded([&] { made = make(); }, thrown))
        reason = "the plug-in failed: " + thrown;
    if (!made) {
        making.Abandon();
        if (failure != nullptr)
            *failure = reason;
        return nullptr;
    }
    // The adapter holds its own references; each of Create's goes on its own.
    const auto step = [](const auto& call) {
        PluginHost::ReleaseHosted(nullptr, EHostedCall::kRelease, call);
    };
    step([&] { ReleaseVst3(making.controller); });
    step([&] { ReleaseVst3(making.processor); });
    step([&] { ReleaseVst3(making.component); });
    ReleaseVst3Factory(making.module.factory);
    return adapter;
}

bool CVST3PluginAdapter::HasClass(const char* path, const Steinberg::FUID& classId) {
    SVst3Module module = OpenVst3Module(path);
    if (module.handle == nullptr)
        return false;
    Steinberg::PClassInfo classInfo{};
    bool found = false;
    std::string thrown;
    PluginHost::CallPluginGuarded(
        [&] {
            found = FindVst3ClassInfo(Vst3ClassCount(module.factory), classId,
                                      Vst3ClassInfoOf(module.factory), classInfo);
        },
        thrown);
    CloseVst3Module(module);
    return found;
}

CVST3PluginAdapter::CVST3PluginAdapter(
    IComponent* component, Steinberg::Vst::IAudioProcessor* processor, IEditController* controller,
    CVST3HostApplication* hostApplication, const Steinberg::FUID& classId,
    PluginHost::ModuleHandle module, const DSP::CFilterProductInfo& info, int checkedParams)
    : m_productInfo("", "", "", "", "", kCategoryUnknown)
    , m_module(module)
    , m_component(component)
    , m_controller(controller)
    , m_hostApplication(hostApplication)
    , m_classId(classId)
    , m_presetFile(classId, component, controller) {
    m_guard.SetName(info.GetName());
    m_component->addRef();
    if (m_controller != nullptr)
        m_controller->addRef();
    // A constructor that throws runs no destructor: what it made so far is let go here, timers
    // first, and Create's own release of the class follows.
    try {
        Build(processor, info, checkedParams);
    } catch (...) {
        LetGo(false);
        throw;
    }
}

void CVST3PluginAdapter::Build(Steinberg::Vst::IAudioProcessor* processor,
                               const DSP::CFilterProductInfo& info, int checkedParams) {
    if (m_controller != nullptr) {
        ConnectComponents(true);
        Steinberg::MemoryStream* state = NewVst3StateStream();
        if (m_component->getState(state) == kResultOk &&
            state->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr) == kResultOk)
            m_controller->setComponentState(state);
        state->release();
    }
    m_processor = new CVST3AudioProcessor(processor, m_component, m_controller, checkedParams);
    m_processor->SetGuard(&m_guard);
    m_processor->GetParamsAdapter().SetRecordRefusal(&m_recordRefusal);
    m_presetFile.SetGuard(&m_guard);
    m_presetFile.SetRecordRefusal(&m_recordRefusal);
    m_presetFile.SetProcessor(m_processor);
    m_productInfo = info;
    if (m_controller != nullptr) {
        m_handler = new CVST3ComponentHandler(&m_processor->GetParamsAdapter());
        m_controller->setComponentHandler(m_handler);
        if (auto* controller2 = QueryVst3<Steinberg::Vst::IEditController2>(m_controller)) {
            controller2->setKnobMode(kVst3KnobModeLinear);
            controller2->release();
        }
        if (Steinberg::IPlugView* view =
                m_controller->createView(Steinberg::Vst::ViewType::kEditor)) {
            if (view->isPlatformTypeSupported(Steinberg::kPlatformTypeHWND) == kResultOk) {
                m_editor = new CVST3EditorAdapter(view);
                m_editor->SetGuard(&m_guard);
            }
            view->release();
        }
    }
    BuildPresets();
}

CVST3PluginAdapter::~CVST3PluginAdapter() {
    LetGo(true);
    UnloadVst3Module(m_module, &m_guard);
    delete m_hostApplication;
}

void CVST3PluginAdapter::LetGo(bool terminate) noexcept {
    // Each step of letting the plug-in go is made even when one before it threw.
    if (m_controller != nullptr)
        PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                                  [this] { ConnectComponents(false); });
    m_presetFile.Detach();
    if (m_processor != nullptr)
        m_processor->Detach();
    if (m_editor != nullptr)
        m_editor->Detach();
    if (m_handler != nullptr)
        m_handler->Clear();
    // The plug-in keeps no handler past this point.
    PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease, [this] {
        if (m_controller != nullptr)
            m_controller->setComponentHandler(nullptr);
    });
    // A separate controller is terminated; one that is the component is terminated as that.
    if (terminate)
        PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease, [this] {
            if (m_controller != nullptr && !SameVst3Object(m_component, m_controller))
                m_controller->terminate();
        });
    PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                              [this] { ReleaseVst3(m_controller); });
    if (terminate)
        PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                                  [this] { m_component->terminate(); });
    PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                              [this] { ReleaseVst3(m_component); });
    // Our own objects: nothing of these enters the module's code.
    ReleaseVst3(m_handler);
    ReleaseVst3(m_editor);
    delete m_processor;
    m_processor = nullptr;
}

void CVST3PluginAdapter::ConnectComponents(bool connect) {
    auto* componentPoint = QueryVst3<Steinberg::Vst::IConnectionPoint>(m_component);
    auto* controllerPoint = QueryVst3<Steinberg::Vst::IConnectionPoint>(m_controller);
    // A component that is its own controller needs no connection to itself.
    if (componentPoint != nullptr && controllerPoint != nullptr &&
        !SameVst3Object(m_component, m_controller)) {
        if (connect) {
            controllerPoint->connect(componentPoint);
            componentPoint->connect(controllerPoint);
        } else {
            PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                                      [&] { controllerPoint->disconnect(componentPoint); });
            PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                                      [&] { componentPoint->disconnect(controllerPoint); });
        }
    }
    PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                              [&] { ReleaseVst3(componentPoint); });
    PluginHost::ReleaseHosted(&m_guard, EHostedCall::kRelease,
                              [&] { ReleaseVst3(controllerPoint); });
}

void CVST3PluginAdapter::BuildPresets() {
    if (m_controller == nullptr)
        return;
    Steinberg::Vst::ParameterInfo programParam{};
    int programIndex = -1;
    // The count checked when the parameters were built: the plug-in may raise its own since.
    const int parameters = m_processor->GetParamsAdapter().GetParameterCount();
    for (int i = 0; i < parameters; ++i) {
        Steinberg::Vst::ParameterInfo info{};
        if (m_controller->getParameterInfo(i, info) == kResultOk &&
            (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0 &&
            info.unitId == Steinberg::Vst::kRootUnitId) {
            programParam = info;
            programIndex = i;
            break;
        }
    }
    // A program-change parameter at index 0 is taken for no program list.
    if (programIndex < 1)
        return;
    auto* unitInfo = QueryVst3<Steinberg::Vst::IUnitInfo>(m_controller);
    if (unitInfo == nullptr)
        return;
    Steinberg::Vst::ProgramListID listId = Steinberg::Vst::kNoProgramListId;
    const Steinberg::int32 units = std::min(unitInfo->getUnitCount(), kMaxClasses);
    for (Steinberg::int32 i = 0; i < units; ++i) {
        Steinberg::Vst::UnitInfo unit{};
        if (unitInfo->getUnitInfo(i, unit) == kResultOk && unit.id == Steinberg::Vst::kRootUnitId) {
            listId = unit.programListId;
            break;
        }
    }
    const Steinberg::int32 lists = listId == Steinberg::Vst::kNoProgramListId
                                       ? 0
                                       : std::min(unitInfo->getProgramListCount(), kMaxClasses);
    for (Steinberg::int32 i = 0; i < lists; ++i) {
        Steinberg::Vst::ProgramListInfo list{};
        if (unitInfo->getProgramListInfo(i, list) != kResultOk || list.id != listId ||
            list.programCount <= 0)
            continue;
        const int count = std::min<int>(list.programCount, CVST3HostParamsAdapter::kMaxParameters);
        m_presets.SetSize(count, false);
        for (int l = 0; l < count; ++l) {
            Steinberg::Vst::String128 name = {};
            std::string text;
            if (unitInfo->getProgramName(listId, l, name) == kResultOk)
                text = Steinberg::Vst::String128ToUtf8(name);
            else
                text = "Preset " + std::to_string(l);
            const double value = count > 1 ? static_cast<double>(l) / (count - 1) : 0.0;
            m_presets[l].Bind(static_cast<Steinberg::int32>(programParam.id), value, m_controller,
                              m_handler, text.c_str(), &m_guard);
        }
        m_programParamId = static_cast<Steinberg::int32>(programParam.id);
        break;
    }
    unitInfo->release();
}

bool CVST3PluginAdapter::Serialize(Serialization::IWriteDataStream& stream) const {
    // A failed plug-in is not asked: it has no state to give.
    if (m_guard.HasFailed())
        return false;
    // An edit the component has not had yet (it gets edits with its next block) is in the state.
    m_processor->DeliverPendingChanges();
    bool ok = stream.WriteInt("version", kStateVersion);
    ok = stream.WriteBool("bypassed", m_processor->IsBypassed()) && ok;
    // A component that answers kNotImplemented (the interface's base component does) keeps no
    // state of its own: its controller keeps it all, and the record is the controller's chunk.
    Steinberg::MemoryStream* state = NewVst3StateStream();
    Steinberg::tresult componentAnswer = Steinberg::kResultFalse;
    const bool componentKeeps =
        PluginHost::CallHosted(&m_guard, EHostedCall::kStateGet, false, [&] {
            componentAnswer = m_component->getState(state);
            return componentAnswer == kResultOk;
        });
    if (componentKeeps)
        ok = stream.WriteData("chunk", state->getData(),
                              static_cast<std::size_t>(state->getSize())) &&
             ok;
    else if (componentAnswer != Steinberg::kNotImplemented)
        ok = false;
    state->release();
    // A controller keeps a state of its own only when it has one: one that answers that it has
    // none (as the interface's base controller does) leaves a complete record without it.
    bool controllerKeeps = false;
    if (m_controller != nullptr) {
        Steinberg::MemoryStream* controllerState = NewVst3StateStream();
        controllerKeeps = PluginHost::CallHosted(&m_guard, EHostedCall::kStateGet, false, [&] {
            return m_controller->getState(controllerState) == kResultOk;
        });
        if (controllerKeeps)
            ok = stream.WriteData("controllerChunk", controllerState->getData(),
                                  static_cast<std::size_t>(controllerState->getSize())) &&
                 ok;
        controllerState->release();
    }
    // The program chosen from the list is in the record even where the plug-in's own state
    // leaves it out: a program choice then always changes the record (it is an undo step of its
    // own), and the record gives it back.
    if (m_programParamId >= 0) {
        double program = 0.0;
        if (PluginHost::CallHosted(&m_guard, EHostedCall::kStateGet, false, [&] {
                program = m_controller->getParamNormalized(
                    static_cast<Steinberg::Vst::ParamID>(m_programParamId));
                return true;
            }))
            ok = stream.WriteDouble("program", program) && ok;
    }
    // With no state on either side there is nothing to keep.
    ok = (componentKeeps || controllerKeeps) && ok;
    if (m_guard.HasFailed())
        return false;
    return m_saveFailures.OnSaved(ok);
}

bool CVST3PluginAdapter::DeSerialize(const Serialization::IReadDataStream& stream) {
    m_recordRefusal.SetRefused(true);
    if (m_guard.HasFailed())
        return false;
    void* block = nullptr;
    int size = 0;
    const bool chunkRead = stream.ReadDataWithIntSize("chunk", block, size);
    const std::unique_ptr<char[]> ownedBlock(static_cast<char*>(block));
    void* controllerBlock = nullptr;
    int controllerSize = 0;
    const bool controllerRead =
        stream.ReadDataWithIntSize("controllerChunk", controllerBlock, controllerSize);
    const std::unique_ptr<char[]> ownedControllerBlock(static_cast<char*>(controllerBlock));
    m_recordRefusal.SetRefused(false);
    // A complete record without state (a save that failed once wrote such): the plug-in keeps
    // its own, which is then what its slot keeps too.
    if (!chunkRead && !controllerRead && !stream.IsIncremental())
        return false;
    if (chunkRead || controllerRead)
        m_saveFailures.OnStateKnown();
    int version = 0;
    const bool versionRead = stream.ReadInt("version", version);
    bool bypass = m_processor->IsBypassed();
    const bool bypassRead = stream.ReadBool("bypassed", bypass);
    if (bypassRead)
        m_processor->SetBypass(bypass);
    // Before the states, which then hold the values whatever the program would load.
    ApplyRecordedProgram(stream);

    if (chunkRead && size > 0) {
        auto* state = new Steinberg::MemoryStream(block, size);
        PluginHost::RunHosted(&m_guard, EHostedCall::kStateSet, [&] {
            m_component->setState(state);
            if (m_controller != nullptr &&
                state->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr) == kResultOk)
                m_controller->setComponentState(state);
        });
        state->release();
    }
    if (m_controller != nullptr && controllerRead && controllerSize > 0) {
        auto* state = new Steinberg::MemoryStream(controllerBlock, controllerSize);
        PluginHost::RunHosted(&m_guard, EHostedCall::kStateSet,
                              [&] { m_controller->setState(state); });
        state->release();
    }
    // A throw while the record went in leaves the plug-in holding part of it at most.
    if (m_guard.HasFailed()) {
        m_recordRefusal.SetRefused(true);
        return false;
    }
    // Without a chunk of its own the component has none of the values the controller took: they
    // go to it with its next call.
    if (chunkRead && size > 0)
        m_processor->TakeStateValues();
    else if (controllerRead && controllerSize > 0)
        m_processor->TakeStateValues(!chunkRead);
    return (versionRead && bypassRead && (chunkRead || controllerRead)) || stream.IsIncremental();
}

void CVST3PluginAdapter::ApplyRecordedProgram(const Serialization::IReadDataStream& stream) {
    double program = 0.0;
    // A value no program has (not a normalized one) is no program to choose.
    if (m_programParamId < 0 || !stream.ReadDouble("program", program) || !(program >= 0.0) ||
        program > 1.0)
        return;
    const auto id = static_cast<Steinberg::Vst::ParamID>(m_programParamId);
    double current = program;
    PluginHost::RunHosted(&m_guard, EHostedCall::kStateGet,
                          [&] { current = m_controller->getParamNormalized(id); });
    if (current == program)
        return;
    // The controller's alone: the states read next are what the component holds, and a program
    // change sent to it would load that program over them. The parameters' adapters take the
    // value as they take a state's.
    if (PluginHost::RunHosted(&m_guard, EHostedCall::kProgram,
                              [&] { m_controller->setParamNormalized(id, program); }))
        m_processor->TakeStateValues();
}

void CVST3PluginAdapter::TakeHostedPluginMessages(Core::IMessageLog& into) {
    if (const std::string failure = m_guard.TakeMessage(); !failure.empty())
        into.LogMessage(0, failure.c_str(), 0);
    if (const std::string failure = m_saveFailures.TakeMessage(m_productInfo.GetName());
        !failure.empty())
        into.LogMessage(0, failure.c_str(), 0);
}

// ---- CVST3ShellIterator

CVST3PluginAdapter::CVST3ShellIterator::CVST3ShellIterator(const char* path)
    : m_path(path) {}

CVST3PluginAdapter::CVST3ShellIterator::~CVST3ShellIterator() {
    Close();
}

void CVST3PluginAdapter::CVST3ShellIterator::Close() {
    ReleaseVst3Factory(m_factory);
    UnloadVst3Module(m_module);
    m_module = nullptr;
    m_index = -1;
}

void CVST3PluginAdapter::CVST3ShellIterator::Reset() {
    m_index = -1;
    m_failure.clear();
    if (m_module == nullptr)
        m_module = LoadVst3Module(m_path, &m_failure);
    if (m_module == nullptr)
        return;
    if (m_factory == nullptr)
        m_factory = GetVst3Factory(m_module, &m_failure);
    if (m_factory == nullptr)
        return;
    Next();
}

void CVST3PluginAdapter::CVST3ShellIterator::Next() {
    if (m_factory == nullptr) {
        m_index = -1;
        return;
    }
    // A module that throws while it lists ends its list there.
    std::string thrown;
    const Steinberg::int32 from = m_index + 1;
    m_index = -1;
    PluginHost::CallPluginGuarded(
        [&] {
            const Steinberg::int32 count = Vst3ClassCount(m_factory);
            for (Steinberg::int32 i = from; i < count; ++i) {
                Steinberg::PClassInfo classInfo{};
                if (m_factory->getClassInfo(i, &classInfo) == kResultOk &&
                    Vst3FieldText(classInfo.category) == kVst3AudioModuleClass) {
                    m_info = classInfo;
                    m_index = i;
                    return;
                }
            }
        },
        thrown);
}

// ---- CVST3StateData

bool CVST3StateData::Serialize(Serialization::IWriteDataStream& stream) const {
    // In the adapter's order, so that a record kept while its module is missing is written back
    // as the plug-in wrote it; whether every write succeeded.
    bool ok = true;
    int version = 0;
    if (m_data.ReadInt("version", version))
        ok = stream.WriteInt("version", version);
    bool bypassed = false;
    if (m_data.ReadBool("bypassed", bypassed))
        ok = stream.WriteBool("bypassed", bypassed) && ok;
    ok = PluginHost::WriteStateBlock(m_data, stream, "chunk") && ok;
    ok = PluginHost::WriteStateBlock(m_data, stream, "controllerChunk") && ok;
    double program = 0.0;
    if (m_data.ReadDouble("program", program))
        ok = stream.WriteDouble("program", program) && ok;
    return ok;
}

bool CVST3StateData::DeSerialize(const Serialization::IReadDataStream& stream) {
    int version = 0;
    bool complete = PluginHost::CopyStateEntry(
        stream, m_data, "version", [&] { return stream.ReadInt("version", version); },
        [&] { m_data.WriteInt("version", version); });
    bool bypassed = false;
    complete =
        PluginHost::CopyStateEntry(
            stream, m_data, "bypassed", [&] { return stream.ReadBool("bypassed", bypassed); },
            [&] { m_data.WriteBool("bypassed", bypassed); }) &&
        complete;
    // A component that keeps no state of its own leaves the controller's chunk alone.
    const bool chunk = PluginHost::CopyStateBlock(stream, m_data, "chunk");
    const bool controllerChunk = PluginHost::CopyStateBlock(stream, m_data, "controllerChunk");
    // Optional: records of plug-ins without a program list hold none.
    double program = 0.0;
    PluginHost::CopyStateEntry(
        stream, m_data, "program", [&] { return stream.ReadDouble("program", program); },
        [&] { m_data.WriteDouble("program", program); });
    return (complete && (chunk || controllerChunk)) || stream.IsIncremental();
}

} // namespace Tovik::Audio::VST3Host
