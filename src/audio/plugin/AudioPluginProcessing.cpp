// The running side of the plug-in internals: initialisation, the per-block hooks, the idle
// watchdog, the CPU meter, slew limits, the output refresh and the connection's update triggers.

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/BusInfo.h"
#include "audio/dsp/io/IOConfigurationQueries.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/MainThreadInvoker.h"
#include "audio/plugin/UpdateTriggers.h"
#include "core/Dirty.h"
#include "core/ScopedLock.h"
#include "core/log/MessageLog.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/info/ObjectInfo.h"

#include <algorithm>
#include <cmath>

namespace Tovik::Audio::Plugin {

namespace {

// The largest change per sample that the description's "max_slope" or "min_slope" metadata
// (value units per second) allows, as a positive number; 0 (no limit) when the item is missing
// or not a finite number. Only the magnitude counts: a limit written with the other sign still
// limits, and never turns a fall into a rise.
bool ReadSlope(const Runtime::INamedObjectsFactory* metadata, const char* name, double sampleRate,
               double& slope) {
    double value = 0.0;
    // A missing item returns before `slope` is written, so the caller's preset value stays in
    // force; ComputeSlewLimits relies on that for the falling limit.
    if (!DataModel::ReadMetadataNumber(metadata, name, value))
        return false;
    // At 48000 Hz a metadata value of -96 becomes 96 / 48000 = 0.002 per sample. An item that is
    // present but infinite or NaN still returns true, with 0, so it replaces whatever the caller
    // had preset.
    slope = std::isfinite(value) ? std::fabs(value) / sampleRate : 0.0;
    return true;
}

// Whether any element of the output collections was flagged dirty by the filter; clears the
// flags and re-binds those elements to the filter's values.
template <class Elements, class Values>
void BindDirtyOutputs(Elements& elements, const Values& values,
                      Containers::IVector<Core::IDirty>& dirty) {
    // The element list and the flag list may differ in length, so the loop stops at the shorter
    // one.
    const int count = std::min(elements.GetCount(), dirty.GetCount());
    for (int i = 0; i < count; ++i) {
        Core::IDirty* flag = dirty.GetItem(i);
        if (!flag->IsDirty())
            continue;
        flag->ClearDirty();
        // Binding happens under the outputs lock; listeners hear of it only later, through
        // NotifyPendingOutputs, once that lock is released.
        elements.GetElement(i).BindValue(values.GetValue(i));
    }
}

// Called after the outputs lock is released. The pending mark is taken before notifying, so one
// change is announced once.
template <class Elements>
void NotifyPendingOutputs(Elements& elements) {
    for (int i = 0; i < elements.GetCount(); ++i) {
        if (elements.GetElement(i).TakeNotifyPending())
            elements.GetElement(i).NotifyValueChanged();
    }
}

// Copies the elements' values that changed since the last collection into the snapshot.
template <class Elements, class Items>
bool CollectItems(Elements& elements, Items& values, Containers::IVector<Core::IDirty>& dirty) {
    bool changed = false;
    // Three lists are walked in parallel by index, so the shortest bounds the loop.
    const int count = std::min({elements.GetCount(), values.GetCount(), dirty.GetCount()});
    for (int i = 0; i < count; ++i) {
        auto& element = elements.GetElement(i);
        if (!element.IsDirty())
            continue;
        values.SetValue(i, element.GetCurrentItem());
        // The snapshot's own flag tells the filter which values to re-read; the element's flag is
        // cleared next so the same edit is not collected again by the next block.
        dirty.GetItem(i)->SetDirty();
        element.ClearDirty();
        changed = true;
    }
    return changed;
}

// Used when the filter has not yet received the inputs: with each flag of each kind set, it takes
// over the whole snapshot rather than only the differences.
void SetAllDirty(DSP::CFilterProperties& snapshot) {
    for (int kind = 0; kind < DSP::kFilterObjectKindCount; ++kind) {
        Containers::IVector<Core::IDirty>& flags = snapshot.GetDirtyFlags(kind);
        for (int i = 0; i < flags.GetCount(); ++i)
            flags.GetItem(i)->SetDirty();
    }
}

} // namespace

// A null filter counts as having no inputs, which lets the count be asked before a filter exists.
int CAudioPluginInternalsBase::InputParamsCount(const DSP::IFilter* filter) {
    return filter ? filter->GetInputParamsInfo().GetCount() : 0;
}

// Needs m_filter to be set, as it is dereferenced at once. Everything hooked up here, listeners
// and timers alike, is undone by StopRunning, so an addition to one needs its counterpart in the
// other.
void CAudioPluginInternalsBase::StartRunning(const AudioPluginDescription& description) {
    m_variations.ResetToDefaults(*m_filter, DSP::kMaxFilterVariationSets);
    m_midi.SetOutputValues(&m_filter->GetOutputParamsValues());
    double refreshRate = description.defaultOutputRefreshRate;
    if (m_staticSettings) {
        IAudioPluginDefaultSettings& settings = m_staticSettings->GetDefaultSettings();
        // Listening starts before the settings are read below, so a change that falls in between
        // still reaches a listener.
        settings.GetInputCCSettingsChangedEvent().AddListener(&m_inputCCSettingsListener);
        settings.GetOutputCCSettingsChangedEvent().AddListener(&m_outputCCSettingsListener);
        settings.GetOutputRefreshRateChangedEvent().AddListener(&m_refreshRateListener);
        settings.GetMIDIOutForInputParamsEnabledChangedEvent().AddListener(&m_midiOutListener);
        settings.GetInputCCSettings(m_midi.GetController().GetInputCCSettings());
        settings.GetOutputCCSettings(m_midi.GetController().GetOutputCCSettings());
        refreshRate = settings.GetOutputRefreshRate();
    }
    m_outputDataSync.SetRefreshRate(refreshRate);
    // A filter with its own sync object is the one GetOutputDataSync returns, so it needs the rate
    // as well as the built-in one.
    if (DSP::IOutputDataSync* own = m_filter->GetOutputDataSync())
        own->SetRefreshRate(refreshRate);
    m_selectedIOConfig.GetValueChangedEvent().AddListener(&m_ioConfigListener);

    System::CMessageLoopThread* loop = m_messageLoop.Acquire();
    // Periods are in milliseconds. WatchdogTick counts its ticks as 50 ms each and feeds 0.05 s
    // worth of samples per tick, so changing this period means changing both figures there.
    loop->AddTimer(50, &m_watchdogCommand);
    loop->AddTimer(50, &m_programRequestCommand);
    m_timersStarted = true;
}

// Timers are removed first, before the commands, parameters and MIDI links that their work uses
// are dropped. Static settings may be absent, in which case no listeners were added and none are
// removed.
void CAudioPluginInternalsBase::StopRunning() {
    // Set only at the end of StartRunning, so a stop without a completed start does not touch the
    // message loop.
    if (m_timersStarted) {
        System::CMessageLoopThread* loop = m_messageLoop.Get();
        loop->RemoveTimer(&m_watchdogCommand, false);
        loop->RemoveTimer(&m_programRequestCommand, false);
        m_timersStarted = false;
    }
    m_outputsChangedCommand.store(nullptr);
    m_updateTriggerCallbacks.clear();
    m_selectedIOConfig.GetValueChangedEvent().RemoveListener(&m_ioConfigListener);
    if (m_staticSettings) {
        IAudioPluginDefaultSettings& settings = m_staticSettings->GetDefaultSettings();
        settings.GetInputCCSettingsChangedEvent().RemoveListener(&m_inputCCSettingsListener);
        settings.GetOutputCCSettingsChangedEvent().RemoveListener(&m_outputCCSettingsListener);
        settings.GetOutputRefreshRateChangedEvent().RemoveListener(&m_refreshRateListener);
        settings.GetMIDIOutForInputParamsEnabledChangedEvent().RemoveListener(&m_midiOutListener);
    }
    m_variations.ReleaseObjectValues();
    m_midi.SetInputParams(nullptr);
    m_midi.SetOutputValues(nullptr);
    m_midi.SetProgramSelector(nullptr);
    m_inputParams = nullptr;
    m_hostDirtyCommand.store(nullptr);
    // From here on WatchdogTick and ReInit return immediately, until the next Init sets the flag
    // again.
    m_filterReady.store(false);
}

// Wires the instance to its parameters and commands, once. A second call returns false before
// changing anything, and StopRunning does not reset m_connected. Both commands may be null:
// without the outputs command WatchdogTick does nothing, and without the host-dirty command no
// dirty callbacks are made.
bool CAudioPluginInternalsBase::Connect(ICaptureParams* inputParams, ICaptureParams* outputParams,
                                        Core::ICommand* hostDirtyCommand,
                                        Core::ICommand* outputsChangedCommand,
                                        Core::IMessageLog* log) {
    if (m_connected) {
        if (log)
            log->LogMessage(0,
                            "The plug-in instance is already connected: a second connection "
                            "step is refused, the instance keeps the parameters of the first.",
                            0);
        return false;
    }
    m_connected = true;
    {
        // While this is held, BeginBlock fails its TryLock and the audio thread skips blocks
        // instead of seeing half-replaced parameters.
        System::CScopedLock guard(m_processingLock);
        GetGUIConnections(inputParams, outputParams);
        // The models load with the instance's connections (their documents name the instance's
        // state objects and the parameters of this step); shutting down unloads them.
        m_model.Connect(&m_guiConnections);
        m_inputParams = inputParams;
        m_midi.SetInputParams(inputParams);
        // ConnectUpdateTriggers only appends, so old callbacks have to go first or they would fire
        // alongside the new ones.
        m_updateTriggerCallbacks.clear();
        ConnectUpdateTriggers(hostDirtyCommand);
        m_outputsChangedCommand.store(outputsChangedCommand);
        m_hostDirtyCommand.store(hostDirtyCommand);
        ConnectSelfPlugins();
    }
    // The editor follows the model, with the same connections. It builds its skin and reads the
    // presets, so the audio side is not kept waiting on the processing lock meanwhile.
    if (m_editor)
        m_editor->SetGUIConnections(&m_guiConnections);
    return true;
}

void CAudioPluginInternalsBase::ConnectUpdateTriggers(Core::ICommand* hostDirtyCommand) {
    // The callbacks are built from the dereferenced command, hence the null check. Numeric
    // parameters are not watched here, only strings, curves, surfaces and custom properties.
    if (hostDirtyCommand) {
        auto watch = [&](auto& elements) {
            for (int i = 0; i < elements.GetCount(); ++i)
                m_updateTriggerCallbacks.push_back(std::make_unique<CItemDirtyCallback>(
                    elements.GetElement(i), *hostDirtyCommand));
        };
        watch(m_inputStrings);
        watch(m_inputCurves);
        watch(m_inputSurfaces);
        watch(m_inputCustomProperties);
    }
    // Triggers named in the custom properties' metadata are connected whether or not there is a
    // host command.
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i) {
        const auto* metadata = m_inputCustomProperties.GetElement(i).GetInfo().GetObjectsFactory();
        AddUpdateTriggerCallbacks(metadata, m_updateTriggeredCommand, m_updateTriggerCallbacks);
    }
}

// Prepares the filter for a sample rate and block size while holding the processing lock
// throughout. The order matters: channel counts come before the custom properties that read them,
// the filter's Init before parameters are applied, and those before the reset and the first output
// refresh. Also called by ReInit with the stored settings.
void CAudioPluginInternalsBase::Init(double sampleRate, const DSP::CAudioInitSettings& settings) {
    LockProcessing(); // the audio thread skips its blocks meanwhile

    m_sampleRate.SetValue(sampleRate);
    const int maxBlockSize = settings.maxBlockSize > 0 ? settings.maxBlockSize : 0;
    m_maxBlockSize.SetValue(maxBlockSize);
    // One block plus half a second: 512 samples at 48000 Hz gives 512 + 24000 = 24512.
    m_midi.SetHoldSamples(static_cast<int>(maxBlockSize + sampleRate * 0.5));

    m_variations.Resize(*m_filter, settings.subBlockCount);
    m_outputDataSync.SetSampleRate(sampleRate);
    // A new instance starts from the initial preset: the user's or the factory's default
    // preset when there is one, else every input at its default.
    if (settings.resetInputsToDefaults)
        LoadInitPreset();

    m_initSettings = settings;
    // The stored copy is what ReInit passes back in; with the flag cleared, a re-initialisation
    // keeps the current inputs instead of loading the initial preset over them.
    m_initSettings.resetInputsToDefaults = false;
    // A working copy, so the channel counts of the selected configuration are not stored. A later
    // ReInit works them out again from the selection at that time.
    DSP::CAudioInitSettings effective = m_initSettings;
    if (const DSP::IProcessInfo* process = m_filter->GetProcessInfo()) {
        const int selected = m_selectedIOConfig.GetValue();
        // The process info is itself a configuration and serves as the default when selection is
        // disabled or the selected index is out of range.
        const DSP::IIOConfiguration* configuration = process;
        if (m_options.ioConfigurationSelectable && selected >= 0 &&
            selected < process->GetIOConfigurations().GetCount()) {
            configuration = process->GetIOConfigurations().GetItem(selected);
            effective.ioConfigurationIndex = selected;
            effective.inputChannels = configuration->GetInputs().GetCount();
            effective.outputChannels = configuration->GetOutputs().GetCount();
        }
        // A negative channel count means "not given" and falls back to the configuration's own
        // count; 0 is a real request for no channels.
        const int inputs = effective.inputChannels >= 0 ? effective.inputChannels
                                                        : configuration->GetInputs().GetCount();
        const int outputs = effective.outputChannels >= 0 ? effective.outputChannels
                                                          : configuration->GetOutputs().GetCount();
        m_connectedInputsCount.SetValue(inputs);
        m_connectedOutputsCount.SetValue(outputs);
        m_inputBussesCount.SetValue(DSP::GetInputBussesCountForChannels(*configuration, inputs));
        m_outputBussesCount.SetValue(DSP::GetOutputBussesCountForChannels(*configuration, outputs));
    }
    // Must follow the counts above, because GetAudioSettings reads them into the record the
    // properties are initialised with.
    InitCustomPropertiesAudio();
    {
        System::CScopedLock outputs(m_outputsLock);
        // The state lock is needed only for a filter that has an internal DSP state. It is taken
        // inside the outputs lock; keep that nesting order wherever both are held.
        if (m_filter->GetInternalDSPState()) {
            System::CScopedLock dspState(m_dspStateLock);
            m_filter->Init(sampleRate, effective);
        } else {
            m_filter->Init(sampleRate, effective);
        }
    }
    // The limits divide by the rate; a zero or negative rate leaves the earlier limits as they
    // are.
    if (sampleRate > 0.0)
        ComputeSlewLimits(sampleRate);

    m_bypassManager.Init(m_filter, sampleRate, maxBlockSize);
    m_bypassManager.SetCrossfadeTime(10.0);

    // Makes CollectParamChanges flag every input as dirty, so the ApplyParamsNow below hands the
    // filter the full set. Clearing m_processingStarted makes the first block commit its values
    // directly, without slewing from old ones.
    m_paramsApplied = false;
    m_processingStarted = false;
    ApplyParamsNow();

    m_filter->Reset();
    m_filter->UpdateOutputParams();
    // Waits for the outputs lock, so the initial outputs are published before the instance counts
    // as ready.
    PublishOutputs(true);
    m_midi.ResetOutputMemory();
    // Set only after the filter holds valid parameters and outputs, since the watchdog starts
    // working with it as soon as this is true.
    m_filterReady.store(true);

    m_cpuMeter.Stop();
    m_latency.SetValue(m_filter->GetLatency());
    m_processingLock.Unlock();
    m_processedSinceTick.store(true);
}

// Applies a changed IO configuration by running Init again with the same rate and settings. It
// does nothing before the first Init has finished.
void CAudioPluginInternalsBase::ReInit() {
    if (!m_filterReady.load())
        return;
    // Init locks and unlocks once more inside this hold, so the lock must be re-entrant. The outer
    // hold keeps blocks out until the configuration event has been delivered.
    LockProcessing();
    Init(m_sampleRate.GetValue(), m_initSettings);
    m_ioConfigChangedEvent.Notify();
    // Releases the outer hold. With 0 samples the CPU meter is stopped but not updated.
    EndBlock(0);
}

// Gives every custom property that supports it the current audio settings, working on a copy that
// then replaces the element's value.
void CAudioPluginInternalsBase::InitCustomPropertiesAudio() {
    DSP::CAudioSettingsRecord record;
    GetAudioSettings(record);
    System::CScopedLock guard(m_inputsLock);
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i) {
        auto& element = m_inputCustomProperties.GetElement(i);
        // GetValue hands over a clone that this loop owns: it is either deleted below or passed on
        // to the element through AttachValue, after which it must not be deleted here.
        DataModel::Objects::IDynamicPropertyValue* clone = element.GetValue();
        if (!clone)
            continue;
        auto* init = static_cast<DSP::IAudioInit*>(
            clone->GetInterface(Runtime::TTypeInfoTraits<DSP::IAudioInit>::GUID));
        if (!init) {
            delete clone;
            continue;
        }
        init->Init(record);
        element.AttachValue(clone);
    }
}

// Fills the per-sample limits used by ComputeVariations, indexed like the filter's inputs. A
// parameter without metadata gets 0 both ways, meaning no limit.
void CAudioPluginInternalsBase::ComputeSlewLimits(double sampleRate) {
    const ParamInfos& infos = m_filter->GetInputParamsInfo();
    for (int i = 0; i < infos.GetCount(); ++i) {
        double rising = 0.0;
        double falling = 0.0;
        const Runtime::INamedObjectsFactory* metadata = infos.GetItem(i)->GetObjectsFactory();
        if (metadata) {
            // "max_slope" alone limits both directions; "min_slope" then overrides the falling
            // one. At 48000 Hz, 480 with no "min_slope" gives 0.01 up and down; adding -960 makes
            // the fall 0.02.
            if (ReadSlope(metadata, "max_slope", sampleRate, rising))
                falling = rising;
            ReadSlope(metadata, "min_slope", sampleRate, falling);
        }
        m_maxSlopes.SetValue(i, rising);
        m_minSlopes.SetValue(i, falling);
    }
}

void CAudioPluginInternalsBase::GetAudioSettings(DSP::CAudioSettingsRecord& settings) const {
    settings.sampleRate = m_sampleRate.GetValue();
    // Adding 0.5 rounds to the nearest integer, since the cast truncates: 511.9999 becomes 512,
    // not 511.
    settings.maxBlockSize = static_cast<int>(m_maxBlockSize.GetValue() + 0.5);
    settings.connectedInputsCount = m_connectedInputsCount.GetValue();
    settings.connectedOutputsCount = m_connectedOutputsCount.GetValue();
    settings.inputBussesCount = m_inputBussesCount.GetValue();
    settings.outputBussesCount = m_outputBussesCount.GetValue();
}

// Never waits, so the audio thread cannot stall here. On true the processing lock stays held until
// EndBlock releases it; on false nothing is held and EndBlock must not be called.
bool CAudioPluginInternalsBase::BeginBlock() {
    // Stored before the lock attempt, so even a skipped block shows the watchdog that the host is
    // still calling.
    m_processedSinceTick.store(true);
    if (!m_processingLock.TryLock())
        return false;
    // The lock's value marks the host as processing and outlives the unlock in EndBlock.
    // WatchdogTick clears it after a long silence.
    m_processingLock.SetValue(true);
    if (m_options.hasCpuMeter && m_editorConnected.load())
        m_cpuMeter.Start();
    return true;
}

// Under the inputs lock, which the caller holds (the audio thread only ever tries it).
bool CAudioPluginInternalsBase::CollectParamChanges() {
    // A fired trigger reports a change even when no value differs, so the filter is run through
    // its parameters again.
    bool changed = m_updateTriggered.load();
    DSP::CFilterProperties& end = m_variations.GetEndSnapshot();
    {
        if (m_inputParams) {
            Containers::IValueVector<double>& values = end.GetParamValues();
            Containers::IVector<Core::IDirty>& flags = end.GetDirtyFlags(DSP::kKindParams);
            const int count =
                std::min({values.GetCount(), flags.GetCount(), m_inputParams->GetCount() - 1});
            // Item 0 of the connected parameters has no place in the snapshot, hence the -1 and
            // the shift: with 5 connected items at most 4 values are copied, item 1 to value 0 and
            // item 4 to value 3.
            for (int i = 0; i < count; ++i) {
                const double value = m_inputParams->GetItem(i + 1)->GetValue();
                if (value != values.GetValue(i)) {
                    values.SetValue(i, value);
                    flags.GetItem(i)->SetDirty();
                    changed = true;
                }
            }
        }
        // The call stands left of the || in all four cases. The other way round, an earlier change
        // would short-circuit it and leave this kind uncollected.
        changed = CollectItems(m_inputStrings, end.GetStringValues(),
                               end.GetDirtyFlags(DSP::kKindStrings)) ||
                  changed;
        changed = CollectItems(m_inputCurves, end.GetCurveValues(),
                               end.GetDirtyFlags(DSP::kKindCurves)) ||
                  changed;
        changed = CollectItems(m_inputSurfaces, end.GetSurfaceValues(),
                               end.GetDirtyFlags(DSP::kKindSurfaces)) ||
                  changed;
        changed = CollectItems(m_inputCustomProperties, end.GetCustomPropertyValues(),
                               end.GetDirtyFlags(DSP::kKindCustomProperties)) ||
                  changed;
    }
    if (!m_paramsApplied) {
        SetAllDirty(end);
        changed = true;
    }
    m_updateTriggered.store(false);
    return changed;
}

// Returns the block's parameter changes, or null when nothing changed or the inputs lock is busy.
// After a busy attempt the elements keep their dirty flags and the changes are collected by a
// later block. The result points at a member and is reused by the next call.
DSP::CFilterPropertiesVariations* CAudioPluginInternalsBase::GetBlockParams(int samplesCount) {
    if (!m_inputsLock.TryLock())
        return nullptr;
    DSP::CFilterPropertiesVariations* result = nullptr;
    if (CollectParamChanges()) {
        // Before the first block with samples there is nothing to glide from, so the values are
        // taken at once; afterwards the change is spread over the block within the slope limits.
        if (!m_processingStarted) {
            m_variations.Commit(false);
        } else {
            m_variations.GetStartSnapshot().ClearDirtyFlags();
            m_variations.ComputeVariations(samplesCount, &m_maxSlopes, &m_minSlopes);
        }
        result = &m_variations;
    }
    // The exchange consumes the request, so a restored state is applied once, whichever of this
    // and ApplyParamsNow gets there first.
    if (m_dspStateApplied.exchange(false))
        m_filter->ApplyInternalDSPState();
    m_inputsLock.Unlock();
    // An empty block does not count as a start: parameters sent with 0 samples before any audio
    // still take effect without slewing.
    if (samplesCount > 0)
        m_processingStarted = true;
    return result;
}

// The counterpart of GetBlockParams for use outside a block: it waits for the inputs lock and sets
// the end values directly on the filter, with no slewing. Init and WatchdogTick call it while
// holding the processing lock.
void CAudioPluginInternalsBase::ApplyParamsNow() {
    {
        System::CScopedLock guard(m_inputsLock);
        const bool changed = CollectParamChanges();
        if (m_dspStateApplied.exchange(false))
            m_filter->ApplyInternalDSPState();
        if (changed) {
            // While this is false CollectParamChanges always reports a change, so the first call
            // after Init is certain to reach this point.
            m_paramsApplied = true;
            m_filter->SetInputParams(m_variations.GetEndSnapshot());
        }
    }
    m_variations.Commit(true);
}

// Advances the time-based counters by the given samples. A filter with its own sync object is left
// to count for itself.
void CAudioPluginInternalsBase::PostProcess(int samplesCount) {
    if (!m_filter->GetOutputDataSync())
        m_outputDataSync.AddSamples(samplesCount);
    m_midi.UpdateMIDIHolds(samplesCount);
}

void CAudioPluginInternalsBase::UpdateDSPStateAfterBlock() {
    // Only tries the lock: if someone is using the state, this update is dropped and a later block
    // refreshes it.
    if (!m_filter->GetInternalDSPState() || !m_dspStateLock.TryLock())
        return;
    // A state still waiting for ApplyInternalDSPState takes precedence, so the filter's current
    // one is not written out meanwhile.
    if (!m_dspStateApplied.load())
        m_filter->UpdateInternalDSPState();
    m_dspStateLock.Unlock();
}

// Every check and rate change should go through here, so that a filter's own sync object takes the
// place of the built-in one.
DSP::IOutputDataSync& CAudioPluginInternalsBase::GetOutputDataSync() {
    if (DSP::IOutputDataSync* own = m_filter->GetOutputDataSync())
        return *own;
    return m_outputDataSync;
}

// Copies the filter's outputs to the elements the editor and host see. With `wait` false a busy
// outputs lock gives false and leaves m_outputsUpdatePending set for RefreshOutputs to retry. The
// private parameters are written before the lock and so get through in either case.
bool CAudioPluginInternalsBase::PublishOutputs(bool wait) {
    const auto& privateValues = m_filter->GetPrivateOutputParamsValues();
    const int privateCount = std::min(privateValues.GetCount(), m_privateOutputParams->GetCount());
    for (int i = 0; i < privateCount; ++i)
        m_privateOutputParams->GetItem(i)->SetValue(privateValues.GetValue(i));

    if (m_outputStrings.GetCount() + m_outputCurves.GetCount() + m_outputSurfaces.GetCount() +
            m_outputCustomProperties.GetCount() ==
        0) {
        // With no string, curve, surface or property outputs there is nothing to guard, so the
        // lock is not touched.
        m_outputsUpdatePending.store(false);
        return true;
    }
    if (wait) {
        m_outputsLock.Lock();
    } else if (!m_outputsLock.TryLock()) {
        m_outputsUpdatePending.store(true);
        return false;
    }
    // Has to run before the dirty flags are read below, and under the lock that protects the bound
    // values.
    m_filter->UpdateOutputCurves();
    BindDirtyOutputs(m_outputStrings, m_filter->GetOutputStringsValues(),
                     m_filter->GetOutputStringsDirty());
    BindDirtyOutputs(m_outputCurves, m_filter->GetOutputCurvesValues(),
                     m_filter->GetOutputCurvesDirty());
    BindDirtyOutputs(m_outputSurfaces, m_filter->GetOutputSurfacesValues(),
                     m_filter->GetOutputSurfacesDirty());
    BindDirtyOutputs(m_outputCustomProperties, m_filter->GetOutputPropertiesValues(),
                     m_filter->GetOutputPropertiesDirty());
    // Released before the notifications, so a listener that reads the outputs does not meet a lock
    // this thread still holds.
    m_outputsLock.Unlock();
    NotifyPendingOutputs(m_outputStrings);
    NotifyPendingOutputs(m_outputCurves);
    NotifyPendingOutputs(m_outputSurfaces);
    NotifyPendingOutputs(m_outputCustomProperties);
    m_outputsUpdatePending.store(false);
    return true;
}

// Closes what BeginBlock opened, and also releases the outer hold in ReInit.
void CAudioPluginInternalsBase::EndBlock(int samplesCount) {
    if (m_options.hasCpuMeter) {
        // Stopped without asking for the editor, which may have disconnected since BeginBlock
        // started the meter.
        m_cpuMeter.Stop();
        if (samplesCount > 0 && m_editorConnected.load())
            m_cpuMeter.Update(samplesCount, m_sampleRate.GetValue());
    }
    m_latency.SetValue(m_filter->GetLatency());
    m_processingLock.Unlock();
    m_processedSinceTick.store(true);
}

// Refreshes the outputs when the sync object says it is due. The outputs-changed command runs only
// on idle calls, which come from WatchdogTick.
void CAudioPluginInternalsBase::RefreshOutputs(bool idle) {
    DSP::IOutputDataSync& sync = GetOutputDataSync();
    if (sync.IsSyncDue()) {
        sync.ResetCounter();
        m_filter->UpdateOutputParams();
        Core::ICommand* outputsChanged = m_outputsChangedCommand.load();
        if (idle && outputsChanged)
            outputsChanged->Execute();
        PublishOutputs(false);
    }
    // One retry per call: a busy outputs lock never makes the caller spin.
    if (m_outputsUpdatePending.load())
        PublishOutputs(false);
}

// Keeps parameters, outputs and MIDI holds moving while the host sends no blocks. It first decides
// whether the host is still processing and, if not, does the work of a block without audio, under
// the processing lock.
void CAudioPluginInternalsBase::WatchdogTick() {
    if (!m_filterReady.load() || m_loadingState.load() || !m_outputsChangedCommand.load())
        return;
    if (m_processedSinceTick.exchange(false)) {
        m_watchdogCount = 0;
    } else if (m_processingLock.GetValue()) {
        // 1.5 s without a block: the host stopped processing.
        if (++m_watchdogCount * 50 >= 1500 && m_processingLock.TryLock()) {
            // Reached on the 30th silent tick, as 30 * 50 = 1500; the 29th gives 1450. If the lock
            // was busy, the count keeps growing and the next tick tries again.
            m_watchdogCount = 0;
            m_processingLock.SetValue(false);
            m_processingLock.Unlock();
        }
    } else {
        m_watchdogCount = 0;
    }
    if (m_processingLock.GetValue() || !m_processingLock.TryLock())
        return;
    // Checked again under the lock: BeginBlock may have marked the host as processing between the
    // first look and the TryLock.
    if (m_processingLock.GetValue()) {
        m_processingLock.Unlock();
        return;
    }
    // One tick's worth of samples: 48000 * 0.05 = 2400, so refresh intervals and MIDI holds run at
    // about real time while idle.
    PostProcess(static_cast<int>(m_sampleRate.GetValue() * 0.05));
    ApplyParamsNow();
    if (m_filter->GetInternalDSPState()) {
        System::CScopedLock dspState(m_dspStateLock);
        m_filter->UpdateInternalDSPState();
    }
    RefreshOutputs(true);
    m_latency.SetValue(m_filter->GetLatency());
    m_processingLock.Unlock();
}

// Handles program requests directly on the calling timer, or passes them to the main thread when
// the options ask for that.
void CAudioPluginInternalsBase::ProgramRequestTick() {
    if (!m_options.programRequestsOnMainThread) {
        m_midi.ProcessMIDIRequests();
        return;
    }
    // Until the editor's first tick binds the main thread, requests wait.
    if (m_mainThreadInvokerBound.load() && m_mainThreadInvoker)
        m_mainThreadInvoker->InvokeAsync(&m_applyProgramRequestsCommand, false);
}

// Swaps 1 for 0 in one atomic step, so a change is reported to a single caller; any other value is
// left alone and gives false.
bool CAudioPluginInternalsBase::TestAndClearDisplayNamesChanged() {
    int expected = 1;
    return m_displayNamesChanged.compare_exchange_strong(expected, 0);
}

// Follows the shared defaults only while this instance uses them; an instance with its own input
// settings keeps those.
void CAudioPluginInternalsBase::OnInputCCDefaultsChanged() {
    if (m_midiInputDefault.GetValue() && m_staticSettings)
        m_staticSettings->GetDefaultSettings().GetInputCCSettings(
            m_midi.GetController().GetInputCCSettings());
}

void CAudioPluginInternalsBase::OnOutputCCDefaultsChanged() {
    if (m_midiOutputDefault.GetValue() && m_staticSettings)
        m_staticSettings->GetDefaultSettings().GetOutputCCSettings(
            m_midi.GetController().GetOutputCCSettings());
}

void CAudioPluginInternalsBase::OnRefreshRateChanged() {
    // The filter has to exist, because GetOutputDataSync dereferences it.
    if (m_staticSettings && m_filter)
        GetOutputDataSync().SetRefreshRate(
            m_staticSettings->GetDefaultSettings().GetOutputRefreshRate());
}

void CAudioPluginInternalsBase::OnMIDIOutDefaultChanged() {
    // This switch concerns input parameters, so it follows the input default flag although it
    // governs MIDI output.
    if (m_midiInputDefault.GetValue() && m_staticSettings)
        m_midi.GetController().SetMIDIOutForInputParamsEnabled(
            m_staticSettings->GetDefaultSettings().IsMIDIOutForInputParamsEnabled());
}

} // namespace Tovik::Audio::Plugin
