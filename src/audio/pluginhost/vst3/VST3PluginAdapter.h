#pragma once

// One class of a VST3 module hosted as the framework's plug-in: its component and edit
// controller created, initialised and connected, its audio processor, editor, program list,
// preset file and state record.

#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/ModuleLoading.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "audio/pluginhost/vst3/VST3AudioProcessor.h"
#include "audio/pluginhost/vst3/VST3EditorAdapter.h"
#include "audio/pluginhost/vst3/VST3PresetFile.h"
#include "core/CharString.h"
#include "core/Collection.h"
#include "serialization/MemDataObject.h"
#include "vst/vst3/FUID.h"
#include "vst/vst3/HostApplication.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace Tovik::Audio::VST3Host {

// The host application object handed to the plug-in. The adapter owns it: the plug-in's
// references never delete it.
class CVST3HostApplication : public Steinberg::Vst::HostApplication {
public:
    static constexpr char kName[] = "Orvalis's VST3 Host";

    Steinberg::tresult getName(Steinberg::Vst::String128 name) override;
    Steinberg::uint32 addRef() override { return 1; }
    Steinberg::uint32 release() override { return 1; }
};

// One program of the plug-in's root program list offered as a preset: applying it sets the
// program-change parameter to the program's value and tells the parameter adapters through the
// component handler.
class CVST3Preset : public virtual Plugin::IPreset {
public:
    CVST3Preset() = default;
    CVST3Preset(const CVST3Preset&) = default;
    CVST3Preset& operator=(const CVST3Preset&) = default;
    ~CVST3Preset() override = default;

    void Bind(Steinberg::int32 paramId, double value, Steinberg::Vst::IEditController* controller,
              Steinberg::Vst::IComponentHandler* handler, const char* name,
              PluginHost::CHostedPluginGuard* guard);
    const char* GetName() const override { return m_name; }
    // False when the preset has no parameter to set.
    bool Load() override;

    double GetValue() const noexcept { return m_value; }

private:
    Steinberg::int32 m_paramId = -1;
    double m_value = 0.0;
    Steinberg::Vst::IEditController* m_controller = nullptr;
    Steinberg::Vst::IComponentHandler* m_handler = nullptr;
    PluginHost::CHostedPluginGuard* m_guard = nullptr;
    Core::CCharString m_name;
};

// A hosted VST3 plug-in's state record kept as data while no plug-in can receive it.
class CVST3StateData : public virtual Serialization::ISerializable {
public:
    CVST3StateData() = default;
    CVST3StateData(const CVST3StateData& other)
        : m_data(other.m_data) {}
    CVST3StateData& operator=(const CVST3StateData&) = delete;
    ~CVST3StateData() override = default;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    const Serialization::CMemDataObject& GetData() const noexcept { return m_data; }

private:
    Serialization::CMemDataObject m_data;
};

// Ownership: the adapter holds its references on the plug-in's objects and the module until it
// is deleted; Create returns only a fully built adapter. Threads: built, used and deleted on one
// thread; the audio thread reaches the plug-in only through the audio processor. Every call into
// the plug-in goes through its guard: one that throws is silenced and let go as far as it can
// be, and its message names it and the call.
class CVST3PluginAdapter : public virtual Plugin::IAudioPlugin,
                           public virtual PluginHost::IHostedPluginMessages,
                           public virtual PluginHost::IHostedRecordRefusal {
public:
    static constexpr int kStateVersion = 1;
    // A module's class list is walked no further than this, whatever it claims.
    static constexpr int kMaxClasses = 4096;
    // A state the plug-in writes grows no larger: the write then fails.
    static constexpr std::size_t kMaxStateSize = kMaxVst3StateSize;
    static constexpr int kCategoryUnknown = 13;

    // The audio classes of a module ("Audio Module Class"), one at a time.
    class CVST3ShellIterator {
    public:
        explicit CVST3ShellIterator(const char* path);
        virtual ~CVST3ShellIterator();
        CVST3ShellIterator(const CVST3ShellIterator&) = delete;
        CVST3ShellIterator& operator=(const CVST3ShellIterator&) = delete;

        virtual bool IsDone() const { return m_index == -1; }
        virtual void Close();
        // Loads the module when none is held and starts the walk.
        virtual void Reset();
        virtual void Next();

        const Steinberg::PClassInfo& GetClassInfo() const noexcept { return m_info; }
        // Why the last Reset found no factory ("" when it found one): the module cannot be
        // loaded, refuses to start or gives no factory, or it threw there.
        const char* GetFailure() const noexcept { return m_failure.c_str(); }

    private:
        Steinberg::PClassInfo m_info{};
        Steinberg::int32 m_index = -1;
        PluginHost::ModuleHandle m_module = nullptr;
        Steinberg::IPluginFactory* m_factory = nullptr;
        Core::CCharString m_path;
        std::string m_failure;
    };

    // Null when the module does not load or refuses its first load, gives no factory, cannot
    // create the class, the class has no audio processor, reports more busses or parameters
    // than the back-end takes, or its component refuses to initialise, or when the module's
    // code throws while any of that runs (what was made is released); failure (when given) then
    // tells why.
    static Plugin::IAudioPlugin* Create(const char* path, const Steinberg::FUID& classId,
                                        std::string* failure = nullptr);
    static bool HasClass(const char* path, const Steinberg::FUID& classId);
    // The product category of a class's sub-categories text.
    static int CategoryFromSubCategories(const char* subCategories);

    ~CVST3PluginAdapter() override;
    CVST3PluginAdapter(const CVST3PluginAdapter&) = delete;
    CVST3PluginAdapter& operator=(const CVST3PluginAdapter&) = delete;

    const Steinberg::FUID& GetClassId() const noexcept { return m_classId; }
    Steinberg::Vst::IComponent* GetComponent() const noexcept { return m_component; }
    Steinberg::Vst::IEditController* GetController() const noexcept { return m_controller; }

    const DSP::IConstFilterProductInfo* GetProductInfo() const override { return &m_productInfo; }
    Plugin::IAudioProcessor* GetAudioProcessor() override { return m_processor; }
    Plugin::IPluginEditor* GetEditor() override { return m_editor; }
    Containers::IVector<Plugin::IPreset>* GetPresets() override { return &m_presets; }
    const Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() const override { return nullptr; }
    Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() override { return nullptr; }
    Plugin::IPresetsManager* GetPresetsManager() override { return nullptr; }
    System::IFileLoader* GetPresetFileLoader() override { return &m_presetFile; }
    System::IFileSaver* GetPresetFileSaver() override { return &m_presetFile; }

    // The parameter changes the component has not had yet are handed to it first. False when the
    // plug-in failed or throws during the save, its component answers an error as it gives its
    // state, or neither side keeps one: the record then holds no state to keep. A side that keeps
    // no state of its own (the component's getState answers kNotImplemented, the controller's any
    // error) leaves its entry ("chunk", "controllerChunk") out of a complete record.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A complete record with neither chunk changes nothing and answers false. A record without
    // the component's chunk (a component that keeps no state of its own) hands the component the
    // values the controller took from its own chunk.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    bool RefusedLastRecord() const override { return m_recordRefusal.IsRefused(); }

    void TakeHostedPluginMessages(Core::IMessageLog& into) override;

private:
    using CPresets = CoreUtilities::TDynamicCollection<CVST3Preset, Plugin::IPreset,
                                                       Containers::IVector<Plugin::IPreset>>;

    CVST3PluginAdapter(Steinberg::Vst::IComponent* component,
                       Steinberg::Vst::IAudioProcessor* processor,
                       Steinberg::Vst::IEditController* controller,
                       CVST3HostApplication* hostApplication, const Steinberg::FUID& classId,
                       PluginHost::ModuleHandle module, const DSP::CFilterProductInfo& info,
                       int checkedParams);

    // The constructor's work after the references are taken.
    void Build(Steinberg::Vst::IAudioProcessor* processor, const DSP::CFilterProductInfo& info,
               int checkedParams);
    // Lets go of the plug-in's objects and ours over them, each step guarded on its own: what
    // Build made when it throws, or (terminating the plug-in) all of it in the destructor.
    void LetGo(bool terminate) noexcept;
    void ConnectComponents(bool connect);
    void BuildPresets();
    // The record's program (when the plug-in has a program list), given to the controller when
    // it differs from the plug-in's.
    void ApplyRecordedProgram(const Serialization::IReadDataStream& stream);

    DSP::CFilterProductInfo m_productInfo;
    mutable PluginHost::CHostedPluginGuard m_guard;
    PluginHost::ModuleHandle m_module;
    Steinberg::Vst::IComponent* m_component;
    Steinberg::Vst::IEditController* m_controller;
    CVST3AudioProcessor* m_processor = nullptr;
    CVST3EditorAdapter* m_editor = nullptr;
    CVST3HostApplication* m_hostApplication;
    CVST3ComponentHandler* m_handler = nullptr;
    Steinberg::FUID m_classId;
    CPresets m_presets;
    // The program-change parameter the presets set (-1: no program list).
    Steinberg::int32 m_programParamId = -1;
    CVST3PresetFile m_presetFile;
    PluginHost::CHostedRecordRefusal m_recordRefusal;
    // The guard tells a throw.
    mutable PluginHost::CHostedSaveFailures m_saveFailures;
};

} // namespace Tovik::Audio::VST3Host
