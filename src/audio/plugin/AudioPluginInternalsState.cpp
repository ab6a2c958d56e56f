// The plug-in state document of CAudioPluginInternalsBase: its writer and reader, the undo
// history over them and the DSP state property.

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/HostGlue.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginCoreWrapper.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/InputObjectsSerializer.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugin/PluginStateDocument.h"
#include "core/ScopedLock.h"
#include "core/text/StringUtils.h"
#include "serialization/EmptyDataObject.h"

#include <cmath>
#include <memory>

namespace Tovik::Audio::Plugin {

using Serialization::IReadDataStream;
using Serialization::IWriteDataStream;

namespace {

// Writer and reader pass this same key for the controller's metadata; stored documents contain it,
// so changing it would make the reader miss their controller settings.
constexpr const char* kMIDIController = "MIDIController";
// Under this host name, a complete document without a program change channel leaves the current
// channel in place instead of taking the global default.
constexpr const char* kSelfBuiltinHost = "SelfBuiltin";

// A collection entry; on a complete stream a missing or unreadable entry resets the collection
// as a document without it would.
template <class TReader>
void ReadCollection(const IReadDataStream& stream, const char* key, TReader reader,
                    const Serialization::CEmptyDataObject& empty) {
    // An incremental stream carries only changes, so an absent entry there means "unchanged" and
    // the collection is left alone. On a complete stream the same reader is run over the empty
    // document, which keeps the reset in the reader's own code.
    if (!stream.ReadObject(key, reader) && !stream.IsIncremental())
        reader.DeSerialize(empty);
}

// An empty collection writes no entry and counts as success. DeSerializeInputObjects skips empty
// collections in the same way, so the two sides agree on the absence.
template <class TFactories>
bool WriteCollection(IWriteDataStream& stream, const char* key, TFactories& factories) {
    if (factories.GetCount() == 0)
        return true;
    return stream.WriteObject(key, TInputObjectsSerializer<TFactories>(factories));
}

// A custom property that holds this plug-in itself (its "self_plugin" metadata is on) is never
// replaced by a default or a stored value: the running instance is its value.
bool HoldsSelfPlugin(const DataModel::IConstObjectInfo& info) {
    // An object without the metadata entry counts as ordinary, and so does one whose entry is 0.
    double value = 0.0;
    return DataModel::ReadMetadataNumber(info.GetObjectsFactory(), "self_plugin", value) &&
           value != 0.0;
}

// Writes the setting only when it is the concrete type, because that type is what can be
// serialized. DeSerializeMIDISettings makes the same cast before it reads. The outcome is not
// reported, so it does not count towards the result of Serialize.
void WriteSerializable(IWriteDataStream& stream, const char* key,
                       const IMIDIActionTriggerSetting& setting) {
    if (const auto* concrete = dynamic_cast<const CMIDIActionTriggerSetting*>(&setting))
        stream.WriteObject(key, *concrete);
}

// The four preset and bank step triggers of the MIDI controller, in the document's order.
struct STrigger {
    // The key is part of the stored format; the getter is a member pointer, so one table serves
    // any controller instance.
    const char* key;
    IMIDIActionTriggerSetting& (CMIDIController::*get)();
};
// Writer and reader both loop over this table, so a trigger added here is stored and restored
// without touching either of them.
constexpr STrigger kTriggers[] = {
    {"MIDINextPresetSetting", &CMIDIController::GetNextPresetSetting},
    {"MIDIPrevPresetSetting", &CMIDIController::GetPrevPresetSetting},
    {"MIDINextBankSetting", &CMIDIController::GetNextBankSetting},
    {"MIDIPrevBankSetting", &CMIDIController::GetPrevBankSetting},
};

// "settingCount" and one record per setting ("setting" + index). Reading keeps the collection's
// size: the records a document holds are read into the first settings, the others stay.
class CMIDISettingsSerializer : public virtual Serialization::ISerializable {
public:
    // Keeps a reference to the collection, so a serializer is meant to be made for one read or
    // write and dropped afterwards.
    explicit CMIDISettingsSerializer(IMIDICCSettings& settings)
        : m_settings(settings) {}

    bool Serialize(IWriteDataStream& stream) const override {
        // The reader below does not use this count; it goes by the size of its own collection.
        bool ok = stream.WriteInt("settingCount", m_settings.GetCount());
        for (int i = 0; i < m_settings.GetCount(); ++i) {
            // The setting's interface is cross-cast to its serializing side. An item without one
            // marks the write as failed, but the loop goes on. The earlier result stands last in
            // the condition for the same reason: placed first, one failure would skip the
            // remaining records.
            const auto* item =
                dynamic_cast<const Serialization::ISerialize*>(m_settings.GetItem(i));
            ok = item && stream.WriteObject(StateDocument::ItemKey("setting", i).c_str(), *item) &&
                 ok;
        }
        return ok;
    }
    bool DeSerialize(const IReadDataStream& stream) override {
        bool ok = true;
        for (int i = 0; i < m_settings.GetCount(); ++i) {
            // With three settings and a document that holds two records, the first two are read
            // and the third keeps its value. The failed third read gives false on a complete
            // stream; on an incremental one it is expected, and the result is true.
            auto* item = dynamic_cast<Serialization::IDeSerialize*>(m_settings.GetItem(i));
            ok = item && stream.ReadObject(StateDocument::ItemKey("setting", i).c_str(), *item) &&
                 ok;
        }
        return ok || stream.IsIncremental();
    }

private:
    IMIDICCSettings& m_settings;
};

} // namespace

// Gives every custom-property value that a read or a reset creates the plug-in's global model
// and the current audio settings, with the property's description as its metadata source.
class CAudioPluginInternalsBase::CCustomPropertyValuePostCreateCallback
    : public TInputObjectPreparer<DataModel::Objects::IDynamicPropertyValue,
                                  DataModel::Objects::IConstCustomPropertyInfo> {
public:
    // The audio settings are fetched once here, so the values made during one read or reset share
    // the same settings.
    explicit CCustomPropertyValuePostCreateCallback(CAudioPluginInternalsBase& owner)
        : m_owner(owner) {
        owner.GetAudioSettings(m_settings);
    }
    // Only the address is kept: the description must stay alive until Execute has run for the
    // value it belongs to.
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo& info) override {
        m_info = &info;
    }
    void Execute(DataModel::Objects::IDynamicPropertyValue* value) override {
        if (value)
            m_owner.ConnectPropertyValue(*value, m_info, &m_settings);
    }
    // A value read from the state that finishes loading later reaches its property then.
    void AttachToLoadHandler(int index, DataModel::Objects::IDynamicPropertyValue* value) override {
        auto& handlers = m_owner.m_customPropertyLoadHandlers;
        // An index without a handler is ignored, so the value stays usable even if nobody waits
        // for its late loading.
        if (index >= 0 && index < static_cast<int>(handlers.size()))
            handlers[static_cast<std::size_t>(index)]->SetValue(value);
    }
    // The running instance is the value of its own property: a stored record would replace it
    // by a value that holds nothing.
    bool KeepsValue(const DataModel::Objects::IConstCustomPropertyInfo& info) const override {
        return HoldsSelfPlugin(info);
    }

private:
    CAudioPluginInternalsBase& m_owner;
    // Null until Connect is called; Execute passes it on as it is.
    const DataModel::IConstObjectInfo* m_info = nullptr;
    DSP::CAudioSettingsRecord m_settings;
};

// The post-create command of an input custom property: every copy the property makes for itself
// meets the audio settings of the moment it is made.
class CAudioPluginInternalsBase::CAudioPluginCustomPropertyInit
    : public virtual DataModel::Objects::ICustomPropertyInit {
public:
    explicit CAudioPluginCustomPropertyInit(CAudioPluginInternalsBase& owner)
        : m_owner(owner) {}
    void Connect(const DataModel::Objects::IConstCustomPropertyInfo* info) override {
        m_info = info;
    }
    void Execute(DataModel::Objects::IDynamicPropertyValue* value) override {
        if (!value)
            return;
        DSP::CAudioSettingsRecord settings;
        m_owner.GetAudioSettings(settings);
        m_owner.ConnectPropertyValue(*value, m_info, &settings);
    }

private:
    CAudioPluginInternalsBase& m_owner;
    const DataModel::IConstObjectInfo* m_info = nullptr;
};

DataModel::Objects::ICustomPropertyInit*
CAudioPluginInternalsBase::CAudioCustomPropInitFactory::CreateCustomPropertyInit(
    const DataModel::Objects::IDynamicPropertyValue&) {
    // Each property needs a command of its own, because Connect stores that property's description
    // in it. The default value passed in plays no part in the choice.
    return new CAudioPluginCustomPropertyInit(m_owner);
}

// The common path by which a value meets its metadata, the global model and the audio settings,
// used by both post-create commands and by InstallCustomPropertyInits. The settings may be null,
// as they are for a property's starting value.
void CAudioPluginInternalsBase::ConnectPropertyValue(
    DataModel::Objects::IDynamicPropertyValue& value, const DataModel::IConstObjectInfo* info,
    const DSP::CAudioSettingsRecord* settings) {
    DSP::ConnectDynamicObjectToModel(value, info, m_model.GetGlobalModel(), settings);
}

// Prepares each input custom property in two steps: first the command for the copies it will make,
// then the value it already holds.
void CAudioPluginInternalsBase::InstallCustomPropertyInits() {
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i) {
        auto& element = m_inputCustomProperties.GetElement(i);
        DataModel::Objects::ICustomPropertyInit* init =
            m_customPropInitFactory.CreateCustomPropertyInit(element.GetInfo().GetDefault());
        // The description is connected before the command is handed over, so a copy made from then
        // on finds it in place.
        init->Connect(&element.GetInfo());
        element.SetPostCreateCommand(init);
        // The value the property starts with meets its metadata and the global model too; the
        // property keeps it only when it differs from the one it holds.
        if (DataModel::Objects::IDynamicPropertyValue* value = element.GetValue()) {
            // No audio settings are passed here; they reach the copies through the command
            // installed above.
            ConnectPropertyValue(*value, &element.GetInfo(), nullptr);
            element.AttachValue(value);
        }
    }
}

// Gives an empty folder when there are no static settings. Serialize and DeSerializePresetPath
// both pass this folder on with the preset path, so it has to mean the same on both sides.
const char* CAudioPluginInternalsBase::FactoryPresetsFolder() const {
    return m_staticSettings ? m_staticSettings->GetDataPath().GetFactoryPresetsFolder() : "";
}

const char* CAudioPluginInternalsBase::UserPresetsFolder() const {
    return m_staticSettings ? m_staticSettings->GetDataPath().GetUserPresetsFolder() : "";
}

ICaptureParams* CAudioPluginInternalsBase::InputParams() const {
    return m_inputParams;
}

// Hands out this one object in several roles. The table receives plain pointers, so it must not be
// used after the instance is gone.
void CAudioPluginInternalsBase::FillStateTable(PluginGUITable& table) {
    table.pluginState = this;
    table.presetsManager = this;
    table.presetsMessages = this;
    table.historyManager = &m_history;
    // Cleared first, so a table that is filled again does not keep an entry from a filter that
    // offered a DSP state.
    table.dspStateProperty = nullptr;
    if (m_filter && m_filter->GetInternalDSPState())
        table.dspStateProperty = this;
}

// Moves the messages of the last read into the caller's log. Copying and clearing happen under the
// lock that DeSerialize holds while it fills the log, so no message can arrive between the two and
// be lost.
void CAudioPluginInternalsBase::TakePresetsMessages(Core::IMessageLog& into) {
    System::CScopedLock inputs(m_inputsLock);
    for (const auto& message : m_presetsLog.GetMessages())
        into.LogMessage(message.type, message.text, message.level);
    m_presetsLog.Clear();
}

// Gives the properties marked as "self_plugin" a value that wraps this running instance. Without a
// maker nothing is attached. Reads and resets leave these values alone afterwards, since no
// document could recreate them.
void CAudioPluginInternalsBase::ConnectSelfPlugins() {
    const SelfPluginValueMaker maker = GetSelfPluginValueMaker();
    if (!maker)
        return;
    AudioPluginCore core;
    core.filter = m_filter;
    core.productInfo = GetProductInfo();
    core.params = InputParams();
    core.strings = &m_inputStrings;
    core.presetsManager = this;
    core.state = this;
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i) {
        auto& element = m_inputCustomProperties.GetElement(i);
        if (!HoldsSelfPlugin(element.GetInfo()))
            continue;
        // Each property gets its own wrapper, built from the same core description. If the maker
        // returns null, the property keeps the value it had.
        if (DataModel::Objects::IDynamicPropertyValue* value =
                maker(new CAudioPluginCoreWrapper(core), m_options.builtInPlugin))
            element.AttachValue(value);
    }
}

// The property receives the same lock that Serialize and DeSerialize hold around the DSP state, so
// access through the property and through the document exclude each other.
DataModel::ICaptureCustomProperty* CAudioPluginInternalsBase::CreateCustomProperty() {
    return new CDSPStateProperty(m_filter, &m_dspStateLock);
}

// A disabled state is a success with nothing written, not an error.
bool CAudioPluginInternalsBase::SerializeIfEnabled(IWriteDataStream& stream) const {
    return !m_options.stateEnabled || Serialize(stream);
}

// Writes the document part by part and goes on after a failure, so one bad part does not cost the
// others; the counted results are gathered in ok. The stream's context narrows the content: a
// preset leaves out the I/O configuration, the program name and path and the program change
// settings, while an init document leaves out only the I/O configuration.
bool CAudioPluginInternalsBase::Serialize(IWriteDataStream& stream) const {
    // Reading values takes the collections' and the lists' locks, which are not const.
    auto& self = const_cast<CAudioPluginInternalsBase&>(*this);
    const auto* metadata = stream.GetMetadata();
    const bool preset = StateDocument::IsContext(metadata, StateDocument::kPresetContext);
    const bool init = StateDocument::IsContext(metadata, StateDocument::kInitContext);

    // The reader decides by this number: a complete document below 3 resets the input objects, and
    // the DSP state is read from 4 on.
    bool ok = stream.WriteInt("version", StateDocument::kVersion);
    if (m_options.ioConfigurationSelectable && !preset && !init)
        stream.WriteInt("selectedIOConfig", m_selectedIOConfig.GetValue());
    if (!preset) {
        // One lock spans the name and the path, so both describe the same preset even if another
        // thread changes it meanwhile.
        System::CScopedLock lock(self.m_presetsLock);
        ok = stream.WriteString("progName",
                                StateDocument::RecordedProgramName(metadata, m_presets)) &&
             ok;
        StateDocument::WritePresetPath(stream, m_presets, FactoryPresetsFolder(),
                                       UserPresetsFolder());
    }
    CMIDIController& controller = self.m_midi.GetController();
    // The metadata decides whether the controller is stored at all: when this returns false, none
    // of the settings inside are written.
    if (Serialization::WriteMetadata(stream, kMIDIController, &m_midiControllerInfo,
                                     StateDocument::Policy())) {
        ok = stream.WriteBool("MIDIInputDefault", m_midiInputDefault.GetValue()) && ok;
        // Settings are stored only when the instance has its own. With the default flag on, the
        // reader copies the global defaults in force at that time instead, so a later change of
        // those defaults still reaches old documents.
        if (!m_midiInputDefault.GetValue()) {
            ok = stream.WriteObject("MIDIInputSettings",
                                    CMIDISettingsSerializer(controller.GetInputCCSettings())) &&
                 ok;
            ok = stream.WriteBool("midiOutForInputParamsEnabled",
                                  controller.IsMIDIOutForInputParamsEnabled()) &&
                 ok;
        }
        ok = stream.WriteBool("MIDIOutputDefault", m_midiOutputDefault.GetValue()) && ok;
        if (!m_midiOutputDefault.GetValue())
            ok = stream.WriteObject("MIDIOutputSettings",
                                    CMIDISettingsSerializer(controller.GetOutputCCSettings())) &&
                 ok;
    }
    // These belong to the instance and not to its sound, so a preset does not carry them;
    // DeSerializeMIDISettings returns before this part for a preset.
    if (!preset) {
        stream.WriteInt("MIDIProgramChangeChannel", m_midiProgramChangeChannel.GetValue());
        for (const STrigger& trigger : kTriggers)
            WriteSerializable(stream, trigger.key, (controller.*trigger.get)());
        stream.WriteBool("cycleNextPrevPresetInBank", m_cycleNextPrevPresetInBank.GetValue());
        stream.WriteBool("midiOutForProgramChangeEnabled",
                         controller.IsMIDIOutForProgramChangeEnabled());
        stream.WriteBool("midiOutForBankSelectEnabled", controller.IsMIDIOutForBankSelectEnabled());
    }

    if (ICaptureParams* params = InputParams(); params && params->GetCount() > 0)
        ok = stream.WriteObject("inputParams", CInputParamsSerializer(params)) && ok;
    ok = WriteCollection(stream, "inputStrings", self.m_inputStrings) && ok;
    ok = WriteCollection(stream, "inputCurves", self.m_inputCurves) && ok;
    ok = WriteCollection(stream, "inputSurfaces", self.m_inputSurfaces) && ok;
    ok = WriteCollection(stream, "inputCustomProperties", self.m_inputCustomProperties) && ok;
    // The state object is written under m_dspStateLock, so the property cannot change it halfway
    // through the write.
    if (Serialization::ISerializable* state = m_filter->GetInternalDSPState();
        state && m_hasDspStateProperty) {
        System::CScopedLock lock(self.m_dspStateLock);
        ok = stream.WriteObject("internalDSPState", *state) && ok;
    }
    if (ICaptureParams* outputs = m_guiConnections.GetTable().outputParams;
        outputs && outputs->GetCount() > 0)
        ok = stream.WriteObject("outputParams", COutputParamsMetadataSerializer(outputs)) && ok;
    ok = stream.WriteObject("model", m_model) && ok;
    // The editor's part is the skin's: whatever it answers, the state of the instance above is
    // the host's to keep (the editor leaves out what it cannot write whole, and says so).
    if (m_editor)
        stream.WriteObject("GUI", *m_editor);
    return ok;
}

// Visits the parameters first and then the input objects. DeSerialize begins its gestures in this
// order and ends the two groups the other way round.
template <class F>
void CAudioPluginInternalsBase::ForEachCapture(F&& f) {
    if (ICaptureParams* params = InputParams()) {
        for (int i = 0; i < params->GetCount(); ++i)
            f(*params->GetItem(i));
    }
    ForEachInput(f);
}

// Restores the instance from a complete or an incremental document. A part that is missing is
// dealt with where it is read, by a reset or by keeping the current value, so the result is true.
// The loading flag, the editor's load, the disabled model and the open gestures are all undone
// near the end: an early return added in between would leave them hanging.
bool CAudioPluginInternalsBase::DeSerialize(const IReadDataStream& stream) {
    m_loadingState.store(true);
    {
        // Everything goes out to MIDI again after a new state; the memory is the audio side's.
        System::CScopedLock processing(m_processingLock);
        m_midi.ResetOutputMemory();
    }
    if (m_editor)
        m_editor->BeginStateLoad();
    // The model stays disabled while its inputs change piece by piece, and is enabled again after
    // the last gesture has ended.
    m_model.SetEnabled(false);

    // A document without a version counts as 0, and so as older than 3, unless it is incremental.
    int version = 0;
    stream.ReadInt("version", version);
    const bool incremental = stream.IsIncremental();
    const auto* metadata = stream.GetMetadata();
    const bool preset = StateDocument::IsContext(metadata, StateDocument::kPresetContext);
    const bool init = StateDocument::IsContext(metadata, StateDocument::kInitContext);

    if (m_options.ioConfigurationSelectable && !preset && !init) {
        // Without an entry, a complete document selects -1 and an incremental one keeps the
        // current choice. With three configurations the accepted values are -1 to 2: a stored 5 is
        // ignored and the current choice stays. An equal value is not set again.
        const int current = m_selectedIOConfig.GetValue();
        int selected = current;
        if (!stream.ReadInt("selectedIOConfig", selected))
            selected = incremental ? current : -1;
        // Without process information the count is 0, which leaves -1 as the only value that can
        // be taken.
        const DSP::IProcessInfo* process = m_filter->GetProcessInfo();
        const int count = process ? process->GetIOConfigurations().GetCount() : 0;
        if (selected != current && selected >= -1 && selected < count)
            m_selectedIOConfig.SetValue(selected);
    }

    // One gesture per object for the whole restore.
    ForEachCapture([](Core::ICapture& object) { object.BeginCapture(); });
    // Done before m_inputsLock is taken, because it takes m_presetsLock itself and may notify the
    // presets. An init document can carry a name and a path too, but reading one leaves the
    // current preset as it is.
    if (!preset && !init)
        DeSerializePresetPath(stream);

    const Serialization::CEmptyDataObject empty(incremental, metadata);
    // Remembered beyond the lock's scope, since the host is told only after the locks are released
    // and the gestures ended.
    bool dspStateRead = false;
    {
        // m_dspStateLock is taken inside this lock; other code that needs both has to keep that
        // order or risk a deadlock.
        System::CScopedLock inputs(m_inputsLock);
        m_presetsLog.Clear(); // the report is this read's
        DeSerializeMIDISettings(stream);
        if (ICaptureParams* params = InputParams(); params && params->GetCount() > 0)
            ReadCollection(stream, "inputParams", CInputParamsSerializer(params, &m_presetsLog),
                           empty);
        DeSerializeInputObjects(stream, version);
        Serialization::ISerializable* state = m_filter->GetInternalDSPState();
        // An incremental document may lack a version, so it is let through whatever the number
        // says. A complete version 3 document leaves the DSP state untouched and dspStateRead
        // false.
        if (state && m_hasDspStateProperty && (version >= 4 || incremental)) {
            System::CScopedLock lock(m_dspStateLock);
            dspStateRead = stream.ReadObject("internalDSPState", *state);
            // The outcome is published even when the read failed; for a document too old to hold
            // the state, the earlier outcome stays.
            m_dspStateApplied.store(dspStateRead);
        }
    }
    if (ICaptureParams* outputs = m_guiConnections.GetTable().outputParams;
        outputs && outputs->GetCount() > 0)
        ReadCollection(stream, "outputParams", COutputParamsMetadataSerializer(outputs), empty);
    // The same rule as for the collections: on a complete stream a missing model or editor entry
    // resets the object, on an incremental one it changes nothing.
    if (!stream.ReadObject("model", m_model) && !incremental)
        m_model.DeSerialize(empty);
    if (m_editor && !stream.ReadObject("GUI", *m_editor) && !incremental)
        m_editor->DeSerialize(empty);

    // Gestures end in the reverse order: input objects first, then the parameters.
    auto end = [](Core::ICapture& object) {
        object.EndCapture();
    };
    ForEachInput(end);
    if (ICaptureParams* params = InputParams()) {
        for (int i = 0; i < params->GetCount(); ++i)
            end(*params->GetItem(i));
    }

    // The pointer is loaded once, so the null test and the call see the same command even if
    // another thread exchanges it.
    if (Core::ICommand* hostDirty = m_hostDirtyCommand.load(); hostDirty && dspStateRead)
        hostDirty->Execute();
    m_model.SetEnabled(true);
    if (m_editor)
        m_editor->EndStateLoad();
    // Cleared last, so the flag also covers the enabling of the model and the end of the editor's
    // load.
    m_loadingState.store(false);
    return true;
}

// Reads name and path under the presets lock but only notes what changed. The update or
// notification follows after the lock is released, so whatever it calls may take the lock again.
void CAudioPluginInternalsBase::DeSerializePresetPath(const IReadDataStream& stream) {
    bool nameChanged = false;
    bool pathChanged = false;
    {
        System::CScopedLock lock(m_presetsLock);
        char* name = nullptr;
        if (stream.ReadString("progName", name)) {
            // The string read is an array that this method has to free. It stays alive until the
            // name has been set.
            const std::unique_ptr<char[]> owned(name);
            // Compared before SetProgramName, which replaces the old name. A null string counts as
            // an empty one.
            nameChanged =
                !Core::StringUtils::AreEqual(name ? name : "", m_presets.GetProgramName());
            m_presets.SetProgramName(name);
        }
        pathChanged =
            StateDocument::ReadPresetPath(stream, m_presets, FactoryPresetsFolder(),
                                          UserPresetsFolder(), m_options.defaultPresetMode);
    }
    // A changed path covers a changed name, so at most one of the two calls is made.
    if (pathChanged)
        m_presets.UpdateCurrentPreset();
    else if (nameChanged)
        m_presets.NotifyProgramChanged();
}

// Works in two halves: the controller's settings, subject to its metadata, and then the program
// change settings, which a preset or a host-locked controller skips. DeSerialize calls it with
// m_inputsLock held.
void CAudioPluginInternalsBase::DeSerializeMIDISettings(const IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    const auto* metadata = stream.GetMetadata();
    const bool hostLocked = StateDocument::IsHostControllerLocked(metadata);
    CMIDIController& controller = m_midi.GetController();
    const Runtime::INamedObjectsFactory* controllerMetadata =
        m_midiControllerInfo.GetObjectsFactory();
    // Saved before ReadMetadata, which may overwrite the lock with the document's. A missing entry
    // counts as 0.
    double locked = 0.0;
    DataModel::ReadMetadataNumber(controllerMetadata, "locked", locked);
    if (Serialization::ReadMetadata(stream, kMIDIController, &m_midiControllerInfo,
                                    StateDocument::Policy())) {
        if (hostLocked) {
            // The host keeps the controller as it is, the lock included.
            if (auto item = Serialization::GetLockedMetadata(controllerMetadata))
                item->SetValue(locked);
        } else {
            // The global defaults, or the document's own settings.
            using DefaultsGetter = void (IAudioPluginDefaultSettings::*)(IMIDICCSettings&);
            auto read = [&](const char* defaultKey, StateValue<bool>& isDefault,
                            DefaultsGetter defaults, const char* key, IMIDICCSettings& settings) {
                // A missing flag keeps the current choice. If it ends up true, the global defaults
                // are copied and the document's records are not read; if false, the records are
                // read. The returned value tells the caller that the document's own settings
                // apply.
                bool useDefaults = isDefault.GetValue();
                stream.ReadBool(defaultKey, useDefaults);
                isDefault.SetValue(useDefaults);
                if (useDefaults && m_staticSettings)
                    (m_staticSettings->GetDefaultSettings().*defaults)(settings);
                CMIDISettingsSerializer reader(settings);
                if (!useDefaults)
                    stream.ReadObject(key, reader);
                return !useDefaults;
            };
            if (read("MIDIInputDefault", m_midiInputDefault,
                     &IAudioPluginDefaultSettings::GetInputCCSettings, "MIDIInputSettings",
                     controller.GetInputCCSettings())) {
                // Read only together with the instance's own input settings, just as Serialize
                // writes it. A missing entry turns the output off on a complete stream and keeps
                // it on an incremental one.
                bool out = controller.IsMIDIOutForInputParamsEnabled();
                if (!stream.ReadBool("midiOutForInputParamsEnabled", out) && !incremental)
                    out = false;
                controller.SetMIDIOutForInputParamsEnabled(out);
            }
            read("MIDIOutputDefault", m_midiOutputDefault,
                 &IAudioPluginDefaultSettings::GetOutputCCSettings, "MIDIOutputSettings",
                 controller.GetOutputCCSettings());
        }
    }

    if (StateDocument::IsContext(metadata, StateDocument::kPresetContext) || hostLocked)
        return;
    // Starts from the current channel, which remains when the entry is missing from an incremental
    // document, when there are no static settings or under the built-in host. Otherwise a complete
    // document without the entry takes the global default.
    int channel = m_midiProgramChangeChannel.GetValue();
    if (!stream.ReadInt("MIDIProgramChangeChannel", channel) && !incremental && m_staticSettings &&
        !Core::StringUtils::AreEqual(m_guiConnections.GetHostName(), kSelfBuiltinHost))
        channel = m_staticSettings->GetDefaultSettings().GetProgramChangeChannel();
    m_midiProgramChangeChannel.SetValue(channel);
    for (const STrigger& trigger : kTriggers) {
        // A setting of another type is passed over, as it is in the writer. A missing trigger in a
        // complete document goes back to a default-constructed one.
        auto* setting = dynamic_cast<CMIDIActionTriggerSetting*>(&(controller.*trigger.get)());
        if (setting && !stream.ReadObject(trigger.key, *setting) && !incremental)
            *setting = CMIDIActionTriggerSetting();
    }
    // The current value comes in by copy, so an incremental document without the key hands it back
    // unchanged, while a complete one gives false.
    auto readFlag = [&](const char* key, bool value) {
        if (!stream.ReadBool(key, value) && !incremental)
            value = false;
        return value;
    };
    m_cycleNextPrevPresetInBank.SetValue(
        readFlag("cycleNextPrevPresetInBank", m_cycleNextPrevPresetInBank.GetValue()));
    controller.SetMIDIOutForProgramChangeEnabled(
        readFlag("midiOutForProgramChangeEnabled", controller.IsMIDIOutForProgramChangeEnabled()));
    controller.SetMIDIOutForBankSelectEnabled(
        readFlag("midiOutForBankSelectEnabled", controller.IsMIDIOutForBankSelectEnabled()));
}

void CAudioPluginInternalsBase::DeSerializeInputObjects(const IReadDataStream& stream,
                                                        int version) {
    const bool incremental = stream.IsIncremental();
    // A complete document older than version 3 is not searched for input objects; they go to their
    // defaults. An incremental one is read whatever its version.
    if (version < 3 && !incremental) {
        ResetInputObjects();
        return;
    }
    const Serialization::CEmptyDataObject empty(incremental, stream.GetMetadata());
    // Skips empty collections, for which the writer makes no entry, and sends the others through
    // ReadCollection with its reset rule. The preparer is null for strings, curves and surfaces,
    // since only custom property values have to be connected to the model.
    auto read = [&](const char* key, auto& factories, auto preparer) {
        if (factories.GetCount() == 0)
            return;
        using Reader = TInputObjectsSerializer<std::remove_reference_t<decltype(factories)>>;
        ReadCollection(stream, key, Reader(factories, preparer), empty);
    };
    read("inputStrings", m_inputStrings, nullptr);
    read("inputCurves", m_inputCurves, nullptr);
    read("inputSurfaces", m_inputSurfaces, nullptr);
    CCustomPropertyValuePostCreateCallback preparer(*this);
    read("inputCustomProperties", m_inputCustomProperties, &preparer);
}

// Resets element by element instead of reading an empty document, and passes over properties that
// hold this plug-in, so the running instance stays attached. New custom property values go through
// the same preparer as in a read.
void CAudioPluginInternalsBase::ResetInputObjects() {
    auto reset = [](auto& factories, auto preparer) {
        using Serializer = TInputObjectsSerializer<std::remove_reference_t<decltype(factories)>>;
        for (int i = 0; i < factories.GetCount(); ++i) {
            auto& element = factories.GetElement(i);
            if (!HoldsSelfPlugin(element.GetInfo()))
                Serializer::ResetToDefault(element, preparer);
        }
    };
    reset(m_inputStrings, nullptr);
    reset(m_inputCurves, nullptr);
    reset(m_inputSurfaces, nullptr);
    CCustomPropertyValuePostCreateCallback preparer(*this);
    reset(m_inputCustomProperties, &preparer);
}

} // namespace Tovik::Audio::Plugin
