/*
 * Runs one plug-in instance for the host, joining the framework's internals to the host's
 * parameter manager, controller and notifications. The instance base builds the internals and one
 * adapter per framework parameter; EffectInit then gives each adapter a host parameter, binds the
 * adapters to the internals and hands the algorithm object to the render context. After that,
 * values set inside render calls reach the host on its timer wakeup, while restored presets and
 * changed display names are pushed from the plug-in's side. Shutdown runs in reverse: the names
 * push stops before the internals shut down, and both go before the host-side base lets go of its
 * controller.
 */
#include "ext/aax/PluginParameters.h"

#include "aax/Controller.h"
#include "aax/PresetFileNotifications.h"
#include "audio/dsp/FilterProperties.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/MIDICCSetting.h"
#include "audio/plugin/MainThreadInvoker.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/threads/MessageLoop.h"
#include "datamodel/capture/MetadataItems.h"
#include "ext/aax/ContextFields.h"
#include "ext/aax/PluginDefinition.h"
#include "ext/aax/PluginParameter.h"
#include "math/functions/Function.h"

#include <algorithm>
#include <stdexcept>

namespace TovikExt::AAXPlugin {

namespace {

using Tovik::Audio::Plugin::CAudioPluginInternals;

constexpr const char* kHostName = "AAX";
constexpr const char* kDisplayNameItem = "display_name";
constexpr double kDefaultOutputRefreshRate = 50.0;

// Besides the internals it fills the caller's editor pointer and flags, which are members of the
// instance under construction. They have to be declared ahead of m_internals if they carry default
// initializers, since an initializer that runs later would overwrite what is written here.
std::unique_ptr<CAudioPluginInternals> BuildInternals(const SAAXPluginDefinition& definition,
                                                      Tovik::Audio::Plugin::IPluginGUI*& editor,
                                                      bool& stateEnabled, bool& outputUpdate,
                                                      bool& hostThread) {
    Tovik::Audio::Plugin::AudioPluginDescription description;
    definition.getPluginOptions(description.options);
    stateEnabled = description.options.stateEnabled;
    const SAAXDescribeOptions describe = DescribeOptionsOf(description.options);
    outputUpdate = describe.secondIdentifier;
    hostThread = describe.hostThread;
    description.productInfo = &definition.getProductInfo();
    // The package info, refresh rate and editor callbacks are optional and tested before use; the
    // options, product info and filter callbacks are called unconditionally, so a definition must
    // supply them.
    description.packageInfo = definition.getPackageInfo ? &definition.getPackageInfo() : nullptr;
    description.defaultOutputRefreshRate = definition.getPluginOutputRefreshRate
                                               ? definition.getPluginOutputRefreshRate()
                                               : kDefaultOutputRefreshRate;
    description.modelSetup = definition.modelSetup;
    description.filter = definition.createFilter();
    // The exception ends in Create, which turns it into a null object. Throwing ahead of createGUI
    // means a product that yields no filter has not had an editor made either.
    if (!description.filter)
        throw std::runtime_error("the product made no filter");
    description.editor = definition.createGUI ? definition.createGUI() : nullptr;
    editor = description.editor;
    return std::make_unique<CAudioPluginInternals>(description, kHostName);
}

// The control setting a host parameter moves its framework parameter through: the instance's
// own, or for a parameter the controller has none for, a plain one.
const Tovik::Audio::Plugin::IMIDICCSetting&
SettingOf(const Tovik::Audio::Plugin::IMIDICCSettings& settings, int index) {
    // One static object serves all instances, so the returned reference stays valid after the
    // call. With three settings, indexes 0 to 2 get the controller's own and index 3 gets this
    // one.
    static const Tovik::Audio::Plugin::CMIDICCSetting kPlain;
    return index < settings.GetCount() ? *settings.GetItem(index) : kPlain;
}

} // namespace

// The processor receives the adapter collections while they are still unfilled. Filling waits for
// the body because the descriptions come from the finished internals. It happens once, since
// resizing a collection replaces its adapters and host parameters would lose theirs.
CAAXPluginInstance::CAAXPluginInstance(const SAAXPluginDefinition& definition)
    : m_internals(
          BuildInternals(definition, m_pluginEditor, m_stateEnabled, m_outputUpdate, m_hostThread))
    , m_processor(*m_internals, m_inputAdapters, m_outputAdapters)
    , m_algorithm(m_processor) {
    m_inputAdapters.Fill(m_internals->GetParamsInfo(), "");
    m_outputAdapters.Fill(m_internals->GetOutputParamsInfo(), CAAXPluginParameters::kOutputPrefix);
}

CAAXPluginInstance::~CAAXPluginInstance() = default;

// The instance base must stand first in the class's base list: the second base's constructor
// already uses the internals, the algorithm and the editor. Bases are destroyed in reverse, so the
// host-side base goes while the internals and adapters still exist.
CAAXPluginParameters::CAAXPluginParameters(const SAAXPluginDefinition& definition)
    : CAAXPluginInstance(definition)
    , CAAXPluginParametersBase(definition.getManufacturerCode(), *m_internals, m_stateEnabled,
                               m_algorithm, m_pluginEditor) {
    // Without this option the command pointer stays empty, and EffectInit passes null to Connect
    // in its place.
    if (m_outputUpdate)
        m_outputUpdateCommand = std::make_unique<Tovik::Core::TCommand<CAAXPluginBlockProcessor>>(
            &m_processor, &CAAXPluginBlockProcessor::UpdateOutputValues);
}

// Also covers an instance the host destroys without calling Uninitialize. After Uninitialize,
// StopNamesPush returns at once and Shutdown is called a second time. The listener is removed here
// because its command is a member about to be destroyed.
CAAXPluginParameters::~CAAXPluginParameters() {
    StopNamesPush();
    m_internals->Shutdown();
    m_internals->GetStateChangedEvent().RemoveListener(&m_changeCountCommand);
}

AAX_IEffectParameters* CAAXPluginParameters::Create() {
    const SAAXPluginDefinition* definition = GetPluginDefinition();
    if (!definition)
        return nullptr;
    try {
        return new CAAXPluginParameters(*definition);
    } catch (...) {
        return nullptr;
    }
}

// Inputs are added first, then outputs, and adapter i belongs to description i in both lists.
// Constructing the host parameter registers it with its adapter, and from then on framework values
// set on the adapter reach the host.
void CAAXPluginParameters::AddHostParameters() {
    const auto& inputs = m_internals->GetParamsInfo();
    const auto& outputs = m_internals->GetOutputParamsInfo();
    auto& controller = m_internals->GetMIDIController();
    for (int i = 0; i < m_inputAdapters.GetCount(); ++i) {
        const SAAXFrameworkParam framework{*inputs.GetItem(i),
                                           SettingOf(controller.GetInputCCSettings(), i)};
        ParameterManager().AddParameter(
            new CAAXPluginParameter(m_inputAdapters.GetAt(i), framework, ""));
    }
    for (int i = 0; i < m_outputAdapters.GetCount(); ++i) {
        CAAXPluginParamAdapter& adapter = m_outputAdapters.GetAt(i);
        const SAAXFrameworkParam framework{*outputs.GetItem(i),
                                           SettingOf(controller.GetOutputCCSettings(), i)};
        ParameterManager().AddParameter(new CAAXPluginParameter(adapter, framework, kOutputPrefix));
        // Output values are results of processing, so their identifiers are left out of the saved
        // state.
        FilterParameterIDOnSave(adapter.GetIdentifier());
    }
}

// The order of the steps matters: parameters exist before the adapters are connected, and the
// algorithm is initialized before its address is posted. A second call, or one without a
// controller, is refused with AAX_ERROR_NULL_OBJECT.
AAX_Result CAAXPluginParameters::EffectInit() {
    AAX_IController* controller = Controller();
    if (!controller || m_initialized)
        return AAX_ERROR_NULL_OBJECT;
    // Must precede AddHostParameters, because a host parameter takes its identifier from the
    // adapter when it is constructed. Input 0 is thereby known to the host as the master bypass.
    if (m_inputAdapters.GetCount() > 0)
        m_inputAdapters.GetAt(0).SetIdentifier(kMasterBypassID);
    AddHostParameters();
    PacketDispatcher().RegisterPacket(kMasterBypassID, kBypassField);

    std::int32_t inputStem = 0;
    std::int32_t outputStem = 0;
    double sampleRate = 0.0;
    controller->GetInputStemFormat(inputStem);
    controller->GetOutputStemFormat(outputStem);
    controller->GetSampleRate(sampleRate);
    // A stem format carries its channel count in the low 16 bits: 0x00010002 gives 2 channels.
    m_algorithm.SetHostChannels(inputStem & 0xFFFF, outputStem & 0xFFFF);

    m_internals->Connect(&m_inputAdapters, &m_outputAdapters, nullptr, m_outputUpdateCommand.get());
    m_algorithm.Init(sampleRate, controller, Transport());
    // Brings the host parameters in line with whatever values the adapters hold after connecting.
    PushValues();

    // The packet holds the pointer itself, not the object, hence the address of a pointer and a
    // pointer's size. The algorithm object must therefore stay in place for as long as the render
    // context can use it.
    const CAAXPluginAlgo* address = &m_algorithm;
    controller->PostPacket(kAlgorithmField, &address, sizeof address);

    // Listening starts only now, so state changes raised by the setup above do not run the
    // command.
    m_internals->GetStateChangedEvent().AddListener(&m_changeCountCommand);
    if (Tovik::System::CMessageLoopThread* loop = m_internals->GetMessageLoop()) {
        loop->AddTimer(kNamesPushPeriodMs, &m_pushCommand);
        m_namesPushRunning = true;
    }
    m_initialized = true;
    return AAX_SUCCESS;
}

AAX_Result CAAXPluginParameters::TimerWakeup() {
    // Delivers what render calls left behind: a control change handled during a render only marks
    // its adapter as pending. Several changes between two wakeups reach the host as one, with the
    // latest value. Output adapters are not visited, as SetOutputValue updates their host
    // parameter directly.
    for (int i = 0; i < m_inputAdapters.GetCount(); ++i)
        m_inputAdapters.GetAt(i).PostPendingHostValue();
    return CAAXPluginParametersBase::TimerWakeup();
}

AAX_Result CAAXPluginParameters::Uninitialize() {
    // The push reads the controller that the base's Uninitialize clears: it ends first (removing
    // the timer waits for a push in progress).
    StopNamesPush();
    m_internals->Shutdown();
    return CAAXPluginParametersBase::Uninitialize();
}

// Called from both Uninitialize and the destructor; the flag makes the second call do nothing, and
// also covers an instance whose timer was not started.
void CAAXPluginParameters::StopNamesPush() {
    if (!m_namesPushRunning)
        return;
    m_namesPushRunning = false;
    if (Tovik::System::CMessageLoopThread* loop = m_internals->GetMessageLoop())
        loop->RemoveTimer(&m_pushCommand, false);
}

void CAAXPluginParameters::PushValues() {
    auto push = [](CAAXPluginParamAdapter& adapter) {
        if (CAAXPluginParameter* parameter = adapter.GetAAXParameter())
            parameter->FollowAdapter();
    };
    for (int i = 0; i < m_inputAdapters.GetCount(); ++i)
        push(m_inputAdapters.GetAt(i));
    for (int i = 0; i < m_outputAdapters.GetCount(); ++i)
        push(m_outputAdapters.GetAt(i));
}

// Handles only the two preset file notifications and leaves other types to the base. A load that
// fails returns before OnStateRestored, so host values and names are not pushed for it.
AAX_Result CAAXPluginParameters::NotificationReceived(AAX_CTypeID type, const void* data,
                                                      std::uint32_t size) {
    if (type != kLoadPresetFileNotification && type != kSavePresetFileNotification)
        return CAAXPluginParametersBase::NotificationReceived(type, data, size);
    const char* path = PresetFilePathOf(data, size);
    if (!path)
        return AAX_ERROR_INVALID_ARGUMENT;
    // The explicit context: a save never becomes the user's default preset.
    constexpr const char* kContext = "Preset";
    if (type == kSavePresetFileNotification)
        return m_internals->SavePresetFile(path, kContext) ? AAX_SUCCESS
                                                           : AAX_ERROR_INVALID_ARGUMENT;
    if (!m_internals->LoadPresetFile(path, kContext))
        return AAX_ERROR_INVALID_ARGUMENT;
    OnStateRestored();
    return AAX_SUCCESS;
}

// Attaches the main-thread invoker to the thread that delivers the first state chunk, if the
// product's options ask for it. The cast of a null pointer gives null, so one test covers both a
// missing invoker and one of another kind.
void CAAXPluginParameters::OnFirstStateChunk() {
    if (!m_hostThread)
        return;
    // Null once the internals have shut down.
    if (auto* invoker = dynamic_cast<Tovik::Audio::Plugin::IMainThreadInvoker*>(
            m_internals->GetMainThreadInvoker()))
        invoker->AttachToCurrentThread();
}

void CAAXPluginParameters::OnStateRestored() {
    PushValues();
    PushParameterNames();
}

// The changed flag is taken before the renaming, so a change that arrives meanwhile can raise it
// again for the next call. The result is true only when the host accepted the notification; false
// does not mean that the names stayed as they were.
bool CAAXPluginParameters::PushParameterNames() {
    if (!m_internals->TestAndClearDisplayNamesChanged())
        return false;
    auto rename = [](CAAXPluginParamAdapter& adapter,
                     const Tovik::DataModel::Objects::IConstParamInfo& info, const char* prefix) {
        CAAXPluginParameter* parameter = adapter.GetAAXParameter();
        Tovik::Core::CCharString name;
        // A parameter without a display name item keeps its present name. An output whose item
        // reads Gain becomes OUT:Gain.
        if (parameter &&
            Tovik::DataModel::ReadMetadataText(info.GetObjectsFactory(), kDisplayNameItem, name))
            parameter->SetDisplayName(name, prefix);
    };
    // Input 0, the master bypass, keeps its name.
    const auto& inputs = m_internals->GetParamsInfo();
    for (int i = 1; i < m_inputAdapters.GetCount(); ++i)
        rename(m_inputAdapters.GetAt(i), *inputs.GetItem(i), "");
    const auto& outputs = m_internals->GetOutputParamsInfo();
    for (int i = 0; i < m_outputAdapters.GetCount(); ++i)
        rename(m_outputAdapters.GetAt(i), *outputs.GetItem(i), kOutputPrefix);
    // Sent once after the loops, so a host that reads the names in response finds them all
    // replaced.
    AAX_IController* controller = Controller();
    return controller &&
           controller->SendNotification(kParameterNamesNotification, nullptr, 0) == AAX_SUCCESS;
}

AAX_Result CAAXPluginParameters::GetCurveData(AAX_CTypeID curveType, const float* values,
                                              std::uint32_t count, float* outValues) const {
    const char* role = curveType == kDynamicsCurve ? "Dynamics" : curveType == kEQCurve ? "EQ" : "";
    Tovik::Audio::DSP::IFilter* filter = m_internals->GetFilter();
    const int index = filter ? filter->FindOutputObject(Tovik::Audio::DSP::kKindCurves, role) : -1;
    // Without a filter or a matching curve the base answers. The index is checked against the
    // curve values too before it is used on them.
    if (index < 0 || index >= filter->GetOutputCurvesValues().GetCount())
        return CAAXPluginParametersBase::GetCurveData(curveType, values, count, outValues);
    if (count > 0 && (!values || !outValues))
        return AAX_ERROR_NULL_OBJECT;
    // The lock spans the whole evaluation because curve refers into the filter's outputs. A return
    // added before UnlockOutputs has to release it first.
    m_internals->LockOutputs();
    const Tovik::Math::IFunction& curve = filter->GetOutputCurvesValues().GetValue(index);
    // Hosts ask for a whole display's worth of points: evaluate them in batches, so that a
    // flattened formula runs its program once per batch instead of once per point.
    constexpr std::uint32_t kBatch = 256;
    double x[kBatch];
    double y[kBatch];
    for (std::uint32_t start = 0; start < count; start += kBatch) {
        // The last batch may be shorter: 600 points run as 256, 256 and 88.
        const std::uint32_t n = std::min(kBatch, count - start);
        for (std::uint32_t i = 0; i < n; ++i)
            x[i] = values[start + i];
        curve.EvaluateBatch(x, y, static_cast<int>(n));
        for (std::uint32_t i = 0; i < n; ++i)
            outValues[start + i] = static_cast<float>(y[i]);
    }
    m_internals->UnlockOutputs();
    return AAX_SUCCESS;
}

namespace {

// The adapter offers the host the effect-parameters object and the components' process
// procedure as soon as the library is loaded.
const bool g_registered = (SetCreateEffectParametersProc(&CAAXPluginParameters::Create),
                           SetProcessProc(&CAAXPluginAlgo::ProcessProc), true);

} // namespace

} // namespace TovikExt::AAXPlugin
