#pragma once

#include "audio/dsp/OutputDataSync.h"
#include "audio/dsp/ParamsValues.h"
#include "audio/dsp/bypass/FilterBypassManager.h"
#include "audio/dsp/filter/FilterPropertiesVariations.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/AudioPluginMIDI.h"
#include "audio/plugin/AudioPluginModel.h"
#include "audio/plugin/CpuLoadMeter.h"
#include "audio/plugin/DSPStateProperty.h"
#include "audio/plugin/GUIConnections.h"
#include "audio/plugin/MTCaptureObjectFactory.h"
#include "audio/plugin/MTRefCountCaptureObjectFactory.h"
#include "audio/plugin/PackageInfo.h"
#include "audio/plugin/PresetLists.h"
#include "core/Collection.h"
#include "core/EventProvider.h"
#include "core/LockableBool.h"
#include "core/VectorMux.h"
#include "core/log/MemMessageLog.h"
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/Value.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "serialization/history/IncrementalHistoryManager.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Audio::DSP {
class CFilterProductInfo;
struct CAudioSettingsRecord;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {

class IMainThreadInvoker;
class IStaticSettings;

// The core of one plug-in instance: the filter behind a master "Bypass" parameter, the parameter
// list the host sees (bypass first, then the filter's inputs), thread-safe holders of the
// filter's non-numeric inputs and outputs, the state values the editor shows, the plug-in model,
// the table handed to the editor, four locks and timers on a message-loop thread shared by every
// instance of the process.
//
// Ownership: owns the filter, the editor, the product information copy, the model and every
// holder. Threads: built, shut down and destroyed on the host's main thread while no block of
// this instance runs; the editor calls SetConnected and runs the editor tick on its thread; the
// garbage timer runs on the shared message-loop thread. Shutdown is idempotent.
//
// Running (see the block below): the host adapter initialises the instance and drives each block
// on the audio thread in a fixed order (BeginBlock, MIDI input, UpdateMIDIHolds, GetBlockParams,
// the bypass manager's Process or ProcessSilence, PostProcess, the variations' Commit,
// UpdateDSPStateAfterBlock, MIDI output and the output refresh, EndBlock). The block operations
// wait only for the processing lock; the inputs, DSP state and outputs locks are only tried, and
// their work is skipped or retried when another thread holds them. After the first block they
// allocate nothing.
class CAudioPluginInternalsBase : public virtual IConnectNotify,
                                  public virtual ICpuMeter,
                                  public virtual Serialization::ISerializable,
                                  public virtual IPresetsManager,
                                  public virtual IPresetsMessages,
                                  public virtual IPresetFileLoader,
                                  public virtual ICustomPropertyFactory,
                                  public virtual IMIDIProgramSelector {
public:
    using ParamInfos = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;
    using InputStrings =
        TMTRefCountCaptureObjectFactories<const char*, DataModel::Objects::IConstStringInfo,
                                          DataModel::Objects::CStringInfo>;
    using InputCurves = TMTRefCountCaptureObjectFactories<const Math::IFunction&,
                                                          DataModel::Objects::IConstCurveInfo,
                                                          DataModel::Objects::CCurveInfo>;
    using InputSurfaces = TMTRefCountCaptureObjectFactories<const Math::IBinaryFunction&,
                                                            DataModel::Objects::IConstSurfaceInfo,
                                                            DataModel::Objects::CSurfaceInfo>;
    using InputProperties =
        TMTRefCountCaptureObjectFactories<const DataModel::Objects::IDynamicPropertyValue&,
                                          DataModel::Objects::IConstCustomPropertyInfo,
                                          DataModel::Objects::CCustomPropertyInfo>;
    using OutputStrings =
        TConstMTCaptureObjectFactories<const char*, DataModel::Objects::IConstStringInfo,
                                       DataModel::Objects::CStringInfo>;
    using OutputCurves =
        TConstMTCaptureObjectFactories<const Math::IFunction&, DataModel::Objects::IConstCurveInfo,
                                       DataModel::Objects::CCurveInfo>;
    using OutputSurfaces = TConstMTCaptureObjectFactories<const Math::IBinaryFunction&,
                                                          DataModel::Objects::IConstSurfaceInfo,
                                                          DataModel::Objects::CSurfaceInfo>;
    using OutputProperties =
        TConstMTCaptureObjectFactories<const DataModel::Objects::IDynamicPropertyValue&,
                                       DataModel::Objects::IConstCustomPropertyInfo,
                                       DataModel::Objects::CCustomPropertyInfo>;
    // The filter's private output parameters, one live parameter per description.
    class PrivateOutputParams : public virtual ICaptureParams {
    public:
        explicit PrivateOutputParams(const ParamInfos& infos);
        int GetCount() const override { return static_cast<int>(m_params.size()); }
        const DataModel::ICaptureParam* GetItem(int index) const override {
            return m_params[index].get();
        }
        DataModel::ICaptureParam* GetItem(int index) override { return m_params[index].get(); }

    private:
        std::vector<std::unique_ptr<DataModel::Objects::CMTCaptureParam>> m_params;
    };
    template <class T>
    using StateValue = Core::TValue<T, System::CMTEventProvider>;

    // staticSettings may be null (no default settings: tests, hosts without a data folder).
    CAudioPluginInternalsBase(const AudioPluginDescription& description, const char* hostName,
                              IStaticSettings* staticSettings);
    ~CAudioPluginInternalsBase() override;

    CAudioPluginInternalsBase(const CAudioPluginInternalsBase&) = delete;
    CAudioPluginInternalsBase& operator=(const CAudioPluginInternalsBase&) = delete;

    // Releases everything that ties the instance to other threads and objects, in a fixed order;
    // later calls do nothing.
    void Shutdown();
    bool IsShutDown() const { return m_shutDown.load(); }

    void SetConnected(bool connected) override { m_editorConnected.store(connected); }
    bool IsEditorConnected() const { return m_editorConnected.load(); }

    // Plug-in parameter 0 is the master bypass, i + 1 the filter's input parameter i.
    const ParamInfos& GetParamsInfo() const { return m_paramsInfoMux; }
    const ParamInfos& GetOutputParamsInfo() const { return *m_outputParamsInfo; }
    DSP::IFilter* GetFilter() { return m_filter; }
    const DataModel::CObjectInfo& GetMIDIControllerInfo() const { return m_midiControllerInfo; }

    // Fills the editor's table (the host adapter's parameter vectors are its own) and returns it.
    const CGUIConnections& GetGUIConnections(ICaptureParams* inputParams = nullptr,
                                             ICaptureParams* outputParams = nullptr);
    // The product information: the copy, else the filter's.
    const DSP::IConstFilterProductInfo* GetProductInfo() const;

    CAudioPluginModel& GetModel() { return m_model; }
    InputStrings& GetInputStrings() { return m_inputStrings; }
    InputCurves& GetInputCurves() { return m_inputCurves; }
    InputSurfaces& GetInputSurfaces() { return m_inputSurfaces; }
    InputProperties& GetInputProperties() { return m_inputCustomProperties; }
    OutputStrings& GetOutputStrings() { return m_outputStrings; }
    OutputCurves& GetOutputCurves() { return m_outputCurves; }
    OutputSurfaces& GetOutputSurfaces() { return m_outputSurfaces; }
    OutputProperties& GetOutputProperties() { return m_outputCustomProperties; }
    PrivateOutputParams& GetPrivateOutputParams() { return *m_privateOutputParams; }
    Core::IEventProvider& GetStateChangedEvent() { return m_stateChangedEvent; }
    StateValue<int>& GetSelectedIOConfig() { return m_selectedIOConfig; }
    StateValue<int>& GetMIDIProgramChangeChannel() { return m_midiProgramChangeChannel; }
    Core::ILock& GetInputsLock() { return m_inputsLock; }
    Core::ILock& GetOutputsLock() { return m_outputsLock; }
    Core::ICommand& GetEditorTickCommand() { return m_editorTickCommand; }
    System::IThreadInvoker* GetMainThreadInvoker();
    // Whether the shared message-loop thread runs the 100 ms release of superseded values.
    bool HasGarbageTimer() const { return m_garbageTimer != nullptr; }

    // The 100 ms work: frees superseded input values nobody holds; with the option
    // customPropertiesOnMainThread, the custom properties' are freed on the main thread (through
    // the main-thread invoker once the editor's first tick bound it).
    void CollectGarbage();

    // ---- Running the instance: block hooks, CPU meter, slew limits, output refresh, MIDI ----

    // The host adapter's connection call (main thread): the host's parameter objects (master
    // bypass first) become the instance's input parameters; both commands are optional and
    // borrowed. Also fills the editor's table with the parameter vectors, loads the plug-in
    // model with them and connects the editor.
    // An instance is connected once: the model's documents are built over the first step's
    // objects, so a later step is refused (false, an error in the log when one is given) and
    // the instance, its model and its editor keep the first step's objects.
    bool Connect(ICaptureParams* inputParams, ICaptureParams* outputParams,
                 Core::ICommand* hostDirtyCommand, Core::ICommand* outputsChangedCommand,
                 Core::IMessageLog* log = nullptr);
    // Prepares for processing (host main thread); ReInit repeats it with the stored settings.
    void Init(double sampleRate, const DSP::CAudioInitSettings& settings);
    void ReInit();

    // The block sequence, audio thread. BeginBlock only tries the processing lock: false when
    // another thread holds it (set-up, state load, the watchdog), and the caller then skips the
    // block's processing and calls nothing else of the sequence for it.
    bool BeginBlock();
    bool TakeOwnMIDIEvents(MIDI::IMIDITarget& list, int samplesCount) {
        return m_midi.TakeOwnMIDIEvents(list, samplesCount);
    }
    bool HandleMIDIEvent(const MIDI::IConstMIDIEvent& event, MIDICCRecord& lastCC) {
        return m_midi.HandleMIDIEvent(event, lastCC);
    }
    void UpdateMIDIHolds(int samplesCount) { m_midi.UpdateMIDIHolds(samplesCount); }
    // The block's parameter changes, or null (none, or the inputs lock was busy).
    DSP::CFilterPropertiesVariations* GetBlockParams(int samplesCount);
    DSP::CFilterBypassManager& GetBypassManager() { return m_bypassManager; }
    void PostProcess(int samplesCount);
    // After the block, when GetBlockParams returned the variations.
    void CommitBlockParams() { m_variations.Commit(true); }
    void UpdateDSPStateAfterBlock();
    bool SendInputParamMIDI(int param, MIDI::IMIDIEvent& event, int call) {
        return m_midi.SendInputParamMIDI(param, event, call);
    }
    bool SendProgramMIDI(int kind, MIDI::IMIDIEvent& event, int call) {
        return m_midi.SendProgramMIDI(kind, event, call);
    }
    bool SendOutputParamMIDI(int outputParam, MIDI::IMIDIEvent& event) {
        return m_midi.SendOutputParamMIDI(outputParam, event);
    }
    // The filter's own pacer when it has one, else the instance's.
    DSP::IOutputDataSync& GetOutputDataSync();
    // Copies the filter's outputs into the instance's output values; without wait, gives up when
    // the outputs lock is busy and leaves the update pending for the next block.
    bool PublishOutputs(bool wait);
    bool IsOutputsUpdatePending() const { return m_outputsUpdatePending.load(); }
    void EndBlock(int samplesCount);

    // The 50 ms idle watchdog (message-loop thread): after 1.5 s without blocks it keeps the
    // outputs alive by post-processing 50 ms per tick.
    void WatchdogTick();
    bool IsRunning() const { return m_processingLock.GetValue(); }

    double GetCPULoad() const override { return m_cpuMeter.GetLoad(); }
    double GetMaxCPULoad() const override { return m_cpuMeter.GetPeak(); }
    void SetDisplayNamesChanged() { m_displayNamesChanged.exchange(1); }
    bool TestAndClearDisplayNamesChanged();
    // Any thread: the next parameter collection reports a change.
    void SetUpdateTriggered() { m_updateTriggered.store(true); }
    // The state reader: a new internal DSP state waits to be applied on the audio side.
    void SetDSPStateApplied() { m_dspStateApplied.store(true); }

    const AudioPluginOptions& GetOptions() const { return m_options; }
    System::CMessageLoopThread* GetMessageLoop() { return m_messageLoop.Acquire(); }
    void LockOutputs() { m_outputsLock.Lock(); }
    void UnlockOutputs() { m_outputsLock.Unlock(); }
    void GetAudioSettings(DSP::CAudioSettingsRecord& settings) const;
    const Containers::IConstValueVector<double>& GetMaxSlopes() const { return m_maxSlopes; }
    const Containers::IConstValueVector<double>& GetMinSlopes() const { return m_minSlopes; }

    CMIDIController& GetMIDIController() { return m_midi.GetController(); }
    CAudioPluginMIDI& GetMIDI() { return m_midi; }
    // The 50 ms program request work (message-loop or main thread).
    bool ProcessMIDIRequests() { return m_midi.ProcessMIDIRequests(); }
    // Fires after ReInit re-initialised the filter for another I/O configuration.
    Core::IEventProvider& GetIOConfigChangedEvent() { return m_ioConfigChangedEvent; }

    // ---- The state document, presets and the DSP state property ----

    // The whole instance state as the "Preset" document; the stream's "ApplicativeContext"
    // (none, "Preset", "Init" or "Undo") selects the entries. The reader never fails.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    // The host adapter's chunk: nothing (and true) when the state is disabled.
    bool SerializeIfEnabled(Serialization::IWriteDataStream& stream) const;

    const IPresets& GetFactoryPresets() const override { return m_presets.GetFactoryPresets(); }
    const CPresetFolder& GetFactoryPresetsFolder() const override {
        return m_presets.GetFactoryFolder();
    }
    const IPresets& GetUserPresets() const override { return m_presets.GetUserPresets(); }
    const CPresetFolder& GetUserPresetsFolder() const override { return m_presets.GetUserFolder(); }
    void ReloadUserPresets() override;
    char* GetProgramName() const override;
    char* GetCurrentPresetFilePath() const override;
    int GetCurrentPreset() const override { return m_presets.GetCurrentProgram(); }
    void SelectPreviousPreset() override;
    void SelectNextPreset() override;
    Core::IEventProvider& GetProgramChangedEvent() override {
        return m_presets.GetProgramChangedEvent();
    }
    void SetCurrentPresetFilePath(const char* path) override;
    bool SavePresetFile(const char* path, const char* context) override;
    bool LoadPresetFile(const char* path, const char* context) override {
        return LoadPresetFile(path, context, -1);
    }
    bool LoadPresetFile(const char* path, const char* context, int row) override;
    bool SaveUserDefaultPreset() override;
    bool LoadInitPreset() override;
    void DeleteUserDefaultPreset() override;
    void ReadPresetLists(IPresetListsReader& reader) const override { m_presets.ReadLists(reader); }
    bool LoadListedPreset(int index, const char* name) override {
        return m_presets.LoadListedPreset(index, name);
    }
    DataModel::ICaptureCustomProperty* CreateCustomProperty() override;
    // MIDI program changes and step triggers (message-loop or main thread).
    bool SelectBankProgram(int bank, int program) override;
    bool StepPresets(int steps) override;
    bool StepBanks(int steps) override;

    // Presents the instance through a core wrapper as the value of every input custom property
    // whose "self_plugin" metadata is on (the connection step runs it; needs the host's
    // parameters and a registered SelfPluginValueMaker).
    void ConnectSelfPlugins();

    CPresetLists& GetPresets() { return m_presets; }
    // What the presets manager reports while it reads presets and states: each value a document
    // held that could not be stored as it was (a warning per value), for the last read only.
    // Written and taken under the inputs lock.
    CoreUtilities::CMemMessageLog& GetPresetsMessageLog() { return m_presetsLog; }
    void TakePresetsMessages(Core::IMessageLog& into) override;
    Serialization::CIncrementalHistoryManager& GetHistory() { return m_history; }
    int GetDefaultPresetMode() const { return m_options.defaultPresetMode; }
    StateValue<bool>& GetCycleNextPrevPresetInBank() { return m_cycleNextPrevPresetInBank; }
    bool IsLoadingState() const { return m_loadingState.load(); }

private:
    using LoopThread =
        Core::TSingletonInstance<System::CMessageLoopThread, CAudioPluginInternalsBase,
                                 System::CCriticalSection>;

    void ForwardStateChanged() { m_stateChangedEvent.Notify(); }
    void EditorTick();
    // Main thread: binds the input custom properties to it and frees their superseded values.
    void TakeCustomProperties();
    template <class F>
    void ForEachInput(F&& f);

    DSP::IFilter* m_filter;
    IPluginGUI* m_editor;
    CoreUtilities::TCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo,
                               ParamInfos>
        m_masterBypassInfos;
    Containers::TConstVectorMux<DataModel::Objects::IConstParamInfo> m_paramsInfoMux;
    const ParamInfos* m_outputParamsInfo;
    CGUIConnections m_guiConnections;
    std::atomic<bool> m_editorConnected{false};
    CAudioPluginModel m_model;
    std::unique_ptr<DSP::CFilterProductInfo> m_productInfo;
    DataModel::CObjectInfo m_midiControllerInfo;

    StateValue<bool> m_midiInputDefault;
    StateValue<bool> m_midiOutputDefault;
    StateValue<bool> m_cycleNextPrevPresetInBank;
    StateValue<int> m_midiProgramChangeChannel;
    StateValue<int> m_connectedInputsCount;
    StateValue<int> m_connectedOutputsCount;
    StateValue<int> m_inputBussesCount;
    StateValue<int> m_outputBussesCount;
    // The selected I/O configuration: -1 (the filter's main one) or an index of the filter's
    // alternatives. Any other index is refused and the value kept: an editor's skin writes
    // whatever it is given, and the processing would run the main configuration while the value,
    // the saved state and the skin showed one the plug-in does not run.
    class CSelectedIOConfig : public StateValue<int> {
    public:
        explicit CSelectedIOConfig(const CAudioPluginInternalsBase& owner)
            : m_owner(owner) {}
        void SetValue(int value) override;

    private:
        const CAudioPluginInternalsBase& m_owner;
    };
    CSelectedIOConfig m_selectedIOConfig{*this};
    StateValue<double> m_sampleRate;
    StateValue<double> m_maxBlockSize;
    StateValue<int> m_latency;

    std::unique_ptr<IMainThreadInvoker> m_mainThreadInvoker;
    std::atomic<bool> m_mainThreadInvokerBound{false};
    IStaticSettings* m_staticSettings;
    IAudioEngineControl* m_processingStatus;
    CPackageInfo m_packageInfo;
    bool m_hasPackageInfo = false;

    System::CCriticalSection m_inputsLock;
    System::CCriticalSection m_dspStateLock;
    System::CCriticalSection m_outputsLock;
    System::CCriticalSection m_presetsLock;

    // ---- Custom-property values: each new one meets its metadata, the global model and the
    // audio settings (settings null: none given) ----
    class CAudioPluginCustomPropertyInit;
    class CAudioCustomPropInitFactory : public DataModel::Objects::ICustomPropertyInitFactory {
    public:
        explicit CAudioCustomPropInitFactory(CAudioPluginInternalsBase& owner)
            : m_owner(owner) {}
        // A new initialiser, not yet connected to a description; the caller owns it.
        DataModel::Objects::ICustomPropertyInit*
        CreateCustomPropertyInit(const DataModel::Objects::IDynamicPropertyValue& value) override;

    private:
        CAudioPluginInternalsBase& m_owner;
    };
    void ConnectPropertyValue(DataModel::Objects::IDynamicPropertyValue& value,
                              const DataModel::IConstObjectInfo* info,
                              const DSP::CAudioSettingsRecord* settings);
    void InstallCustomPropertyInits();
    CAudioCustomPropInitFactory m_customPropInitFactory{*this};
    // One per input custom property, bound to it: a value read from a state that finishes
    // loading later is set on the property when it does.
    std::vector<std::unique_ptr<DataModel::Objects::CCustomPropertyDelayLoadHandler>>
        m_customPropertyLoadHandlers;

    // ---- The state document and presets (the lists use m_presetsLock) ----
    class CCustomPropertyValuePostCreateCallback;
    void InitStateAndPresets();
    void FillStateTable(PluginGUITable& table);
    const char* FactoryPresetsFolder() const;
    const char* UserPresetsFolder() const;
    ICaptureParams* InputParams() const;
    void DeSerializePresetPath(const Serialization::IReadDataStream& stream);
    void DeSerializeMIDISettings(const Serialization::IReadDataStream& stream);
    void DeSerializeInputObjects(const Serialization::IReadDataStream& stream, int version);
    // Strings, curves and surfaces to their defaults, custom properties to prepared copies of
    // theirs (a custom property that holds this plug-in itself keeps its value).
    void ResetInputObjects();
    // The current bank and program number within it, for MIDI program output and requests.
    void PublishCurrentProgram();
    template <class F>
    void ForEachCapture(F&& f);

    // Declared before the lists, whose event it listens to, so that it outlives them.
    Core::TCommand<CAudioPluginInternalsBase> m_programPublisher{
        this, &CAudioPluginInternalsBase::PublishCurrentProgram};
    CPresetLists m_presets{*this, m_presetsLock};
    CoreUtilities::CMemMessageLog m_presetsLog;
    Serialization::CIncrementalHistoryManager m_history{this};
    bool m_hasDspStateProperty = false;
    std::atomic<Core::ICommand*> m_hostDirtyCommand{nullptr};

    InputCurves m_inputCurves;
    InputStrings m_inputStrings;
    InputSurfaces m_inputSurfaces;
    InputProperties m_inputCustomProperties;
    std::unique_ptr<PrivateOutputParams> m_privateOutputParams;
    OutputCurves m_outputCurves;
    OutputStrings m_outputStrings;
    OutputSurfaces m_outputSurfaces;
    OutputProperties m_outputCustomProperties;

    AudioPluginOptions m_options;
    LoopThread m_messageLoop;
    Core::ICommand* m_garbageTimer = nullptr;
    Core::TCommand<CAudioPluginInternalsBase> m_editorTickCommand{
        this, &CAudioPluginInternalsBase::EditorTick};
    Core::TCommand<CAudioPluginInternalsBase> m_takeCustomPropertiesCommand{
        this, &CAudioPluginInternalsBase::TakeCustomProperties};
    // The option, as the threads see it (shutdown turns it off for its own release).
    std::atomic<bool> m_customPropertiesOnMainThread{false};
    // Held by the editor's tick and by shutdown while it drops the main-thread invoker.
    System::CCriticalSection m_mainThreadLock;
    Core::TCommand<CAudioPluginInternalsBase> m_stateChangedForwarder{
        this, &CAudioPluginInternalsBase::ForwardStateChanged};
    Core::CEventProvider m_stateChangedEvent;
    System::CLockableBool m_processingLock{true};
    std::atomic<bool> m_shutDown{false};
    // The one connection step was made (main thread only).
    bool m_connected = false;

    // ---- Running the instance ----
    using Command = Core::TCommand<CAudioPluginInternalsBase>;

    static int InputParamsCount(const DSP::IFilter* filter);
    void StartRunning(const AudioPluginDescription& description);
    void StopRunning();
    bool CollectParamChanges();
    // Set-up and state changes off the audio thread: waits for a block in progress.
    void LockProcessing() {
        m_processingLock.Lock();
        m_processingLock.SetValue(true);
    }
    void ApplyParamsNow();
    void ComputeSlewLimits(double sampleRate);
    void InitCustomPropertiesAudio();
    void RefreshOutputs(bool idle);
    void ProgramRequestTick();
    void ApplyProgramRequests() { m_midi.ProcessMIDIRequests(); }
    void ConnectUpdateTriggers(Core::ICommand* hostDirtyCommand);
    void OnInputCCDefaultsChanged();
    void OnOutputCCDefaultsChanged();
    void OnRefreshRateChanged();
    void OnMIDIOutDefaultChanged();

    DSP::CFilterBypassManager m_bypassManager;
    DSP::CFilterPropertiesVariations m_variations;
    DSP::CParamsValues m_maxSlopes{InputParamsCount(m_filter)};
    DSP::CParamsValues m_minSlopes{InputParamsCount(m_filter)};
    DSP::COutputDataSync m_outputDataSync;
    CCpuLoadMeter m_cpuMeter;
    CAudioPluginMIDI m_midi{m_paramsInfoMux, *m_outputParamsInfo, m_midiProgramChangeChannel};
    DSP::CAudioInitSettings m_initSettings;
    ICaptureParams* m_inputParams = nullptr;
    std::atomic<Core::ICommand*> m_outputsChangedCommand{nullptr};
    std::vector<std::unique_ptr<Core::ICommand>> m_updateTriggerCallbacks;
    // One per filter input and output parameter whose metadata makes a "display_name" object.
    std::vector<std::unique_ptr<Core::ICommand>> m_displayNameCallbacks;
    Core::TCommand<CAudioPluginInternalsBase> m_displayNameChangedCommand{
        this, &CAudioPluginInternalsBase::SetDisplayNamesChanged};
    std::atomic<bool> m_filterReady{false};
    bool m_processingStarted = false;
    bool m_paramsApplied = false;
    std::atomic<bool> m_updateTriggered{false};
    std::atomic<bool> m_outputsUpdatePending{false};
    std::atomic<bool> m_processedSinceTick{false};
    std::atomic<bool> m_dspStateApplied{false};
    std::atomic<bool> m_loadingState{false};
    std::atomic<int> m_displayNamesChanged{0};
    int m_watchdogCount = 0;
    Command m_watchdogCommand{this, &CAudioPluginInternalsBase::WatchdogTick};
    Command m_programRequestCommand{this, &CAudioPluginInternalsBase::ProgramRequestTick};
    Command m_applyProgramRequestsCommand{this, &CAudioPluginInternalsBase::ApplyProgramRequests};
    Command m_ioConfigListener{this, &CAudioPluginInternalsBase::ReInit};
    Command m_inputCCSettingsListener{this, &CAudioPluginInternalsBase::OnInputCCDefaultsChanged};
    Command m_outputCCSettingsListener{this, &CAudioPluginInternalsBase::OnOutputCCDefaultsChanged};
    Command m_refreshRateListener{this, &CAudioPluginInternalsBase::OnRefreshRateChanged};
    Command m_midiOutListener{this, &CAudioPluginInternalsBase::OnMIDIOutDefaultChanged};
    Command m_updateTriggeredCommand{this, &CAudioPluginInternalsBase::SetUpdateTriggered};
    Core::CEventProvider m_ioConfigChangedEvent;
    bool m_timersStarted = false;
};

// Strings, curves, surfaces, then custom properties, each in the filter's order.
template <class F>
void CAudioPluginInternalsBase::ForEachInput(F&& f) {
    for (int i = 0; i < m_inputStrings.GetCount(); ++i)
        f(m_inputStrings.GetElement(i));
    for (int i = 0; i < m_inputCurves.GetCount(); ++i)
        f(m_inputCurves.GetElement(i));
    for (int i = 0; i < m_inputSurfaces.GetCount(); ++i)
        f(m_inputSurfaces.GetElement(i));
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
        f(m_inputCustomProperties.GetElement(i));
}

// The instance the host adapter builds: the base over the process-wide static settings.
class CAudioPluginInternals : public CAudioPluginInternalsBase {
public:
    CAudioPluginInternals(const AudioPluginDescription& description, const char* hostName);
};

} // namespace Tovik::Audio::Plugin
