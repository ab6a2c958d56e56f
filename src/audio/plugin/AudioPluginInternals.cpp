/*
 * Builds, connects and takes down the core of a plug-in instance around its filter and optional
 * editor. The constructor creates the value lists from the filter's descriptions, loads settings
 * and state, then attaches one forwarder to the sources of state changes and starts running last.
 * While it runs, a timer purges superseded input values; custom properties tied to the main thread
 * are passed on through an invoker that the editor's first tick attaches. GetGUIConnections hands
 * the editor pointers into this object, so Shutdown disconnects the editor before it resets the
 * properties and deletes the filter. The destructor runs Shutdown first and deletes the editor
 * afterwards.
 */
#include "audio/plugin/AudioPluginInternals.h"

#include "audio/dsp/ConnectInterfaces.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/MainThreadInvoker.h"
#include "audio/plugin/UpdateTriggers.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/info/EnumToText.h"

namespace Tovik::Audio::Plugin {

namespace {

// Copied into each instance's parameter list (with its own copy of the metadata). Locked by
// default: loading a preset leaves the master bypass as it is.
DataModel::Objects::CParamInfo MakeMasterBypassInfo() {
    DataModel::Objects::CParamInfo info(0, 0.0, 1.0, 0.0, "Bypass", "", "",
                                        new DataModel::Objects::CEnumToText("Off;On"));
    DataModel::Objects::CMTSharedMetadata metadata;
    metadata.AddLockedParam();
    info.SetObjectsFactory(&metadata);
    return info;
}

// Built on the first call and kept for the life of the process, so instances can hold the pointer
// without owning it.
const DataModel::Objects::CParamInfo* MasterBypassInfo() {
    static const DataModel::Objects::CParamInfo info = MakeMasterBypassInfo();
    return &info;
}

} // namespace

// Each parameter is built from a fresh copy of its description, in the same order, so index i here
// matches index i in infos.
CAudioPluginInternalsBase::PrivateOutputParams::PrivateOutputParams(const ParamInfos& infos) {
    for (int i = 0; i < infos.GetCount(); ++i)
        m_params.push_back(std::make_unique<DataModel::Objects::CMTCaptureParam>(
            DataModel::Objects::CParamInfo(*infos.GetItem(i))));
}

// The filter must not be null: the initialisers call it to build the lists. They also need
// m_filter to be declared ahead of those members, because members are initialised in declaration
// order. The editor, staticSettings, productInfo and packageInfo may be null and are tested before
// use.
CAudioPluginInternalsBase::CAudioPluginInternalsBase(const AudioPluginDescription& description,
                                                     const char* hostName,
                                                     IStaticSettings* staticSettings)
    : m_filter(description.filter)
    , m_editor(description.editor)
    , m_masterBypassInfos(1, MasterBypassInfo())
    , m_paramsInfoMux(m_masterBypassInfos, m_filter->GetInputParamsInfo())
    , m_outputParamsInfo(&m_filter->GetOutputParamsInfo())
    , m_model(description.modelSetup)
    , m_mainThreadInvoker(CreateMainThreadInvoker())
    , m_staticSettings(staticSettings)
    , m_processingStatus(description.processingStatus)
    , m_inputCurves(m_filter->GetInputCurvesInfo(), m_inputsLock)
    , m_inputStrings(m_filter->GetInputStringsInfo(), m_inputsLock)
    , m_inputSurfaces(m_filter->GetInputSurfacesInfo(), m_inputsLock)
    , m_inputCustomProperties(m_filter->GetInputPropertiesInfo(), m_inputsLock)
    , m_outputCurves(m_filter->GetOutputCurvesInfo(), m_filter->GetOutputCurvesValues(),
                     m_outputsLock)
    , m_outputStrings(m_filter->GetOutputStringsInfo(), m_filter->GetOutputStringsValues(),
                      m_outputsLock)
    , m_outputSurfaces(m_filter->GetOutputSurfacesInfo(), m_filter->GetOutputSurfacesValues(),
                       m_outputsLock)
    , m_outputCustomProperties(m_filter->GetOutputPropertiesInfo(),
                               m_filter->GetOutputPropertiesValues(), m_outputsLock)
    , m_options(description.options) {
    m_midiInputDefault.SetValue(true);
    m_midiOutputDefault.SetValue(true);
    m_cycleNextPrevPresetInBank.SetValue(false);
    m_midiProgramChangeChannel.SetValue(-1);
    m_connectedInputsCount.SetValue(0);
    m_connectedOutputsCount.SetValue(0);
    m_inputBussesCount.SetValue(0);
    m_outputBussesCount.SetValue(0);
    // Minus one lies outside the configuration indices, which start at 0, and is accepted even
    // when the filter reports no configurations. No listener is attached by this constructor yet,
    // so the start value does not go out through the forwarder.
    m_selectedIOConfig.SetValue(-1);
    m_sampleRate.SetValue(0.0);
    m_maxBlockSize.SetValue(0.0);
    m_latency.SetValue(0);

    {
        // The MIDI settings follow presets unless the user locks them.
        DataModel::Objects::CMTSharedMetadata metadata;
        metadata.AddLockedParam(false);
        m_midiControllerInfo.SetObjectsFactory(&metadata);
        m_midiControllerInfo.SetName("MIDIController");
    }
    // The flag lets GetGUIConnections tell a filled copy from an untouched one and give the editor
    // null for the latter.
    if (description.packageInfo) {
        m_packageInfo.Assign(*description.packageInfo);
        m_hasPackageInfo = true;
    }
    m_guiConnections.SetHostName(hostName);

    m_privateOutputParams =
        std::make_unique<PrivateOutputParams>(m_filter->GetPrivateOutputParamsInfo());
    InstallCustomPropertyInits();
    // One handler per custom property, at the same index and aimed at that element. Shutdown
    // redirects them all to null.
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
        m_customPropertyLoadHandlers.push_back(
            std::make_unique<DataModel::Objects::CCustomPropertyDelayLoadHandler>(
                &m_inputCustomProperties.GetElement(i), nullptr));
    // When this stays empty, GetProductInfo answers with the filter's own description.
    if (description.productInfo)
        m_productInfo = std::make_unique<DSP::CFilterProductInfo>(*description.productInfo);

    if (m_staticSettings) {
        auto& settings = m_staticSettings->GetDefaultSettings();
        // The product's refresh rate is the default until the user's settings say otherwise
        // (the first instance of the process reads them).
        settings.SetDefaultOutputRefreshRate(description.defaultOutputRefreshRate);
        m_staticSettings->InitDefaultSettings(m_paramsInfoMux, *m_outputParamsInfo);
        // An instance hosted as "SelfBuiltin" keeps the -1 set above. A null host name counts as
        // empty and therefore takes the channel from the settings.
        if (std::string(hostName ? hostName : "") != "SelfBuiltin")
            m_midiProgramChangeChannel.SetValue(settings.GetProgramChangeChannel());
    }

    // Runs before the listeners below are attached, so values set here do not reach
    // m_stateChangedForwarder through them.
    InitStateAndPresets();

    const bool hasInputObjects = m_inputStrings.GetCount() + m_inputCurves.GetCount() +
                                     m_inputSurfaces.GetCount() +
                                     m_inputCustomProperties.GetCount() >
                                 0;
    // Without input objects there is nothing to purge, so no timer is made and m_garbageTimer is
    // left for Shutdown to test.
    if (hasInputObjects) {
        m_customPropertiesOnMainThread.store(m_options.customPropertiesOnMainThread);
        if (m_options.customPropertiesOnMainThread) {
            // The constructing thread holds the properties at first; TakeCustomProperties later
            // rebinds them to the thread it runs on.
            for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
                m_inputCustomProperties.GetElement(i).BindToCurrentThread();
        }
        m_garbageTimer = new Core::TCommand<CAudioPluginInternalsBase>(
            this, &CAudioPluginInternalsBase::CollectGarbage);
        m_messageLoop.Acquire()->AddTimer(100, m_garbageTimer);
    }

    // A filter may have no process information; both counts then keep the 0 set above.
    if (const DSP::IProcessInfo* process = m_filter->GetProcessInfo()) {
        m_connectedInputsCount.SetValue(process->GetInputs().GetCount());
        m_connectedOutputsCount.SetValue(process->GetOutputs().GetCount());
    }

    // From here on, changes to the inputs, the editor, the model and the I/O configuration all
    // arrive at one forwarder. Shutdown removes it from each of them, so a source added here needs
    // a matching removal there.
    ForEachInput([this](auto& element) {
        element.GetValueChangedEvent().AddListener(&m_stateChangedForwarder);
    });
    if (Core::IEventProvider* editorChanged = m_editor ? m_editor->GetStateChangedEvent() : nullptr)
        editorChanged->AddListener(&m_stateChangedForwarder);
    m_model.GetStateChangedEvent().AddListener(&m_stateChangedForwarder);
    m_selectedIOConfig.GetValueChangedEvent().AddListener(&m_stateChangedForwarder);
    m_messageLoop.Acquire();
    // A parameter's display name may change while the instance runs (its metadata says so with a
    // "display_name" object): the host adapter's periodic push renames the host parameter.
    auto watchDisplayNames = [this](const ParamInfos& infos) {
        for (int i = 0; i < infos.GetCount(); ++i)
            AddMetadataItemCallback(infos.GetItem(i)->GetObjectsFactory(), "display_name",
                                    m_displayNameChangedCommand, m_displayNameCallbacks);
    };
    // Only the filter's public parameters are watched; the master bypass and the private outputs
    // are not in these lists.
    watchDisplayNames(m_filter->GetInputParamsInfo());
    watchDisplayNames(m_filter->GetOutputParamsInfo());
    // Comes last so that the state, listeners and callbacks above are in place before anything
    // starts.
    StartRunning(description);
}

// Shutdown still talks to the editor to disconnect it, so the editor is deleted only afterwards.
// The filter is normally gone by then and its pointer null, which makes the second delete do
// nothing. If Shutdown was called earlier, this call returns at once.
CAudioPluginInternalsBase::~CAudioPluginInternalsBase() {
    Shutdown();
    delete m_editor;
    m_editor = nullptr;
    delete m_filter;
    m_filter = nullptr;
    m_productInfo.reset();
}

// Called by the timer and once directly by Shutdown. Strings, curves and surfaces are purged on
// the calling thread; custom properties are purged there only while they are not tied to the main
// thread.
void CAudioPluginInternalsBase::CollectGarbage() {
    auto purge = [](auto& elements) {
        for (int i = 0; i < elements.GetCount(); ++i)
            elements.GetElement(i).PurgeSuperseded();
    };
    purge(m_inputStrings);
    purge(m_inputCurves);
    purge(m_inputSurfaces);
    if (!m_customPropertiesOnMainThread.load()) {
        purge(m_inputCustomProperties);
        return;
    }
    // Until the editor's first tick binds the main thread, the values wait.
    if (m_inputCustomProperties.GetCount() > 0 && m_mainThreadInvokerBound.load() &&
        m_mainThreadInvoker)
        m_mainThreadInvoker->InvokeAsync(&m_takeCustomPropertiesCommand, false);
}

void CAudioPluginInternalsBase::TakeCustomProperties() {
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i) {
        auto& element = m_inputCustomProperties.GetElement(i);
        // Binding comes before the purge so that the element already belongs to this thread when
        // its old values are dropped.
        element.BindToCurrentThread();
        element.PurgeSuperseded();
    }
}

// The first tick gets false from the exchange and attaches the invoker to the editor's thread;
// later ticks get true and skip that. While the invoker exists the tick ends there, because queued
// work arrives through it. The lock keeps Shutdown from resetting the invoker in the middle of a
// tick.
void CAudioPluginInternalsBase::EditorTick() {
    System::CScopedLock guard(m_mainThreadLock);
    if (!m_mainThreadInvokerBound.exchange(true) && m_mainThreadInvoker)
        m_mainThreadInvoker->AttachToCurrentThread();
    if (m_mainThreadInvoker)
        return;
    // Without an invoker (shut down) the tick does the main thread's work itself.
    if (m_customPropertiesOnMainThread.load())
        TakeCustomProperties();
    if (m_options.programRequestsOnMainThread)
        ApplyProgramRequests();
}

// Null once Shutdown has run. The instance keeps ownership, so callers must not hold the pointer
// beyond that.
System::IThreadInvoker* CAudioPluginInternalsBase::GetMainThreadInvoker() {
    return m_mainThreadInvoker.get();
}

// The product's own description wins over the filter's, and the result is never null, even after
// shutdown.
const DSP::IConstFilterProductInfo* CAudioPluginInternalsBase::GetProductInfo() const {
    if (m_productInfo)
        return m_productInfo.get();
    if (m_filter)
        return &m_filter->GetProductInfo();
    // After shutdown: the process-wide empty description (category 13, no texts).
    constexpr int kEmptyProductCategory = 13;
    static const DSP::CFilterProductInfo empty(nullptr, nullptr, nullptr, nullptr, nullptr,
                                               kEmptyProductCategory);
    return &empty;
}

// Values out of range are ignored and leave the old selection in place. With three configurations,
// -1, 0, 1 and 2 are taken and 3 is dropped. Without a filter or process information the count is
// 0, so only -1 passes.
void CAudioPluginInternalsBase::CSelectedIOConfig::SetValue(int value) {
    const DSP::IProcessInfo* process =
        m_owner.m_filter ? m_owner.m_filter->GetProcessInfo() : nullptr;
    const int count = process ? process->GetIOConfigurations().GetCount() : 0;
    if (value < -1 || value >= count)
        return;
    StateValue<int>::SetValue(value);
}

// Refills the instance's single table on each call and returns a reference to it, so a later call
// overwrites what an earlier one returned. Most entries point at members of this object and are
// valid only as long as it lives. Optional entries are written as null first, since the table may
// still hold pointers from the previous call.
const CGUIConnections& CAudioPluginInternalsBase::GetGUIConnections(ICaptureParams* inputParams,
                                                                    ICaptureParams* outputParams) {
    PluginGUITable& table = m_guiConnections.GetTable();
    table.productInfo = GetProductInfo();
    table.packageInfo = nullptr;
    if (m_hasPackageInfo)
        table.packageInfo = &m_packageInfo;
    // Null after Shutdown, which deletes the filter.
    table.ioConfigurations = m_filter ? m_filter->GetProcessInfo() : nullptr;
    table.ioConfigurationParam = nullptr;
    if (m_options.ioConfigurationSelectable)
        table.ioConfigurationParam = &m_selectedIOConfig;
    table.connectedInputsCount = &m_connectedInputsCount;
    table.connectedOutputsCount = &m_connectedOutputsCount;
    table.inputBussesCount = &m_inputBussesCount;
    table.outputBussesCount = &m_outputBussesCount;
    table.latency = &m_latency;
    table.inputParams = inputParams;
    table.inputStrings = &m_inputStrings;
    table.inputCurves = &m_inputCurves;
    table.inputSurfaces = &m_inputSurfaces;
    table.inputProperties = &m_inputCustomProperties;
    table.outputParams = outputParams;
    table.privateOutputParams = m_privateOutputParams.get();
    table.outputStrings = &m_outputStrings;
    table.outputCurves = &m_outputCurves;
    table.outputSurfaces = &m_outputSurfaces;
    table.outputProperties = &m_outputCustomProperties;
    table.model = &m_model;
    FillStateTable(table);
    table.defaultSettings = m_staticSettings ? &m_staticSettings->GetDefaultSettings() : nullptr;
    table.midiInputDefault = &m_midiInputDefault;
    table.midiOutputDefault = &m_midiOutputDefault;
    table.midiProgramChangeChannel = &m_midiProgramChangeChannel;
    table.cycleNextPrevPresetInBank = &m_cycleNextPrevPresetInBank;
    table.dataPaths = m_staticSettings ? &m_staticSettings->GetDataPath() : nullptr;
    table.sampleRate = &m_sampleRate;
    table.maxBlockSize = &m_maxBlockSize;
    table.guiSettings = m_options;
    table.editorTickCommand = &m_editorTickCommand;
    table.customPropertyInitFactory = &m_customPropInitFactory;
    table.processingStatus = m_processingStatus;
    table.connectNotify = this;
    table.cpuLoad = nullptr;
    if (m_options.hasCpuMeter)
        table.cpuLoad = static_cast<ICpuMeter*>(this);
    table.midiController = &m_midi.GetController();
    table.midiControllerInfo = &m_midiControllerInfo;
    return m_guiConnections;
}

// Stops whatever could still call in, then detaches the editor and the model, resets the
// properties and finally deletes the filter. The editor object itself survives until the
// destructor. A repeated call returns at the flag, which is set only at the very end.
void CAudioPluginInternalsBase::Shutdown() {
    if (m_shutDown.load())
        return;
    // Done while the filter, whose parameter metadata these callbacks watch, still exists.
    m_displayNameCallbacks.clear();
    // A value still loading no longer reaches its property.
    for (auto& handler : m_customPropertyLoadHandlers)
        handler->SetValue(nullptr);
    StopRunning();
    // Timers leave the shared thread before anything they use goes.
    if (m_garbageTimer) {
        m_messageLoop.Get()->RemoveTimer(m_garbageTimer, true);
        m_garbageTimer = nullptr;
    }
    // Switched off for the rest of the shutdown so that the CollectGarbage call below purges the
    // properties directly instead of posting to an invoker that is gone. The old setting is kept
    // and put back afterwards.
    const bool onMainThread = m_customPropertiesOnMainThread.exchange(false);
    {
        // EditorTick uses the invoker under the same lock, so a running tick finishes before the
        // reset.
        System::CScopedLock guard(m_mainThreadLock);
        m_mainThreadInvoker.reset();
    }
    // The editor lets go of the connections before anything they point to goes.
    if (m_editor) {
        if (Core::IEventProvider* editorChanged = m_editor->GetStateChangedEvent())
            editorChanged->RemoveListener(&m_stateChangedForwarder);
        m_editor->SetGUIConnections(nullptr);
    }
    m_model.UnloadInstanceAndSharedModels();
    // The thread binding is released before the values are replaced and purged below, whichever
    // thread runs the shutdown.
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
        m_inputCustomProperties.GetElement(i).UnbindThread();
    // Must precede the reset to defaults below; otherwise each reset would be forwarded as a state
    // change.
    ForEachInput([this](auto& element) {
        element.GetValueChangedEvent().RemoveListener(&m_stateChangedForwarder);
    });
    // Property values may outlive the instance in a reader's hands: none may still point at the
    // model or at metadata. Each element then holds its description's default again.
    auto disconnectProperties = [](auto& properties) {
        for (int i = 0; i < properties.GetCount(); ++i) {
            auto& element = properties.GetElement(i);
            element.ForEachValue([](const DataModel::Objects::IDynamicPropertyValue& value) {
                // ForEachValue hands out const references, while disconnecting works on the object
                // itself. A value lacking one of the two interfaces yields null and is skipped.
                auto& object = const_cast<DataModel::Objects::IDynamicPropertyValue&>(value);
                if (auto* preferences = static_cast<IPreferencesConnect*>(
                        object.GetInterface(Runtime::TTypeInfoTraits<IPreferencesConnect>::GUID)))
                    preferences->DisconnectPreferences();
                if (auto* metadata = static_cast<IMetadataConnect*>(
                        object.GetInterface(Runtime::TTypeInfoTraits<IMetadataConnect>::GUID)))
                    metadata->DisconnectMetadata();
            });
            // Replacing the value leaves the former one superseded; for inputs, the CollectGarbage
            // call below then purges it.
            element.SetValue(element.GetInfo().GetDefault());
        }
    };
    disconnectProperties(m_inputCustomProperties);
    disconnectProperties(m_outputCustomProperties);
    m_selectedIOConfig.GetValueChangedEvent().RemoveListener(&m_stateChangedForwarder);
    // Goes after the property reset, because the descriptions that supply the defaults were
    // obtained from the filter. The null pointer is what GetProductInfo, GetGUIConnections and
    // CSelectedIOConfig::SetValue test for.
    delete m_filter;
    m_filter = nullptr;
    CollectGarbage();
    // Restored for ticks that arrive after shutdown: with no invoker left, EditorTick reads this
    // flag to decide whether to take the properties itself.
    m_customPropertiesOnMainThread.store(onMainThread);
    m_model.GetStateChangedEvent().RemoveListener(&m_stateChangedForwarder);
    m_model.Connect(nullptr);
    m_shutDown.store(true);
}

// Supplies the settings object whose paths come from CAudioPluginDllFilePaths. Since its address
// is taken from a reference, m_staticSettings is not null for this class, although the base also
// works without one.
CAudioPluginInternals::CAudioPluginInternals(const AudioPluginDescription& description,
                                             const char* hostName)
    : CAudioPluginInternalsBase(
          description, hostName,
          &TAudioPluginConfig<CAudioPluginDllFilePaths>::GetInstance(description.packageInfo)) {}

} // namespace Tovik::Audio::Plugin
